#include "Unit1.h"

#include "CodecRunner.h"
#include "FileReplacement.h"
#include "MappedFile.h"
#include "ErrorGuard.h"
#include "HelpUnit.h"
#include "SkillGrpUnit.h"
#include "SkillNameUnit.h"
#include "SkillSoundGrpUnit.h"
#include "LocalPath.h"
#include "FileNames.h"
#include "WindowSettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <exception>
#include <stdexcept>

// ---- Anchoring -------------------------------------------------------------------------

namespace {

enum Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };

// Keeps a child's distance to the edges of its parent that it is anchored to, the way the
// window was designed: children are placed at design coordinates for a parent of design size.
class Anchors : public QObject {
public:
    Anchors(QWidget* parent, QSize designSize) : QObject(parent), parent_(parent), design_(designSize)
    {
        parent->installEventFilter(this);
    }
    void Add(QWidget* child, QRect designRect, int anchors)
    {
        child->setGeometry(designRect);
        items_.push_back({child, designRect, anchors});
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize) Apply();
        return false;
    }

private:
    void Apply()
    {
        const QSize now = parent_->size();
        const int dw = now.width() - design_.width();
        const int dh = now.height() - design_.height();
        for (const Item& i : items_) {
            QRect r = i.rect;
            if ((i.anchors & Right) && (i.anchors & Left))
                r.setWidth(std::max(0, r.width() + dw));
            else if (i.anchors & Right)
                r.moveLeft(r.left() + dw);
            if ((i.anchors & Bottom) && (i.anchors & Top))
                r.setHeight(std::max(0, r.height() + dh));
            else if (i.anchors & Bottom)
                r.moveTop(r.top() + dh);
            i.widget->setGeometry(r);
        }
    }
    struct Item {
        QWidget* widget;
        QRect rect;
        int anchors;
    };
    QWidget* parent_;
    QSize design_;
    std::vector<Item> items_;
};

}  // namespace

// ---- TStatusBar ------------------------------------------------------------------------

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent), text_(new QLabel(this))
{
    setSizeGripEnabled(false);
    setFixedHeight(19);
    addWidget(text_, 1);
}

QString TStatusBar::SimpleText() const { return text_->text(); }

void TStatusBar::SetSimpleText(const QString& text)
{
    text_->setText(text);
    emit TextChanged(text);
    // The status is the progress log of long operations that do not return to the message loop
    // in between: show each stage as it starts.
    text_->repaint();
}

void TStatusBar::resizeEvent(QResizeEvent* e)
{
    QStatusBar::resizeEvent(e);
    emit Resized();
}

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
    BuildLayout();
    // Each grid has its own row commands and row buffer; the three share one search.
    TStringGrid* const grids[] = {StringGrid1, StringGrid2, StringGrid3};
    for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i] = std::make_unique<RowCommands>(*dialogs_, *grids[i], this);
    search_ = std::make_unique<GridSearch>(*dialogs_, this);
    pages_[0] =
        std::make_unique<TypedTablePage<tables::TSkillName_e>>(StringGrid1, QStringLiteral("SkillName-e.dat"), true);
    pages_[1] = std::make_unique<TypedTablePage<tables::TSkillGrp>>(StringGrid2, QStringLiteral("SkillGrp.dat"), true);
    pages_[2] = std::make_unique<TypedTablePage<tables::TSkillSoundGrp>>(StringGrid3,
                                                                         QStringLiteral("SkillSoundGrp.dat"), false);
    // A cell edit is checked against its page's columns; a refused one is reported in the error box.
    for (const auto& page : pages_) {
        const TablePage* p = page.get();
        p->Grid->refusedEdit = [p](int col, const QString& text) { return p->RefusedEdit(col, text); };
        p->Grid->onEditRefused = [this](const QString& message) { ShowErrorBox(*dialogs_, this, message); };
    }
    // Every page starts as an empty table, as a loaded empty one looks: the header row of its
    // field names, fixed, and no data rows. Rows added to it are then saved like any others.
    for (const auto& page : pages_) page->Grid->SetContent({PackedRow::Pack(page->Header())}, 1);
    setAcceptDrops(true);  // table files dropped on the window are opened
    // Every change, undo, load and save may change which pages have unsaved changes.
    for (const auto& page : pages_) {
        connect(&page->Grid->Model(), &GridModel::historyChanged, this, [this] { ShowModifiedMarks(); });
        TStringGrid* grid = page->Grid;
        grid->onContextMenu = [this, grid](const QPoint& at) {
            const std::unique_ptr<QMenu> menu = GridMenu(*grid);
            menu->exec(at);
        };
    }
    const QString point = QLocale::system().decimalPoint();
    if (point.size() == 1 && point.at(0).unicode() < 0x80) DecimalSeparator = point.at(0).toLatin1();
    FormCreate();
}

