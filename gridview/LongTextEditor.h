#pragma once
// The editor of a cell whose text is too long for the grid's line editor: a window of its own,
// modal, with a plain text editor that stays quick at megabytes. The text is laid out in
// paragraphs of about a thousand characters (a single line of megabytes takes a text editor
// seconds to lay out at every key); the paragraph breaks are the window's own and never part of
// the text. A cell holds no line breaks, so Enter is OK there, as it commits the grid's line
// editor; Escape is Cancel. OK asks the grid's rules first: a text the cell could not keep leaves
// the window open, saying why, and nothing typed is lost.
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPlainTextEdit;

// Texts longer than this, in UTF-16 code units, are edited in a LongTextEditor.
constexpr int kLongTextLength = 100000;

class LongTextEditor : public QDialog {
    Q_OBJECT
public:
    // Why a text cannot be kept in the cell (empty when it can).
    using Refusal = std::function<QString(const QString& text)>;
    // A window titled title over text (which Holds); OK asks refusal about the text left.
    LongTextEditor(QWidget* parent, const QString& title, const QString& text, Refusal refusal);

    // The text the user left in the window: the one given when nothing changed.
    QString Text() const;
    // Why the window refused a text (at OK, or a paste), empty when it has not.
    QString Refused() const;
    QPlainTextEdit* Editor() const { return editor_; }

    // Whether the window can hold a text as it is: none of its characters is one the editor makes
    // a paragraph break of (line feed, carriage return, U+2029) or takes for a frame (U+FDD0,
    // U+FDD1). A text with one is edited in the grid's line editor.
    static bool Holds(const QString& text);

    void accept() override;

private:
    void Refuse(const QString& why);
    QPlainTextEdit* editor_;
    QLabel* refused_;
    const QString original_;
    Refusal refusal_;
};
