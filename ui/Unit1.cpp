#include "Unit1.h"

#include "Anchors.h"
#include "CodecRunner.h"
#include "FileReplacement.h"
#include "MappedFile.h"
#include "ErrorGuard.h"
#include "GridCommands.h"
#include "HelpUnit.h"
#include "TableKinds.h"
#include "LocalPath.h"
#include "FileNames.h"
#include "WindowSettings.h"

#include "TableError.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>

#include <algorithm>
#include <exception>
#include <optional>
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
        pages_[i] = std::make_unique<TablePage>(document::MakeTableDocument(i));
    BuildLayout();
    // Each grid has its own row commands and row buffer; the three share one search.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        rows_[i] = std::make_unique<RowCommands>(*dialogs_, *pages_[i]->Grid, this);
    search_ = std::make_unique<GridSearch>(*dialogs_, this);
    setAcceptDrops(true);  // table files dropped on the window are opened
    for (const auto& page : pages_) {
        TStringGrid* grid = page->Grid;
        // A cell edit is checked against its page's columns; a refused one is reported in the error box.
        grid->SetColumnRules(&page->Document());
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
    }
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
    resize(857, 693);
    const QSize clientSize(857, 693 - 19);

    auto* anchors = new Anchors(client, clientSize);
    PageControl1 = new QTabWidget(client);
    anchors->Add(PageControl1, QRect(8, 8, 841, 660), All);
    HelpButton = new QPushButton(QStringLiteral("Help"), client);
    anchors->Add(HelpButton, QRect(767, 636, 75, 25), Right | Bottom);
    HelpButton->raise();

    // Each table kind's page: its caption and its grid's columns come from the kinds list; the
    // parts are named as the layout names them.
    struct PageParts {
        QWidget*& sheet;
        TStringGrid*& grid;
        QPushButton*& load;
        QPushButton*& save;
    };
    PageParts parts[] = {
        {TabSheet1, StringGrid1, LoadSkillNameDatButton, SaveSkillNameDatButton},
        {TabSheet2, StringGrid2, LoadSkillGrpDatButton, SaveSkillGrpDatButton},
        {TabSheet3, StringGrid3, LoadSkillSoundGrpDatButton, SaveSkillSoundGrpDatButton},
    };
    static_assert(std::size(parts) == tables::kTableKindCount, "a page for each table kind");
    const QSize sheetSize(833, 632);
    int n = 1;
    for (PageParts& p : parts) {
        const std::size_t kind = static_cast<std::size_t>(n - 1);
        p.sheet = new QWidget;
        p.sheet->setObjectName(QStringLiteral("TabSheet%1").arg(n));
        PageControl1->addTab(p.sheet, QString::fromLatin1(tables::kTableKinds[kind].fileName));
        auto* sheetAnchors = new Anchors(p.sheet, sheetSize);
        p.grid = new TStringGrid(pages_[kind]->Document().Rows(), p.sheet);
        pages_[kind]->Grid = p.grid;
        p.grid->setObjectName(QStringLiteral("StringGrid%1").arg(n));
        sheetAnchors->Add(p.grid, QRect(3, 3, 827, 595), All);
        p.load = new QPushButton(QStringLiteral("Load"), p.sheet);
        sheetAnchors->Add(p.load, QRect(3, 604, 70, 25), Left | Bottom);
        p.save = new QPushButton(QStringLiteral("Save"), p.sheet);
        sheetAnchors->Add(p.save, QRect(75, 604, 70, 25), Left | Bottom);
        p.load->installEventFilter(this);
        p.save->installEventFilter(this);
        ++n;
    }
    PageControl1->setCurrentWidget(TabSheet1);

    connect(LoadSkillNameDatButton, &QPushButton::clicked, this, [this] { LoadSkillNameDatButtonClick(); });
    connect(SaveSkillNameDatButton, &QPushButton::clicked, this, [this] { SaveSkillNameDatButtonClick(); });
    connect(LoadSkillGrpDatButton, &QPushButton::clicked, this, [this] { LoadSkillGrpDatButtonClick(); });
    connect(SaveSkillGrpDatButton, &QPushButton::clicked, this, [this] { SaveSkillGrpDatButtonClick(); });
    connect(LoadSkillSoundGrpDatButton, &QPushButton::clicked, this, [this] { LoadSkillSoundGrpDatButtonClick(); });
    connect(SaveSkillSoundGrpDatButton, &QPushButton::clicked, this, [this] { SaveSkillSoundGrpDatButtonClick(); });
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