TMainForm::~TMainForm() = default;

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
    resize(857, 693);
    const QSize clientSize(857, 693 - 19);

    auto* anchors = new Anchors(client, clientSize);
    PageControl1 = new QTabWidget(client);
    anchors->Add(PageControl1, QRect(8, 8, 841, 660), All);
    HelpButton = new QPushButton(QStringLiteral("Help"), client);
    anchors->Add(HelpButton, QRect(767, 636, 75, 25), Right | Bottom);
    HelpButton->raise();

    struct PageParts {
        QWidget*& sheet;
        TStringGrid*& grid;
        QPushButton*& load;
        QPushButton*& save;
        const char* caption;
        int cols;
    };
    PageParts parts[] = {
        {TabSheet1, StringGrid1, LoadSkillNameDatButton, SaveSkillNameDatButton, "SkillName-e.dat", 6},
        {TabSheet2, StringGrid2, LoadSkillGrpDatButton, SaveSkillGrpDatButton, "SkillGrp.dat", 19},
        {TabSheet3, StringGrid3, LoadSkillSoundGrpDatButton, SaveSkillSoundGrpDatButton, "SkillSoundGrp.dat", 65},
    };
    const QSize sheetSize(833, 632);
    int n = 1;
    for (PageParts& p : parts) {
        p.sheet = new QWidget;
        p.sheet->setObjectName(QStringLiteral("TabSheet%1").arg(n));
        PageControl1->addTab(p.sheet, QString::fromLatin1(p.caption));
        auto* sheetAnchors = new Anchors(p.sheet, sheetSize);
        p.grid = new TStringGrid(p.cols, p.sheet);
        p.grid->setObjectName(QStringLiteral("StringGrid%1").arg(n));
        sheetAnchors->Add(p.grid, QRect(3, 3, 827, 595), All);
        p.load = new QPushButton(QStringLiteral("Load"), p.sheet);
        sheetAnchors->Add(p.load, QRect(3, 604, 70, 25), Left | Bottom);
        p.save = new QPushButton(QStringLiteral("Save"), p.sheet);
        sheetAnchors->Add(p.save, QRect(75, 604, 70, 25), Left | Bottom);
        p.load->installEventFilter(this);
        p.save->installEventFilter(this);
        TStringGrid* grid = p.grid;
        grid->onKeyDown = [this, grid](QKeyEvent* e) { StringGrid1KeyDown(grid, e->key(), e->modifiers()); };
        grid->onKeyUp = [this, grid](QKeyEvent*) { StringGrid1KeyUp(grid); };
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
        PageControl1->setCurrentWidget(TabSheet1);
        ProgressGauge = new TProgressGauge(StatusBar1);
        StringGrid1->setFocus();
        ProgressGauge->setGeometry(StatusBar1->width() - 215, 1, 200, StatusBar1->height() - 2);
        ProgressGauge->show();
        ProgressGauge->raise();
    });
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
    // The pages are in the order of the tables.
    return codec::TableOfFileName(path);
}

