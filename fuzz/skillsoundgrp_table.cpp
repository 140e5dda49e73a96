// Fuzz target: the reader of the "sound" table kind (TSkillSoundGrp) on any bytes (see TableFuzz.h for
// what is checked).
#include "TableFuzz.h"

#include "TableKinds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzcheck::FuzzTableReader<tables::TableTypeOf<tables::TableKindOfKey("sound").value()>>(data, size);
}
