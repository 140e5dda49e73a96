// The GUI tests need one application object for the whole run, made before the first test: the
// program's own, which shows in an error box what a handler lets reach the event loop (the
// scripted boxes of the test's window while it lives, see Windows). It has the program's
// application name, so the user's folders (QStandardPaths) are named as the program's
// are; they lie in a temporary folder of the run, never in the real user's home.
#include "GuardedApplication.h"
#include "ScriptedDialogs.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid()) return 2;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", (home.path() + QStringLiteral("/state")).toLocal8Bit());
    GuardedApplication app(argc, argv);
    // Outside a test's window, an error that reaches the event loop is recorded, never a box
    // that waits for a click.
    ScriptedDialogs outsideWindows;
    app.SetDialogs(&outsideWindows);
    QApplication::setApplicationName(QStringLiteral("skilleditor"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
