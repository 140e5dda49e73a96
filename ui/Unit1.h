#pragma once
// The main window: three table pages (grid, Load and Save buttons each), a Help button and a
// status bar whose text reports what the editor is doing, with the progress gauge at its right.
#include "AppFolders.h"
#include "ApplicationTitle.h"
#include "Dialogs.h"
#include "ErrorGuard.h"
#include "FindReplace.h"
#include "GridSearch.h"
#include "RowCommands.h"
#include "TProgressGauge.h"
#include "TStringGrid.h"
#include "TStatusBar.h"
#include "TableKinds.h"
#include "TablePage.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>

struct GridCommandTarget;
class QMenu;
class QPushButton;
class QTabWidget;
class THelpForm;
class WindowJournals;
class WindowSkillNames;
namespace files {
class FileBackups;
class TemporaryFile;
}
struct WindowSizes;

struct MainFormOptions {
    // Where the codec tool and the settings file are looked for; the program's own folder
    // when empty.
    QString appDir;
    // Answers the window's questions; the desktop's real dialogs when null.
    Dialogs* dialogs = nullptr;
    // Whether the program's folder is writable (see AppFolders); FolderIsWritable when empty.
    std::function<bool(const QString& folder)> appDirWritable;
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(const MainFormOptions& options = MainFormOptions());
    ~TMainForm() override;

    // Components, named as the layout names them (the pages of the first three table kinds; every
    // page's parts are also its TablePage's).
    TStatusBar* StatusBar1;
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    TStringGrid* StringGrid1;
    TStringGrid* StringGrid2;
    TStringGrid* StringGrid3;
    QPushButton* LoadSkillNameDatButton;
    QPushButton* SaveSkillNameDatButton;
    QPushButton* LoadSkillGrpDatButton;
    QPushButton* SaveSkillGrpDatButton;
    QPushButton* LoadSkillSoundGrpDatButton;
    QPushButton* SaveSkillSoundGrpDatButton;
    QPushButton* HelpButton;
    TProgressGauge* ProgressGauge = nullptr;
    THelpForm* HelpForm = nullptr;

    // The folder of the program, ending in a separator.
    QString AppDir;
    // Where Options.ini lies and the codec tool is looked for, decided from AppDir at start.
    const AppFolders& Folders() const { return folders_; }
    // The decimal separator of the float cells of every page: the user's regional settings'.
    char DecimalSeparator() const { return pages_[0]->Document().DecimalSeparator(); }
    void SetDecimalSeparator(char sep)
    {
        for (const auto& page : pages_) page->Document().SetDecimalSeparator(sep);
    }

    Dialogs& dialogs() { return *dialogs_; }
    QString StatusText() const { return StatusBar1->SimpleText(); }

    // Handlers.
    void FormCreate();
    void FormClose();
    void StatusBar1Resize();
    void PageControl1Change(QObject* sender);
    void HelpButtonClick();
    void StringGrid1KeyDown(QObject* sender, int key, Qt::KeyboardModifiers shift);
    void StringGrid1KeyUp(QObject* sender);

    // The row commands of one of the three grids (each with its own row buffer); any other
    // grid is a logic_error.
    RowCommands& Rows(const TStringGrid& grid);
    // The search of the three grids, with the id and name they share.
    GridSearch& Search() { return *search_; }
    // Find and Replace of the three grids, with the query they share.
    FindReplace& FindAndReplace() { return *findReplace_; }
    // Whether Ctrl+Alt has put a grid into row-selection mode, until the next key release.
    bool RowSelecting() const { return rowSelecting_; }

    // Runs a handler through the application-wide error guard.
    template <class F>
    void Guard(F&& handler)
    {
        Guarded(*dialogs_, this, std::forward<F>(handler));
    }

    // Page i, in the order of the table kinds; the load and save workflows are shared.
    TablePage& Page(int i) { return *pages_[static_cast<std::size_t>(i)]; }
    // The one gauge the table operations move.
    tables::TGauge& Gauge() { return *ProgressGauge; }
    // Shows the help window modally.
    void ShowHelp();

    // The context menu of a grid (see GridCommands.h).
    std::unique_ptr<QMenu> GridMenu(TStringGrid& grid);
    // Opens each file on the page of the table its name begins with (SkillName, SkillGrp or
    // SkillSoundGrp, in any case), as Load does; any other name gets an error box naming it.
    // Files given on the command line and files dropped on the window come here. While a load
    // or a save is under way they wait, and are opened once it is over.
    void OpenFiles(const QStringList& files);
    // Offers the unsaved changes editors that ended without closing left in their journals
    // (WindowJournals::OfferRecovery); a recovered page saves to the file its rows came from.
    void OfferRecovery();
    // Asks for a SkillName file (the one given, or the one the open dialog asks for), decodes and
    // reads it: the pages of the other tables show its names beside their ids while the
    // SkillName page holds no rows. The file is remembered in the settings.
    void LoadSkillNamesFile(const QString& file = QString());
    // Reads the SkillName file the settings remember, if any (at start).
    void LoadRememberedSkillNames();
    // The skill names the other pages show beside their ids.
    const WindowSkillNames& SkillNames() const { return *skillNames_; }
    // The editor ends without closing (a stop signal): the journals of the pages with nothing
    // unsaved go, the others stay for a recovery at the next start.
    void EndWithoutClosing();
    // The page of the table a file's name shows, or -1.
    static int PageOfFileName(const QString& path);

    // The pages whose grid differs from what was last loaded or saved, by their file names.
    QStringList ModifiedPages() const;

