// The window settings file Options.ini: read when the main window is made, written when it
// closes.
#include "ScriptedDialogs.h"
#include "TestFiles.h"
#include "WindowSettings.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <sys/stat.h>

namespace {

QString DirOf(const testfiles::TempDir& dir) { return QString::fromLocal8Bit(dir.Path().c_str()); }

void WriteSettingsFile(const testfiles::TempDir& dir, const std::string& text)
{
    std::ofstream(dir.File("Options.ini"), std::ios::binary) << text;
}

QStringList SettingsLines(const testfiles::TempDir& dir)
{
    QFile file(QString::fromLocal8Bit(dir.File("Options.ini").c_str()));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    return lines;
}

std::vector<TStringGrid*> Grids(TMainForm& f) { return {f.StringGrid1, f.StringGrid2, f.StringGrid3}; }

// Every column of every grid is 200 pixels wide except the one named.
void ExpectDefaultColumnsExcept(TMainForm& f, const TStringGrid* grid = nullptr, int col = -1)
{
    for (TStringGrid* g : Grids(f))
        for (int c = 0; c < g->ColCount(); ++c) {
            if (g == grid && c == col) continue;
            EXPECT_EQ(g->ColWidth(c), 200) << g->objectName().toStdString() << " column " << c;
        }
}

}  // namespace

TEST(Settings, FirstStartWithoutAFileUsesTheDefaultsAndWritesEveryKeyOnClose)
{
    testfiles::TempDir dir;
    Windows w(DirOf(dir));
    TMainForm& f = *w.form;
    EXPECT_EQ(f.size(), QSize(857, 693));
    // The window is placed by the system, not at a position of the program's.
    EXPECT_FALSE(f.testAttribute(Qt::WA_Moved));
    ExpectDefaultColumnsExcept(f);
    const QPoint place = f.pos();
    // The file keeps the outer size: the offscreen platform gives windows a frame.
    const QSize outer = f.frameGeometry().size();
    ASSERT_NE(outer, f.size());

    EXPECT_TRUE(f.close());

    QStringList expected = {QStringLiteral("[MainForm]"), QStringLiteral("width=%1").arg(outer.width()),
                            QStringLiteral("height=%1").arg(outer.height()), QStringLiteral("top=%1").arg(place.y()),
                            QStringLiteral("left=%1").arg(place.x())};
    // The id columns stay in view on SkillGrp and SkillSoundGrp, not on SkillName.
    const std::tuple<const char*, int, int> grids[] = {{"StringGrid1", 6, 0}, {"StringGrid2", 19, 1}, {"StringGrid3", 65, 1}};
    for (const auto& [section, cols, frozen] : grids) {
        expected << QStringLiteral("[%1]").arg(QLatin1String(section));
        for (int c = 0; c < cols; ++c) expected << QStringLiteral("width%1=200").arg(c);
        expected << QStringLiteral("frozen=%1").arg(frozen);
    }
    ASSERT_EQ(expected.size(), 4 + 94 + 3);
    EXPECT_EQ(SettingsLines(dir), expected);
}

TEST(Settings, AFileWithOneColumnSetsThatColumnAndLeavesTheRestAtTheirDefaults)
{
    testfiles::TempDir dir;
    WriteSettingsFile(dir, "[StringGrid2]\nwidth3=50\n");
    Windows w(DirOf(dir));
    TMainForm& f = *w.form;
    EXPECT_EQ(f.StringGrid2->ColWidth(3), 50);
    ExpectDefaultColumnsExcept(f, f.StringGrid2, 3);
    EXPECT_EQ(f.size(), QSize(857, 693));
}

