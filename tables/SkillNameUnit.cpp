/*
 * Lists the SkillName record fields in file order for TTable's reader and writer.
 */
#include "SkillNameUnit.h"

namespace tables {

const std::array<FieldDef<TSkillInfo>, 6>& TSkillInfo::Fields()
{
    using R = TSkillInfo;
    // Two 4-byte numbers and four compact texts of at least 1 byte give MinRecordBytes 12.
    static const std::array<FieldDef<R>, 6> fields = {{
        IntField<R>("id", &R::id),
        IntField<R>("level", &R::level),
        CompactField<R>("name", &R::name),
        CompactField<R>("description", &R::description),
        CompactField<R>("desc_add1", &R::desc_add1),
        CompactField<R>("desc_add2", &R::desc_add2),
    }};
    return fields;
}

}  // namespace tables
