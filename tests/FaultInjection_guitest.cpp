// Faults of the files and folders around a load or a save, through the real window with the
// stand-in codec tool: read-only, missing and full folders, a target that is a folder, and paths
// with blanks, quotes, non-ASCII letters and a leading dash. A failed operation ends in one error
// box and loses nothing: the grid is as it was, every file of the folders involved is as it was
// (the user's source and an existing target included), and no temporary file or staging folder
// is left. A successful one writes the whole target.
#include "PageFixture.h"
#include "RecoveryFolder.h"
#include "SkillNameUnit.h"
#include "TableError.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <map>
#include <random>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using testfiles::Bytes;

namespace {

using Rows = std::vector<std::vector<std::string>>;
namespace fs = std::filesystem;

QString U(const std::string& utf8) { return QString::fromUtf8(utf8.c_str()); }

// A SkillName table of n records whose texts are random letters (so they hardly compress).
tables::TSkillName_e RandomNames(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    auto text = [&] {
        std::string s;
        for (int i = 0; i < 40; ++i)
            s += static_cast<char>("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[rng() % 62]);
        return s;
    };
    tables::TSkillName_e t(n);
    for (int i = 0; i < n; ++i) {
        auto& r = t.Items[static_cast<std::size_t>(i)];
        r.id = i + 1;
        r.level = 1;
        r.name = text();
        r.description = text();
        r.desc_add1 = text();
        r.desc_add2 = text();
    }
    return t;
}

// Every entry under a folder, hidden ones included, by path relative to it: a file's bytes, a
// folder as "<folder>", a symbolic link as "-> target". Links are not followed.
std::map<std::string, std::string> Tree(const std::string& folder)
{
    std::map<std::string, std::string> entries;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().lexically_relative(folder).string();
        const fs::file_status st = it->symlink_status();
        if (fs::is_symlink(st)) {
            entries[name] = "-> " + fs::read_symlink(it->path()).string();
        } else if (fs::is_directory(st)) {
            entries[name] = "<folder>";
        } else {
            const Bytes b = testfiles::ReadAll(it->path().string());
            entries[name] = std::string(b.begin(), b.end());
        }
    }
    return entries;
}

std::vector<std::string> Names(const std::map<std::string, std::string>& tree)
{
    std::vector<std::string> names;
    for (const auto& [name, content] : tree) names.push_back(name);
    return names;
}

// The entries of both trees whose contents differ.
std::vector<std::string> Changed(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after)
{
    std::vector<std::string> names;
    for (const auto& [name, content] : after) {
        const auto it = before.find(name);
        if (it != before.end() && it->second != content) names.push_back(name);
    }
    return names;
}

// A small tmpfs mounted on a new folder for the life of the object. Mounting needs the right to
// mount (root in CI); Mounted() tells whether it worked.
class SmallFileSystem {
public:
    SmallFileSystem(const std::string& path, std::size_t bytes) : path_(path)
    {
        fs::create_directory(path);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
        if (!mounted_) why_ = std::strerror(errno);
    }
    ~SmallFileSystem()
    {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }
    bool MakeReadOnly()
    {
        return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
    }
    std::uint64_t Free() const
    {
        struct statvfs v {};
        ::statvfs(path_.c_str(), &v);
        return static_cast<std::uint64_t>(v.f_bavail) * v.f_frsize;
    }
    // Fills the file system with a file of its own until exactly `left` bytes are free.
    void LeaveFree(std::uint64_t left)
    {
        const std::uint64_t free = Free();
        ASSERT_GE(free, left);
        testfiles::WriteAll(path_ + "/ballast", Bytes(static_cast<std::size_t>(free - left), 0x55));
        ASSERT_EQ(Free(), left);
    }

private:
    std::string path_;
    bool mounted_ = false;
    std::string why_;
};

std::string SkipReason(const SmallFileSystem& m)
{
    return "a tmpfs cannot be mounted here (" + m.Why() + "); mounting needs root";
}

// Makes a folder the current one for the life of the object.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::string& folder) : before_(QDir::currentPath())
    {
        ok_ = QDir::setCurrent(U(folder));
    }
    ~CurrentFolder() { QDir::setCurrent(before_); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;
    bool Ok() const { return ok_; }

private:
    QString before_;
    bool ok_ = false;
};

constexpr std::uint64_t kPage = 4096;
std::uint64_t Pages(std::uint64_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }

// The window with the stand-in codec tool beside it, on the SkillName page.
struct FaultTest : ::testing::Test {
    testfiles::TempDir dir;
    Windows w{StandInToolFolder()};
    TMainForm& f = *w.form;
    TStringGrid& grid = *f.StringGrid1;

