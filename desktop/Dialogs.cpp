/*
 * Implements Dialogs with Qt's dialogs and message boxes. Most questions build their dialog on the
 * stack, run it with exec, and write the answer into the caller's reference only when it is
 * accepted, so a cancel leaves the value as it was. The open and save dialogs share one helper
 * that differs only in accept mode. The progress window stays open for as long as its object
 * lives, mapping done of total onto a fixed scale.
 */
#include "Dialogs.h"

#include "ApplicationTitle.h"
#include "FindReplaceDialog.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>

namespace {

// Returns false when the dialog is cancelled or nothing is selected; fileName then keeps the name
// it was offered.
bool RunFileDialog(QWidget* parent, const QString& title, QString& fileName, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(mode);
    // The open dialog accepts a name that does not exist, as the save dialog does; the save
    // dialog replaces an existing file without asking.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // The encoded table first; besides it the sheets a spreadsheet reads and writes. A name typed
    // without extension gets the one of the form chosen.
    dialog.setDefaultSuffix(QStringLiteral("dat"));
    dialog.setNameFilters({QStringLiteral("Lineage II dat (*.dat)"), QStringLiteral("Comma-separated values (*.csv)"),
                           QStringLiteral("Tab-separated values (*.tsv)")});
    // The pattern text of the chosen filter picks the suffix: under the CSV filter a typed
    // "skills" becomes skills.csv, and any filter without *.csv or *.tsv falls back to dat.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter.contains(QLatin1String("*.csv"))   ? QStringLiteral("csv")
                                : filter.contains(QLatin1String("*.tsv")) ? QStringLiteral("tsv")
                                                                          : QStringLiteral("dat"));
    });
    if (!fileName.isEmpty()) dialog.selectFile(fileName);
    // selectedFiles is checked for emptiness before constFirst reads it.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = dialog.selectedFiles().constFirst();
    return true;
}

}  // namespace

bool QtDialogs::OpenFile(QWidget* parent, const QString& title, QString& fileName)
{
    return RunFileDialog(parent, title, fileName, QFileDialog::AcceptOpen);
}

bool QtDialogs::SaveFile(QWidget* parent, const QString& title, QString& fileName)
{
    return RunFileDialog(parent, title, fileName, QFileDialog::AcceptSave);
}

bool QtDialogs::InputQuery(QWidget* parent, const QString& caption, const QString& label, QString& value)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(value);
    // The length limit and the initial selection apply only when the dialog's line edit is found;
    // without it the prompt still runs, just without them.
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        edit->setMaxLength(255);
        edit->selectAll();
    }
    if (dialog.exec() != QDialog::Accepted) return false;
    value = dialog.textValue();
    return true;
}

bool QtDialogs::AskFilter(QWidget* parent, const QString& column, QString& text)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Filter"));
    dialog.setLabelText(QStringLiteral("Show the rows whose %1 holds this text (case not significant; in double "
                                       "quotes as it is),\nor, in a number column, lies in a range: >= 1000, <= 5, "
                                       "> 3, < 3, = 7, 1..200,\nor matches a regular expression between slashes: "
                                       "/^Power .* II$/.\nEmpty shows every row.")
                            .arg(column));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(text);
    // Selecting the offered filter lets a new one typed at once replace it.
    if (auto* edit = dialog.findChild<QLineEdit*>()) edit->selectAll();
    if (dialog.exec() != QDialog::Accepted) return false;
    text = dialog.textValue();
    return true;
}

bool QtDialogs::Confirm(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), message, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    // The result is tested against No rather than Yes, so any return other than No counts as Yes.
    return box.exec() != QMessageBox::No;
}

bool QtDialogs::ConfirmDefaultNo(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), message, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // Unlike Confirm, only an explicit Yes returns true; Enter, Escape and a close by the title
    // bar all give No.
    return box.exec() == QMessageBox::Yes;
}

Dialogs::SaveAnswer QtDialogs::SaveChanges(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), message,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    // Maps the Dialogs constants to buttons, so SaveChangesDefault and SaveChangesEscape decide
    // what Enter and Escape answer.
    const auto button = [](SaveAnswer a) {
        return a == SaveAnswer::Save ? QMessageBox::Save : a == SaveAnswer::Discard ? QMessageBox::Discard : QMessageBox::Cancel;
    };
    box.setDefaultButton(button(SaveChangesDefault));
    box.setEscapeButton(button(SaveChangesEscape));
    switch (box.exec()) {
    case QMessageBox::Save: return SaveAnswer::Save;
    case QMessageBox::Discard: return SaveAnswer::Discard;
    default: return SaveAnswer::Cancel;  // Cancel, Escape, or the box closed by its title bar
    }
}

