// Fuzz target: the TSkillName_e reader on any bytes (see TableFuzz.h for what is checked).
#include "TableFuzz.h"

#include "SkillNameUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzcheck::FuzzTableReader<tables::TSkillName_e>(data, size);
}
