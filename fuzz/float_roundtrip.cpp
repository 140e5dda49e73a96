// Fuzz target: the float cell text and its reading back, on 4-byte inputs taken as the bits of
// a float. With '.' and with ',' as the separator, StrToFloat(FloatCellText(v)) gives v back
// bit for bit, except that -0.0 comes back as +0.0 and a NaN as a NaN. The text fits the
// capacity WriteFloatCellText promises, differs between the two separators only in the
// separator, and a fixed-notation text has at least 8 digits after its separator. The exact text
// (FloatExactText, what a sheet writes) is the cell text but for -0.0 and a NaN other than the
// quiet one, fits the same room, and reads back as v bit for bit, always.
#include "FuzzCheck.h"

#include "CellText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

using namespace celltext;

namespace {

std::string TextOf(float value, char sep)
{
    // Exactly the promised room on the heap, so a longer text is an out-of-bounds write.
    const std::unique_ptr<char[]> buffer(new char[kFloatCellTextCapacity]);
    const std::size_t length = WriteFloatCellText(value, sep, buffer.get());
    FUZZ_CHECK(length > 0 && length <= kFloatCellTextCapacity);
    std::string text(buffer.get(), length);
    FUZZ_CHECK(text == FloatCellText(value, sep));
    return text;
}

void CheckForm(const std::string& text, char sep)
{
    if (text == "NAN" || text == "INF" || text == "-INF" || text.find('E') != std::string::npos) return;
    const std::size_t at = text.find(sep);
    FUZZ_CHECK(at != std::string::npos && text.size() - at - 1 >= 8);
}

void CheckReadsBack(float value, const std::string& text, char sep)
{
    const float back = StrToFloat(text, sep);
    const std::uint32_t bits = fuzzcheck::FloatBits(value);
    if (std::isnan(value)) {
        FUZZ_CHECK(text == "NAN" && std::isnan(back));
    } else if (bits == 0x80000000u) {  // -0.0
        FUZZ_CHECK(fuzzcheck::FloatBits(back) == 0);
    } else {
        FUZZ_CHECK(fuzzcheck::FloatBits(back) == bits);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size != 4) return 0;
    float value;
    std::memcpy(&value, data, 4);

    const std::string point = TextOf(value, '.');
    const std::string comma = TextOf(value, ',');
    FUZZ_CHECK(point.find(',') == std::string::npos && comma.find('.') == std::string::npos);
    std::string swapped = comma;
    for (char& c : swapped)
        if (c == ',') c = '.';
    FUZZ_CHECK(swapped == point);
    CheckForm(point, '.');
    CheckForm(comma, ',');

    CheckReadsBack(value, point, '.');
    CheckReadsBack(value, comma, ',');

    const std::uint32_t bits = fuzzcheck::FloatBits(value);
    for (const char sep : {'.', ','}) {
        const std::unique_ptr<char[]> buffer(new char[kFloatCellTextCapacity]);
        const std::string exact(buffer.get(), WriteFloatExactText(value, sep, buffer.get()));
        FUZZ_CHECK(exact == FloatExactText(value, sep));
        const bool inexact = bits == 0x80000000u || (std::isnan(value) && bits != 0x7FC00000u);
        FUZZ_CHECK(inexact ? exact != TextOf(value, sep) : exact == TextOf(value, sep));
        FUZZ_CHECK(fuzzcheck::FloatBits(StrToFloat(exact, sep)) == bits);
    }
    return 0;
}
