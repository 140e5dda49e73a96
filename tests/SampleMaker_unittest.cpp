// Runs the built sample maker and reads its tables back with the table classes.
#include "SkillGrpUnit.h"
#include "SkillNameUnit.h"
#include "SkillSoundGrpUnit.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using testfiles::TempDir;

// Runs samplemaker with these arguments (no shell) and returns its exit code.
int RunSampleMaker(const std::vector<std::string>& args)
{
    // The program is run from the build tree, so these tests check the samplemaker that was just
    // built.
    const std::string program = testfiles::BuiltProgram("samplemaker");
    std::vector<char*> argv;
    // argv[0] is the program path. The list must end with nullptr for execv, and the strings it
    // points into outlive the fork.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    // In the child, execv only returns if it failed. _exit(127) then ends the child at once, so
    // the child never goes on to run the parent's test code.
    if (pid == 0) {
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    // A wait interrupted by a signal is retried, so a stray signal cannot make the run look
    // finished early.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // A child killed by a signal gives -1, which never equals the expected 0 or 1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Loads a table file, checks each record's (id, level) is new and reports the ids that have
// more than one level, then saves it again to a second file.
template <class Table, class IdOf>
void LoadCheckAndResave(const std::string& path, const std::string& resaved, int rows, IdOf idOf)
{
    // Builds the table from the file at path, and Count and Items must both match the row count
    // asked for.
    Table t(path, nullptr);
    ASSERT_EQ(t.Count, rows);
    ASSERT_EQ(t.Items.size(), static_cast<std::size_t>(rows));
    std::set<std::pair<int, int>> seen;
    int secondLevels = 0;
    for (const auto& rec : t.Items) {
        const auto key = idOf(rec);
        // insert's second member is false when the (id, level) pair is already in the set, so a
        // repeated pair fails the test and names the pair.
        EXPECT_TRUE(seen.insert(key).second) << "id " << key.first << " level " << key.second << " twice";
        if (key.second == 2) ++secondLevels;
    }
    // Only the 200-row runs reach this check. With 0 or 1 rows, a second level cannot be required.
    if (rows >= 50) {
        EXPECT_GT(secondLevels, 0) << "skills should have several levels";
    }
    // Saves under another name, so the caller can compare the saved bytes with the generated file.
    t.Save(resaved, nullptr);
}

TEST(SampleMaker, TablesLoadBackDeterministically)
{
    TempDir dir;
    using Check = std::function<void(const std::string&, const std::string&, int)>;
    // Each entry pairs samplemaker's first argument with the check its output must pass.
    const std::vector<std::pair<std::string, Check>> kinds = {
        {"name",
         [](const std::string& p, const std::string& q, int n) {
             LoadCheckAndResave<tables::TSkillName_e>(
                 p, q, n, [](const tables::TSkillInfo& r) { return std::make_pair(int(r.id), int(r.level)); });
         }},
        {"grp",
         [](const std::string& p, const std::string& q, int n) {
             LoadCheckAndResave<tables::TSkillGrp>(p, q, n, [](const tables::TSkillGrpInfo& r) {
                 return std::make_pair(int(r.skill_id), int(r.skill_level));
             });
         }},
        {"sound",
         [](const std::string& p, const std::string& q, int n) {
             LoadCheckAndResave<tables::TSkillSoundGrp>(p, q, n, [](const tables::TSkillSoundInfo& r) {
                 return std::make_pair(int(r.skill_id), int(r.skill_level));
             });
         }},
        {"name-local",
         [](const std::string& p, const std::string& q, int n) {
             LoadCheckAndResave<tables::TSkillName_e>(
                 p, q, n, [](const tables::TSkillInfo& r) { return std::make_pair(int(r.id), int(r.level)); });
             // The description checks need many rows, so only the 200-row run makes them.
             if (n < 200) return;
             // Russian and Korean descriptions, about half of them longer than 63 characters:
             // the two-byte length form of 16-bit texts.
             const tables::TSkillName_e t(p, nullptr);
             int longer = 0, cyrillic = 0, hangul = 0;
             for (const auto& rec : t.Items) {
                 const std::u32string chars = testfiles::Utf32(rec.description);
                 // A true comparison adds 1. The count is of code points, not bytes.
                 longer += chars.size() > 63;
                 for (const char32_t c : chars) {
                     // These are the Unicode Cyrillic block and the Hangul syllables range.
                     cyrillic += c >= 0x400 && c <= 0x4FF;
                     hangul += c >= 0xAC00 && c <= 0xD7A3;
                 }
             }
             // With n = 200, the bounds are 66 and 133, so between 67 and 132 descriptions must be
             // longer than 63 characters.
             EXPECT_GT(longer, n / 3);
             EXPECT_LT(longer, 2 * n / 3);
             EXPECT_GT(cyrillic, 0);
             EXPECT_GT(hangul, 0);
         }},
    };
    for (const auto& [kind, check] : kinds) {
        for (int rows : {0, 1, 200}) {
            SCOPED_TRACE(kind + " x " + std::to_string(rows));
            const std::string a = dir.File(kind + "-a"), b = dir.File(kind + "-b");
            const std::string other = dir.File(kind + "-other"), resaved = dir.File(kind + "-resaved");
            // Arguments are kind, row count, output path and seed. Files a and b share seed 42,
            // and other uses seed 43.
            ASSERT_EQ(RunSampleMaker({kind, std::to_string(rows), a, "42"}), 0);
            ASSERT_EQ(RunSampleMaker({kind, std::to_string(rows), b, "42"}), 0);
            ASSERT_EQ(RunSampleMaker({kind, std::to_string(rows), other, "43"}), 0);
            check(a, resaved, rows);
            // A file that saves back unchanged had every field come back as it was written.
            EXPECT_EQ(testfiles::ReadAll(resaved), testfiles::ReadAll(a));
            EXPECT_EQ(testfiles::ReadAll(a), testfiles::ReadAll(b)) << "same seed, different file";
            // With no rows, the seed has nothing to change, so the files may be equal.
            if (rows > 0) {
                EXPECT_NE(testfiles::ReadAll(a), testfiles::ReadAll(other)) << "seed ignored";
            }
        }
    }
}

TEST(SampleMaker, BadArgumentsWriteNothing)
{
    TempDir dir;
    const std::string out = dir.File("out");
    // The cases are an unknown kind, a negative count, a non-numeric count, a count that is too
    // large, an extra argument, and a missing path.
    const std::vector<std::vector<std::string>> cases = {
        {"spell", "10", out},      {"name", "-1", out},      {"name", "ten", out},
        {"name", "10000001", out}, {"name", "10", out, "x"}, {"name", "10"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        EXPECT_EQ(RunSampleMaker(args), 1);
        // Every case uses the same output path, so any failed run that wrote a file is caught.
        EXPECT_FALSE(testfiles::Exists(out));
    }
}

}  // namespace
