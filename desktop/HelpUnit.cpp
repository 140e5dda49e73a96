#include "HelpUnit.h"

#include <QDesktopServices>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QTextOption>
#include <QUrl>

// The three addresses are build settings: CMake cache variables of the same names.
#if !defined(SKILLEDITOR_TOOLS_URL) || !defined(SKILLEDITOR_CODEC_URL) || !defined(SKILLEDITOR_DONATE_URL)
#error "SKILLEDITOR_TOOLS_URL, SKILLEDITOR_CODEC_URL and SKILLEDITOR_DONATE_URL come from desktop/CMakeLists.txt"
#endif

namespace {

// The keys of the grids, line for line as the window shows them.
const char* const kKeyLines[] = {
    "Editing:",
    "",
    "press a key -> write in the selected cel (owerite)",
    "press enter -> edit the cell (select all text but don't owerite it)",
    "CTRL + ALT -> let you to select multiple line",
    "CTRL + S -> copy selected lines",
    "CTRL + D -> paste selected lines",
    "CTRL + Q -> delete selected lines",
    "CTRL + N -> add lines to the end (fill all cells with 0s)",
    "",
    "Search:",
    "",
    "CTRL + G -> set id to search and search from beginning",
    "F1 -> search ID from beginning (ask for id if is the first time)",
    "CTRL + F -> set name to search and search from beginning",
    "F2 -> search name from beginning (ask for name if is the first time)",
    "F3 -> search name from the current position (ask for name if is the first time)",
    "F4 -> search name from the end (ask for name if is the first time)",
};

const char* const kDisclaimerLines[] = {
    "THIS SOFTWARE IS PROVIDED AS IS, WITHOUT",
    "WARRANTY OF ANY KIND, EXPRESS OR IMPLIED.",
    "",
    "Its makers are not responsible for any loss of data",
    "or any damage caused by its use, directly (hardware,",
    "software) or indirectly (time, money).",
    "",
    "",
    "",
    "",
    "",
    "USES THE CODEC TOOL L2ENCDEC.EXE, BY ITS AUTHOR",
};

template <std::size_t N>
QString Lines(const char* const (&lines)[N])
{
    QStringList list;
    for (const char* line : lines) list << QString::fromLatin1(line);
    return list.join(QLatin1Char('\n'));
}

QFont PixelFont(const char* family, int pixels)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    return font;
}

QPlainTextEdit* Memo(QWidget* parent, QRect rect, const QString& text)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setGeometry(rect);
    memo->setPlainText(text);
    memo->setReadOnly(true);
    // Read-only, yet the keys still move through the text.
    memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return memo;
}

QLabel* LinkLabel(QWidget* parent, QRect rect, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(rect);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(PixelFont("Verdana", 13));
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

// Our donation button artwork, 62 by 31: a rounded yellow button with the word "Donate".
QPixmap DonatePicture()
{
    QPixmap picture(62, 31);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(0.5, 0.5, 61, 30);
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, QColor(0xFF, 0xE8, 0x8A));
    fill.setColorAt(1, QColor(0xF7, 0xB5, 0x1E));
    p.setPen(QPen(QColor(0xB8, 0x80, 0x10), 1));
    p.setBrush(fill);
    p.drawRoundedRect(body, 14, 14);
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0x1C, 0x2E, 0x5C));
    p.drawText(body, Qt::AlignCenter, QStringLiteral("Donate"));
    return picture;
}

}  // namespace

std::function<void(const QString&)> THelpForm::UrlOpener = [](const QString& address) {
    QDesktopServices::openUrl(QUrl::fromUserInput(address));
};

QString THelpForm::ToolsAddress() { return QString::fromUtf8(SKILLEDITOR_TOOLS_URL); }
QString THelpForm::CodecAddress() { return QString::fromUtf8(SKILLEDITOR_CODEC_URL); }
QString THelpForm::DonateAddress() { return QString::fromUtf8(SKILLEDITOR_DONATE_URL); }

THelpForm::THelpForm(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Help"));
    setFixedSize(435, 420);
    setFont(PixelFont("Tahoma", 11));
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    // Made in tab order: the keys memo first, so it holds the focus when the window opens.
    Memo1 = Memo(this, QRect(8, 8, 417, 249), Lines(kKeyLines));

    Memo2 = Memo(this, QRect(8, 263, 417, 90), Lines(kDisclaimerLines));
    QTextOption centred = Memo2->document()->defaultTextOption();
    centred.setAlignment(Qt::AlignHCenter);
    Memo2->document()->setDefaultTextOption(centred);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo2->setEnabled(false);

    Label1 = LinkLabel(this, QRect(8, 359, 233, 16), ToolsAddress());
    Label1->setFixedSize(233, 16);
    // Label2 takes the width of its text, from its left edge.
    Label2 = LinkLabel(this, QRect(267, 359, 158, 16), CodecAddress());
    Label2->resize(Label2->sizeHint().width(), 16);

    Image1 = new QLabel(this);
    Image1->setGeometry(8, 381, 65, 31);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(DonatePicture());
    Image1->setCursor(Qt::PointingHandCursor);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("&Close"), this);
    BitBtn1->setGeometry(360, 381, 65, 31);
    // Neither the default nor the cancel button: Enter does not press it (a push button in a
    // dialog would be auto-default), and Escape does not close the window (keyPressEvent).
    BitBtn1->setDefault(false);
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &QWidget::close);

    for (QLabel* clickable : {Label1, Label2, Image1}) clickable->installEventFilter(this);
}

void THelpForm::Click(QObject* sender)
{
    if (sender == Label1 || sender == Label2)
        UrlOpener(static_cast<QLabel*>(sender)->text());
    else if (sender == Image1)
        UrlOpener(DonateAddress());
}

bool THelpForm::eventFilter(QObject* watched, QEvent* event)
{
    // A click is a left-button release over the label that took the press.
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        auto* label = static_cast<QLabel*>(watched);
        if (e->button() == Qt::LeftButton && label->rect().contains(e->position().toPoint())) Click(watched);
    }
    return QDialog::eventFilter(watched, event);
}

void THelpForm::keyPressEvent(QKeyEvent* event)
{
    // QDialog rejects on Escape, whatever the modifiers; here the key does nothing. Every other
    // key is the dialog's (Enter finds no default button, so it does nothing either).
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void THelpForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Memo1->setFocus();
}