    std::string File(const std::string& name) const { return dir.File(name); }

    // Encodes a table at path; returns the plain bytes.
    static Bytes PutEncoded(const std::string& path, tables::TSkillName_e& t)
    {
        const Bytes plain = PlainBytes(t);
        EncodeTo(path, plain);
        return plain;
    }
    // Loads through the Load button; unsaved work in the grid is discarded when the load asks.
    void Load(const QString& path)
    {
        if (grid.Model().Modified()) w.dialogs.presses.push_back(ScriptedDialogs::Press::Discard);
        w.dialogs.files.push_back(path);
        f.LoadSkillNameDatButton->click();
    }
    // Saves through the Save button; a file there is replaced without the question whether to.
    void Save(const QString& path)
    {
        if (w.dialogs.yesTo.isEmpty()) w.dialogs.yesTo << QStringLiteral(" already exists. Replace it?");
        w.dialogs.files.push_back(path);
        f.SaveSkillNameDatButton->click();
    }
    Rows Content() const
    {
        Rows rows(static_cast<std::size_t>(grid.RowCount()));
        for (int r = 0; r < grid.RowCount(); ++r)
            for (int c = 0; c < grid.ColCount(); ++c) rows[static_cast<std::size_t>(r)].push_back(grid.Cells(c, r));
        return rows;
    }
    static Rows CellsOf(const tables::TSkillName_e& t)
    {
        Rows rows = {{"id", "level", "name", "description", "desc_add1", "desc_add2"}};
        for (const auto& r : t.Items)
            rows.push_back(
                {std::to_string(r.id), std::to_string(r.level), r.name, r.description, r.desc_add1, r.desc_add2});
        return rows;
    }

    // Puts a table of n records in the grid through a load from the test's folder, then edits
    // one cell: unsaved work a failed operation must not lose. Returns the table as edited.
    tables::TSkillName_e LoadWork(int n)
    {
        tables::TSkillName_e t = RandomNames(n, 7);
        PutEncoded(File("work.dat"), t);
        Load(Q(File("work.dat")));
        EXPECT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
        QFile::remove(Q(File("work.dat")));
        grid.SetCells(2, 1, "unsaved work");
        t.Items[0].name = "unsaved work";
        EXPECT_EQ(Content(), CellsOf(t));
        return t;
    }

    // Runs a failing operation and checks that it ended in exactly the error box given and that
    // the grid and every file under the folders are as they were.
    template <class Operation>
    void ExpectFailureLosesNothing(Operation operation, const QString& box, const std::vector<std::string>& folders)
    {
        const Rows gridBefore = Content();
        std::vector<std::map<std::string, std::string>> before;
        for (const std::string& folder : folders) before.push_back(Tree(folder));
        const qsizetype errorsBefore = w.dialogs.errors.size();
        operation();
        EXPECT_EQ(w.dialogs.errors.mid(errorsBefore), QStringList{box});
        EXPECT_EQ(Content(), gridBefore);
        for (std::size_t i = 0; i < folders.size(); ++i) {
            const auto after = Tree(folders[i]);
            EXPECT_EQ(Names(after), Names(before[i])) << folders[i];
            EXPECT_EQ(Changed(before[i], after), std::vector<std::string>{}) << folders[i];
        }
    }
};

// A codec run's error box, captioned with the user's file.
QString CodecBox(const char* file, const char* message)
{
    return QStringLiteral("Error - %1|%2").arg(QLatin1String(file), QLatin1String(message));
}
QString TableBox(const std::string& message)
{
    return QString::fromLatin1(ApplicationTitle) + QLatin1Char('|') + QString::fromUtf8(message.c_str());
}

}  // namespace

// ---- Read-only folders --------------------------------------------------------------------

