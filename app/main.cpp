// The program entry: the command line, the application object, its title, the main window, then
// the hidden help window, and the message loop.
#include "CommandLine.h"
#include "ErrorGuard.h"
#include "HelpUnit.h"
#include "Unit1.h"

#include <QApplication>

namespace {

// Catches what a handler lets through, so no exception crosses Qt's event loop: the error is
// shown in the application-wide error box and the program goes on with the next message.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    QtDialogs dialogs;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            ShowCurrentException(dialogs, activeWindow());
            return false;
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // --help and --version end the program here, before anything needs a display.
    HandleInfoOptions(argc, argv);
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("skilleditor"));
    const CommandLine commandLine = ParseCommandLine(app);
    TMainForm mainForm;
    THelpForm helpForm(&mainForm);
    mainForm.HelpForm = &helpForm;
    mainForm.show();
    mainForm.OpenFiles(commandLine.files);
    return app.exec();
}
