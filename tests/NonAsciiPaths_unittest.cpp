// Files whose folder and name hold letters outside any one code page: every layer that opens a
// file (files/, tables/, the stand-in codec tool's file layer) must reach the name as written.
// Paths are UTF-8; on Windows they must reach the system as UTF-16, and a name that went
// through the ANSI code page would come out with '?' in place of letters and not be found.
#include "Codec.h"
#include "FileReplacement.h"
#include "Files.h"
#include "TMemoryStream.h"
#include "ToolError.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

using testfiles::Bytes;

// "Ünïcødé 技能 Ωμέγα", written as UTF-8 bytes so the source's own encoding does not matter.
const std::string kFolderName =
    "\xC3\x9Cn\xC3\xAF"
    "c\xC3\xB8"
    "d\xC3\xA9 \xE6\x8A\x80\xE8\x83\xBD \xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";
// "Навык-技能.dat"
const std::string kFileName = "\xD0\x9D\xD0\xB0\xD0\xB2\xD1\x8B\xD0\xBA-\xE6\x8A\x80\xE8\x83\xBD.dat";

// The names in a folder, as the system lists them, in the form paths take here.
std::set<std::string> NamesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(files::PathOf(folder))) {
#ifdef _WIN32
        names.insert(entry.path().filename().u8string());
#else
        names.insert(entry.path().filename().string());
#endif
    }
    return names;
}

class NonAsciiPaths : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = dir.File(kFolderName);
        ASSERT_TRUE(std::filesystem::create_directory(files::PathOf(folder)));
        ASSERT_EQ(NamesIn(dir.Path()), std::set<std::string>{kFolderName});
    }
    testfiles::TempDir dir;
    std::string folder;
};

TEST_F(NonAsciiPaths, ReplacedFileKeepsItsName)
{
    const std::string path = folder + "/" + kFileName;
    const Bytes first = {1, 2, 3};
    const Bytes second = {4, 5, 6, 7};
    files::ReplaceFileContents(path, first.data(), first.size());
    files::ReplaceFileContents(path, second.data(), second.size());
    EXPECT_EQ(NamesIn(folder), std::set<std::string>{kFileName});
    EXPECT_EQ(testfiles::ReadAll(path), second);
    EXPECT_EQ(files::LinkedFile(path), path);
}

TEST_F(NonAsciiPaths, TemporaryFileIsMadeAndRemovedUnderItsName)
{
    const Bytes bytes = {9, 8, 7};
    {
        files::TemporaryFile temporary(folder + "/" + kFileName);
        EXPECT_EQ(temporary.Path(), folder + "/" + kFileName);
        temporary.Write(bytes.data(), bytes.size());
        EXPECT_TRUE(temporary.HoldsData());
        EXPECT_EQ(NamesIn(folder), std::set<std::string>{kFileName});
        EXPECT_EQ(testfiles::ReadAll(temporary.Path()), bytes);
    }
    EXPECT_TRUE(NamesIn(folder).empty());
}

TEST_F(NonAsciiPaths, TableStreamLoadsTheFile)
{
    const std::string path = folder + "/" + kFileName;
    const Bytes bytes = testfiles::EmptyTableFile();
    testfiles::WriteAll(path, bytes);
    tables::TMemoryStream stream;
    stream.LoadFromFile(path);
    EXPECT_EQ(Bytes(stream.Data(), stream.Data() + stream.Size()), bytes);
}

TEST_F(NonAsciiPaths, CodecToolFilesEncodeAndDecode)
{
    const std::string plain = folder + "/" + kFileName;
    const std::string encoded = folder + "/encoded-" + kFileName;
    const std::string decoded = folder + "/decoded-" + kFileName;
    Bytes bytes;
    for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7));
    testfiles::WriteAll(plain, bytes);
    {
        l2encdec::InputFile in(plain);
        l2encdec::ReplacingOutput out(encoded);
        l2encdec::Encode(in, out);
        out.Commit();
    }
    {
        l2encdec::InputFile in(encoded);
        const l2encdec::Header header = l2encdec::ReadHeader(in);
        l2encdec::ReplacingOutput out(decoded);
        l2encdec::DecodeBody(in, header, out);
        out.Commit();
    }
    EXPECT_EQ(testfiles::ReadAll(decoded), bytes);
    EXPECT_EQ(NamesIn(folder), (std::set<std::string>{kFileName, "encoded-" + kFileName, "decoded-" + kFileName}));
}

TEST_F(NonAsciiPaths, CodecToolReportsAMissingInputByItsName)
{
    const std::string missing = folder + "/" + kFileName;
    try {
        l2encdec::InputFile in(missing);
        FAIL() << "a missing input was opened";
    } catch (const l2encdec::ToolError& e) {
        EXPECT_EQ(e.Code(), l2encdec::ExitInputNotFound);
        EXPECT_NE(std::string(e.what()).find(kFileName), std::string::npos) << e.what();
    }
}

}  // namespace