// A settings file of more than 1 MB is not read: the window keeps its defaults, and standard
// error says so, naming the file. One of exactly 1 MB is read.
TEST(Settings, AFileOverOneMegabyteIsNotRead)
{
    const std::string start = "[StringGrid2]\nwidth3=50\n";
    for (const std::size_t size : {std::size_t{1} << 20, (std::size_t{1} << 20) + 1}) {
        SCOPED_TRACE(size);
        testfiles::TempDir dir;
        WriteSettingsFile(dir, start + std::string(size - start.size() - 1, ';') + "\n");
        ASSERT_EQ(std::filesystem::file_size(dir.File("Options.ini")), size);
        testing::internal::CaptureStderr();
        Windows w(DirOf(dir));
        const std::string err = testing::internal::GetCapturedStderr();
        const bool read = size == std::size_t{1} << 20;
        EXPECT_EQ(w.form->StringGrid2->ColWidth(3), read ? 50 : 200);
        EXPECT_EQ(err.find(dir.File("Options.ini")) != std::string::npos, !read) << err;
        EXPECT_TRUE(w.dialogs.log.isEmpty()) << w.dialogs.log.join(QLatin1Char('\n')).toStdString();
    }
}

// A huge sparse settings file: the window starts whole with its defaults and no error box, and
// its gauge is there for the first load.
TEST(Settings, AHugeSparseFileLeavesTheWindowWholeWithItsDefaults)
{
    testfiles::TempDir dir;
    WriteSettingsFile(dir, "[StringGrid2]\nwidth3=50\n");
    std::filesystem::resize_file(dir.File("Options.ini"), std::uintmax_t{200} << 30);
    testing::internal::CaptureStderr();
    Windows w(DirOf(dir));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(w.dialogs.log.isEmpty()) << w.dialogs.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_NE(w.form->ProgressGauge, nullptr);
    ExpectDefaultColumnsExcept(*w.form);
    EXPECT_NE(err.find("Options.ini"), std::string::npos) << err;
}

TEST(Settings, ValuesGoThroughTheIntegerConversionAndFallBackToTheDefault)
{
    struct Case {
        const char* text;
        int width;
    };
    const Case cases[] = {
        {"abc", 200}, {"", 200},    {"12abc", 200}, {"7 5", 200},  {"1.5", 200}, {"99999999999", 200},
        {"$1F", 31},  {"0x20", 32}, {"  75", 75},   {"+80\r", 80}, {"90  ", 90}, {"-", 200},
    };
    testfiles::TempDir dir;
    std::string text = "[MainForm]\nwidth=abc\n[StringGrid3]\n";
    for (std::size_t i = 0; i < std::size(cases); ++i) text += "width" + std::to_string(i) + "=" + cases[i].text + "\n";
    // The switch of the id columns is 0 or 1 through the same conversion; anything else keeps
    // the table's default.
    text += "frozen=7\n[StringGrid2]\nfrozen=$0\n";
    WriteSettingsFile(dir, text);

    Windows w(DirOf(dir));
    TMainForm& f = *w.form;
    EXPECT_EQ(f.width(), 857);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(f.StringGrid3->ColWidth(static_cast<int>(i)), cases[i].width) << '"' << cases[i].text << '"';
    EXPECT_EQ(f.StringGrid3->FrozenColumns(), 2);
    EXPECT_EQ(f.StringGrid2->FrozenColumns(), 0);
}

TEST(Settings, SectionsAndKeysAreFoundRegardlessOfCaseAndTheFirstOfTwoKeysCounts)
{
    testfiles::TempDir dir;
    WriteSettingsFile(dir,
                      "; a comment\r\n[ mainform ]\r\nHEIGHT=600\r\n[StringGrid1]\r\nWidth2 = 60\r\nwidth2=70\r\n");
    Windows w(DirOf(dir));
    TMainForm& f = *w.form;
    EXPECT_EQ(f.width(), 857);
    EXPECT_EQ(f.frameGeometry().height(), 600);
    EXPECT_EQ(f.StringGrid1->ColWidth(2), 60);
    ExpectDefaultColumnsExcept(f, f.StringGrid1, 2);
}

