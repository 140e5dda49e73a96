// Fuzz target: any bytes loaded into a table document as the window loads a plain table, then saved
// unedited. The first byte chooses the table kind (modulo the number of kinds, an index into
// tables::kTableKinds); the rest is the plain file. A file the table's reader refuses is refused
// by the load with the same message; one that loads shows one row per record, and its save is
// the count and every record's bytes exactly as they were, followed by the trailer (bytes after
// the last record are not kept).
#include "FuzzCheck.h"

#include "FileReplacement.h"
#include "RowStore.h"
#include "TableDocument.h"
#include "TableKinds.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A folder of the run's own for the input and output files, removed when the run ends.
struct RunFolder {
    std::string path;
    RunFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "grid_store_save.XXXXXX").string();
        path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~RunFolder()
    {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

template <class Table>
void LoadAndSave(const std::uint8_t* data, std::size_t size)
{
    static const RunFolder folder;
    FUZZ_CHECK(!folder.path.empty());
    const std::string path = folder.path + "/in.tmp";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    // What the table's reader makes of the bytes: an error, or where the last record ends.
    std::string readerError;
    std::size_t end = 0;
    try {
        tables::TMemoryStream s(std::vector<std::uint8_t>(data, data + size), path);
        s.SetPosition(0);
        Table t(s, nullptr);
        end = s.Position();
    } catch (const tables::TableError& e) {
        readerError = e.what();
    }

    const auto doc = document::MakeTableDocumentOf<Table>();
    document::TableDocument::LoadedTable loaded;
    try {
        loaded = doc->ReadPlainFile(path, nullptr);
    } catch (const tables::TableError& e) {
        FUZZ_CHECK(!readerError.empty() && readerError == e.what());
        return;
    }
    FUZZ_CHECK(readerError.empty());
    const std::int32_t count = loaded.Count();
    doc->PutLoaded(std::move(loaded));
    const gridstore::RowStore& store = doc->Rows();
    FUZZ_CHECK(store.RowCount() == count + 1 && store.FixedRows() == 1);

    files::TemporaryFile out(folder.path + "/out.ses");
    doc->FormatPlainTable()->WriteTo(out, nullptr);
    std::vector<std::uint8_t> expected(data, data + end);
    tables::TMemoryStream trailer;
    tables::WriteTrailer(trailer);
    const std::vector<std::uint8_t> trailerBytes = trailer.Bytes();
    expected.insert(expected.end(), trailerBytes.begin(), trailerBytes.end());
    FUZZ_CHECK(ReadAll(out.Path()) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    // The first byte chooses among all the kinds of the list.
    tables::WithTableType(data[0] % tables::kTableKindCount,
                          [&](auto table) { LoadAndSave<typename decltype(table)::type>(data + 1, size - 1); });
    return 0;
}
