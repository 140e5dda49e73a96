// The editor's command line: only its own help and version options print and exit; Qt's own
// options (-reverse, -stylesheet, -style, ...) are left for the application object to take; an
// unknown option is named with its control characters escaped.
#include "CommandLine.h"
#include "TestFiles.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

TEST(CommandLine, OnlyTheEditorsOwnOptionsPrintAndExit)
{
    struct Case {
        QStringList arguments;  // after the program's name
        InfoOption option;
    };
    const Case cases[] = {
        {{}, InfoOption::None},
        {{QStringLiteral("SkillGrp.dat")}, InfoOption::None},
        {{QStringLiteral("-h")}, InfoOption::Help},
        {{QStringLiteral("-?")}, InfoOption::Help},
        {{QStringLiteral("--help")}, InfoOption::Help},
        {{QStringLiteral("-v")}, InfoOption::Version},
        {{QStringLiteral("--version")}, InfoOption::Version},
        {{QStringLiteral("SkillGrp.dat"), QStringLiteral("--version")}, InfoOption::Version},
        {{QStringLiteral("--recover")}, InfoOption::Recover},
        // Qt's own options, which bundled short options would misread (-reverse holds a "v",
        // -stylesheet an "h").
        {{QStringLiteral("-reverse")}, InfoOption::None},
        {{QStringLiteral("-stylesheet"), QStringLiteral("x.qss")}, InfoOption::None},
        {{QStringLiteral("-style"), QStringLiteral("fusion")}, InfoOption::None},
        {{QStringLiteral("-platform"), QStringLiteral("offscreen")}, InfoOption::None},
        {{QStringLiteral("-qwindowtitle"), QStringLiteral("x")}, InfoOption::None},
        {{QStringLiteral("-reverse"), QStringLiteral("SkillGrp.dat")}, InfoOption::None},
        // After "--" every argument is a file, whatever its name.
        {{QStringLiteral("--"), QStringLiteral("-h")}, InfoOption::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(InfoOptionOf(QStringList{QStringLiteral("skilleditor")} + c.arguments), c.option);
    }
}

// An unknown option is named in the error with its control characters escaped: the terminal
// shows what was given and does not act on it.
TEST(CommandLine, AnUnknownOptionIsNamedEscaped)
{
    QProcess editor;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    editor.setProcessEnvironment(env);
    editor.start(QString::fromLocal8Bit(testfiles::BuiltProgram("skilleditor").c_str()),
                 {QStringLiteral("--bad\x1B[2J\x1B]0;PWNED\a\nnext")});
    ASSERT_TRUE(editor.waitForFinished(30000));
    EXPECT_EQ(editor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(editor.exitCode(), 1);
    const QByteArray error = editor.readAllStandardError();
    EXPECT_TRUE(error.contains("bad\\e[2J\\e]0;PWNED\\x07\\nnext")) << error.toStdString();
    for (const char c : error)
        EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) << error.toStdString();
}
