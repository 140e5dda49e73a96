// Fuzz target: any bytes loaded into a page's grid as the window loads a plain table, then saved
// unedited. The first byte chooses the table (SkillName, SkillGrp, SkillSoundGrp); the rest is
// the plain file. A file the table's reader refuses is refused by the load with the same
// message; one that loads shows one row per record, and its save is the count and every
// record's bytes exactly as they were, followed by the trailer (bytes after the last record are
// not kept).
#include "FuzzCheck.h"

#include "FileReplacement.h"
#include "SkillGrpUnit.h"
#include "SkillNameUnit.h"
#include "SkillSoundGrpUnit.h"
#include "TProgressGauge.h"
#include "TablePage.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The grid is a widget: one application for the whole run, on the offscreen platform. It goes
// at exit before the statics Qt made while it was built (an exit handler registered after them
// runs first), so nothing it holds is left behind.
QApplication* app = nullptr;

void EnsureApplication()
{
    if (app) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "grid_store_save";
    static char* argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    std::atexit([] {
        delete app;
        app = nullptr;
    });
}

std::vector<std::uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <class Table>
void LoadAndSave(const std::uint8_t* data, std::size_t size)
{
    using Info = typename Table::InfoArray::value_type;
    // A folder of the run's own for the input file, removed when the run ends.
    struct Folder {
        std::string path = QDir::tempPath().toStdString() + "/grid_store_save." + std::to_string(QCoreApplication::applicationPid());
        Folder() { QDir().mkpath(QString::fromStdString(path)); }
        ~Folder() { QDir(QString::fromStdString(path)).removeRecursively(); }
    };
    static const Folder runFolder;
    const std::string& folder = runFolder.path;
    const std::string path = folder + "/in.tmp";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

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

    TStringGrid grid(static_cast<int>(Info::Fields().size()));
    TypedTablePage<Table> page(&grid, QStringLiteral("fuzz"), true);
    TProgressGauge gauge;
    try {
        page.ReadTable(path, &gauge);
    } catch (const tables::TableError& e) {
        FUZZ_CHECK(!readerError.empty() && readerError == e.what());
        return;
    }
    FUZZ_CHECK(readerError.empty());
    const std::int32_t count = page.TableCount();
    page.FillGrid(grid, gauge, '.');
    page.ReleaseTable();
    FUZZ_CHECK(grid.RowCount() == count + 1 && grid.FixedRows() == 1);

    page.FormatTable(grid, grid.RowCount() - 1, '.');
    files::TemporaryFile out(folder + "/out.ses");
    page.SaveTable(out, nullptr);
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
    EnsureApplication();
    switch (data[0] % 3) {
    case 0: LoadAndSave<tables::TSkillName_e>(data + 1, size - 1); break;
    case 1: LoadAndSave<tables::TSkillGrp>(data + 1, size - 1); break;
    default: LoadAndSave<tables::TSkillSoundGrp>(data + 1, size - 1); break;
    }
    return 0;
}