TEST(Settings, TheWindowAndAWidenedColumnComeBackAfterARestart)
{
    testfiles::TempDir dir;
    QSize outer;
    {
        Windows first(DirOf(dir));
        TMainForm& f = *first.form;
        f.StringGrid3->SetColWidth(64, 333);
        f.StringGrid1->SetColWidth(0, 45);
        // The id columns switched from their table's default, both ways.
        f.StringGrid1->SetFrozenColumns(2);
        f.StringGrid3->SetFrozenColumns(0);
        f.resize(1000, 750);
        f.move(40, 30);
        outer = f.frameGeometry().size();
        EXPECT_TRUE(f.close());
    }
    const QStringList written = SettingsLines(dir);
    EXPECT_TRUE(written.contains(QStringLiteral("width=%1").arg(outer.width())));
    EXPECT_TRUE(written.contains(QStringLiteral("height=%1").arg(outer.height())));
    {
        Windows second(DirOf(dir));
        TMainForm& f = *second.form;
        EXPECT_EQ(f.StringGrid3->ColWidth(64), 333);
        EXPECT_EQ(f.StringGrid1->ColWidth(0), 45);
        EXPECT_EQ(f.StringGrid2->ColWidth(0), 200);
        EXPECT_EQ(f.StringGrid1->FrozenColumns(), 2);
        EXPECT_EQ(f.StringGrid2->FrozenColumns(), 2);
        EXPECT_EQ(f.StringGrid3->FrozenColumns(), 0);
        EXPECT_EQ(f.size(), QSize(1000, 750));
        EXPECT_EQ(f.frameGeometry().size(), outer);
        EXPECT_EQ(f.pos(), QPoint(40, 30));
        EXPECT_TRUE(f.close());
    }
    // A file written by one run comes back from the next one as it was.
    EXPECT_EQ(SettingsLines(dir), written);
}

// An Options.ini as a user has it: each page's grid reads its own section (StringGrid1 for
// SkillName-e.dat, StringGrid2 for SkillGrp.dat, StringGrid3 for SkillSoundGrp.dat), and a close
// writes the file back as it was, byte for byte.
TEST(Settings, AUsersFileLoadsIntoEachPageAndIsWrittenBackAsItWas)
{
    struct Page {
        const char* title;
        const char* section;
        int columns;
        int firstWidth;  // column c is firstWidth + c wide
        bool frozen;     // each the other way from the page's default
    };
    const Page pages[] = {
        {"SkillName-e.dat", "StringGrid1", 6, 41, true},
        {"SkillGrp.dat", "StringGrid2", 19, 120, false},
        {"SkillSoundGrp.dat", "StringGrid3", 65, 260, false},
    };
    std::string text = "[MainForm]\nwidth=1000\nheight=750\ntop=30\nleft=40\n";
    for (const Page& p : pages) {
        text += std::string("[") + p.section + "]\n";
        for (int c = 0; c < p.columns; ++c) text += "width" + std::to_string(c) + "=" + std::to_string(p.firstWidth + c) + "\n";
        text += std::string("frozen=") + (p.frozen ? "1" : "0") + "\n";
    }
    testfiles::TempDir dir;
    WriteSettingsFile(dir, text);
    {
        Windows w(DirOf(dir));
        TMainForm& f = *w.form;
        ASSERT_EQ(f.PageControl1->count(), static_cast<int>(std::size(pages)));
        for (int i = 0; i < f.PageControl1->count(); ++i) {
            const Page& p = pages[i];
            SCOPED_TRACE(p.title);
            TablePage& page = f.Page(i);
            ASSERT_EQ(page.DialogTitle, QLatin1String(p.title));
            EXPECT_EQ(page.Grid->objectName(), QLatin1String(p.section));
            ASSERT_EQ(page.Grid->ColCount(), p.columns);
            for (int c = 0; c < p.columns; ++c) EXPECT_EQ(page.Grid->ColWidth(c), p.firstWidth + c) << "column " << c;
            EXPECT_EQ(page.Grid->FrozenColumns(), p.frozen ? 2 : 0);
        }
        EXPECT_EQ(f.pos(), QPoint(40, 30));
        EXPECT_TRUE(f.close());
    }
    std::ifstream in(dir.File("Options.ini"), std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, text);
}

