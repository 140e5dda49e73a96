// The program entry: the command line, the application object, its title, the main window, then
// the hidden help window, and the message loop.
#include "CommandLine.h"
#include "GuardedApplication.h"
#include "HelpUnit.h"
#include "StopSignals.h"
#include "Unit1.h"

int main(int argc, char** argv)
{
    // --help and --version end the program here, before anything needs a display.
    HandleInfoOptions(argc, argv);
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("skilleditor"));
    const CommandLine commandLine = ParseCommandLine(app);
    // A stop signal (SIGTERM at a logout, Ctrl+C or a closed terminal's SIGHUP) ends the editor
    // without a question: the codec run is stopped, the load or save under way removes its
    // files as it unwinds, the user's files stay as they were, and the window goes unclosed
    // (Options.ini is not written).
    const codec::StopSignals stopSignals([](int) { QCoreApplication::exit(1); });
    int status;
    {
        TMainForm mainForm;
        THelpForm helpForm(&mainForm);
        mainForm.HelpForm = &helpForm;
        mainForm.show();
        mainForm.OfferRecovery();
        mainForm.LoadRememberedSkillNames();  // the names shown beside ids, from the file the user named
        mainForm.OpenFiles(commandLine.files);
        // A signal noted during a load of the command line's files came before the message loop.
        status = codec::StopSignal() ? 1 : app.exec();
        // Unsaved changes stay in their journals for the next start; the journals of pages with
        // none go now rather than at that start.
        if (codec::StopSignal()) mainForm.EndWithoutClosing();
    }
    if (const int signal = codec::StopSignal()) codec::EndBySignal(signal);
    return status;
}
