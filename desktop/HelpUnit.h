#pragma once
// The help window: the keyboard reference of the grids, a disclaimer, two web links, a
// donation picture and a Close button. Created hidden at start, shown modally on demand.
#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class THelpForm : public QDialog {
    Q_OBJECT
public:
    explicit THelpForm(QWidget* parent = nullptr);

    // Components, named as the layout names them.
    QPlainTextEdit* Memo1;  // the keys of the grids
    QPlainTextEdit* Memo2;  // the disclaimer
    QLabel* Label1;         // web address of the tools page
    QLabel* Label2;         // web address of the codec tool's page
    QLabel* Image1;         // the donation picture
    QPushButton* BitBtn1;   // Close

    // The addresses the window opens; set when the program is built.
    static QString ToolsAddress();
    static QString CodecAddress();
    static QString DonateAddress();

    // Opens a web address with the desktop's default handler. Tests replace it to record the
    // address instead; whatever it does, the window stays open.
    static std::function<void(const QString& address)> UrlOpener;

    // The click handler of both labels and the picture: a label opens its own text, the
    // picture the donation address; any other sender does nothing.
    void Click(QObject* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape does nothing here: the window has no cancel button (a QDialog would close).
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