// A load writes nothing beside its source: a file in a folder the user cannot write loads; a
// save there is refused with nothing changed.
TEST_F(FaultTest, AReadOnlyFolderLoadsButStopsASave)
{
    const std::string ro = File("read-only");
    fs::create_directory(ro);
    tables::TSkillName_e other = RandomNames(3, 1);
    PutEncoded(ro + "/source.dat", other);
    PutEncoded(ro + "/target.dat", other);
    fs::permissions(ro, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec);
    {
        // Root writes into folders without write permission.
        std::FILE* probe = std::fopen((ro + "/probe").c_str(), "wb");
        if (probe) {
            std::fclose(probe);
            std::remove((ro + "/probe").c_str());
            GTEST_SKIP() << "folder permissions do not stop writes for this user (root); "
                            "AFileOnAReadOnlyFileSystemLoads covers read-only folders for root";
        }
    }
    LoadWork(5);
    const auto before = Tree(ro);
    Load(Q(ro + "/source.dat"));
    EXPECT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Content(), CellsOf(other));
    EXPECT_EQ(Tree(ro), before);
    grid.SetCells(2, 1, "unsaved work");
    // The save makes its new version beside the target, which cannot be made.
    ExpectFailureLosesNothing([&] { Save(Q(ro + "/target.dat")); },
                              TableBox("Cannot create file \"" + ro + "/target.dat\". Permission denied."),
                              {dir.Path()});
    ExpectFailureLosesNothing([&] { Save(Q(ro + "/new.dat")); },
                              TableBox("Cannot create file \"" + ro + "/new.dat\". Permission denied."), {dir.Path()});
}

// The same on a read-only file system, which stops root too. Before, the load decoded into a
// temporary file beside its source and failed ("Cannot create file .../source.tmp").
TEST_F(FaultTest, AFileOnAReadOnlyFileSystemLoads)
{
    const std::string ro = File("read-only");
    SmallFileSystem mount(ro, 1 << 20);
    if (!mount.Mounted()) GTEST_SKIP() << SkipReason(mount);
    tables::TSkillName_e other = RandomNames(3, 1);
    PutEncoded(ro + "/source.dat", other);
    PutEncoded(ro + "/target.dat", other);
    ASSERT_TRUE(mount.MakeReadOnly()) << std::strerror(errno);
    LoadWork(5);
    const auto before = Tree(ro);
    Load(Q(ro + "/source.dat"));
    EXPECT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Content(), CellsOf(other));
    EXPECT_EQ(Tree(ro), before);
    grid.SetCells(2, 1, "unsaved work");
    ExpectFailureLosesNothing([&] { Save(Q(ro + "/target.dat")); },
                              TableBox("Cannot create file \"" + ro + "/target.dat\". Read-only file system."),
                              {dir.Path()});
}

// ---- Missing folders, and a file where a folder should be -----------------------------------

TEST_F(FaultTest, AMissingFolderStopsLoadAndSaveAndIsNotMade)
{
    testfiles::WriteAll(File("plain file"), Bytes{'u', 's', 'e', 'r'});
    LoadWork(5);
    struct Case {
        const char* folder;
        const char* reason;
    };
    const Case cases[] = {{"missing", "No such file or directory"}, {"plain file", "Not a directory"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string folder = File(c.folder);
        // The source is not there: the codec tool says so.
        ExpectFailureLosesNothing([&] { Load(Q(folder + "/source.dat")); }, CodecBox("source.dat", "File not found."),
                                  {dir.Path()});
        ExpectFailureLosesNothing([&] { Save(Q(folder + "/target.dat")); },
                                  TableBox("Cannot create file \"" + folder + "/target.dat\". " + c.reason + "."),
                                  {dir.Path()});
    }
}

// ---- A folder where a file should be ------------------------------------------------------

TEST_F(FaultTest, ATargetThatIsAFolderIsNotReplaced)
{
    fs::create_directory(File("target.dat"));
    testfiles::WriteAll(File("target.dat/inside"), Bytes{'k', 'e', 'e', 'p'});
    LoadWork(5);
    ExpectFailureLosesNothing([&] { Save(Q(File("target.dat"))); },
                              TableBox("Cannot create file \"" + File("target.dat") + "\". Is a directory."),
                              {dir.Path()});
    // Nor is it handed to the codec tool.
    ExpectFailureLosesNothing(
        [&] { Load(Q(File("target.dat"))); },
        TableBox("Cannot open file \"" + File("target.dat") + "\". It is not a plain file but a folder."),
        {dir.Path()});
}

// ---- Full devices -------------------------------------------------------------------------

// The table writer writes only plain files: a device as target (here one that is always full)
// is refused before anything is written, and stays where it was. Root could remove /dev/full
// itself, so the test makes a device node of its own with the same numbers.
TEST(FullDevice, TheTableWriterRefusesADevice)
{
    testfiles::TempDir dir;
    std::string path = "/dev/full";
    if (::access("/dev", W_OK) == 0) {
        path = dir.File("full");
        if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
            GTEST_SKIP() << "cannot make a device node (" << std::strerror(errno)
                         << ") and /dev/full itself could be removed";
    }
    tables::TMemoryStream s;
    const Bytes bytes(17, 0x41);
    s.Write(bytes.data(), bytes.size());
    try {
        s.SaveToFile(path);
        ADD_FAILURE() << "a write to a device passed for saved";
    } catch (const tables::TableError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file \"" + path + "\". It is not a plain file but a device, a pipe or a socket");
    }
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0) << "the device was removed";
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(fs::directory_iterator(dir.Path()) == fs::directory_iterator(), path == "/dev/full")
        << "something was left beside it";
}

