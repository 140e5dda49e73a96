// The help window: its texts, its links and picture, how it is shown and how it closes.
#include "ScriptedDialogs.h"
#include "TestFiles.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

// Splitting at each newline keeps empty lines as empty strings, so blank lines count in the
// comparisons.
QStringList MemoLines(const QPlainTextEdit* memo) { return memo->toPlainText().split(QLatin1Char('\n')); }

// Records the addresses the window opens instead of opening them, for one test.
class RecordedAddresses {
public:
    // The static opener is moved aside and replaced with one that only records. The destructor
    // puts it back, so each test leaves the opener as it found it. The lambda captures this
    // object, so it must outlive every click it records.
    RecordedAddresses() : saved_(std::move(THelpForm::UrlOpener))
    {
        THelpForm::UrlOpener = [this](const QString& address) { opened << address; };
    }
    ~RecordedAddresses() { THelpForm::UrlOpener = std::move(saved_); }
    // Each address the window asked to open, in order.
    QStringList opened;

private:
    std::function<void(const QString&)> saved_;
};

}  // namespace

TEST(HelpForm, Memo1HoldsTheKeysOfTheGridsLineForLineAndIsReadOnly)
{
    const QStringList expected = {
        QStringLiteral("Editing:"),
        QString(),
        QStringLiteral("press a key -> write in the selected cel (owerite)"),
        QStringLiteral("press enter -> edit the cell (select all text but don't owerite it)"),
        QStringLiteral("CTRL + ALT -> let you to select multiple line"),
        QStringLiteral("CTRL + S -> copy selected lines"),
        QStringLiteral("CTRL + D -> paste selected lines"),
        QStringLiteral("CTRL + Q -> delete selected lines"),
        QStringLiteral("CTRL + N -> add lines to the end (fill all cells with 0s)"),
        QString(),
        QStringLiteral("Search:"),
        QString(),
        QStringLiteral("CTRL + G -> set id to search and search from beginning"),
        QStringLiteral("F1 -> search ID from beginning (ask for id if is the first time)"),
        QStringLiteral("CTRL + F -> set name to search and search from beginning"),
        QStringLiteral("F2 -> search name from beginning (ask for name if is the first time)"),
        QStringLiteral("F3 -> search name from the current position (ask for name if is the first time)"),
        QStringLiteral("F4 -> search name from the end (ask for name if is the first time)"),
    };
    THelpForm help;
    // The memo's text is compared line for line, spelling included.
    EXPECT_EQ(MemoLines(help.Memo1), expected);
    EXPECT_TRUE(help.Memo1->isReadOnly());
    EXPECT_TRUE(help.Memo1->isEnabled());
}

