// Fuzz target: the TSkillSoundGrp reader on any bytes (see TableFuzz.h for what is checked).
#include "TableFuzz.h"

#include "SkillSoundGrpUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzcheck::FuzzTableReader<tables::TSkillSoundGrp>(data, size);
}
