// Files given on the command line or dropped on the window open on the page their name shows.
#include "PageFixture.h"
#include "SkillGrpUnit.h"
#include "SkillNameUnit.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

struct OpenFiles : PageTest {
    // An encoded SkillName table of one record whose name is text.
    void NameFile(const std::string& name, const std::string& text)
    {
        tables::TSkillName_e t(1);
        t.Items[0] = {1, 1, text, "", "", ""};
        EncodeTo(File(name), PlainBytes(t));
    }
    void GrpFile(const std::string& name, int id)
    {
        tables::TSkillGrp t(1);
        t.Items[0].skill_id = id;
        EncodeTo(File(name), PlainBytes(t));
    }
};

}  // namespace

TEST_F(OpenFiles, EachFileOpensOnThePageItsNameShows)
{
    NameFile("skillname-e.DAT", "from the name file");
    GrpFile("SKILLGRP_classic.dat", 4242);
    testfiles::WriteAll(File("other.dat"), {1, 2, 3});
    f.OpenFiles({Q(File("skillname-e.DAT")), Q(File("other.dat")), Q(File("SKILLGRP_classic.dat"))});
    EXPECT_EQ(f.StringGrid1->Cells(2, 1), "from the name file");
    EXPECT_EQ(f.StringGrid2->Cells(0, 1), "4242");
    EXPECT_EQ(f.PageControl1->currentIndex(), 1);  // the page of the last file opened
    ASSERT_EQ(w.dialogs.errors.size(), 1);
    EXPECT_TRUE(w.dialogs.errors[0].contains(Q(File("other.dat")))) << w.dialogs.errors[0].toStdString();
    // No file dialog was shown, and only the user's files are left.
    EXPECT_FALSE(w.dialogs.log.join(QLatin1Char(' ')).contains(QStringLiteral("open:")));
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("SKILLGRP_classic.dat"), QStringLiteral("other.dat"),
                                    QStringLiteral("skillname-e.DAT")}));
}

TEST_F(OpenFiles, AFileOverUnsavedChangesAsksFirst)
{
    NameFile("SkillName-e.dat", "loaded");
    f.StringGrid1->SetCells(2, 0, "unsaved");
    w.dialogs.presses = {ScriptedDialogs::Press::Escape};
    f.OpenFiles({Q(File("SkillName-e.dat"))});
    EXPECT_EQ(w.dialogs.log, QStringList{QStringLiteral("ask:Save changes to SkillName-e.dat before loading?")});
    EXPECT_EQ(f.StringGrid1->Cells(2, 0), "unsaved");
}

TEST_F(OpenFiles, FilesDroppedOnTheWindowAreOpened)
{
    GrpFile("SkillGrp.dat", 77);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Q(File("SkillGrp.dat")))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&f, &drop);
    QCoreApplication::processEvents();  // the file opens after the drop has returned
    EXPECT_EQ(f.StringGrid2->Cells(0, 1), "77");
    EXPECT_TRUE(w.dialogs.errors.isEmpty()) << w.dialogs.errors.join(QLatin1Char('\n')).toStdString();
}
