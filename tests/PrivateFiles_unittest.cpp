// The files the program makes for itself while it works (the new version of a file, a staging
// folder, a temporary file) as another local user would see them: none is ever readable by
// anyone but the owner while it exists, and none is left behind when an allocation fails at any
// point of making one, or of removing it.
#include "FileReplacement.h"
#include "FolderSnapshot.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- A seam that fails one allocation of the code under test --------------------------------

#if defined(__GNUC__) && !defined(__clang__)
// The replaced operator new takes its memory from malloc, which the replaced delete gives back.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {
// The allocation to fail, counted from when it was armed (0: none is failed).
long failAt = 0;
long allocations = 0;
bool failed = false;
}  // namespace

void* operator new(std::size_t size)
{
    if (failAt > 0 && ++allocations == failAt) {
        failed = true;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return ::operator new(size, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;
using foldersnapshot::Snapshot;
using foldersnapshot::Take;
using testfiles::Bytes;
using testfiles::TempDir;

const Bytes kOld{'o', 'l', 'd'};
const Bytes kNew{'n', 'e', 'w'};

// Every path the files layer made, with its mode right after it was made (links not followed).
struct Made {
    std::string path;
    unsigned mode;
    bool folder;
};
std::vector<Made> made;

void RecordMode(const std::string& path)
{
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
    made.push_back({path, static_cast<unsigned>(st.st_mode & 07777), S_ISDIR(st.st_mode)});
}

// Sets the umask most systems have for the scope, and back.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

// Makes the system's temporary folder (TMPDIR) the folder given for the scope, and back.
class TemporaryFolderIn {
public:
    explicit TemporaryFolderIn(const std::string& folder) : had_(std::getenv("TMPDIR") != nullptr)
    {
        if (had_) old_ = std::getenv("TMPDIR");
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderIn()
    {
        if (had_) ::setenv("TMPDIR", old_.c_str(), 1);
        else ::unsetenv("TMPDIR");
    }

private:
    bool had_;
    std::string old_;
};

// Writes a file of a few bytes with the system's calls.
void PutFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path;
    EXPECT_EQ(::write(fd, kNew.data(), kNew.size()), static_cast<ssize_t>(kNew.size()));
    ::close(fd);
}

struct Work {
    const char* name;
    // Makes what is in the folder before.
    std::function<void(const TempDir&)> setup;
    // Does the work in the folder, through the files layer.
    std::function<void(const TempDir&)> run;
    // The files and folders it makes while it works.
    std::size_t makes;
    // What the folder holds afterwards, as a change of before.
    std::function<void(Snapshot&)> after;
};

const std::vector<Work>& Works()
{
    static const std::vector<Work> works = {
        {"the new version of a new file", [](const TempDir&) {},
         [](const TempDir& d) { files::ReplaceFileContents(d.File("t.dat"), kNew.data(), kNew.size()); }, 1,
         [](Snapshot& s) { s["t.dat"] = foldersnapshot::Entry{"file", 0644, kNew, {}}; }},
        {"the new version of a 0644 file",
         [](const TempDir& d) { ASSERT_TRUE(foldersnapshot::Put(d.File("t.dat"), kOld, 0644)); },
         [](const TempDir& d) { files::ReplaceFileContents(d.File("t.dat"), kNew.data(), kNew.size()); }, 1,
         [](Snapshot& s) { s["t.dat"].bytes = kNew; }},
        {"a staging folder for the codec tool",
         [](const TempDir& d) { ASSERT_TRUE(foldersnapshot::Put(d.File("t.dat"), kOld, 0664)); },
         [](const TempDir& d) {
             files::FileReplacement r(d.File("t.dat"), files::FileReplacement::Staging::EmptyFolder);
             testfiles::WriteAll(r.NewPath(), kNew);
             r.Commit();
         },
         1, [](Snapshot& s) { s["t.dat"].bytes = kNew; }},
        {"a temporary file", [](const TempDir&) {},
         [](const TempDir& d) {
             files::TemporaryFile t(d.File("t.ses"));
             t.Write(kNew.data(), kNew.size());
         },
         1, [](Snapshot&) {}},
        {"a private folder, removed with the files in it", [](const TempDir&) {},
         [](const TempDir& d) {
             const TemporaryFolderIn temporaryFolder(d.Path());
             const files::PrivateFolder folder("t-");
             PutFile(folder.Path() + "/t.tmp");
             PutFile(folder.Path() + "/.hidden");
         },
         1, [](Snapshot&) {}},
    };
    return works;
}

// A file is made 0600 and a folder 0700 from the start, whatever the umask lets through; the
// file replaced gets its mode only once complete.
TEST(PrivateFiles, EveryFileAndFolderIsPrivateFromTheMomentItIsMade)
{
    const Umask umask(022);
    for (const Work& w : Works()) {
        SCOPED_TRACE(w.name);
        TempDir dir;
        w.setup(dir);
        Snapshot expected = Take(dir.Path());
        made.clear();
        files::SetCreationHook(RecordMode);
        w.run(dir);
        files::SetCreationHook(nullptr);
        ASSERT_EQ(made.size(), w.makes);
        for (const Made& m : made) EXPECT_EQ(m.mode, m.folder ? 0700u : 0600u) << m.path;
        w.after(expected);
        EXPECT_EQ(Take(dir.Path()), expected);
    }
}

// Every allocation of the work fails in turn: the work either completes or leaves the folder as
// it was, with no file or folder of its own behind.
TEST(PrivateFiles, NothingIsLeftWhenAnAllocationFails)
{
    const Umask umask(022);
    for (const Work& w : Works()) {
        SCOPED_TRACE(w.name);
        bool completed = false;
        for (long n = 1; !completed && n < 10000; ++n) {
            SCOPED_TRACE(n);
            TempDir dir;
            w.setup(dir);
            Snapshot expected = Take(dir.Path());
            allocations = 0;
            failed = false;
            failAt = n;
            bool threw = false;
            try {
                w.run(dir);
            } catch (const std::bad_alloc&) {
                threw = true;
            } catch (const files::FileError&) {
                threw = true;
            }
            failAt = 0;
            // No allocation failed: the work ran to its end.
            completed = !failed;
            if (!threw) w.after(expected);
            EXPECT_EQ(Take(dir.Path()), expected);
        }
        EXPECT_TRUE(completed);
    }
}

}  // namespace