void TMainForm::FormClose()
{
    Guard([&] { WriteWindowSettings(folders_.SettingsFolder(), Sizes()); });
}

WindowSizes TMainForm::Sizes() const
{
    WindowSizes sizes;
    CollectWindowPlace(*this, sizes);
    const TStringGrid* const grids[] = {StringGrid1, StringGrid2, StringGrid3};
    for (std::size_t g = 0; g < sizes.columnWidths.size(); ++g)
        for (int col = 0; col < grids[g]->ColCount(); ++col) sizes.columnWidths[g].push_back(grids[g]->ColWidth(col));
    return sizes;
}

// The window's outer size and place (only the values the file holds), then the column widths.
void TMainForm::ApplySizes(const WindowSizes& sizes)
{
    ApplyWindowPlace(*this, sizes);
    TStringGrid* const grids[] = {StringGrid1, StringGrid2, StringGrid3};
    for (std::size_t g = 0; g < sizes.columnWidths.size(); ++g) {
        const std::vector<int>& widths = sizes.columnWidths[g];
        for (std::size_t col = 0; col < widths.size() && static_cast<int>(col) < grids[g]->ColCount(); ++col)
            grids[g]->SetColWidth(static_cast<int>(col), widths[col]);
    }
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
                               "begins with SkillName, SkillGrp or SkillSoundGrp.")
                    .arg(file));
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
    }
    setWindowModified(!ModifiedPages().isEmpty());
}

bool TMainForm::CommitCellEditors()
{
    bool committed = true;
    for (const auto& page : pages_) committed = page->Grid->CommitOpenEditor() && committed;
    return committed;
}

bool TMainForm::MayLoseChanges(TablePage& page, const QString& doing)
{
    if (!page.Grid->Model().Modified()) return true;
    switch (dialogs_->SaveChanges(this,
                                  QStringLiteral("Save changes to %1 before %2?").arg(page.DialogTitle, doing))) {
    case Dialogs::SaveAnswer::Save: return SaveForQuestion(page);
    case Dialogs::SaveAnswer::Discard: return true;
    case Dialogs::SaveAnswer::Cancel: break;
    }
    return false;
}

namespace {

// The table a page holds, as file names show it: its file name up to the first "-" or ".".
QString TableName(const TablePage& page)
{
    const QString& title = page.DialogTitle;
    qsizetype end = 0;
    while (end < title.size() && title[end] != QLatin1Char('-') && title[end] != QLatin1Char('.')) ++end;
    return title.left(end);
}

}  // namespace

