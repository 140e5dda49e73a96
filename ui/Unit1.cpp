#include "Unit1.h"

#include "CellToolTips.h"
#include "PageFileTitles.h"

#include "Anchors.h"
#include "CodecRunner.h"
#include "ErrorGuard.h"
#include "FileBackups.h"
#include "GridCommands.h"
#include "GridRules.h"
#include "HelpUnit.h"
#include "TableKinds.h"
#include "WindowPlace.h"
#include "WindowJournals.h"
#include "WindowSkillNames.h"
#include "RecoveryFolder.h"
#include "ViewCommands.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QCoreApplication>
#include <QMenu>
#include <QLocale>
#include <QPushButton>
#include <QIcon>
#include <QStyle>
#include <QScopeGuard>
#include <QTabWidget>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

// ---- TMainForm -------------------------------------------------------------------------

TMainForm::TMainForm(const MainFormOptions& options)
{
    if (options.dialogs) {
        dialogs_ = options.dialogs;
    } else {
        ownDialogs_ = std::make_unique<QtDialogs>();
        dialogs_ = ownDialogs_.get();
    }
    AppDir = options.appDir;
    appDirWritable_ = options.appDirWritable;
    // One page per table kind, in the order of the list; each page's grid shows its document's
    // rows, which start as an empty table: the header row of its field names, fixed, and no
    // data rows. Rows added to it are then saved like any others.
    for (std::size_t i = 0; i < pages_.size(); ++i)
        pages_[i] = std::make_unique<TablePage>(kPageKinds[i], document::MakeTableDocument(i));
    BuildLayout();
    // Each grid has its own row commands and row buffer; the three share one search.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows_[i] = std::make_unique<RowCommands>(*dialogs_, *pages_[i]->Grid, this);
    search_ = std::make_unique<GridSearch>(*dialogs_, this);
    findReplace_ = std::make_unique<FindReplace>(*dialogs_, this);
    setAcceptDrops(true);  // table files dropped on the window are opened
    for (const auto& page : pages_) {
        TStringGrid* grid = page->Grid;
        // A cell edit is checked against its page's columns; a refused one is reported in the error box.
        grid->SetColumnRules(&page->Document());
        grid->SetDialogs(dialogs_);  // the editor of a long text is one of the window's windows
        CellToolTips::Install(*grid);  // a cell too narrow for its text shows it whole
        connect(grid, &TStringGrid::editRefused, this, [this](const QString& message) { ShowErrorBox(*dialogs_, this, message); });
        // Every change, undo, load and save may change which pages have unsaved changes.
        connect(&grid->Model(), &GridModel::historyChanged, this, [this] { ShowModifiedMarks(); });
        // A change that made the history drop its oldest steps for its memory budget says so.
        connect(&grid->Model(), &GridModel::historyChanged, this,
                [this, grid, seen = std::uint64_t(0)]() mutable {
                    const gridstore::RowStore& store = grid->Model().Store();
                    if (store.DroppedSteps() == seen) return;
                    seen = store.DroppedSteps();
                    SetStatus(HistoryDroppedText(store.HistoryBudget()));
                });
        connect(grid, &TStringGrid::contextMenuRequested, this, [this, grid](const QPoint& at) {
            const std::unique_ptr<QMenu> menu = GridMenu(*grid);
            menu->exec(at);
        });
        connect(grid, &TStringGrid::keyPressed, this,
                [this, grid](QKeyEvent* e) { StringGrid1KeyDown(grid, e->key(), e->modifiers()); });
        connect(grid, &TStringGrid::keyReleased, this, [this, grid](QKeyEvent*) { StringGrid1KeyUp(grid); });
        // A click on a column's header sorts the view by it (see ViewCommands.h).
        InstallSortHeader(*grid, [this, grid](int col) {
            Guarded(*dialogs_, this, [&] {
                const QString status = SortByColumn(*dialogs_, this, *grid, col);
                if (!status.isEmpty()) SetStatus(status);
            });
        });
    }
    // Every page's changes are written down as they are made, for a recovery after a crash.
    std::vector<TablePage*> pages;
    for (const auto& page : pages_) pages.push_back(page.get());
    WindowJournals::Notices notices;
    notices.status = [this](const QString& text) { SetStatus(text); };
    notices.errorBox = [this](const QString& caption, const QString& message) {
        Guard([&] { dialogs_->ErrorBox(this, caption, message); });
    };
    // Changes not kept for recovery: a warning on the page's tab and in the status bar, which
    // stays until the page's journal works again.
    notices.warning = [this](const TablePage& page, const QString& warning) {
        const int tab = PageControl1->indexOf(page.Sheet);
        PageControl1->setTabIcon(tab, warning.isEmpty() ? QIcon() : style()->standardIcon(QStyle::SP_MessageBoxWarning));
        StatusBar1->SetWarning(journals_->WarningText());
        ShowModifiedMarks();  // the tab's tip
    };
    journals_ = std::make_unique<WindowJournals>(journal::RecoveryFolder(), pages, std::move(notices), nullptr);
    // A save keeps the version of the file it replaces.
    backups_ = std::make_unique<files::FileBackups>(files::BackupsFolder());
    // The pages of the other tables show the skill names of the SkillName page (or file).
    std::vector<TablePage*> showingNames;
    TablePage* namesPage = nullptr;
    for (TablePage* page : pages) {
        if (page->Kind.namesSkills) namesPage = page;
        if (page->Kind.showsSkillNames) showingNames.push_back(page);
    }
    if (!namesPage) throw std::logic_error("No table kind holds the skills' names.");
    skillNames_ = std::make_unique<WindowSkillNames>(*namesPage, std::move(showingNames), nullptr);
    const QString point = QLocale::system().decimalPoint();
    if (point.size() == 1 && point.at(0).unicode() < 0x80) SetDecimalSeparator(point.at(0).toLatin1());
    FormCreate();
}