// A link at the save's temporary name leading to a full device: the name is taken, so the
// save writes its temporary file at a free name beside it, succeeds, and leaves the link.
TEST_F(FaultTest, ALinkAtTheTemporaryNameIsLeftAlone)
{
    tables::TSkillName_e old = RandomNames(2, 3);
    PutEncoded(File("target.dat"), old);
    fs::create_symlink("/dev/full", File("target.ses"));
    const tables::TSkillName_e work = LoadWork(50);
    Save(Q(File("target.dat")));
    EXPECT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
    tables::TSkillName_e saved = work;
    EXPECT_EQ(ByteDifference(DecodeFile(File("target.dat")), PlainBytes(saved)), "");
    EXPECT_EQ(Names(Tree(dir.Path())), (std::vector<std::string>{"target.dat", "target.ses"}));
    EXPECT_EQ(fs::read_symlink(File("target.ses")), fs::path("/dev/full"));
    struct stat st {};
    EXPECT_EQ(::stat("/dev/full", &st), 0);
}

// A folder on a nearly full file system: the save's temporary file does not fit; it fits but
// the encoded target does not. A load from it needs no room there.
TEST_F(FaultTest, AFullFileSystemStopsLoadAndSave)
{
    const std::string small = File("small");
    SmallFileSystem mount(small, 1 << 20);
    if (!mount.Mounted()) GTEST_SKIP() << SkipReason(mount);
    tables::TSkillName_e work = LoadWork(200);
    const std::uint64_t plainSize = PlainBytes(work).size();
    tables::TSkillName_e old = RandomNames(200, 11);
    PutEncoded(small + "/target.dat", old);
    PutEncoded(small + "/source.dat", old);
    ASSERT_GT(testfiles::ReadAll(small + "/target.dat").size(), 3 * kPage)
        << "the encoded table must need several pages";

    {
        SCOPED_TRACE("no room for the temporary file");
        ASSERT_NO_FATAL_FAILURE(mount.LeaveFree(0));
        // The table writer itself: an error, and no partial file left to pass for a table.
        tables::TMemoryStream s;
        const Bytes bytes(3 * kPage, 0x41);
        s.Write(bytes.data(), bytes.size());
        try {
            s.SaveToFile(small + "/direct.ses");
            ADD_FAILURE() << "a write to a full file system passed for saved";
        } catch (const tables::TableError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot create file \"" + small + "/direct.ses\". No space left on device");
        }
        EXPECT_FALSE(testfiles::Exists(small + "/direct.ses"));
        EXPECT_EQ(Names(Tree(small)), (std::vector<std::string>{"ballast", "source.dat", "target.dat"}));
        ExpectFailureLosesNothing([&] { Save(Q(small + "/target.dat")); },
                                  TableBox("Cannot create file \"" + small + "/target.ses\". No space left on device."),
                                  {dir.Path()});
        QFile::remove(Q(small + "/ballast"));
    }
    {
        SCOPED_TRACE("room for the temporary file, not for the encoded target");
        ASSERT_NO_FATAL_FAILURE(mount.LeaveFree(Pages(plainSize) + kPage));
        ExpectFailureLosesNothing([&] { Save(Q(small + "/target.dat")); },
                                  CodecBox("target.dat", "The codec tool failed with exit code 1."), {dir.Path()});
        QFile::remove(Q(small + "/ballast"));
    }
    // With room again, the same save replaces the target whole.
    Save(Q(small + "/target.dat"));
    EXPECT_EQ(w.dialogs.errors.size(), 2);
    EXPECT_EQ(ByteDifference(DecodeFile(small + "/target.dat"), PlainBytes(work)), "");
    EXPECT_EQ(Names(Tree(small)), (std::vector<std::string>{"source.dat", "target.dat"}));
    {
        SCOPED_TRACE("no room at all beside the source");
        ASSERT_NO_FATAL_FAILURE(mount.LeaveFree(0));
        const auto before = Tree(small);
        Load(Q(small + "/source.dat"));
        EXPECT_EQ(w.dialogs.errors.size(), 2) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(Content(), CellsOf(old));
        EXPECT_EQ(Tree(small), before);
    }
}