bool TMainForm::MayUseFileOfOtherTable(const TablePage& page, const QString& file, bool save)
{
    const int named = PageOfFileName(file);
    if (named < 0 || named == PageIndex(page)) return true;
    const QString question = save ? QStringLiteral("%1 is named for the %2 table. Save the %3 table into it?")
                                  : QStringLiteral("%1 is named for the %2 table. Load it into the %3 table?");
    return dialogs_->ConfirmDefaultNo(
        this, question.arg(QFileInfo(file).fileName(), TableName(*pages_[static_cast<std::size_t>(named)]),
                           TableName(page)));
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
    // A cell editor left open on the page just left is committed, as a click elsewhere would.
    for (const auto& page : pages_)
        if (page->Grid->parentWidget() != PageControl1->currentWidget()) page->Grid->CommitOpenEditor();
    const QString name = PageControl1->currentWidget() ? PageControl1->currentWidget()->objectName() : QString();
    if (name == QLatin1String("TabSheet1"))
        StringGrid1->setFocus();
    else if (name == QLatin1String("TabSheet2"))
        StringGrid2->setFocus();
    else if (name == QLatin1String("TabSheet3"))
        StringGrid3->setFocus();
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
    if (grid == StringGrid1) return 0;
    if (grid == StringGrid2) return 1;
    if (grid == StringGrid3) return 2;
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
    return {grid, Rows(grid), Search(), &grid == StringGrid1, [this](const QString& text) { SetStatus(text); }};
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

// ---- Load and save ---------------------------------------------------------------------

// A load or a save under way on a page, for as long as it lives: the page's grid takes no edits
// and no commands, and files opened meanwhile wait. When the last one ends, a close that stopped
// its codec run is asked for again, and the files that waited are opened, both from the event
// loop once the operation (its error box included) is over.
class TMainForm::Workflow {
public:
    Workflow(TMainForm& form, const TablePage& page)
        : form_(form), files_(form.files_[static_cast<std::size_t>(form.PageIndex(page))]), grid_(*page.Grid)
    {
        ++form_.workflows_;
        if (files_.busy++ == 0) grid_.SetBusy(true);
    }
    ~Workflow()
    {
        if (--files_.busy == 0) grid_.SetBusy(false);
        if (--form_.workflows_ > 0) return;
        TMainForm* form = &form_;
        try {
            if (std::exchange(form_.closeAfterRun_, false))
                QMetaObject::invokeMethod(form, [form] { form->close(); }, Qt::QueuedConnection);
            if (!form_.waitingFiles_.isEmpty())
                QMetaObject::invokeMethod(form, [form] { form->OpenWaitingFiles(); }, Qt::QueuedConnection);
        } catch (...) {
            // Out of memory for the call: the files wait for the next operation's end.
        }
    }
    Workflow(const Workflow&) = delete;
    Workflow& operator=(const Workflow&) = delete;

private:
    TMainForm& form_;
    PageFiles& files_;
    TStringGrid& grid_;
};

void TMainForm::SetBusy(bool busy)
{
    for (QPushButton* b : {LoadSkillNameDatButton, SaveSkillNameDatButton, LoadSkillGrpDatButton, SaveSkillGrpDatButton,
                           LoadSkillSoundGrpDatButton, SaveSkillSoundGrpDatButton})
        b->setEnabled(!busy);
}

namespace {

// The caption of an error box about the file the user chose.
QString ErrorCaption(const QString& userFile)
{
    return QStringLiteral("Error - ") + QFileInfo(userFile).fileName();
}

// text with every occurrence of from replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

bool TMainForm::RunCodec(const QStringList& arguments, const QString& output, const QString& userFile)
{
    SetBusy(true);
    const codec::ExecResult r = codec::RunCodecInto(
        folders_.CodecToolPaths(), arguments, output, [this, &userFile](const QString& message, const QString& details) {
            dialogs_->ErrorBox(this, ErrorCaption(userFile), message, details);
        });
    SetBusy(false);
    return r.Ok() && !closing_;
}

void TMainForm::LoadPage(TablePage& page, const QString& file)
{
    if (codec::Running()) return;  // one codec run at a time (OpenFiles keeps files for later)
    const Workflow workflow(*this, page);  // no edits on the page until the load and its error box are over
    Guard([&] {
        // Text left in a cell editor is an edit like any other, asked about below; a text the
        // cell refuses stops the load.
        if (!CommitCellEditors()) return;
        if (!MayLoseChanges(page, QStringLiteral("loading"))) return;
        PageFiles& files = files_[static_cast<std::size_t>(PageIndex(page))];
        QString chosen = file.isEmpty() ? files.last : file;
        if (file.isEmpty() && !dialogs_->OpenFile(this, page.DialogTitle, chosen)) return;
        files.last = chosen;
        if (!MayUseFileOfOtherTable(page, chosen, false)) return;
        const QString source = chosen;
        if (const auto form = sheets::FormOfFileName(codec::LocalPath(source))) return LoadSheet(page, source, *form);
        // The tool decodes into a file of our own, made empty beside the source (a free numbered
        // name when the usual one is taken by a file of the user's); whatever ends the load, it
        // goes, and nothing else is removed.
        files::TemporaryFile temporary(codec::LocalPath(codec::TemporaryFileName(source, QStringLiteral(".tmp"))));
        temporary.Close();
        const QString decoded = codec::FromLocalPath(temporary.Path());
        if (!RunCodec(codec::DecodeArguments(source, decoded), decoded, source)) return;
        SetStatus(page.ReadingText());
        // The whole table is read before the grid is touched: a damaged file leaves the grid
        // as it was.
        document::TableDocument& doc = page.Document();
        document::TableDocument::LoadedTable table;
        try {
            table = doc.ReadPlainFile(temporary.Path(), &Gauge());
        } catch (const std::runtime_error& e) {
            // The decoded file is gone when the error box shows: the user's file is named instead.
            const std::string message = e.what();
            const std::string named = Replaced(message, temporary.Path(), codec::LocalPath(source));
            if (named == message) throw;
            throw std::runtime_error(named);
        }
        const std::int32_t count = table.Count();
        Gauge().SetMaxValue(std::max(count - 1, 0));
        SetStatus(QStringLiteral("Importing data into the grid."));
        for (std::int32_t i = 0; i < count; ++i) Gauge().SetProgress(i);
        page.Grid->Model().ReplaceContent([&] { doc.PutLoaded(std::move(table)); });
        files.encoded = source;
        Gauge().SetProgress(0);
        SetStatus(QStringLiteral("Idle."));
        SetStatus(QStringLiteral("Deleting temporary file."));
        temporary.Remove();
        SetStatus(QStringLiteral("Idle."));
    });
}

namespace {

// Makes the cell that stopped a save (one that does not convert, or a text too long for its
// field) the current cell, scrolled into view, when the scope ends by an exception.
class FailedCellShown {
public:
    explicit FailedCellShown(const TablePage& page) : page_(page), exceptions_(std::uncaught_exceptions()) {}
    ~FailedCellShown()
    {
        if (std::uncaught_exceptions() <= exceptions_) return;
        if (const auto& cell = page_.Document().FailedCell()) page_.Grid->SetCurrentCell(cell->col, cell->row);
    }
    FailedCellShown(const FailedCellShown&) = delete;
    FailedCellShown& operator=(const FailedCellShown&) = delete;

private:
    const TablePage& page_;
    int exceptions_;
};

}  // namespace

bool TMainForm::SavePage(TablePage& page)
{
    bool saved = false;
    Guard([&] {
        if (codec::Running()) return;  // one codec run at a time
        // Text left in a cell editor is saved with the rest; a text the cell refuses stops the save.
        if (!CommitCellEditors()) return;
        PageFiles& files = files_[static_cast<std::size_t>(PageIndex(page))];
        QString chosen = files.last;
        if (!dialogs_->SaveFile(this, page.DialogTitle, chosen)) return;
        files.last = chosen;
        saved = SaveTo(page, chosen);
    });
    return saved;
}

bool TMainForm::SaveForQuestion(TablePage& page)
{
    const QString file = files_[static_cast<std::size_t>(PageIndex(page))].encoded;
    return file.isEmpty() ? SavePage(page) : SaveTo(page, file);
}

bool TMainForm::SaveTo(TablePage& page, const QString& target)
{
    if (codec::Running()) return false;  // one codec run at a time
    bool saved = false;
    const Workflow workflow(*this, page);  // no edits on the page until the save and its error box are over
    Guard([&] {
        if (!MayUseFileOfOtherTable(page, target, true)) return;
        if (const auto form = sheets::FormOfFileName(codec::LocalPath(target))) {
            SaveSheet(page, target, *form);
            saved = true;
            return;
        }
        // The target is looked at before anything is done (a read-only file, a folder or a
        // device stops the save with nothing written), and the tool encodes into a file of its
        // name in a new folder beside the file it names, which then replaces that file in one
        // step: a tool that fails half way never leaves the user's file half written.
        files::FileReplacement replacement(codec::LocalPath(target), files::FileReplacement::Staging::EmptyFolder);
        SetStatus(QStringLiteral("Formatting data."));
        const FailedCellShown showFailedCell(page);
        std::optional<files::TemporaryFile> temporary;
        // What is saved is the step last done now (the page takes no edits while the tool runs).
        const std::uint64_t savedStep = page.Document().Rows().LastStep();
        {
            const std::unique_ptr<document::TableDocument::PlainTable> table = page.Document().FormatPlainTable();
            SetStatus(QStringLiteral("Exporting data."));
            // The plain table goes to a file of our own, made exclusively beside the target (never
            // through a link or over a file of the user's) and removed whatever ends the save.
            temporary.emplace(codec::LocalPath(codec::TemporaryFileName(target, QStringLiteral(".ses"))));
            table->WriteTo(*temporary, &Gauge());
        }  // the converted rows go before the tool runs
        if (page.IdleAfterSave) SetStatus(QStringLiteral("Idle."));
        Gauge().SetProgress(0);
        SetStatus(QStringLiteral("Encoding (413)."));
        const QString encoded = codec::FromLocalPath(replacement.NewPath());
        if (!RunCodec(codec::EncodeArguments(codec::FromLocalPath(temporary->Path()), encoded), encoded, target))
            return;
        replacement.Commit();
        page.Grid->Model().MarkSaved(savedStep);
        files_[static_cast<std::size_t>(PageIndex(page))].encoded = target;
        saved = true;
        SetStatus(QStringLiteral("Deleting temporary file."));
        temporary->Remove();
        SetStatus(QStringLiteral("Idle."));
    });
    return saved;
}

// ---- Comma- and tab-separated files ------------------------------------------------------

void TMainForm::LoadSheet(TablePage& page, const QString& source, sheets::SheetForm form)
{
    SetStatus(page.ReadingText());
    // Every cell is checked before the grid is touched: a bad sheet leaves the grid as it was.
    std::vector<std::string> rows;
    {
        const files::MappedFile file(codec::LocalPath(source));
        const std::string_view text(reinterpret_cast<const char*>(file.Data()), file.Size());
        rows = page.Document().ReadSheetRows(text, form, &Gauge());
        Gauge().SetProgress(0);
    }
    SetStatus(QStringLiteral("Importing data into the grid."));
    rows.insert(rows.begin(), PackedRow::Pack(page.Header()));
    // The sheet replaces the grid as one change, which undo takes back; the page stays marked,
    // as its encoded file has not been written.
    TStringGrid& grid = *page.Grid;
    const GridModel::NamedStep step(grid.Model(), "Load Sheet");
    grid.Model().ChangeRows(0, grid.RowCount(), std::move(rows), 1);
    SetStatus(QStringLiteral("Idle."));
}

void TMainForm::SaveSheet(TablePage& page, const QString& target, sheets::SheetForm form)
{
    // Written beside the target and moved over it in one step: a failure leaves it as it was.
    files::FileReplacement replacement(codec::LocalPath(target), files::FileReplacement::Staging::NewFile);
    SetStatus(QStringLiteral("Exporting data."));
    sheets::SheetWriter writer(form, [&](const char* data, std::size_t size) { replacement.Append(data, size); });
    page.Document().WriteSheet(writer, &Gauge());
    replacement.Commit();
    Gauge().SetProgress(0);
    SetStatus(QStringLiteral("Idle."));
}