void TMainForm::OpenFiles(const QStringList& files)
{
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
    OpenFiles(files);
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

bool TMainForm::MayDiscard(const QStringList& pages, const QString& then)
{
    if (pages.isEmpty()) return true;
    return dialogs_->Confirm(
        this, QStringLiteral("Discard unsaved changes in %1 and %2?").arg(pages.join(QStringLiteral(", ")), then));
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    // Unsaved changes are lost only when the user says so.
    if (!MayDiscard(ModifiedPages(), QStringLiteral("close"))) {
        e->ignore();
        return;
    }
    // Closing while the codec tool runs asks first. No leaves the window open and the run going;
    // Yes ends the tool, and the waiting operation then removes its temporary file and returns
    // without writing anything.
    if (codec::Running()) {
        if (!dialogs_->Confirm(this,
                               QStringLiteral("The codec tool is still running. Stop it and close the window?"))) {
            e->ignore();
            return;
        }
        closing_ = true;
        codec::AbortRunning();
    }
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

void TMainForm::SetStatus(const QString& text) { StatusBar1->SetSimpleText(text); }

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

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        StringGrid1KeyDown(watched, e->key(), e->modifiers());
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Load and save ---------------------------------------------------------------------

void TMainForm::SetBusy(bool busy)
{
    for (QPushButton* b : {LoadSkillNameDatButton, SaveSkillNameDatButton, LoadSkillGrpDatButton, SaveSkillGrpDatButton,
                           LoadSkillSoundGrpDatButton, SaveSkillSoundGrpDatButton})
        b->setEnabled(!busy);
}

bool TMainForm::RunCodec(const QStringList& arguments)
{
    SetBusy(true);
    const codec::ExecResult r = codec::ExecCodecTool(
        folders_.CodecToolPaths(), arguments, [this](const QString& message, const QString& details) {
            dialogs_->ErrorBox(this, QStringLiteral("Error"), message, details);
        });
    SetBusy(false);
    lastCodecRunDetails_ = r.details;
    return r.Ok() && !closing_;
}

void TMainForm::ReportNoOutput(const QString& path)
{
    dialogs_->ErrorBox(this, QStringLiteral("Error"), codec::NoOutputMessage(),
                       codec::NoOutputDetails(lastCodecRunDetails_, path));
}

void TMainForm::LoadPage(TablePage& page, const QString& file)
{
    Guard([&] {
        if (codec::Running()) return;  // one codec run at a time
        if (page.Grid->Model().Modified() && !MayDiscard({page.DialogTitle}, QStringLiteral("load another file")))
            return;
        QString chosen = file.isEmpty() ? OpenDialog1FileName : file;
        if (file.isEmpty()) {
            if (!dialogs_->OpenFile(this, page.DialogTitle, chosen)) return;
            OpenDialog1FileName = chosen;
        }
        const QString source = chosen;
        if (const auto form = sheets::FormOfFileName(codec::LocalPath(source))) return LoadSheet(page, source, *form);
        // The tool decodes into a file of our own, made empty beside the source (a free numbered
        // name when the usual one is taken by a file of the user's); whatever ends the load, it
        // goes, and nothing else is removed.
        files::TemporaryFile temporary(codec::LocalPath(codec::TemporaryFileName(source, QStringLiteral(".tmp"))));
        temporary.Close();
        if (!RunCodec(codec::DecodeArguments(source, codec::FromLocalPath(temporary.Path())))) return;
        if (!temporary.HoldsData()) return ReportNoOutput(codec::FromLocalPath(temporary.Path()));
        SetStatus(page.ReadingText());
        // The whole table is read before the grid is touched: a damaged file leaves the grid
        // as it was.
        page.ReadTable(temporary.Path(), &Gauge());
        const std::int32_t count = page.TableCount();
        Gauge().SetMaxValue(std::max(count - 1, 0));
        SetStatus(QStringLiteral("Importing data into the grid."));
        page.FillGrid(*page.Grid, Gauge(), DecimalSeparator);
        Gauge().SetProgress(0);
        SetStatus(QStringLiteral("Idle."));
        page.ReleaseTable();
        SetStatus(QStringLiteral("Deleting temporary file."));
        temporary.Remove();
        SetStatus(QStringLiteral("Idle."));
    });
    page.ReleaseTable();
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
        int col = 0, row = 0;
        if (page_.FailedCell(col, row)) page_.Grid->SetCurrentCell(col, row);
    }
    FailedCellShown(const FailedCellShown&) = delete;
    FailedCellShown& operator=(const FailedCellShown&) = delete;

private:
    const TablePage& page_;
    int exceptions_;
};

}  // namespace

