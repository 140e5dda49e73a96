// What the user is told when a codec run goes wrong, beyond the fixed message: the error box's
// details name the program, its arguments, its exit code and its error output. And closing the
// window while the tool runs asks first.
#include "CodecFixture.h"
#include "SkillNameUnit.h"

#include "CodecRunner.h"

#include <QStandardPaths>
#include <QTimer>

using tables::TSkillName_e;
using testfiles::Bytes;

namespace {

const Bytes UserFile = {'u', 's', 'e', 'r'};

// The stand-in codec tool built with the project, which a fake tool can hand over to.
std::string RealTool() { return testfiles::BuiltProgram("l2encdec.exe"); }

// A shell word holding text as it is ('...' quoting; the test folders hold no quote).
std::string ShellWord(const std::string& text) { return "'" + text + "'"; }

// A line of the details that begins with prefix; empty when there is none.
QString DetailLine(const QString& details, const QString& prefix)
{
    for (const QString& line : details.split(QLatin1Char('\n')))
        if (line.startsWith(prefix)) return line;
    return {};
}

enum class Operation { Load, Save };

TSkillName_e OneSkill()
{
    TSkillName_e t(1);
    t.Items[0] = {3, 1, "Power Strike", "Strikes hard.", "", ""};
    return t;
}

}  // namespace

// A run that fails: the fixed message as always, and details naming the program, the
// arguments, the exit code and what the tool wrote to its error output.
TEST_F(CodecRunTest, AFailingRunNamesProgramArgumentsExitCodeAndErrorOutput)
{
    struct Case {
        const char* name;
        std::string script;  // empty: the stand-in tool itself
        Operation operation;
        const char* message;
        const char* firstArguments;  // the arguments before the two paths
        const char* exitCode;
        const char* errorOutput;  // a text of the error output's line
    };
    const Case cases[] = {
        {"stand-in decodes a corrupt file", "", Operation::Load, "The codec tool failed with exit code 1.", "-d",
         "Exit code: 1", "corrupt input"},
        {"fake encode denied", "echo 'l2encdec: cannot write, access denied' >&2; exit 5", Operation::Save,
         "Access denied.", "-e 413", "Exit code: 5", "l2encdec: cannot write, access denied"},
        {"fake decode with an unknown code", "echo 'first line' >&2; echo 'l2encdec: out of luck' >&2; exit 42",
         Operation::Load, "The codec tool failed with exit code 42.", "-d", "Exit code: 42", "l2encdec: out of luck"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.script);
        const std::string chosen = data.File("chosen.dat");
        testfiles::WriteAll(chosen, Bytes{'n', 'o', 't', ' ', 'e', 'n', 'c', 'o', 'd', 'e', 'd'});
        if (c.operation == Operation::Load)
            Load(chosen);
        else
            Save(chosen);

        ASSERT_EQ(w->dialogs.errors.size(), 1);
        EXPECT_EQ(Error(), QStringLiteral("Error - chosen.dat|") + QString::fromLatin1(c.message));
        const QString details = Details();
        EXPECT_EQ(DetailLine(details, QStringLiteral("Program:")), QStringLiteral("Program: ") + ToolPath())
            << details.toStdString();
        const QString arguments = DetailLine(details, QStringLiteral("Arguments:"));
        EXPECT_TRUE(arguments.startsWith(QStringLiteral("Arguments: ") + QString::fromLatin1(c.firstArguments) +
                                         QLatin1Char(' ')))
            << details.toStdString();
        // A load names the user's file as the source; a save names it as the target's file name.
        EXPECT_TRUE(arguments.contains(c.operation == Operation::Load ? Q(chosen) : QStringLiteral("chosen.dat")))
            << details.toStdString();
        EXPECT_EQ(DetailLine(details, QStringLiteral("Exit code:")), QString::fromLatin1(c.exitCode))
            << details.toStdString();
        EXPECT_TRUE(details.contains(QStringLiteral("Error output:\n")));
        EXPECT_TRUE(details.contains(QString::fromLatin1(c.errorOutput))) << details.toStdString();
        // Nothing else changes: the grid and the user's file stay, no temporary file is left.
        EXPECT_EQ(GridText(), "unsaved work");
        EXPECT_EQ(DataFiles(), QStringList{QStringLiteral("chosen.dat")});
        QFile::remove(Q(chosen));
    }
}

