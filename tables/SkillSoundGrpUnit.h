#pragma once
// The SkillSoundGrp table: one record per skill and level with the sounds of its three effects
// (each with a volume and a radius), sounds per character kind, and an overall volume and radius.
// 2 integers, 20 floats and 43 wide texts, listed once below in file and column order.
#include "RecordFields.h"
#include "TTable.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tables {

// X(kind, name) for every field in file order; kind is INT, FLOAT or WIDE.
#define SKILLSOUND_FIELDS(X) \
    X(INT, skill_id) \
    X(INT, skill_level) \
    X(WIDE, spelleffect_sound_1) \
    X(WIDE, spelleffect_sound_2) \
    X(WIDE, spelleffect_sound_3) \
    X(FLOAT, spelleffect_sound_vol_1) \
    X(FLOAT, spelleffect_sound_rad_1) \
    X(FLOAT, spelleffect_sound_vol_2) \
    X(FLOAT, spelleffect_sound_rad_2) \
    X(FLOAT, spelleffect_sound_vol_3) \
    X(FLOAT, spelleffect_sound_rad_3) \
    X(WIDE, shoteffect_sound_1) \
    X(WIDE, shoteffect_sound_2) \
    X(WIDE, shoteffect_sound_3) \
    X(FLOAT, shoteffect_sound_vol_1) \
    X(FLOAT, shoteffect_sound_rad_1) \
    X(FLOAT, shoteffect_sound_vol_2) \
    X(FLOAT, shoteffect_sound_rad_2) \
    X(FLOAT, shoteffect_sound_vol_3) \
    X(FLOAT, shoteffect_sound_rad_3) \
    X(WIDE, expeffect_sound_1) \
    X(WIDE, expeffect_sound_2) \
    X(WIDE, expeffect_sound_3) \
    X(FLOAT, expeffect_sound_vol_1) \
    X(FLOAT, expeffect_sound_rad_1) \
    X(FLOAT, expeffect_sound_vol_2) \
    X(FLOAT, expeffect_sound_rad_2) \
    X(FLOAT, expeffect_sound_vol_3) \
    X(FLOAT, expeffect_sound_rad_3) \
    X(WIDE, mfighter_sub) \
    X(WIDE, ffighter_sub) \
    X(WIDE, mdarkelf_sub) \
    X(WIDE, fdarkelf_sub) \
    X(WIDE, mdwarf_sub) \
    X(WIDE, fdwarf_sub) \
    X(WIDE, melf_sub) \
    X(WIDE, felf_sub) \
    X(WIDE, mmagic_sub) \
    X(WIDE, fmagic_sub) \
    X(WIDE, morc_sub) \
    X(WIDE, forc_sub) \
    X(WIDE, mshaman_sub) \
    X(WIDE, fshaman_sub) \
    X(WIDE, mkamael_sub) \
    X(WIDE, fkamael_sub) \
    X(WIDE, mfighter_throw) \
    X(WIDE, ffighter_throw) \
    X(WIDE, mdarkelf_throw) \
    X(WIDE, fdarkelf_throw) \
    X(WIDE, mdwarf_throw) \
    X(WIDE, fdwarf_throw) \
    X(WIDE, melf_throw) \
    X(WIDE, felf_throw) \
    X(WIDE, mmagic_throw) \
    X(WIDE, fmagic_throw) \
    X(WIDE, morc_throw) \
    X(WIDE, forc_throw) \
    X(WIDE, mshaman_throw) \
    X(WIDE, fshaman_throw) \
    X(WIDE, mkamael_throw) \
    X(WIDE, fkamael_throw) \
    X(WIDE, mextra_throw) \
    X(WIDE, fextra_throw) \
    X(FLOAT, sound_vol) \
    X(FLOAT, sound_rad)

struct TSkillSoundInfo {
#define SKILLEDITOR_MEMBER_INT(name) std::int32_t name = 0;
#define SKILLEDITOR_MEMBER_FLOAT(name) float name = 0.0f;
#define SKILLEDITOR_MEMBER_WIDE(name) std::string name;
#define SKILLEDITOR_MEMBER(kind, name) SKILLEDITOR_MEMBER_##kind(name)
    SKILLSOUND_FIELDS(SKILLEDITOR_MEMBER)
#undef SKILLEDITOR_MEMBER
#undef SKILLEDITOR_MEMBER_INT
#undef SKILLEDITOR_MEMBER_FLOAT
#undef SKILLEDITOR_MEMBER_WIDE

    static const std::array<FieldDef<TSkillSoundInfo>, 65>& Fields();
};

class TSkillSoundGrp : public TTable<TSkillSoundInfo> {
public:
    using TTable::TTable;
};

}  // namespace tables