void TMainForm::SavePage(TablePage& page)
{
    Guard([&] {
        if (codec::Running()) return;  // one codec run at a time
        QString chosen = SaveDialog1FileName;
        if (!dialogs_->SaveFile(this, page.DialogTitle, chosen)) return;
        SaveDialog1FileName = chosen;
        const QString target = chosen;
        if (const auto form = sheets::FormOfFileName(codec::LocalPath(target))) return SaveSheet(page, target, *form);
        // The target is looked at before anything is done (a read-only file, a folder or a
        // device stops the save with nothing written), and the tool encodes into a file of its
        // name in a new folder beside the file it names, which then replaces that file in one
        // step: a tool that fails half way never leaves the user's file half written.
        files::FileReplacement replacement(codec::LocalPath(target), files::FileReplacement::Staging::EmptyFolder);
        SetStatus(QStringLiteral("Formatting data."));
        const FailedCellShown showFailedCell(page);
        // The grid can change while the tool runs: what is saved is the step last done now.
        const std::uint64_t savedStep = page.Grid->Model().Store().LastStep();
        page.FormatTable(*page.Grid, page.Grid->RowCount() - 1, DecimalSeparator);
        SetStatus(QStringLiteral("Exporting data."));
        // The plain table goes to a file of our own, made exclusively beside the target (never
        // through a link or over a file of the user's) and removed whatever ends the save.
        files::TemporaryFile temporary(codec::LocalPath(codec::TemporaryFileName(target, QStringLiteral(".ses"))));
        page.SaveTable(temporary, &Gauge());
        if (page.IdleAfterSave) SetStatus(QStringLiteral("Idle."));
        page.ReleaseTable();
        Gauge().SetProgress(0);
        SetStatus(QStringLiteral("Encoding (413)."));
        if (!RunCodec(codec::EncodeArguments(codec::FromLocalPath(temporary.Path()), codec::FromLocalPath(replacement.NewPath()))))
            return;
        if (!replacement.Written()) return ReportNoOutput(codec::FromLocalPath(replacement.NewPath()));
        replacement.Commit();
        page.Grid->Model().MarkSaved(savedStep);
        SetStatus(QStringLiteral("Deleting temporary file."));
        temporary.Remove();
        SetStatus(QStringLiteral("Idle."));
    });
    page.ReleaseTable();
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
        rows = page.ReadSheet(text, form, DecimalSeparator, &Gauge());
        Gauge().SetProgress(0);
    }
    SetStatus(QStringLiteral("Importing data into the grid."));
    rows.insert(rows.begin(), PackedRow::Pack(page.Header()));
    // The sheet replaces the grid as one change, which undo takes back; the page stays marked,
    // as its encoded file has not been written.
    TStringGrid& grid = *page.Grid;
    grid.Model().ChangeRows(0, grid.RowCount(), std::move(rows), 1);
    SetStatus(QStringLiteral("Idle."));
}

void TMainForm::SaveSheet(TablePage& page, const QString& target, sheets::SheetForm form)
{
    // Written beside the target and moved over it in one step: a failure leaves it as it was.
    files::FileReplacement replacement(codec::LocalPath(target), files::FileReplacement::Staging::NewFile);
    SetStatus(QStringLiteral("Exporting data."));
    sheets::SheetWriter writer(form, [&](const char* data, std::size_t size) { replacement.Append(data, size); });
    page.WriteSheet(*page.Grid, page.Grid->RowCount() - 1, writer, &Gauge());
    replacement.Commit();
    Gauge().SetProgress(0);
    SetStatus(QStringLiteral("Idle."));
}
