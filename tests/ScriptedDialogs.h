#pragma once
// Answers the window's dialogs from a script and records what was asked, so the window can be
// driven offscreen without a person.
#include "Dialogs.h"
#include "HelpUnit.h"
#include "Unit1.h"

#include <QDialog>
#include <QStringList>

#include <deque>
#include <memory>
#include <ostream>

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

    // What was shown, one line each: "open:<title>", "save:<title>", "input:<caption>|<label>|<initial>",
    // "confirm:<message>", "error:<caption>|<message>", "modal:<window title>".
    QStringList log;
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
    bool Confirm(QWidget*, const QString& message) override
    {
        log << QStringLiteral("confirm:") + message;
        if (confirms.empty()) return false;
        const bool yes = confirms.front();
        confirms.pop_front();
        return yes;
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
    }
    QDialog* modalShown = nullptr;
    bool modalWasModal = false;

private:
    bool File(const QString& kind, const QString& title, QString& fileName)
    {
        log << kind + title;
        if (files.empty()) return false;
        const QString answer = files.front();
        files.pop_front();
        if (answer.isEmpty()) return false;
        fileName = answer;
        return true;
    }
};

// The two windows as the program entry makes them, with scripted dialogs and a chosen folder
// for the codec tool and settings file.
struct Windows {
    explicit Windows(const QString& appDir)
    {
        MainFormOptions o;
        o.appDir = appDir;
        o.dialogs = &dialogs;
        form = std::make_unique<TMainForm>(o);
        help = std::make_unique<THelpForm>(form.get());
        form->HelpForm = help.get();
        form->show();
    }
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<THelpForm> help;
};
