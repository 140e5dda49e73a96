#pragma once
// Every modal question the window asks goes through this interface, so tests can answer them.
#include "FindReplaceQuery.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QDialog;
class QWidget;

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Open and save dialogs: the title given, the filters "Lineage II dat (*.dat)" (the default
    // extension "dat"), "Comma-separated values (*.csv)" and "Tab-separated values (*.tsv)".
    // fileName holds the file offered first and receives the choice.
    virtual bool OpenFile(QWidget* parent, const QString& title, QString& fileName) = 0;
    virtual bool SaveFile(QWidget* parent, const QString& title, QString& fileName) = 0;
    // One-line prompt, at most 255 characters, the initial text selected.
    virtual bool InputQuery(QWidget* parent, const QString& caption, const QString& label, QString& value) = 0;
    // The filter of a grid's column: a prompt "Filter" naming the column and the forms a filter
    // takes (a text, a number range, a regular expression between slashes), offering text (the column's filter, or empty) and receiving the answer; an empty
    // answer clears the filter. False for Cancel.
    virtual bool AskFilter(QWidget* parent, const QString& column, QString& text) = 0;
    // Confirmation box "Confirm" with Yes (default) and No (cancel); true for Yes.
    virtual bool Confirm(QWidget* parent, const QString& message) = 0;
    // Confirmation box "Confirm" with Yes and No, No the default (Enter and Escape both answer
    // No); true for Yes. For a question whose careless Yes would cost the user a file.
    virtual bool ConfirmDefaultNo(QWidget* parent, const QString& message) = 0;

    // The answers to a question about unsaved changes, and what Enter and Escape answer.
    enum class SaveAnswer { Save, Discard, Cancel };
    static constexpr SaveAnswer SaveChangesDefault = SaveAnswer::Save;
    static constexpr SaveAnswer SaveChangesEscape = SaveAnswer::Cancel;
    // Question box "Confirm" with Save (the default), Discard and Cancel (also Escape), asked
    // before a close or a load would lose a page's unsaved changes.
    virtual SaveAnswer SaveChanges(QWidget* parent, const QString& message) = 0;
    // Error box: error icon, the caption given, one OK button. Details, when not empty, are
    // what the user needs to act on the error (for a codec run: the program, its arguments,
    // its exit code and error output), shown behind the box's "Show Details..." button.
    virtual void ErrorBox(QWidget* parent, const QString& caption, const QString& message,
                          const QString& details = QString()) = 0;
    // Shows a window modally and returns when it is closed.
    virtual void ShowModal(QDialog& dialog) = 0;
    // The Find and Replace window, modal: query offered, and receiving what the user left in it;
    // news is what the last action did (empty when none), shown on its last line. Returns the
    // button pressed.
    virtual FindReplaceAction FindReplace(QWidget* parent, FindReplaceQuery& query, const QString& news) = 0;

    // The answers to the offer, at start, of unsaved changes an editor left in its journal.
    enum class RecoverAnswer { Recover, Discard, Later };
    static constexpr RecoverAnswer RecoverChangesDefault = RecoverAnswer::Recover;
    static constexpr RecoverAnswer RecoverChangesEscape = RecoverAnswer::Later;
    // Question box "Recover" with Recover (the default), Discard and Later (also Escape).
    virtual RecoverAnswer RecoverChanges(QWidget* parent, const QString& message) = 0;

    // ---- The progress window of a long command (see CommandProgress.h)
    // A window, modal to its parent while it lives, telling how far a command is ("Filtering
    // rows...", a bar), with Cancel (also Escape).
    class ProgressWindow {
    public:
        virtual ~ProgressWindow() = default;
        // Shows done of total.
        virtual void Show(std::int64_t done, std::int64_t total) = 0;
        // Whether Cancel was pressed or the window closed.
        virtual bool Cancelled() const = 0;
    };
    // Opens the progress window of a command, text its line; it goes when the object does.
    virtual std::unique_ptr<ProgressWindow> OpenProgress(QWidget* parent, const QString& text) = 0;

    // A list to choose one entry from (the kept versions of a file), with OK and Cancel: the
    // caption and label given, the entries in order, chosen offered first and receiving the
    // index picked. False for Cancel (and Escape).
    virtual bool ChooseFromList(QWidget* parent, const QString& caption, const QString& label,
                                const QStringList& entries, int& chosen) = 0;
};

// The real dialogs of the desktop.
class QtDialogs : public Dialogs {
public:
    bool OpenFile(QWidget* parent, const QString& title, QString& fileName) override;
    bool SaveFile(QWidget* parent, const QString& title, QString& fileName) override;
    bool InputQuery(QWidget* parent, const QString& caption, const QString& label, QString& value) override;
    bool AskFilter(QWidget* parent, const QString& column, QString& text) override;
    bool Confirm(QWidget* parent, const QString& message) override;
    bool ConfirmDefaultNo(QWidget* parent, const QString& message) override;
    SaveAnswer SaveChanges(QWidget* parent, const QString& message) override;
    void ErrorBox(QWidget* parent, const QString& caption, const QString& message,
                  const QString& details = QString()) override;
    void ShowModal(QDialog& dialog) override;
    FindReplaceAction FindReplace(QWidget* parent, FindReplaceQuery& query, const QString& news) override;
    RecoverAnswer RecoverChanges(QWidget* parent, const QString& message) override;
    std::unique_ptr<ProgressWindow> OpenProgress(QWidget* parent, const QString& text) override;

    bool ChooseFromList(QWidget* parent, const QString& caption, const QString& label, const QStringList& entries,
                        int& chosen) override;
};