TEST(HelpForm, Memo2IsADisabledReadOnlyCentredDisclaimerInTwelveLines)
{
    THelpForm help;
    const QStringList lines = MemoLines(help.Memo2);
    ASSERT_EQ(lines.size(), 12);
    for (int i : {0, 1, 11}) {
        EXPECT_FALSE(lines[i].isEmpty()) << i;
        EXPECT_EQ(lines[i], lines[i].toUpper()) << i;
    }
    for (int i : {2, 6, 7, 8, 9, 10}) EXPECT_TRUE(lines[i].isEmpty()) << i;
    for (int i : {3, 4, 5}) EXPECT_FALSE(lines[i].isEmpty()) << i;
    EXPECT_TRUE(lines[11].contains(QStringLiteral("L2ENCDEC.EXE")));
    EXPECT_FALSE(help.Memo2->isEnabled());
    EXPECT_TRUE(help.Memo2->isReadOnly());
    // Masking drops the vertical flags, so only horizontal centring is compared.
    EXPECT_EQ(help.Memo2->document()->defaultTextOption().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST(HelpForm, IsAFixedSizeWindowWithOurDonationPicture)
{
    THelpForm help;
    EXPECT_EQ(help.windowTitle(), QStringLiteral("Help"));
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(help.minimumSize(), QSize(435, 420));
    EXPECT_EQ(help.maximumSize(), QSize(435, 420));
    EXPECT_EQ(help.Image1->pixmap().size(), QSize(62, 31));
    // The button is neither default nor auto-default, so Enter does not press it; the Escape/Enter
    // test depends on this.
    EXPECT_FALSE(help.BitBtn1->isDefault());
    EXPECT_FALSE(help.BitBtn1->autoDefault());
}

TEST(HelpForm, ALinkOpensItsOwnTextAndThePictureTheDonationAddressWhileTheWindowStaysOpen)
{
    RecordedAddresses addresses;
    THelpForm help;
    help.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    const QString relabelled = QStringLiteral("https://relabelled.example/page?a=1&b=2");

    struct Case {
        const char* what;
        std::function<void()> before;
        QWidget* target;
        std::function<QString()> expected;
    };
    // The expected address is computed after the case's setup runs, so the relabelled Label1
    // expects its new text rather than the first one.
    const Case cases[] = {
        {"Label1", [] {}, help.Label1, [&] { return THelpForm::ToolsAddress(); }},
        {"Label2", [] {}, help.Label2, [&] { return THelpForm::CodecAddress(); }},
        {"Label1 with another text", [&] { help.Label1->setText(relabelled); }, help.Label1,
         [&] { return relabelled; }},
        {"Image1", [] {}, help.Image1, [] { return THelpForm::DonateAddress(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        addresses.opened.clear();
        QTest::mouseClick(c.target, Qt::LeftButton, Qt::NoModifier, c.target->rect().center());
        // Each left click opens exactly one address.
        EXPECT_EQ(addresses.opened, QStringList{c.expected()});
        EXPECT_TRUE(help.isVisible());
    }
    // This makes sure the Image1 case compares against a real address, not an empty string.
    EXPECT_FALSE(THelpForm::DonateAddress().isEmpty());
}

TEST(HelpForm, ClicksElsewhereOpenNothing)
{
    RecordedAddresses addresses;
    THelpForm help;
    help.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    // Right and middle clicks, a click on the window's empty area, a click inside the keys memo,
    // and direct Click calls on the memo and on null must all open nothing.
    QTest::mouseClick(help.Label1, Qt::RightButton, Qt::NoModifier, help.Label1->rect().center());
    QTest::mouseClick(help.Image1, Qt::MiddleButton, Qt::NoModifier, help.Image1->rect().center());
    QTest::mouseClick(&help, Qt::LeftButton, Qt::NoModifier, QPoint(250, 400));
    QTest::mouseClick(help.Memo1->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    help.Click(help.Memo1);
    help.Click(nullptr);
    EXPECT_TRUE(addresses.opened.isEmpty()) << addresses.opened.join(QLatin1Char(' ')).toStdString();
}

TEST(HelpForm, TabGoesFromTheKeysMemoToTheCloseButtonAndBack)
{
    THelpForm help;
    help.show();
    help.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
    // Focus starts in the keys memo when the window opens.
    ASSERT_EQ(QApplication::focusWidget(), help.Memo1);
    QTest::keyClick(help.Memo1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), help.BitBtn1);
    QTest::keyClick(help.BitBtn1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), help.Memo1);
}

TEST(HelpForm, F10AndTheHelpButtonShowTheSameHelpWindowModally)
{
    testfiles::TempDir dir;
    Windows w(QString::fromLocal8Bit(dir.Path().c_str()));
    TMainForm& f = *w.form;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));

    const std::pair<const char*, std::function<void()>> triggers[] = {
        {"F10 on StringGrid1", [&] { QTest::keyClick(f.StringGrid1, Qt::Key_F10); }},
        {"F10 on StringGrid2", [&] { QTest::keyClick(f.StringGrid2, Qt::Key_F10); }},
        {"F10 on StringGrid3", [&] { QTest::keyClick(f.StringGrid3, Qt::Key_F10); }},
        {"F10 on a Load button", [&] { QTest::keyClick(f.LoadSkillGrpDatButton, Qt::Key_F10); }},
        {"Help button", [&] { QTest::mouseClick(f.HelpButton, Qt::LeftButton); }},
    };
    for (const auto& [what, trigger] : triggers) {
        SCOPED_TRACE(what);
        // Both records are reset before each trigger, so each one is judged on its own.
        w.dialogs.modalShown = nullptr;
        w.dialogs.log.clear();
        trigger();
        // Every trigger shows the same help object that the Windows fixture owns.
        EXPECT_EQ(w.dialogs.modalShown, w.help.get());
        EXPECT_EQ(w.dialogs.log, QStringList{QStringLiteral("modal:Help")});
    }
}

TEST(HelpForm, TheCloseButtonAndTheTitleBarEndARealModalRun)
{
    struct Case {
        const char* what;
        std::function<void(THelpForm&)> close;
    };
    const Case cases[] = {
        {"Close button", [](THelpForm& h) { QTest::mouseClick(h.BitBtn1, Qt::LeftButton); }},
        {"title bar", [](THelpForm& h) { h.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        THelpForm help;
        bool wasModal = false;
        QWidget* focusWhenOpen = nullptr;
        bool closedByIt = false;
        // A zero-delay timer fires inside the modal loop that ShowModal starts, so these checks
        // run while the window is up.
        QTimer::singleShot(0, &help, [&] {
            wasModal = help.isModal() && help.isVisible();
            help.activateWindow();
            if (!QTest::qWaitForWindowActive(&help)) ADD_FAILURE() << "the help window did not become active";
            focusWhenOpen = help.focusWidget();
            c.close(help);
            closedByIt = !help.isVisible();
            // Rejecting the dialog ends the loop, so a close that failed returns control instead
            // of blocking.
            if (!closedByIt) help.reject();  // ends the run so a failure cannot hang the test
        });
        // Returns only after the modal run has ended.
        QtDialogs().ShowModal(help);
        EXPECT_TRUE(wasModal);
        EXPECT_EQ(focusWhenOpen, help.Memo1);
        EXPECT_TRUE(closedByIt);
        EXPECT_FALSE(help.isVisible());
    }
}

// The Close button is neither the default nor the cancel button: Escape and Enter leave the
// window open wherever the focus is, in a real modal run. Space on the focused button presses it.
TEST(HelpForm, EscapeAndEnterDoNotCloseTheWindow)
{
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        // Selects where the key goes: true sends it to the Close button, false to the keys memo.
        bool onButton;  // the Close button has the focus, else the keys memo
        bool closes;
    };
    const Case cases[] = {
        {"Escape on the memo", Qt::Key_Escape, Qt::NoModifier, false, false},
        {"Escape on the button", Qt::Key_Escape, Qt::NoModifier, true, false},
        {"Shift+Escape on the memo", Qt::Key_Escape, Qt::ShiftModifier, false, false},
        {"Enter on the memo", Qt::Key_Return, Qt::NoModifier, false, false},
        {"keypad Enter on the memo", Qt::Key_Enter, Qt::KeypadModifier, false, false},
        {"Enter on the button", Qt::Key_Return, Qt::NoModifier, true, false},
        {"Space on the button", Qt::Key_Space, Qt::NoModifier, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        THelpForm help;
        bool open = false;
        bool stillOpen = false;
        QTimer::singleShot(0, &help, [&] {
            help.activateWindow();
            if (!QTest::qWaitForWindowActive(&help)) ADD_FAILURE() << "the help window did not become active";
            if (c.onButton) help.BitBtn1->setFocus();
            open = help.isVisible();
            // The key goes to whichever widget has the focus, so the button cases really test the
            // button.
            QTest::keyClick(QApplication::focusWidget(), c.key, c.mods);
            // Processing events lets a close caused by the key take effect before visibility is
            // read.
            QCoreApplication::processEvents();
            stillOpen = help.isVisible();
            if (stillOpen) help.reject();  // ends the run
        });
        QtDialogs().ShowModal(help);
        EXPECT_TRUE(open);
        EXPECT_EQ(stillOpen, !c.closes);
    }
}
