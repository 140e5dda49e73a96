/*
 * Edits one long cell text in a modal dialog. InParagraphs cuts the given text into lines of about
 * kParagraph characters for the plain text editor, and Text joins the editor's blocks back without
 * those breaks, returning the given text exactly while the document is unmodified. ParagraphsEdit
 * turns Enter into the dialog's accept and refuses a pasted or dropped text that holds a
 * paragraph-breaking character, showing why through Refuse. accept asks the refusal callback about
 * the text and stays open, showing the reason, when the answer is not empty.
 */
#include "LongTextEditor.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include <utility>

namespace {

// About how many characters a paragraph of the window holds; a paragraph ends after a space
// found in its last fifth, else there.
constexpr qsizetype kParagraph = 1000;

// The characters that Holds and a paste reject, since the editor would split or frame the text at
// them.
bool BreaksParagraphs(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
}

// The text with a line feed where each of the window's paragraphs ends.
QString InParagraphs(const QString& text)
{
    QString out;
    // One extra line feed per kParagraph characters, plus one, so appending never grows the
    // buffer.
    out.reserve(text.size() + text.size() / kParagraph + 1);
    qsizetype at = 0;
    while (text.size() - at > kParagraph) {
        qsizetype end = at + kParagraph;
        qsizetype space = end;
        while (space > end - kParagraph / 5 && text.at(space - 1) != QLatin1Char(' ')) --space;
        if (text.at(space - 1) == QLatin1Char(' ')) {
            end = space;
        } else if (text.at(end - 1).isHighSurrogate()) {
            --end;  // never between the two halves of a character
        }
        // Each cut point is past at, so the loop always advances. A text of exactly kParagraph
        // characters gets no line feed, because the loop needs more than that.
        out.append(QStringView(text).mid(at, end - at));
        out.append(QLatin1Char('\n'));
        at = end;
    }
    out.append(QStringView(text).mid(at));
    return out;
}

// The window's text editor: Enter is the window's OK, and a paste or a drop of a text with a
// line break is refused (the window's paragraphs would take it for one of theirs).
class ParagraphsEdit : public QPlainTextEdit {
public:
    ParagraphsEdit(QWidget* parent, std::function<void()> enter, std::function<void(const QString&)> refuse)
        : QPlainTextEdit(parent), enter_(std::move(enter)), refuse_(std::move(refuse))
    {
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            e->accept();
            // accept may refuse the text, which then leaves the window open.
            return enter_();
        }
        QPlainTextEdit::keyPressEvent(e);
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        const QString text = source->text();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (!BreaksParagraphs(c)) continue;
            // The position is one-based and the code is four hex digits: a line feed at index 4
            // reads "U+000A at position 5".
            const QString named = QStringLiteral("the character U+%1 at position %2 of the text")
                                      .arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')))
                                      .arg(i + 1);
            const bool lineBreak = c == QLatin1Char('\n') || c == QLatin1Char('\r');
            return refuse_(QStringLiteral("Nothing was pasted: %1 %2.")
                               .arg(named, lineBreak ? QStringLiteral("is a line break, which a cell cannot hold")
                                                     : QStringLiteral("cannot be held by this window")));
        }
        // Only the plain text of the source is inserted; any rich content it carries is dropped.
        QPlainTextEdit::insertPlainText(text);
    }

private:
    std::function<void()> enter_;
    std::function<void(const QString&)> refuse_;
};

}  // namespace

bool LongTextEditor::Holds(const QString& text)
{
    for (const QChar c : text)
        if (BreaksParagraphs(c)) return false;
    return true;
}

LongTextEditor::LongTextEditor(QWidget* parent, const QString& title, const QString& text, Refusal refusal)
    : QDialog(parent), original_(text), refusal_(std::move(refusal))
{
    setWindowTitle(title);
    setModal(true);
    editor_ = new ParagraphsEdit(
        this, [this] { accept(); }, [this](const QString& why) { Refuse(why); });
    editor_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    editor_->setPlainText(InParagraphs(text));
    // Marks the freshly laid out text as unchanged, so Text returns original_ until the user edits
    // something.
    editor_->document()->setModified(false);
    auto* about = new QLabel(QStringLiteral("%1 characters. Enter or OK puts the text in the cell; Escape or Cancel "
                                            "leaves the cell as it was.")
                                 .arg(QLocale().toString(text.size())),
                             this);
    about->setWordWrap(true);
    refused_ = new QLabel(this);
    refused_->setWordWrap(true);
    refused_->setStyleSheet(QStringLiteral("color: palette(link)"));
    refused_->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &LongTextEditor::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LongTextEditor::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(editor_);
    layout->addWidget(about);
    layout->addWidget(refused_);
    layout->addWidget(buttons);
    resize(720, 480);
    editor_->setFocus();
}

QString LongTextEditor::Text() const
{
    const QTextDocument* doc = editor_->document();
    // Unchanged (or changed back by undo), the text is the one given, exactly.
    if (!doc->isModified()) return original_;
    QString text;
    text.reserve(doc->characterCount());
    // Blocks are joined with nothing between them: each block ends at a line feed InParagraphs
    // added, which was never part of the text.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) text += b.text();
    return text;
}

// The label is hidden until the first refusal, so a hidden label means nothing has been refused.
QString LongTextEditor::Refused() const { return refused_->isHidden() ? QString() : refused_->text(); }

void LongTextEditor::Refuse(const QString& why)
{
    refused_->setText(why);
    refused_->show();
}

void LongTextEditor::accept()
{
    // Without a refusal callback every text is accepted; with one, a non-empty reason keeps the
    // window open and the typed text intact.
    const QString why = refusal_ ? refusal_(Text()) : QString();
    if (!why.isEmpty()) return Refuse(why);
    QDialog::accept();
}
