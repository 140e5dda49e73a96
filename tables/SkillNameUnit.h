#pragma once
// The SkillName table: one record per skill and level with its name and three descriptions,
// stored as compact texts.
#include "RecordFields.h"
#include "TTable.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tables {

struct TSkillInfo {
    std::int32_t id = 0;
    std::int32_t level = 0;
    std::string name;
    std::string description;
    std::string desc_add1;
    std::string desc_add2;

    static const std::array<FieldDef<TSkillInfo>, 6>& Fields();
};

class TSkillName_e : public TTable<TSkillInfo> {
public:
    using TTable::TTable;
};

}  // namespace tables
