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

}  // namespace

void HandleInfoOptions(int argc, char** argv)
{
    // The window's application object needs a display, these two options do not: they get an
    // application object of their own, gone before the window's is made. Only they are looked
    // at here; an option of Qt's own GUI (-platform, -style, ...) is no error yet.
    QCoreApplication probe(argc, argv);
    SetApplicationNames();
    Parser p;
    p.parser.parse(QCoreApplication::arguments());
    if (p.parser.isSet(p.version)) p.parser.showVersion();
    if (p.parser.isSet(p.help) || p.parser.isSet(QStringLiteral("help-all"))) p.parser.showHelp();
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
