// Fuzz target: the two text field readers, ReadWideText and ReadCompactText, on any bytes.
// The first byte chooses, bit by bit, which reader takes each next field; the rest is the data.
// Every field either reads or is refused with a TableError; a text that reads is UTF-8 of
// characters a cell shows, never more characters than the bytes it used, and reads back the
// same after it is written. The skipping forms (SkipWideText, SkipCompactText) move exactly as far as
// reading or fail alike.
#include "CellCharacters.h"
#include "FuzzCheck.h"

#include "FieldEncodings.h"
#include "TableError.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace tables;

namespace {

void CheckWrittenReadsBack(const std::string& text, bool wide)
{
    TMemoryStream s;
    if (!TextFitsField(wide ? FieldKind::WideText : FieldKind::CompactText, text))
        return;  // refused on save, checked elsewhere
    if (wide)
        WriteWideText(s, text);
    else
        WriteCompactText(s, text);
    s.SetPosition(0);
    const std::string back = wide ? ReadWideText(s) : ReadCompactText(s);
    FUZZ_CHECK(back == text);
    FUZZ_CHECK(s.Remaining() == 0);
}

// Skips the field at `at` and checks the skip against the reader's result: `end` is where
// reading ended, or 0 when reading failed.
void CheckSkips(const TMemoryStream& data, std::size_t at, bool wide, std::size_t end)
{
    TMemoryStream skip = TMemoryStream::View(data.Data(), data.Size());
    skip.SetPosition(at);
    try {
        wide ? SkipWideText(skip) : SkipCompactText(skip);
        FUZZ_CHECK(end != 0 && skip.Position() == end);
    } catch (const TableError&) {
        FUZZ_CHECK(end == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const unsigned choice = data[0];
    TMemoryStream s(std::vector<std::uint8_t>(data + 1, data + size));
    for (unsigned field = 0; s.Remaining() > 0; ++field) {
        const bool wide = (choice >> (field % 8)) & 1u;
        const std::size_t before = s.Position();
        std::string text;
        try {
            text = wide ? ReadWideText(s) : ReadCompactText(s);
        } catch (const TableError&) {
            CheckSkips(s, before, wide, 0);
            break;
        }
        CheckSkips(s, before, wide, s.Position());
        FUZZ_CHECK(s.Position() > before && s.Position() <= s.Size());
        const std::size_t used = s.Position() - before;
        // A wide text's size takes 4 bytes, a compact length 1 or 2.
        const long characters = fuzzcheck::CellCharacters(text);
        FUZZ_CHECK(characters >= 0);
        FUZZ_CHECK(static_cast<std::size_t>(characters) + (wide ? 4 : 1) <= used);
        CheckWrittenReadsBack(text, wide);
    }
    return 0;
}
