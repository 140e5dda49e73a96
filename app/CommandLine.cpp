#include "CommandLine.h"

#include "SkillEditorVersion.h"

#include "FileBackups.h"
#include "PrintableText.h"
#include "RecoveryFolder.h"
#include "RecoveryList.h"
#include "TableKinds.h"

#include <QCommandLineParser>
#include <QFile>

#include <cstdio>
#include <cstdlib>

namespace {

// The options, one place for both readings of the command line.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help;
    QCommandLineOption version;
    QCommandLineOption recover{QStringLiteral("recover"),
                               QStringLiteral("Lists the journals of unsaved changes left by editors that did not "
                                              "close, and what each holds, and exits.")};

    QCommandLineOption backups{QStringLiteral("backups"),
                               QStringLiteral("Lists the previous versions of FILE that saves kept, and exits."),
                               QStringLiteral("FILE")};

    Parser() : help(parser.addHelpOption()), version(parser.addVersionOption())
    {
        parser.addOption(recover);
        parser.addOption(backups);
        parser.setApplicationDescription(
            QStringLiteral("Editor of the skill tables %1.")
                .arg(QString::fromStdString(tables::KindsText(&tables::TableKind::fileName, ", ", " and "))));
        parser.addPositionalArgument(
            QStringLiteral("FILE"),
            QStringLiteral("A table file to open (.dat, .csv or .tsv), on the page of the table its name shows: %1.")
                .arg(QString::fromStdString(tables::KindsText(&tables::TableKind::fileNamePrefix, ", ", " or ", "*"))),
            QStringLiteral("[FILE...]"));
    }
};

void SetApplicationNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("skilleditor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SKILLEDITOR_VERSION));
}

// Whether argument is one of the option's names as a word of its own: "-" and a one-letter
// name, or "--" and a longer one.
bool IsOption(const QString& argument, const QStringList& names)
{
    for (const QString& name : names)
        if (argument == (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name) return true;
    return false;
}

}  // namespace

std::string RecoveryListing(const std::string& folder)
{
    if (folder.empty()) return "No folder for journals: neither XDG_STATE_HOME nor HOME is set.\n";
    // Another user's folder, or a link: nothing in it is read.
    if (const std::string fault = journal::RecoveryFolderFault(folder); !fault.empty()) return fault + "\n";
    const std::vector<journal::FoundJournal> found = journal::FindJournals(folder);
    // The lines name paths and hold what the journals say: their control characters escaped.
    if (found.empty()) return "No journals of unsaved changes in " + celltext::PrintableText(folder) + ".\n";
    std::string text;
    for (const journal::FoundJournal& f : found) text += celltext::PrintableText(journal::DescribeJournal(f)) + "\n";
    return text;
}

std::string BackupsListing(const std::string& folder, const std::string& file)
{
    if (folder.empty()) return "No folder for backups: neither XDG_STATE_HOME nor HOME is set.\n";
    const std::vector<files::KeptVersion> versions = files::FileBackups(folder).Versions(file);
    if (versions.empty())
        return "No previous versions of " + celltext::PrintableText(file) + " are kept in " +
               celltext::PrintableText(folder) + ".\n";
    std::string text;
    for (const files::KeptVersion& v : versions)
        text += files::VersionText(v) + ": " + celltext::PrintableText(v.path) + "\n";
    return text;
}

QString BackupsFileOf(const QStringList& arguments)
{
    const QString option = QStringLiteral("--backups");
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QStringLiteral("--")) break;
        if (a == option) return arguments.value(i + 1);
        if (a.startsWith(option + QLatin1Char('='))) return a.mid(option.size() + 1);
    }
    return {};
}

InfoOption InfoOptionOf(const QStringList& arguments)
{
    // Only the help and version options, each a word of its own, are looked for: a parser would
    // read a word of Qt's own options as a bundle of one-letter options (-reverse as -r -e -v
    // -e -r -s -e, so a "v" in it printed the version), and those options are the application
    // object's to take. After "--" every word is a file.
    Parser p;
    InfoOption found = InfoOption::None;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QStringLiteral("--")) break;
        if (IsOption(a, p.version.names())) return InfoOption::Version;
        if (IsOption(a, p.recover.names())) return InfoOption::Recover;
        if (IsOption(a, p.backups.names()) || a.startsWith(QStringLiteral("--backups="))) return InfoOption::Backups;
        // "-?" is a name of the help option on Windows only; the editor takes it everywhere.
        if (IsOption(a, p.help.names() + QStringList{QStringLiteral("?"), QStringLiteral("help-all")}))
            found = InfoOption::Help;
    }
    return found;
}

void HandleInfoOptions(int argc, char** argv)
{
    // The window's application object needs a display, these two options do not: they get an
    // application object of their own, gone before the window's is made. Only they are looked
    // at here; an option of Qt's own GUI (-platform, -style, ...) is no error yet.
    QCoreApplication probe(argc, argv);
    SetApplicationNames();
    const InfoOption option = InfoOptionOf(QCoreApplication::arguments());
    if (option == InfoOption::None) return;
    Parser p;
    if (option == InfoOption::Version) p.parser.showVersion();
    if (option == InfoOption::Recover) {
        std::fputs(RecoveryListing(journal::RecoveryFolder()).c_str(), stdout);
        std::exit(0);
    }
    if (option == InfoOption::Backups) {
        const QString file = BackupsFileOf(QCoreApplication::arguments());
        if (file.isEmpty()) {
            std::fputs("skilleditor: --backups needs the FILE whose kept versions to list.\n", stderr);
            std::exit(1);
        }
#ifdef _WIN32
        const std::string path = file.toUtf8().toStdString();  // paths are UTF-8 there (files::PathOf)
#else
        const std::string path = QFile::encodeName(file).toStdString();
#endif
        std::fputs(BackupsListing(files::BackupsFolder(), path).c_str(), stdout);
        std::exit(0);
    }
    p.parser.showHelp();
}

CommandLine ParseCommandLine(const QCoreApplication& app)
{
    SetApplicationNames();
    Parser p;
#ifndef _WIN32
    // The error names the option given: printed with its control characters escaped (Windows
    // shows it in a message box, through process()).
    if (!p.parser.parse(app.arguments())) {
        const std::string error = p.parser.errorText().toLocal8Bit().toStdString();
        std::fprintf(stderr, "%s: %s\n", QCoreApplication::applicationName().toLocal8Bit().constData(),
                     celltext::PrintableText(error).c_str());
        std::exit(EXIT_FAILURE);
    }
#endif
    p.parser.process(app);
    CommandLine line;
    line.files = p.parser.positionalArguments();
    return line;
}