TMainForm::~TMainForm()
{
    // The grids outlive the pages their edits are checked against: an editor still open would
    // commit into them as the grids go.
    for (const auto& page : pages_)
        if (page && page->Grid) page->Grid->DiscardOpenEditor();
    // The grids show their documents' rows: they go first.
    for (const auto& page : pages_)
        if (page) delete std::exchange(page->Grid, nullptr);
}

void TMainForm::BuildLayout()
{
    // "[*]" is where the window shows its unsaved-changes mark (nothing when there are none).
    setWindowTitle(QString::fromLatin1(ApplicationTitle) + QStringLiteral("[*]"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);

    auto* client = new QWidget(this);
    setCentralWidget(client);
    StatusBar1 = new TStatusBar(this);
    setStatusBar(StatusBar1);
    StatusBar1->SetSimpleText(QStringLiteral("Idle."));
    // Made with the rest of the window, before any setting is applied: every load and save moves
    // it, whatever became of the settings.
    ProgressGauge = new TProgressGauge(StatusBar1);
    StatusBar1->KeepRightFree(220);  // the gauge's place (StatusBar1Resize)
    resize(857, 693);
    const QSize clientSize(857, 693 - 19);

    auto* anchors = new Anchors(client, clientSize);
    PageControl1 = new QTabWidget(client);
    anchors->Add(PageControl1, QRect(8, 8, 841, 660), All);
    HelpButton = new QPushButton(QStringLiteral("Help"), client);
    anchors->Add(HelpButton, QRect(767, 636, 75, 25), Right | Bottom);
    HelpButton->raise();

    // Each table kind's page, in the order of the kinds list: its caption and its grid's
    // columns come from there, the names of its tab and grid from its entry in kPageKinds.
    const QSize sheetSize(833, 632);
    for (const auto& page : pages_) {
        page->Sheet = new QWidget;
        page->Sheet->setObjectName(QString::fromLatin1(page->Kind.sheetName));
        PageControl1->addTab(page->Sheet, page->DialogTitle);
        auto* sheetAnchors = new Anchors(page->Sheet, sheetSize);
        page->Grid = new TStringGrid(page->Document().Rows(), page->Sheet);
        page->Grid->setObjectName(QString::fromLatin1(page->Kind.gridName));
        sheetAnchors->Add(page->Grid, QRect(3, 3, 827, 595), All);
        page->LoadButton = new QPushButton(QStringLiteral("Load"), page->Sheet);
        sheetAnchors->Add(page->LoadButton, QRect(3, 604, 70, 25), Left | Bottom);
        page->SaveButton = new QPushButton(QStringLiteral("Save"), page->Sheet);
        sheetAnchors->Add(page->SaveButton, QRect(75, 604, 70, 25), Left | Bottom);
        page->LoadButton->installEventFilter(this);
        page->SaveButton->installEventFilter(this);
        TablePage* p = page.get();
        connect(page->LoadButton, &QPushButton::clicked, this, [this, p] { LoadPage(*p); });
        connect(page->SaveButton, &QPushButton::clicked, this, [this, p] { SavePage(*p); });
    }
    // The parts of the first three kinds' pages, named as the layout names them.
    const auto named = [this](std::size_t kind, QWidget*& sheet, TStringGrid*& grid, QPushButton*& load,
                              QPushButton*& save) {
        sheet = pages_[kind]->Sheet;
        grid = pages_[kind]->Grid;
        load = pages_[kind]->LoadButton;
        save = pages_[kind]->SaveButton;
    };
    named(0, TabSheet1, StringGrid1, LoadSkillNameDatButton, SaveSkillNameDatButton);
    named(1, TabSheet2, StringGrid2, LoadSkillGrpDatButton, SaveSkillGrpDatButton);
    named(2, TabSheet3, StringGrid3, LoadSkillSoundGrpDatButton, SaveSkillSoundGrpDatButton);
    PageControl1->setCurrentWidget(TabSheet1);

    connect(HelpButton, &QPushButton::clicked, this, [this] { HelpButtonClick(); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { PageControl1Change(PageControl1); });
    connect(StatusBar1, &TStatusBar::Resized, this, [this] { StatusBar1Resize(); });
}

void TMainForm::FormCreate()
{
    Guard([&] {
        if (AppDir.isEmpty()) AppDir = QCoreApplication::applicationDirPath();
        if (!AppDir.endsWith(QLatin1Char('/')) && !AppDir.endsWith(QLatin1Char('\\'))) AppDir += QLatin1Char('/');
        folders_ = DecideAppFolders(AppDir, appDirWritable_);
        WindowSizes sizes = Sizes();
        ReadWindowSettings(folders_.SettingsFolder(), sizes);
        ApplySizes(sizes);
    });
    // The rest does not depend on the settings, so a failure to apply them leaves it done.
    PageControl1->setCurrentWidget(TabSheet1);
    StringGrid1->setFocus();
    ProgressGauge->setGeometry(StatusBar1->width() - 215, 1, 200, StatusBar1->height() - 2);
    ProgressGauge->show();
    ProgressGauge->raise();
}

void TMainForm::EndWithoutClosing() { journals_->EndUnmodified(); }

void TMainForm::FormClose()
{
    journals_->EndAll();  // a clean end: the changes were saved or discarded
    Guard([&] { WriteWindowSettings(folders_.SettingsFolder(), Sizes()); });
}

WindowSizes TMainForm::Sizes() const
{
    WindowSizes sizes;
    CollectWindowPlace(*this, sizes);
    // Each page's grid in the section its entry names, in the order of the pages.
    for (const auto& page : pages_) {
        const TStringGrid& grid = *page->Grid;
        GridSizes& sized = sizes.grids.emplace_back();
        sized.section = page->Kind.gridName;
        for (int col = 0; col < grid.ColCount(); ++col) sized.columnWidths.push_back(grid.ColWidth(col));
        sized.idColumnsFrozen = grid.FrozenColumns() > 0;
    }
    sizes.skillNamesFile = skillNames_->File();
    return sizes;
}

// The window's outer size and place (only the values the file holds), then the column widths.
void TMainForm::ApplySizes(const WindowSizes& sizes)
{
    ApplyWindowPlace(*this, sizes);
    for (const auto& page : pages_) {
        const auto sized = std::find_if(sizes.grids.begin(), sizes.grids.end(),
                                        [&](const GridSizes& g) { return g.section == page->Kind.gridName; });
        if (sized == sizes.grids.end()) continue;
        TStringGrid& grid = *page->Grid;
        const std::vector<int>& widths = sized->columnWidths;
        for (std::size_t col = 0; col < widths.size() && static_cast<int>(col) < grid.ColCount(); ++col)
            grid.SetColWidth(static_cast<int>(col), widths[col]);
        const bool frozen = sized->idColumnsFrozen.value_or(page->Kind.idColumnsFrozen);
        grid.SetFrozenColumns(frozen ? tables::kIdColumns : 0);
    }
    skillNames_->SetFile(sizes.skillNamesFile);  // read at start (LoadRememberedSkillNames)
}

int TMainForm::PageOfFileName(const QString& path)
{
    // The pages are in the order of the table kinds.
    const std::optional<std::size_t> kind = tables::TableKindOfFileName(QFileInfo(path).fileName().toStdString());
    return kind ? static_cast<int>(*kind) : -1;
}

void TMainForm::OpenFiles(const QStringList& files)
{
    // One load or save at a time: files opened meanwhile wait for it to end (Workflow).
    if (workflows_ > 0 || codec::Running()) {
        waitingFiles_ += files;
        return;
    }
    for (const QString& file : files) {
        const int page = PageOfFileName(file);
        if (page < 0) {
            ShowErrorBox(
                *dialogs_, this,
                QStringLiteral("Cannot open \"%1\": its name does not tell the table. The name of a table file "
                               "begins with %2.")
                    .arg(file, QString::fromStdString(
                                   tables::KindsText(&tables::TableKind::fileNamePrefix, ", ", " or "))));
            continue;
        }
        PageControl1->setCurrentIndex(page);
        LoadPage(*pages_[static_cast<std::size_t>(page)], QFileInfo(file).absoluteFilePath());
    }
}

void TMainForm::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* e)
{
    QStringList files;
    for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    e->acceptProposedAction();
    // Opened once the drop has returned, so the program the files came from does not wait on a
    // question or an error box of the load.
    QMetaObject::invokeMethod(this, [this, files] { OpenFiles(files); }, Qt::QueuedConnection);
}

void TMainForm::OpenWaitingFiles()
{
    const QStringList files = std::exchange(waitingFiles_, QStringList());
    if (isVisible()) OpenFiles(files);  // a closed window opens nothing more
}

QStringList TMainForm::ModifiedPages() const
{
    QStringList names;
    for (const auto& page : pages_)
        if (page->Grid->Model().Modified()) names.append(page->DialogTitle);
    return names;
}

void TMainForm::ShowModifiedMarks()
{
    for (int i = 0; i < PageControl1->count(); ++i) {
        const TablePage& page = *pages_[static_cast<std::size_t>(i)];
        PageControl1->setTabText(i,
                                 page.DialogTitle + (page.Grid->Model().Modified() ? QStringLiteral("*") : QString()));
        // The file, and a warning while the page's changes are not kept for recovery.
        const QString warning = journals_ ? journals_->PageWarning(page) : QString();
        const QString file = TabToolTipFor(files_[static_cast<std::size_t>(i)].encoded);
        PageControl1->setTabToolTip(i, warning.isEmpty() ? file
                                       : file.isEmpty()  ? warning
                                                         : file + QLatin1Char('\n') + warning);
    }
    if (PageControl1->currentIndex() >= 0)
        setWindowTitle(WindowTitleFor(files_[static_cast<std::size_t>(PageControl1->currentIndex())].encoded));
    setWindowModified(!ModifiedPages().isEmpty());
}

bool TMainForm::CommitCellEditors()
{
    bool committed = true;
    for (const auto& page : pages_) committed = page->Grid->CommitOpenEditor() && committed;
    return committed;
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    // A close asked for while one is asking its questions (from a dialog's own event loop) is
    // that close's to finish; only a codec run it started is asked about.
    if (closeAsking_ && !codec::Running()) return e->ignore();
    // Text left in a cell editor is an edit like any other; a text the cell refuses stops the
    // close, and the error box says why.
    if (!CommitCellEditors()) return e->ignore();
    // Closing while the codec tool runs asks first. No leaves the window open and the run going;
    // Yes ends the tool, and the waiting operation then removes its temporary file and returns
    // without writing anything. With unsaved changes the close is asked for again once that
    // operation is over, so they are asked about then.
    if (codec::Running()) {
        if (!dialogs_->Confirm(this,
                               QStringLiteral("The codec tool is still running. Stop it and close the window?")))
            return e->ignore();
        if (closeAsking_ || !ModifiedPages().isEmpty()) {
            closeAfterRun_ = true;
            codec::AbortRunning();
            return e->ignore();
        }
        closing_ = true;
        codec::AbortRunning();
        FormClose();
        return e->accept();
    }
    // Each page with unsaved changes is asked about in turn; Cancel, or a save that does not
    // happen, keeps the window open and asks no further.
    closeAsking_ = true;
    const auto asked = qScopeGuard([this] { closeAsking_ = false; });  // however the questions end
    for (const auto& page : pages_)
        if (!MayLoseChanges(*page, QStringLiteral("closing"))) return e->ignore();
    FormClose();
    e->accept();
}

void TMainForm::StatusBar1Resize()
{
    if (ProgressGauge) ProgressGauge->move(StatusBar1->width() - 215, ProgressGauge->y());
}

void TMainForm::PageControl1Change(QObject* sender)
{
    if (sender != PageControl1) return;
    ShowModifiedMarks();  // the title names the file of the page shown
    // A cell editor left open on the page just left is committed, as a click elsewhere would.
    for (const auto& page : pages_)
        if (page->Grid->parentWidget() != PageControl1->currentWidget()) page->Grid->CommitOpenEditor();
    for (const auto& page : pages_)
        if (page->Sheet == PageControl1->currentWidget()) page->Grid->setFocus();
}

void TMainForm::HelpButtonClick()
{
    Guard([&] { ShowHelp(); });
}

void TMainForm::ShowHelp()
{
    if (HelpForm) dialogs_->ShowModal(*HelpForm);
}

void TMainForm::SetStatus(const QString& text) noexcept
{
    // A status text is a report, never part of a change: without memory to show it, the old
    // one stays.
    AfterCommit([&] { StatusBar1->SetSimpleText(text); });
}

int TMainForm::PageIndex(const TablePage& page) const { return GridIndex(page.Grid); }

int TMainForm::GridIndex(const QObject* grid) const
{
    for (std::size_t i = 0; i < pages_.size(); ++i)
        if (grid == pages_[i]->Grid) return static_cast<int>(i);
    return -1;
}

RowCommands& TMainForm::Rows(const TStringGrid& grid)
{
    const int index = GridIndex(&grid);
    if (index < 0) throw std::logic_error("The grid is not one of the window's grids.");
    return *rows_[static_cast<std::size_t>(index)];
}

GridCommandTarget TMainForm::CommandTarget(TStringGrid& grid)
{
    const PageKind& kind = pages_[static_cast<std::size_t>(GridIndex(&grid))]->Kind;
    return {grid,
            Rows(grid),
            Search(),
            FindAndReplace(),
            kind.namesSkills,
            kind.showsSkillNames,
            [this](const QString& text) { SetStatus(text); },
            [this, &grid] { GoToSameSkill(grid); },
            [this] { LoadSkillNamesFile(); },
            [this, &grid] { RestoreVersion(*pages_[static_cast<std::size_t>(GridIndex(&grid))]); }};
}

void TMainForm::GoToSameSkill(TStringGrid& from)
{
    const int row = from.Row();
    if (row < from.FixedRows() || row >= from.RowCount() || from.ColCount() < tables::kIdColumns) return;
    const std::string id = from.Cells(0, row), level = from.Cells(1, row);
    const int pages = static_cast<int>(pages_.size());
    for (int step = 1; step < pages; ++step) {
        TablePage& page = Page((GridIndex(&from) + step) % pages);
        const int found = gridstore::FindSkillRow(page.Grid->Model().Shown(), id, level);
        if (found < 0) continue;
        PageControl1->setCurrentWidget(page.Sheet);
        page.Grid->SetRow(found);
        page.Grid->setFocus();
        return;
    }
    SetStatus(QStringLiteral("No other page shows skill %1 level %2.")
                  .arg(QString::fromStdString(id), QString::fromStdString(level)));
}

std::unique_ptr<QMenu> TMainForm::GridMenu(TStringGrid& grid) { return GridCommandMenu(CommandTarget(grid)); }

void TMainForm::StringGrid1KeyDown(QObject* sender, int key, Qt::KeyboardModifiers shift)
{
    Guard([&] {
        // Only Shift, Ctrl and Alt count; the keypad flag and the like are not modifiers here.
        shift &= (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (key == Qt::Key_F10) return ShowHelp();
        auto* grid = qobject_cast<TStringGrid*>(sender);
        if (!grid || GridIndex(grid) < 0) return;  // the Load and Save buttons take only F10
        if (shift == (Qt::ControlModifier | Qt::AltModifier)) {
            // Row-selection mode, until the next key release on the grid.
            grid->SetEditing(false);
            grid->SetRowSelect(true);
            rowSelecting_ = true;
            return;
        }
        RunGridKey(CommandTarget(*grid), key, shift);
    });
}

void TMainForm::StringGrid1KeyUp(QObject* sender)
{
    Guard([&] {
        auto* grid = qobject_cast<TStringGrid*>(sender);
        if (!grid || !rowSelecting_) return;
        grid->SetEditing(true);
        grid->SetRowSelect(false);
        rowSelecting_ = false;
    });
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        StringGrid1KeyDown(watched, e->key(), e->modifiers());
    }
    return QMainWindow::eventFilter(watched, event);
}
