// Fuzz target: the TSkillGrp reader on any bytes (see TableFuzz.h for what is checked).
#include "TableFuzz.h"

#include "SkillGrpUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzcheck::FuzzTableReader<tables::TSkillGrp>(data, size);
}
