/*
 * Builds the SkillSoundGrp field list from SKILLSOUND_FIELDS, which also declares the members, so
 * their names, kinds and order match.
 */
#include "SkillSoundGrpUnit.h"

namespace tables {

const std::array<FieldDef<TSkillSoundInfo>, 65>& TSkillSoundInfo::Fields()
{
    using R = TSkillSoundInfo;
#define SKILLEDITOR_DEF_INT(name) IntField<R>(#name, &R::name),
#define SKILLEDITOR_DEF_FLOAT(name) FloatField<R>(#name, &R::name),
#define SKILLEDITOR_DEF_WIDE(name) WideField<R>(#name, &R::name),
// Pasting the kind picks the matching builder macro: WIDE gives WideField.
#define SKILLEDITOR_DEF(kind, name) SKILLEDITOR_DEF_##kind(name)
    static const std::array<FieldDef<R>, 65> fields = {{SKILLSOUND_FIELDS(SKILLEDITOR_DEF)}};
#undef SKILLEDITOR_DEF
#undef SKILLEDITOR_DEF_INT
#undef SKILLEDITOR_DEF_FLOAT
#undef SKILLEDITOR_DEF_WIDE
    return fields;
}

}  // namespace tables
