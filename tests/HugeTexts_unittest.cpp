// A wide text's size is a signed 32-bit count of bytes: a text of 2^30 characters or more cannot
// be written so that it reads back. The writer refuses it before writing anything, and the
// checks that name the cell of such a text say so. The text here is a gigabyte of address space
// that no page backs (zeros, read from the system's zero page), so the test costs no memory.
#include "CellText.h"
#include "FieldEncodings.h"
#include "TableError.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <string_view>

namespace {

class ZeroPages {
public:
    explicit ZeroPages(std::size_t size) : size_(size)
    {
        void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        data_ = p == MAP_FAILED ? nullptr : static_cast<const char*>(p);
    }
    ~ZeroPages()
    {
        if (data_) munmap(const_cast<char*>(data_), size_);
    }
    ZeroPages(const ZeroPages&) = delete;
    ZeroPages& operator=(const ZeroPages&) = delete;
    std::string_view Text(std::size_t n) const { return {data_, n}; }
    bool Ok() const { return data_ != nullptr; }

private:
    std::size_t size_;
    const char* data_;
};

}  // namespace

TEST(HugeTexts, AWideTextWhoseSizeTheFieldCannotHoldIsRefusedAndNothingIsWritten)
{
    const ZeroPages pages(std::size_t(1) << 30);
    ASSERT_TRUE(pages.Ok());
    const std::string_view tooLong = pages.Text(std::size_t(1) << 30);  // 2^31 bytes as UTF-16
    const std::string_view longest = pages.Text(tables::MaxWideTextLength);

    EXPECT_FALSE(tables::TextFitsField(tables::FieldKind::WideText, tooLong));
    EXPECT_TRUE(tables::TextFitsField(tables::FieldKind::WideText, longest));
    tables::TMemoryStream s;
    EXPECT_THROW(tables::WriteWideText(s, tooLong), tables::TableError);
    EXPECT_EQ(s.Size(), 0u) << "nothing is written";

    EXPECT_EQ(celltext::RefusedTextLength(tooLong, tables::FieldKind::WideText, "desc"),
              "This text has 1073741824 characters; a text in column \"desc\" can hold at most 1073741823.");
    EXPECT_EQ(celltext::RefusedTextLength(longest, tables::FieldKind::WideText, "desc"), "");
}
