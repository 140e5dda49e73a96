/*
 * Builds a modal Find and Replace dialog from a FindReplaceQuery, runs it, then writes every field
 * back into the query, whichever way the dialog closed. Find Next, Replace and Replace All each
 * store their action in a local variable and accept the dialog. The Close button, Escape or the
 * title bar's close reject it, and a rejection is returned as FindReplaceAction::Close. The "Look
 * in" list is filled from kScopes, so list index i stands for kScopes[i].
 */
#include "FindReplaceDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// The scopes in the order the "Look in" list shows them.
const FindReplaceQuery::Scope kScopes[] = {FindReplaceQuery::Scope::CurrentColumn, FindReplaceQuery::Scope::Selection,
                                           FindReplaceQuery::Scope::EveryColumn};
// Must stay parallel to kScopes, with the same length and order, because both arrays are read with
// one index.
const char* const kScopeNames[] = {"Current column", "Selection", "Every column"};

}  // namespace

FindReplaceAction RunFindReplaceDialog(QWidget* parent, FindReplaceQuery& query, const QString& news)
{
    // On the stack, because exec() below blocks until the dialog closes. The widgets made with new
    // belong to the dialog once its layout is set, and they live until this function returns.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Find and Replace"));
    auto* findWhat = new QLineEdit(query.findWhat);
    auto* replaceWith = new QLineEdit(query.replaceWith);
    auto* lookIn = new QComboBox;
    for (std::size_t i = 0; i < std::size(kScopes); ++i) {
        lookIn->addItem(QString::fromLatin1(kScopeNames[i]));
        // When no scope matches, the first item added stays current, so the list shows Current
        // column.
        if (kScopes[i] == query.scope) lookIn->setCurrentIndex(static_cast<int>(i));
    }
    auto* matchCase = new QCheckBox(QStringLiteral("Match case"));
    auto* wholeCell = new QCheckBox(QStringLiteral("Whole cell"));
    auto* regularExpression = new QCheckBox(QStringLiteral("Regular expression"));
    matchCase->setChecked(query.matchCase);
    wholeCell->setChecked(query.wholeCell);
    regularExpression->setChecked(query.regularExpression);
    regularExpression->setToolTip(QStringLiteral("\\1 or $1 in the replacement is the text of group 1"));
    auto* newsLine = new QLabel(news);
    newsLine->setWordWrap(true);
    // Named, so tests find each field.
    findWhat->setObjectName(QStringLiteral("findWhat"));
    replaceWith->setObjectName(QStringLiteral("replaceWith"));
    lookIn->setObjectName(QStringLiteral("lookIn"));
    matchCase->setObjectName(QStringLiteral("matchCase"));
    wholeCell->setObjectName(QStringLiteral("wholeCell"));
    regularExpression->setObjectName(QStringLiteral("regularExpression"));
    newsLine->setObjectName(QStringLiteral("news"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Find what:"), findWhat);
    form->addRow(QStringLiteral("Replace with:"), replaceWith);
    form->addRow(QStringLiteral("Look in:"), lookIn);
    auto* buttons = new QDialogButtonBox;
    FindReplaceAction action = FindReplaceAction::Close;
    // The slot captures dialog and action by reference. This holds only because every click
    // happens inside dialog.exec(), before this function returns.
    const auto addButton = [&](const QString& text, FindReplaceAction a) {
        QPushButton* b = buttons->addButton(text, QDialogButtonBox::ActionRole);
        QObject::connect(b, &QPushButton::clicked, &dialog, [&dialog, &action, a] {
            action = a;
            dialog.accept();
        });
        return b;
    };
    // The default button, so Enter presses Find Next.
    addButton(QStringLiteral("Find Next"), FindReplaceAction::FindNext)->setDefault(true);
    addButton(QStringLiteral("Replace"), FindReplaceAction::Replace);
    addButton(QStringLiteral("Replace All"), FindReplaceAction::ReplaceAll);
    QObject::connect(buttons->addButton(QDialogButtonBox::Close), &QPushButton::clicked, &dialog, &QDialog::reject);

    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(matchCase);
    layout->addWidget(wholeCell);
    layout->addWidget(regularExpression);
    layout->addWidget(newsLine);
    layout->addWidget(buttons);
    findWhat->selectAll();
    findWhat->setFocus();

    // An accepted dialog keeps the action its button stored; any rejection returns Close.
    if (dialog.exec() != QDialog::Accepted) action = FindReplaceAction::Close;
    // Read back even after Close, so the texts typed are offered again next time.
    query.findWhat = findWhat->text();
    query.replaceWith = replaceWith->text();
    // The clamp keeps an index of -1 (no current item) from reading before kScopes. Index 2 gives
    // EveryColumn.
    query.scope = kScopes[std::max(lookIn->currentIndex(), 0)];
    query.matchCase = matchCase->isChecked();
    query.wholeCell = wholeCell->isChecked();
    query.regularExpression = regularExpression->isChecked();
    return action;
}
