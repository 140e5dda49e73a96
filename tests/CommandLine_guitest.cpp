// The editor's command line: only its own help and version options print and exit; Qt's own
// options (-reverse, -stylesheet, -style, ...) are left for the application object to take.
#include "CommandLine.h"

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