// "width" and "height" are the window's outer size; "top" and "left" place its frame, each only
// when the file holds it: otherwise the window stays where the system places a new window.
TEST(Settings, TheFileGivesTheOuterSizeAndOnlyThePositionItHolds)
{
    // Where the offscreen platform places a window of its own accord.
    QPoint systemPlace;
    {
        testfiles::TempDir dir;
        Windows w(DirOf(dir));
        systemPlace = w.form->pos();
    }
    struct Case {
        const char* file;
        QSize outer;  // empty: the layout's client size 857 x 693 stays
        QPoint place;
        bool placedByProgram;  // the position is the file's (Qt's WA_Moved)
    };
    const Case cases[] = {
        {"", QSize(), systemPlace, false},
        {"[MainForm]\nwidth=1000\nheight=750\n", QSize(1000, 750), systemPlace, false},
        {"[MainForm]\nwidth=1000\n", QSize(1000, 0), systemPlace, false},
        {"[MainForm]\ntop=30\nleft=40\n", QSize(), QPoint(40, 30), true},
        {"[MainForm]\ntop=abc\nleft=xyz\n", QSize(), systemPlace, false},
        {"[MainForm]\nleft=40\n", QSize(), QPoint(40, systemPlace.y()), true},
        {"[MainForm]\ntop=30\n", QSize(), QPoint(systemPlace.x(), 30), true},
        {"[MainForm]\nwidth=900\nheight=640\ntop=5\nleft=7\n", QSize(900, 640), QPoint(7, 5), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testfiles::TempDir dir;
        WriteSettingsFile(dir, c.file);
        Windows w(DirOf(dir));
        TMainForm& f = *w.form;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        const QSize frame = f.frameGeometry().size() - f.size();
        ASSERT_FALSE(frame.isNull());
        const QSize expectedOuter(c.outer.width() > 0 ? c.outer.width() : 857 + frame.width(),
                                  c.outer.height() > 0 ? c.outer.height() : 693 + frame.height());
        EXPECT_EQ(f.frameGeometry().size(), expectedOuter);
        EXPECT_EQ(f.pos(), c.place);
        EXPECT_EQ(f.testAttribute(Qt::WA_Moved), c.placedByProgram);
    }
}

TEST(Settings, AbsurdValuesAreAppliedAsQtAllowsAndWrittenBackOnClose)
{
    testfiles::TempDir dir;
    WriteSettingsFile(dir,
                      "[MainForm]\nwidth=2147483647\nheight=2147483647\ntop=$7FFFFFFF\nleft=-99999\n"
                      "[StringGrid1]\nwidth0=-5\nwidth1=2147483647\nwidth2=0\n");
    Windows w(DirOf(dir));
    TMainForm& f = *w.form;
    EXPECT_EQ(f.StringGrid1->ColWidth(2), 0);
    EXPECT_TRUE(f.close());
    EXPECT_EQ(SettingsLines(dir).size(), 4 + 94 + 3);
}

TEST(Settings, WhenTheFileCannotBeWrittenTheWindowClosesAndTellsStandardError)
{
    testfiles::TempDir dir;
    // A folder in the file's place cannot be replaced by a file, whoever runs the test.
    std::filesystem::create_directory(dir.File("Options.ini"));
    Windows w(DirOf(dir));
    TMainForm& f = *w.form;
    ExpectDefaultColumnsExcept(f);

    testing::internal::CaptureStderr();
    const bool closed = f.close();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(closed);
    EXPECT_FALSE(f.isVisible());
    EXPECT_NE(err.find(dir.File("Options.ini")), std::string::npos) << err;
    EXPECT_TRUE(w.dialogs.log.isEmpty()) << w.dialogs.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("Options.ini")));
}

