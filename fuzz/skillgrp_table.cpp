// Fuzz target: the reader of the "grp" table kind (TSkillGrp) on any bytes (see TableFuzz.h for
// what is checked).
#include "TableFuzz.h"

#include "TableKinds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return fuzzcheck::FuzzTableReader<tables::TableTypeOf<tables::TableKindOfKey("grp").value()>>(data, size);
}
