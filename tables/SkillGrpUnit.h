#pragma once
// The SkillGrp table: one record per skill and level with its costs, range, timing, flags,
// animation, description and icon names. Texts are wide texts; hit_time is the one float.
#include "RecordFields.h"
#include "TTable.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tables {

struct TSkillGrpInfo {
    std::int32_t skill_id = 0;
    std::int32_t skill_level = 0;
    std::int32_t UNK_a = 0;
    std::int32_t UNK_b = 0;
    std::int32_t mp_consume = 0;
    std::int32_t cast_range = 0;
    std::int32_t UNK_0 = 0;
    float hit_time = 0.0f;
    std::int32_t is_magic = 0;
    std::string ani_char;
    std::string desc;
    std::string icon_name;
    std::string icon_name2;
    std::int32_t is_ench = 0;
    std::int32_t ench_skill_id = 0;
    std::int32_t hp_consume = 0;
    std::int32_t UNK_1 = 0;
    std::int32_t UNK_2 = 0;
    std::int32_t UNK_3 = 0;

    static const std::array<FieldDef<TSkillGrpInfo>, 19>& Fields();
};

class TSkillGrp : public TTable<TSkillGrpInfo> {
public:
    using TTable::TTable;
};

}  // namespace tables