// A tool that cannot be started: the message as always, and details naming the path tried.
TEST_F(CodecRunTest, AStartFailureNamesTheToolPathTried)
{
    struct Case {
        const char* name;
        const char* toolBytes;  // null: no tool at all
        bool executable;
        const char* message;  // the start of the message
        const char* why;      // a text of the details saying why it did not start
    };
    const Case cases[] = {
        {"no tool", nullptr, false, "Unable to open file.", "no file at this path"},
        {"not executable", "#!/bin/sh\nexit 0\n", false, "Unable to open file.", "Not started:"},
        {"Windows tool without wine", "MZ\x90", false, "The codec tool \"", "wine was not found on PATH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.toolBytes ? c.toolBytes : "").rfind("MZ", 0) == 0 &&
            !QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty())
            continue;  // wine is installed here
        testfiles::TempDir folder;
        if (c.toolBytes) {
            const std::string text = c.toolBytes;
            testfiles::WriteAll(folder.File("l2encdec.exe"), Bytes(text.begin(), text.end()));
            QFile::setPermissions(Q(folder.File("l2encdec.exe")), QFile::ReadOwner | QFile::WriteOwner);
        }
        Open(Q(folder.Path()));
        testfiles::WriteAll(data.File("source.dat"), UserFile);
        Load(data.File("source.dat"));

        ASSERT_EQ(w->dialogs.errors.size(), 1);
        EXPECT_TRUE(Error().startsWith(QStringLiteral("Error - source.dat|") + QString::fromLatin1(c.message)))
            << Error().toStdString();
        const QString details = Details();
        EXPECT_TRUE(
            DetailLine(details, QStringLiteral("Program:")).startsWith(QStringLiteral("Program: ") + ToolPath()))
            << details.toStdString();
        EXPECT_TRUE(details.contains(QString::fromLatin1(c.why))) << details.toStdString();
        EXPECT_EQ(GridText(), "unsaved work");
        EXPECT_EQ(DataFiles(), QStringList{QStringLiteral("source.dat")});
        QFile::remove(Q(data.File("source.dat")));
    }
}

// A tool that ends with exit code 0 but writes nothing (no file, or an empty one) is reported as
// that, with the run's details, and not as a file of the user's that could not be read or made;
// an empty output never replaces the user's file.
TEST_F(CodecRunTest, AToolThatWritesNoOutputIsReportedAsSuch)
{
    const char* const tools[] = {
        "echo 'l2encdec: nothing to do' >&2; exit 0",
        "echo 'l2encdec: nothing to do' >&2; eval \"out=\\${$#}\"; : > \"$out\"; exit 0",
    };
    for (const char* tool : tools)
    for (const Operation operation : {Operation::Load, Operation::Save}) {
        SCOPED_TRACE(std::string(operation == Operation::Load ? "load, " : "save, ") + tool);
        Start(tool);
        const std::string chosen = data.File("chosen.dat");
        testfiles::WriteAll(chosen, UserFile);
        if (operation == Operation::Load)
            Load(chosen);
        else
            Save(chosen);

        ASSERT_EQ(w->dialogs.errors.size(), 1);
        EXPECT_EQ(Error(), QStringLiteral("Error - chosen.dat|") + codec::NoOutputMessage());
        EXPECT_EQ(codec::NoOutputMessage(), QStringLiteral("The codec tool ended without writing its output file."));
        const QString details = Details();
        EXPECT_EQ(DetailLine(details, QStringLiteral("Program:")), QStringLiteral("Program: ") + ToolPath())
            << details.toStdString();
        EXPECT_FALSE(DetailLine(details, QStringLiteral("Arguments:")).isEmpty()) << details.toStdString();
        EXPECT_EQ(DetailLine(details, QStringLiteral("Exit code:")), QStringLiteral("Exit code: 0"))
            << details.toStdString();
        EXPECT_TRUE(details.contains(QStringLiteral("l2encdec: nothing to do"))) << details.toStdString();
        EXPECT_FALSE(DetailLine(details, QStringLiteral("Output file:")).isEmpty()) << details.toStdString();
        EXPECT_EQ(testfiles::ReadAll(chosen), UserFile);
        EXPECT_EQ(DataFiles(), QStringList{QStringLiteral("chosen.dat")});
        EXPECT_EQ(GridText(), "unsaved work");
        QFile::remove(Q(chosen));
    }
}