// The journals' folder, where a load decodes, on a full file system: the decoded table does
// not fit, and the load fails with nothing lost and nothing left there.
TEST_F(FaultTest, AFullJournalsFolderStopsALoad)
{
    const std::string recovery = journal::RecoveryFolder();
    ASSERT_FALSE(recovery.empty());
    fs::create_directories(fs::path(recovery).parent_path());
    SmallFileSystem mount(recovery, 1 << 20);
    if (!mount.Mounted()) GTEST_SKIP() << SkipReason(mount);
    LoadWork(5);
    tables::TSkillName_e old = RandomNames(200, 11);
    PutEncoded(File("source.dat"), old);
    ASSERT_NO_FATAL_FAILURE(mount.LeaveFree(kPage));
    const auto before = Tree(recovery);
    ExpectFailureLosesNothing([&] { Load(Q(File("source.dat"))); },
                              CodecBox("source.dat", "The codec tool failed with exit code 1."), {dir.Path()});
    EXPECT_EQ(Tree(recovery), before);
}

// ---- Unusual paths ------------------------------------------------------------------------

// Load and save end to end under names with blanks, quotes, non-ASCII letters and a leading
// dash, given whole or relative to the current folder: the tool gets each path as one
// argument, never as an option, and nothing but the file itself is left.
TEST_F(FaultTest, UnusualPathsLoadAndSaveEndToEnd)
{
    struct Case {
        const char* folder;  // UTF-8, under the test's folder
        const char* name;
        bool relative;  // the dialog answers with the name alone, in the current folder
    };
    const Case cases[] = {
        {"plain", "with blanks.dat", false},
        {"plain", "quote\"d 'name'.dat", false},
        {"\xc3\x9cn\xc3\xaf c\xc3\xb8"
         "d\xc3\xa9",
         "\xc3\x9cn\xc3\xaf"
         "c\xc3\xb8"
         "d\xc3\xa9.dat",
         false},
        {"plain", "-d.dat", false},
        {"plain", "-e 413.dat", false},
        {"-d", "-e 413.dat", false},
        {"plain", "-d.dat", true},
        {"plain", "-e 413.dat", true},
        {"plain", "-d", true},
    };
    int seed = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " / " + c.name + (c.relative ? " (relative)" : ""));
        const std::string folder = File(c.folder);
        fs::create_directories(folder);
        const std::string path = folder + "/" + c.name;
        tables::TSkillName_e t = RandomNames(4, static_cast<unsigned>(++seed));
        PutEncoded(path, t);
        {
            const CurrentFolder current(folder);
            ASSERT_TRUE(current.Ok());
            const QString chosen = c.relative ? U(c.name) : U(path);
            Load(chosen);
            EXPECT_EQ(Content(), CellsOf(t));
            EXPECT_EQ(Names(Tree(folder)), std::vector<std::string>{c.name});

            grid.SetCells(3, 2, "saved");
            t.Items[1].description = "saved";
            Save(chosen);
        }
        EXPECT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(ByteDifference(DecodeFile(path), PlainBytes(t)), "");
        EXPECT_EQ(Names(Tree(folder)), std::vector<std::string>{c.name});
        fs::remove(path);
    }
}
