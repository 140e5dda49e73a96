#include "CommandLine.h"

#include "SkillEditorVersion.h"

#include <QCommandLineParser>

namespace {

// The options, one place for both readings of the command line.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help;
    QCommandLineOption version;

    Parser() : help(parser.addHelpOption()), version(parser.addVersionOption())
    {
        parser.setApplicationDescription(
            QStringLiteral("Editor of the skill tables SkillName-e.dat, SkillGrp.dat and SkillSoundGrp.dat."));
        parser.addPositionalArgument(
            QStringLiteral("FILE"),
            QStringLiteral("A table file to open (.dat, .csv or .tsv), on the page of the table its name shows: "
                           "SkillName*, SkillGrp* or SkillSoundGrp*."),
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
    p.parser.showHelp();
}

CommandLine ParseCommandLine(const QCoreApplication& app)
{
    SetApplicationNames();
    Parser p;
    p.parser.process(app);
    CommandLine line;
    line.files = p.parser.positionalArguments();
    return line;
}