// Closing the window while the tool runs asks first. No keeps the window open and lets the run
// finish; Yes stops the tool, and neither leaves a temporary file or a half-written target.
TEST_F(CodecRunTest, ClosingDuringARunAsksAndDoesWhatTheAnswerSays)
{
    struct Case {
        const char* name;
        Operation operation;
        bool stop;  // the answer
    };
    const Case cases[] = {
        {"load, keep running", Operation::Load, false},
        {"load, stop", Operation::Load, true},
        {"save, keep running", Operation::Save, false},
        {"save, stop", Operation::Save, true},
    };
    const QString question = QStringLiteral("confirm:The codec tool is still running. Stop it and close the window?");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake tool writes a partial output, waits until the test has closed the window, notes
        // that it went on, and then hands over to the stand-in tool. A tool that is stopped never
        // gets past the wait.
        testfiles::TempDir handshake;
        const std::string go = handshake.File("go");
        const std::string wentOn = handshake.File("went-on");
        Start(std::string("eval \"printf partial > \\\"\\${$#}\\\"\"; while [ ! -e ") + ShellWord(go) +
              " ]; do sleep 0.05; done; : > " + ShellWord(wentOn) + "; exec " + ShellWord(RealTool()) + " \"$@\"");
        const std::string chosen = data.File("chosen.dat");
        TSkillName_e skills = OneSkill();
        if (c.operation == Operation::Load)
            EncodeTo(chosen, PlainBytes(skills));
        else
            testfiles::WriteAll(chosen, UserFile);
        const Bytes chosenBefore = testfiles::ReadAll(chosen);
        w->dialogs.confirms.push_back(c.stop);

        // Once the tool runs, the window is closed, and then the tool may go on.
        bool closed = false;
        bool closeTried = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (closeTried || !codec::Running()) return;
            closeTried = true;
            closed = w->form->close();
            testfiles::WriteAll(go, Bytes{});
        });
        poll.start(10);
        if (c.operation == Operation::Load)
            Load(chosen);
        else
            Save(chosen);
        poll.stop();

        ASSERT_TRUE(closeTried);
        EXPECT_EQ(w->dialogs.log.count(question), 1) << w->dialogs.log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(w->dialogs.errors.isEmpty()) << w->dialogs.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(closed, c.stop);
        EXPECT_EQ(w->form->isVisible(), !c.stop);
        EXPECT_EQ(testfiles::Exists(wentOn), !c.stop);
        EXPECT_EQ(DataFiles(), QStringList{QStringLiteral("chosen.dat")});
        if (c.stop) {
            EXPECT_EQ(GridText(), "unsaved work");
            EXPECT_EQ(testfiles::ReadAll(chosen), chosenBefore);
        } else if (c.operation == Operation::Load) {
            ASSERT_EQ(w->form->StringGrid1->RowCount(), 2);
            EXPECT_EQ(GridText(), "Power Strike");
        } else {
            // The grid's one row went through the tool into the user's file.
            TSkillName_e expected(1);
            expected.Items[0] = {9, 9, "unsaved work", "", "", ""};
            EXPECT_EQ(ByteDifference(DecodeFile(chosen), PlainBytes(expected)), "");
        }
        QFile::remove(Q(chosen));
    }
}

// A tool that writes much to its error output: the details keep its end, whole lines of it,
// and not more than 64 KB of it.
TEST_F(CodecRunTest, LongErrorOutputKeepsItsLastLines)
{
    Start(
        "i=0; while [ $i -lt 2000 ]; do echo \"line $i of a long error output, sixty bytes or so\"; i=$((i+1)); "
        "done >&2; echo 'l2encdec: the last line' >&2; exit 1");
    Load(data.File("source.dat"));
    ASSERT_EQ(w->dialogs.errors.size(), 1);
    EXPECT_EQ(Error(), QStringLiteral("Error - source.dat|The codec tool failed with exit code 1."));
    const QString details = Details();
    EXPECT_TRUE(details.endsWith(
        QStringLiteral("\nline 1999 of a long error output, sixty bytes or so\nl2encdec: the last line")));
    EXPECT_FALSE(details.contains(QStringLiteral("\nline 0 ")));
    const QString output = details.mid(details.indexOf(QStringLiteral("Error output")));
    const QString firstLine = output.section(QLatin1Char('\n'), 1, 1);
    EXPECT_TRUE(firstLine.startsWith(QStringLiteral("line ")) &&
                firstLine.endsWith(QStringLiteral("sixty bytes or so")))
        << firstLine.toStdString();
    EXPECT_LE(output.toUtf8().size(), 64 * 1024 + 100);
    EXPECT_GE(output.toUtf8().size(), 60 * 1024);
}