// Options.ini is read only when it is a plain file (a pipe would block the start) and written
// only by replacing a plain file: a pipe, a folder or a device is left as it was, a link is
// followed to its file and stays a link, and the file keeps its mode.
TEST(Settings, OnlyAPlainFileIsReadOrReplaced)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const testfiles::TempDir&)> make;
        bool written;  // whether closing writes the settings (into the file the name leads to)
    };
    const std::string settings = "[StringGrid1]\nwidth1=77\n";
    const Case cases[] = {
        {"a FIFO", [](const testfiles::TempDir& d) { ASSERT_EQ(::mkfifo(d.File("Options.ini").c_str(), 0644), 0); },
         false},
        {"a folder",
         [](const testfiles::TempDir& d) {
             fs::create_directory(d.File("Options.ini"));
             std::ofstream(d.File("Options.ini/keep")) << "keep";
         },
         false},
        {"a link to a device",
         [](const testfiles::TempDir& d) { fs::create_symlink("/dev/null", d.File("Options.ini")); }, false},
        {"a link to a file",
         [&](const testfiles::TempDir& d) {
             std::ofstream(d.File("real.ini")) << settings;
             fs::create_symlink("real.ini", d.File("Options.ini"));
         },
         true},
        {"a private file",
         [&](const testfiles::TempDir& d) {
             std::ofstream(d.File("Options.ini")) << settings;
             ::chmod(d.File("Options.ini").c_str(), 0600);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testfiles::TempDir dir;
        c.make(dir);
        struct stat before {};
        ASSERT_EQ(::lstat(dir.File("Options.ini").c_str(), &before), 0);
        {
            Windows w(DirOf(dir));
            if (c.written) {
                EXPECT_EQ(w.form->StringGrid1->ColWidth(1), 77);
            } else {
                ExpectDefaultColumnsExcept(*w.form);
            }
            testing::internal::CaptureStderr();
            EXPECT_TRUE(w.form->close());
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(err.empty(), c.written) << err;
        }
        struct stat after {};
        ASSERT_EQ(::lstat(dir.File("Options.ini").c_str(), &after), 0);
        EXPECT_EQ(after.st_mode, before.st_mode) << "the kind or mode of Options.ini changed";
        if (S_ISDIR(before.st_mode)) EXPECT_TRUE(testfiles::Exists(dir.File("Options.ini/keep")));
        if (c.written) {
            const QStringList lines = SettingsLines(dir);
            EXPECT_EQ(lines.size(), 4 + 94 + 3);
            EXPECT_TRUE(lines.contains(QStringLiteral("width1=77")));
        }
    }
}

// The SkillName file of the names shown beside ids comes back after a restart whatever its path
// holds; a file that names none leaves it unset.
TEST(Settings, TheSkillNamesFileComesBackAsItWasWhateverItsPath)
{
    const QString paths[] = {
        QStringLiteral("/srv/client/system/SkillName-e.dat"),
        QStringLiteral("/srv/клиент/스킬/SkillName-e.dat"),
        QStringLiteral("/srv/a b/100% = done;[x]/SkillName-e.dat "),  // blanks, an end blank, % = ; [ ]
        QStringLiteral("C:\\Client\\System\\SkillName-e.dat"),
        QStringLiteral("/srv/line\nbreak/SkillName-e.dat"),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        testfiles::TempDir dir;
        WindowSizes written;
        written.skillNamesFile = path;
        WriteWindowSettings(DirOf(dir) + QLatin1Char('/'), written);
        WindowSizes read;
        ReadWindowSettings(DirOf(dir) + QLatin1Char('/'), read);
        EXPECT_EQ(read.skillNamesFile, path);
        EXPECT_EQ(SettingsLines(dir).filter(QStringLiteral("file=")).size(), 1) << "one line, whatever the path";
    }
    testfiles::TempDir none;
    WriteWindowSettings(DirOf(none) + QLatin1Char('/'), WindowSizes());
    EXPECT_TRUE(SettingsLines(none).filter(QStringLiteral("SkillNames")).isEmpty());
    WindowSizes read;
    ReadWindowSettings(DirOf(none) + QLatin1Char('/'), read);
    EXPECT_TRUE(read.skillNamesFile.isEmpty());
}