    // Where the previous versions of the files a save replaces are kept.
    const files::FileBackups& Backups() const { return *backups_; }
    // "Restore a previous version...": lists the kept versions of the page's file and puts the
    // one chosen in the page's grid as one change ("Restore Version"); no file is written.
    void RestoreVersion(TablePage& page);

protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the grid's commands act on (see GridCommands.h).
    GridCommandTarget CommandTarget(TStringGrid& grid);
    void BuildLayout();
    void SetStatus(const QString& text) noexcept;
    int GridIndex(const QObject* grid) const;
    // Ctrl+J: shows the next page (in page order, going round) whose view shows the skill of the
    // grid's current row, its id and level, with that row current (the view's first such row);
    // the status says when none shows it.
    void GoToSameSkill(TStringGrid& from);
    // The window's geometry and every grid's column widths, as the settings file keeps them.
    WindowSizes Sizes() const;
    void ApplySizes(const WindowSizes& sizes);
    // Decodes source with the codec tool into temporary (made empty, beside it) and reads the
    // table as doc reads a plain file, readingText in the status bar; none when the tool failed
    // (its error box said why). An error of the table names source, not the decoded file.
    std::optional<document::TableDocument::LoadedTable> DecodeTable(const document::TableDocument& doc,
                                                                   const QString& source,
                                                                   files::TemporaryFile& temporary,
                                                                   const QString& readingText);
    // Loads a file into the page: the one given, or the one the open dialog asks for.
    void LoadPage(TablePage& page, const QString& file = QString());
    // Save: asks for the target (the page's last file offered first) and saves to it; true when
    // the page was saved.
    bool SavePage(TablePage& page);
    // Saves the page to target as Save does, after the question about a file named for another
    // table; true when saved.
    bool SaveTo(TablePage& page, const QString& target);
    // Saves a page for the question about its unsaved changes: to the encoded file it was last
    // loaded from or saved to, or, when there is none, as Save does; true when saved.
    bool SaveForQuestion(TablePage& page);
    // Asks "Save changes to <page> before <doing>?" for a page with unsaved changes and does
    // what the answer says; true when the caller may go on (saved, discarded, or nothing to
    // ask about).
    bool MayLoseChanges(TablePage& page, const QString& doing);
    // Asks before the page's table is written into, or read from, a file whose name shows
    // another table; true when the name shows none, the page's own, or the answer is Yes.
    bool MayUseFileOfOtherTable(const TablePage& page, const QString& file, bool save);
    // The questions before a save over target, at most one: an empty table over a file that
    // holds rows, a file named for another table, a file that is not the page's own, the
    // page's own file changed on disk. True when the save may go on; oldRows receives the data
    // rows target holds when they are known (-1 when not).
    bool MaySaveInto(TablePage& page, const QString& target, std::int64_t& oldRows);
    // Commits the open cell editor of every grid; false when one refused its text.
    bool CommitCellEditors();
    // Opens the files that waited for a load or save to end.
    void OpenWaitingFiles();
    int PageIndex(const TablePage& page) const;
    // A comma- or tab-separated file read into the page's grid as one change, or the grid
    // written as one; no codec tool runs.
    void LoadSheet(TablePage& page, const QString& source, sheets::SheetForm form);
    void SaveSheet(TablePage& page, const QString& target, sheets::SheetForm form, std::int64_t oldRows);
    // Puts packed data rows in the page's grid, after its header, as one change named name.
    void PutRowsAsOneChange(TablePage& page, std::vector<std::string> rows, const char* name);
    // The status text after a save that kept no backup of the file it replaced, or empty.
    static QString NoBackupText(const QString& target, const std::string& reason);
    void SetBusy(bool busy);
    // Runs the codec tool to write output for the file the user chose (named in the caption of
    // an error box, which also reports an output left missing or empty); true when it did.
    bool RunCodec(const QStringList& arguments, const QString& output, const QString& userFile);
    // Marks each page with unsaved changes on its tab ("*" after its name) and the window, and
    // shows each page's file in its tab's tooltip and the shown page's in the window's title.
    void ShowModifiedMarks();

    // A load or a save under way on a page, for as long as it lives.
    class Workflow;
    // What the window keeps of each page's files.
    struct PageFiles {
        // The file last chosen for the page or opened on it: where its Load and Save dialogs start.
        QString last;
        // The encoded file the page was last loaded from or saved to: where a Save answer to
        // the question about unsaved changes writes.
        QString encoded;
        // The data rows the encoded file held when the page last loaded or saved it; -1 when
        // not known.
        std::int64_t encodedRows = -1;
        // The sheet the page was last loaded from or saved to: a save over it asks nothing.
        QString sheet;
        // Loads and saves under way on the page; while there are any its grid is busy.
        int busy = 0;
    };

    std::function<bool(const QString&)> appDirWritable_;
    AppFolders folders_;
    std::unique_ptr<Dialogs> ownDialogs_;
    Dialogs* dialogs_;
    std::array<std::unique_ptr<TablePage>, tables::kTableKindCount> pages_;
    std::array<std::unique_ptr<RowCommands>, tables::kTableKindCount> rows_;
    std::unique_ptr<GridSearch> search_;
    std::unique_ptr<FindReplace> findReplace_;
    // Each page's unsaved changes, written down as they are made (see WindowJournals).
    std::unique_ptr<WindowJournals> journals_;
    std::unique_ptr<WindowSkillNames> skillNames_;
    // The previous versions of the files saves replace.
    std::unique_ptr<files::FileBackups> backups_;
    bool rowSelecting_ = false;
    bool closing_ = false;
    std::array<PageFiles, tables::kTableKindCount> files_;
    // Loads and saves under way, and the files opened meanwhile, waiting for them to end.
    int workflows_ = 0;
    QStringList waitingFiles_;
    // A close is asking its questions (and saving what the answers say).
    bool closeAsking_ = false;
    // A close that stopped a codec run waits for the run's load or save to end, then asks again.
    bool closeAfterRun_ = false;
};
