// A codec run that fails stops the operation with a clear error box and loses nothing: the grid
// stays as it was, the user's files are untouched and the temporary file is removed.
#include "CodecFixture.h"
#include "SkillNameUnit.h"

#include <QStandardPaths>
#include <QTimer>

using testfiles::Bytes;

namespace {

// A window whose codec tool is the given fake, with a grid holding unsaved work.
using FailureTest = CodecRunTest;

const Bytes UserFile = {'u', 's', 'e', 'r'};

// Shell text that writes "partial" into the file named by the script's last argument (the
// output of a decode or an encode).
const char* const WriteLastArgument = "eval \"printf partial > \\\"\\${$#}\\\"\"";

}  // namespace

TEST_F(FailureTest, ExitCodesStopLoadAndSaveWithTheirMessages)
{
    struct Case {
        int code;
        const char* message;
    };
    const Case cases[] = {
        {2, "File not found."},
        {3, "Path not found."},
        {5, "Access denied."},
        {8, "Not enough memory."},
        {26, "Sharing violation."},
        {1, "The codec tool failed with exit code 1."},
        {42, "The codec tool failed with exit code 42."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The fake tool leaves a partial output behind before failing.
        Start(std::string(WriteLastArgument) + "; exit " + std::to_string(c.code));
        testfiles::WriteAll(data.File("source.dat"), UserFile);
        Load(data.File("source.dat"));
        ASSERT_EQ(w->dialogs.errors.size(), 1);
        EXPECT_EQ(w->dialogs.errors[0], QStringLiteral("Error - source.dat|") + QString::fromLatin1(c.message));
        EXPECT_EQ(GridText(), "unsaved work");
        EXPECT_EQ(DataFiles(), QStringList{QStringLiteral("source.dat")});

        testfiles::WriteAll(data.File("target.dat"), UserFile);
        Save(data.File("target.dat"));
        ASSERT_EQ(w->dialogs.errors.size(), 2);
        EXPECT_EQ(w->dialogs.errors[1], QStringLiteral("Error - target.dat|") + QString::fromLatin1(c.message));
        EXPECT_EQ(testfiles::ReadAll(data.File("target.dat")), UserFile);
        EXPECT_EQ(DataFiles(), (QStringList{QStringLiteral("source.dat"), QStringLiteral("target.dat")}));
        EXPECT_EQ(GridText(), "unsaved work");
        QFile::remove(Q(data.File("target.dat")));
        QFile::remove(Q(data.File("source.dat")));
    }
}

TEST_F(FailureTest, AMissingToolCannotStart)
{
    testfiles::TempDir empty;
    w = std::make_unique<Windows>(Q(empty.Path()));
    w->form->StringGrid1->SetCells(2, 0, "unsaved work");
    testfiles::WriteAll(data.File("source.dat"), UserFile);
    w->dialogs.presses.push_back(ScriptedDialogs::Press::Discard);  // the load may discard it
    Load(data.File("source.dat"));
    ASSERT_EQ(w->dialogs.errors, QStringList{QStringLiteral("Error - source.dat|Unable to open file.")});
    EXPECT_EQ(w->form->StringGrid1->Cells(2, 0), "unsaved work");
    EXPECT_EQ(DataFiles(), QStringList{QStringLiteral("source.dat")});
}

TEST_F(FailureTest, ACrashingToolIsReported)
{
    Start("kill -SEGV $$");
    Load(data.File("source.dat"));
    ASSERT_EQ(w->dialogs.errors.size(), 1);
    EXPECT_TRUE(w->dialogs.errors[0].startsWith(QStringLiteral("Error - source.dat|The codec tool stopped abnormally")));
    EXPECT_EQ(GridText(), "unsaved work");
}

// A tool that writes nothing at all is reported as such (CodecDetails_guitest.cpp).
TEST_F(FailureTest, GarbageOutputLeavesTheGridAsItWas)
{
    Start(WriteLastArgument);
    Load(data.File("source.dat"));
    ASSERT_EQ(w->dialogs.errors.size(), 1);
    EXPECT_TRUE(w->dialogs.errors[0].startsWith(QString::fromLatin1(ApplicationTitle) + QLatin1Char('|')));
    EXPECT_TRUE(w->dialogs.errors[0].contains(QStringLiteral("is truncated or damaged")))
        << w->dialogs.errors[0].toStdString();
    EXPECT_EQ(GridText(), "unsaved work");
    EXPECT_EQ(w->form->StringGrid1->RowCount(), 2);
    EXPECT_EQ(w->form->StatusText(), QStringLiteral("Reading  SkillName-e.dat data."));
}

TEST_F(FailureTest, AWindowsToolWithoutWineSaysSo)
{
    if (!QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty()) GTEST_SKIP() << "wine is installed here";
    Start("exit 0");
    testfiles::WriteAll(tool->dir.File("l2encdec.exe"), Bytes{'M', 'Z', 0x90, 0});
    Load(data.File("source.dat"));
    ASSERT_EQ(w->dialogs.errors.size(), 1);
    EXPECT_TRUE(w->dialogs.errors[0].contains(QStringLiteral("needs wine"))) << w->dialogs.errors[0].toStdString();
}

TEST_F(FailureTest, TheWindowStaysLiveWhileTheToolRunsAndRefusesASecondRun)
{
    Start("sleep 1; exit 2");
    int ticks = 0;
    bool buttonsDisabled = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        buttonsDisabled = !w->form->LoadSkillGrpDatButton->isEnabled() && !w->form->SaveSkillNameDatButton->isEnabled();
        w->form->SaveSkillNameDatButton->click();  // refused: nothing asked
    });
    timer.start(50);
    Load(data.File("source.dat"));
    timer.stop();
    EXPECT_GE(ticks, 5);
    EXPECT_TRUE(buttonsDisabled);
    EXPECT_TRUE(w->form->LoadSkillNameDatButton->isEnabled());
    EXPECT_EQ(w->dialogs.log.count(QStringLiteral("save:SkillName-e.dat")), 0);
}

// Closing the window during a run: CodecDetails_guitest.cpp.
