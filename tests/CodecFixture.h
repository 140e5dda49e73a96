#pragma once
// The window with a codec tool the test chooses (a fake one running a script, or the stand-in
// tool built with the project) and a grid holding unsaved work, for tests of codec runs.
#include "PageFixture.h"

#include <QStringList>

#include <filesystem>
#include <memory>
#include <string>

// A window whose codec tool folder is set by the test, with a grid holding unsaved work.
struct CodecRunTest : ::testing::Test {
    testfiles::TempDir data;
    std::unique_ptr<FakeTool> tool;
    QString toolFolder;
    std::unique_ptr<Windows> w;

    // Opens the window with the codec tool folder given.
    void Open(const QString& folder)
    {
        toolFolder = folder;
        w = std::make_unique<Windows>(folder);
        w->form->StringGrid1->SetContent(
            {PackedRow::Pack({"id", "level", "name", "description", "desc_add1", "desc_add2"}),
             PackedRow::Pack({"9", "9", "unsaved work", "", "", ""})},
            1);
    }
    // Opens the window with a fake codec tool running script, or the stand-in tool for none.
    void Start(const std::string& script)
    {
        if (script.empty()) return Open(StandInToolFolder());
        tool = std::make_unique<FakeTool>(script);
        Open(tool->Folder());
    }
    QString ToolPath() const
    {
        QString folder = toolFolder;
        if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
        return folder + QStringLiteral("l2encdec.exe");
    }
    std::string GridText() const { return w->form->StringGrid1->Cells(2, 1); }
    // Loads through the Load button; unsaved work in the grid is discarded when the load asks.
    void Load(const std::string& path)
    {
        if (w->form->StringGrid1->Model().Modified()) w->dialogs.presses.push_back(ScriptedDialogs::Press::Discard);
        w->dialogs.files.push_back(Q(path));
        w->form->LoadSkillNameDatButton->click();
    }
    // Saves through the Save button; a file there is replaced without the question about it.
    void Save(const std::string& path)
    {
        const QString replace = QStringLiteral(" already exists. Replace it?");
        if (!w->dialogs.yesTo.contains(replace)) w->dialogs.yesTo << replace;
        w->dialogs.files.push_back(Q(path));
        w->form->SaveSkillNameDatButton->click();
    }
    QStringList DataFiles() const
    {
        QStringList names;
        for (const auto& e : std::filesystem::directory_iterator(data.Path())) names << Q(e.path().filename().string());
        names.sort();
        return names;
    }
    // The one error box shown, as "<caption>|<message>", and its details.
    QString Error() const { return w->dialogs.errors.value(0); }
    QString Details() const { return w->dialogs.details.value(0); }
};
