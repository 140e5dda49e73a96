#pragma once
// Answers the window's dialogs from a script and records what was asked, so the window can be
// driven offscreen without a person.
#include "Dialogs.h"
#include "GuardedApplication.h"
#include "HelpUnit.h"
#include "TestFiles.h"
#include "Unit1.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Tests print texts of the window readably when an expectation fails.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

class ScriptedDialogs : public Dialogs {
public:
    // The next answers of the file dialogs: a path, or an empty text for Cancel.
    std::deque<QString> files;
    // The next answers of prompts: a text, or a null QString for Cancel.
    std::deque<QString> inputs;
    // The next answers of confirmations.
    std::deque<bool> confirms;
    // The next keys or buttons pressed at the questions that name their default and Escape
    // buttons (ConfirmDefaultNo and SaveChanges); none left is Escape. Enter and Escape answer
    // what the question declares for them, as the real box does.
    enum class Press { Enter, Escape, Yes, No, Save, Discard, Cancel };
    std::deque<Press> presses;

    // What was shown, one line each: "open:<title>", "save:<title>", "input:<caption>|<label>|<initial>",
    // "confirm:<message>", "confirm-no:<message>" (No the default), "ask:<message>" (Save,
    // Discard, Cancel), "error:<caption>|<message>", "modal:<window title>".
    QStringList log;
    // The file each file dialog offered first, in the order they were shown.
    QStringList offered;
    QStringList errors;   // "<caption>|<message>" of each error box
    QStringList details;  // the details of each error box, in the order of errors (empty when none)

    bool OpenFile(QWidget*, const QString& title, QString& fileName) override
    {
        return File(QStringLiteral("open:"), title, fileName);
    }
    bool SaveFile(QWidget*, const QString& title, QString& fileName) override
    {
        return File(QStringLiteral("save:"), title, fileName);
    }
    bool InputQuery(QWidget*, const QString& caption, const QString& label, QString& value) override
    {
        log << QStringLiteral("input:%1|%2|%3").arg(caption, label, value);
        if (inputs.empty()) return false;
        const QString answer = inputs.front();
        inputs.pop_front();
        if (answer.isNull()) return false;
        value = answer;
        return true;
    }
    // The next answers of the filter prompt: a text (empty clears), or a null QString for
    // Cancel; none left is Cancel. The log has "filter:<column>|<offered text>".
    std::deque<QString> filters;
    bool AskFilter(QWidget*, const QString& column, QString& text) override
    {
        log << QStringLiteral("filter:%1|%2").arg(column, text);
        if (filters.empty()) return false;
        const QString answer = filters.front();
        filters.pop_front();
        if (answer.isNull()) return false;
        text = answer;
        return true;
    }
    bool Confirm(QWidget*, const QString& message) override
    {
        log << QStringLiteral("confirm:") + message;
        if (confirms.empty()) return false;
        const bool yes = confirms.front();
        confirms.pop_front();
        return yes;
    }
    // Questions answered Yes without a press: those whose text holds one of these (a fixture
    // whose saves replace files of its own, " already exists. Replace it?"). Still logged.
    QStringList yesTo;
    bool ConfirmDefaultNo(QWidget*, const QString& message) override
    {
        log << QStringLiteral("confirm-no:") + message;
        for (const QString& text : yesTo)
            if (message.contains(text)) return true;
        switch (NextPress()) {
        case Press::Yes: return true;
        case Press::Enter:
        case Press::Escape:
        case Press::No: return false;
        default: ADD_FAILURE() << "a Yes/No question answered with another button"; return false;
        }
    }
    SaveAnswer SaveChanges(QWidget*, const QString& message) override
    {
        log << QStringLiteral("ask:") + message;
        switch (NextPress()) {
        case Press::Enter: return SaveChangesDefault;
        case Press::Escape: return SaveChangesEscape;
        case Press::Save: return SaveAnswer::Save;
        case Press::Discard: return SaveAnswer::Discard;
        case Press::Cancel: return SaveAnswer::Cancel;
        default: ADD_FAILURE() << "a Save/Discard/Cancel question answered Yes or No"; return SaveAnswer::Cancel;
        }
    }
    void ErrorBox(QWidget*, const QString& caption, const QString& message,
                  const QString& detailText = QString()) override
    {
        log << QStringLiteral("error:%1|%2").arg(caption, message);
        errors << caption + QLatin1Char('|') + message;
        details << detailText;
    }
    void ShowModal(QDialog& dialog) override
    {
        log << QStringLiteral("modal:") + dialog.windowTitle();
        modalShown = &dialog;
        modalWasModal = true;
        if (onModal) onModal(dialog);
    }
    // What the person does in a window shown modally, before ShowModal returns (none: nothing,
    // the window left as it was opened).
    std::function<void(QDialog&)> onModal;
    QDialog* modalShown = nullptr;
    bool modalWasModal = false;

    // The next answers of the Find and Replace window: the query left in it and the button
    // pressed; none left is Close. The log has "find-replace:<news>" for each showing, and
    // offeredQueries the query each offered.
    struct FindReplaceAnswer {
        FindReplaceQuery query;
        FindReplaceAction action;
    };
    std::deque<FindReplaceAnswer> findReplaceAnswers;
    std::vector<FindReplaceQuery> offeredQueries;
    FindReplaceAction FindReplace(QWidget*, FindReplaceQuery& query, const QString& news) override
    {
        log << QStringLiteral("find-replace:") + news;
        offeredQueries.push_back(query);
        if (findReplaceAnswers.empty()) return FindReplaceAction::Close;
        query = findReplaceAnswers.front().query;
        const FindReplaceAction action = findReplaceAnswers.front().action;
        findReplaceAnswers.pop_front();
        return action;
    }

