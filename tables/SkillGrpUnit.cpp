/*
 * Builds the SkillGrp field list that TTable reads, skips and writes in order, so the order of
 * entries here is the byte order of each record in the file.
 */
#include "SkillGrpUnit.h"

namespace tables {

const std::array<FieldDef<TSkillGrpInfo>, 19>& TSkillGrpInfo::Fields()
{
    using R = TSkillGrpInfo;
    // Built once on the first call and shared by every later one; each of the 19 fields takes at
    // least 4 bytes, so MinRecordBytes gives 76.
    static const std::array<FieldDef<R>, 19> fields = {{
        IntField<R>("skill_id", &R::skill_id),
        IntField<R>("skill_level", &R::skill_level),
        IntField<R>("UNK_a", &R::UNK_a),
        IntField<R>("UNK_b", &R::UNK_b),
        IntField<R>("mp_consume", &R::mp_consume),
        IntField<R>("cast_range", &R::cast_range),
        IntField<R>("UNK_0", &R::UNK_0),
        FloatField<R>("hit_time", &R::hit_time),
        IntField<R>("is_magic", &R::is_magic),
        WideField<R>("ani_char", &R::ani_char),
        WideField<R>("desc", &R::desc),
        WideField<R>("icon_name", &R::icon_name),
        WideField<R>("icon_name2", &R::icon_name2),
        IntField<R>("is_ench", &R::is_ench),
        IntField<R>("ench_skill_id", &R::ench_skill_id),
        IntField<R>("hp_consume", &R::hp_consume),
        IntField<R>("UNK_1", &R::UNK_1),
        IntField<R>("UNK_2", &R::UNK_2),
        IntField<R>("UNK_3", &R::UNK_3),
    }};
    return fields;
}

}  // namespace tables