void QtDialogs::ErrorBox(QWidget* parent, const QString& caption, const QString& message, const QString& details)
{
    QMessageBox box(QMessageBox::Critical, caption, message, QMessageBox::Ok, parent);
    if (!details.isEmpty()) box.setDetailedText(details);
    box.exec();
}

void QtDialogs::ShowModal(QDialog& dialog) { dialog.exec(); }

FindReplaceAction QtDialogs::FindReplace(QWidget* parent, FindReplaceQuery& query, const QString& news)
{
    return RunFindReplaceDialog(parent, query, news);
}

Dialogs::RecoverAnswer QtDialogs::RecoverChanges(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Recover"), message, QMessageBox::NoButton, parent);
    QPushButton* recover = box.addButton(QStringLiteral("Recover"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    QPushButton* later = box.addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    // The buttons are added ones, so exec's return value is not used; the answer is read from
    // clickedButton, and no click at all falls through to Later.
    const auto button = [&](RecoverAnswer a) {
        return a == RecoverAnswer::Recover ? recover : a == RecoverAnswer::Discard ? discard : later;
    };
    box.setDefaultButton(button(RecoverChangesDefault));
    box.setEscapeButton(button(RecoverChangesEscape));
    box.exec();
    if (box.clickedButton() == recover) return RecoverAnswer::Recover;
    if (box.clickedButton() == discard) return RecoverAnswer::Discard;
    return RecoverAnswer::Later;  // Later, Escape, or the box closed by its title bar
}

namespace {

// The desktop's progress window: a progress dialog, modal to the window, shown at once.
class QtProgressWindow : public Dialogs::ProgressWindow {
public:
    // The bar's scale: progress is shown in thousandths of the total.
    static constexpr int kSteps = 1000;

    QtProgressWindow(QWidget* parent, const QString& text) : dialog_(text, QStringLiteral("Cancel"), 0, kSteps, parent)
    {
        dialog_.setWindowTitle(QString::fromUtf8(ApplicationTitle));
        dialog_.setWindowModality(Qt::WindowModal);
        // Without these two, reaching the maximum would hide or reset the dialog, and Cancelled,
        // which treats a hidden dialog as cancelled, would then end the command.
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        // CommandProgress has already decided when to open the window, so it appears immediately
        // instead of after the dialog's own delay.
        dialog_.setMinimumDuration(0);
        dialog_.show();
    }
    void Show(std::int64_t done, std::int64_t total) override
    {
        // done is capped at total and scaled in 64 bits: 250000 of 1000000 gives 250, and 2000 of
        // 1000 gives 1000. A total of zero or less shows 0.
        const int value = total > 0 ? static_cast<int>(std::min<std::int64_t>(done, total) * kSteps / total) : 0;
        // setValue is called only when the shown step changes, so steps that do not move the bar
        // cost nothing.
        if (value != dialog_.value()) dialog_.setValue(value);
    }
    // A window closed by other means than Cancel also counts as a cancel.
    bool Cancelled() const override { return dialog_.wasCanceled() || !dialog_.isVisible(); }

private:
    QProgressDialog dialog_;
};

}  // namespace

std::unique_ptr<Dialogs::ProgressWindow> QtDialogs::OpenProgress(QWidget* parent, const QString& text)
{
    return std::make_unique<QtProgressWindow>(parent, text);
}

bool QtDialogs::ChooseFromList(QWidget* parent, const QString& caption, const QString& label,
                               const QStringList& entries, int& chosen)
{
    // An empty list shows no dialog and returns false.
    if (entries.isEmpty()) return false;
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    dialog.setComboBoxItems(entries);
    dialog.setComboBoxEditable(false);
    dialog.setOption(QInputDialog::UseListViewForComboBoxItems, true);
    // A chosen index outside the list offers the first entry instead.
    dialog.setTextValue(entries.value(chosen, entries.constFirst()));
    if (dialog.exec() != QDialog::Accepted) return false;
    // The pick is mapped back by its text, so among duplicate entries the first one with that text
    // is returned; text not found in the list returns false and leaves chosen unchanged.
    const qsizetype at = entries.indexOf(dialog.textValue());
    if (at < 0) return false;
    chosen = static_cast<int>(at);
    return true;
}