    // The next answers to the offers of recovery ("recover:<message>" in the log); none left is
    // Escape (Later).
    std::deque<RecoverAnswer> recoveries;
    RecoverAnswer RecoverChanges(QWidget*, const QString& message) override
    {
        log << QStringLiteral("recover:") + message;
        if (recoveries.empty()) return RecoverChangesEscape;
        const RecoverAnswer a = recoveries.front();
        recoveries.pop_front();
        return a;
    }

    // ---- The progress windows of long commands ("progress:<text>" in the log when one opens).
    // What each showed (done of total, in order), and when the scripted Cancel is pressed: at
    // the cancelAtShow'th Show of a window (1 the first; 0 never). onShow, when set, runs at
    // every Show with its number (a test posts events there, or raises a signal).
    std::vector<std::pair<std::int64_t, std::int64_t>> progressShown;
    int cancelAtShow = 0;
    std::function<void(int show)> onShow;
    class ScriptedProgress : public ProgressWindow {
    public:
        explicit ScriptedProgress(ScriptedDialogs& d) : d_(d) {}
        void Show(std::int64_t done, std::int64_t total) override
        {
            d_.progressShown.emplace_back(done, total);
            ++shows_;
            if (d_.cancelAtShow > 0 && shows_ >= d_.cancelAtShow) cancelled_ = true;
            if (d_.onShow) d_.onShow(shows_);
        }
        bool Cancelled() const override { return cancelled_; }

    private:
        ScriptedDialogs& d_;
        int shows_ = 0;
        bool cancelled_ = false;
    };
    std::unique_ptr<ProgressWindow> OpenProgress(QWidget*, const QString& text) override
    {
        log << QStringLiteral("progress:") + text;
        return std::make_unique<ScriptedProgress>(*this);
    }

    // The next answers of lists to choose from: an index, or -1 for Cancel; none left is Cancel.
    // The log has "choose:<caption>|<label>" and a line "  <entry>" for each entry.
    std::deque<int> choices;
    bool ChooseFromList(QWidget*, const QString& caption, const QString& label, const QStringList& entries,
                        int& chosen) override
    {
        log << QStringLiteral("choose:%1|%2").arg(caption, label);
        for (const QString& entry : entries) log << QStringLiteral("  ") + entry;
        if (choices.empty()) return false;
        const int answer = choices.front();
        choices.pop_front();
        if (answer < 0 || answer >= entries.size()) return false;
        chosen = answer;
        return true;
    }

private:
    Press NextPress()
    {
        if (presses.empty()) return Press::Escape;
        const Press p = presses.front();
        presses.pop_front();
        return p;
    }
    bool File(const QString& kind, const QString& title, QString& fileName)
    {
        log << kind + title;
        offered << fileName;
        if (files.empty()) return false;
        const QString answer = files.front();
        files.pop_front();
        if (answer.isEmpty()) return false;
        fileName = answer;
        return true;
    }
};

// The folder of the stand-in codec tool for the running test: a fresh folder of the test's own
// holding a link to the tool the build made. A window opened on it keeps its Options.ini there,
// never beside the built programs (the settings of the editor ./run.sh starts). Every window of
// one test gets the same folder; the next test's first call makes a new one.
inline QString StandInToolFolder()
{
    static std::string test;
    static std::unique_ptr<testfiles::TempDir> folder;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
    if (!folder || name != test) {
        folder.reset();  // the last test's folder goes first
        folder = std::make_unique<testfiles::TempDir>();
        test = name;
        const QString tool = QString::fromLocal8Bit(testfiles::BuiltProgram("l2encdec.exe").c_str());
        if (!QFile::link(tool, QString::fromLocal8Bit(folder->File("l2encdec.exe").c_str())))
            ADD_FAILURE() << "cannot link the stand-in codec tool into " << folder->Path();
    }
    return QString::fromLocal8Bit(folder->Path().c_str()) + QLatin1Char('/');
}

// Fails the test when the window's settings file would lie anywhere but in a temporary folder,
// or beside the built programs (build/bin/Options.ini, the settings of ./run.sh's editor).
inline void ExpectSettingsInATemporaryFolder(const TMainForm& form)
{
    const QString settings = QDir::cleanPath(form.Folders().SettingsFolder()) + QLatin1Char('/');
    const QString programs = QDir::cleanPath(QString::fromLocal8Bit(testfiles::BuiltProgram("").c_str())) + QLatin1Char('/');
    const QString temporary = QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/');
    EXPECT_TRUE(settings.startsWith(temporary) && !settings.startsWith(programs))
        << "the window would keep its Options.ini in " << settings.toStdString()
        << "; a test keeps it in a temporary folder of its own (StandInToolFolder)";
}

// The two windows as the program entry makes them, with scripted dialogs and a chosen folder
// for the codec tool and settings file (StandInToolFolder() for the stand-in tool).
struct Windows {
    explicit Windows(const QString& appDir)
    {
        MainFormOptions o;
        o.appDir = appDir;
        o.dialogs = &dialogs;
        form = std::make_unique<TMainForm>(o);
        ExpectSettingsInATemporaryFolder(*form);
        help = std::make_unique<THelpForm>(form.get());
        form->HelpForm = help.get();
        form->show();
        // Errors that reach the event loop are shown in the same scripted boxes.
        if (auto* app = dynamic_cast<GuardedApplication*>(QCoreApplication::instance()))
            appDialogsBefore = app->SetDialogs(&dialogs);
    }
    ~Windows()
    {
        if (auto* app = dynamic_cast<GuardedApplication*>(QCoreApplication::instance()))
            app->SetDialogs(appDialogsBefore);
    }
    ScriptedDialogs dialogs;
    Dialogs* appDialogsBefore = nullptr;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<THelpForm> help;
};
