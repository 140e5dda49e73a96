// TMainForm's load and save workflows: a page's table file decoded by the codec tool and read
// into its document, or the document written and encoded into the file the user chose; sheets
// read and written without the tool; the questions about unsaved changes and about a file named
// for another table.
#include "Unit1.h"

#include "CodecRunner.h"
#include "FileBackups.h"
#include "FileNames.h"
#include "FileReplacement.h"
#include "LocalPath.h"
#include "MappedFile.h"
#include "SaveQuestions.h"
#include "WindowJournals.h"
#include "WindowSkillNames.h"

#include <QFileInfo>
#include <QPushButton>

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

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
        if (--files_.busy == 0) {
            grid_.SetBusy(false);
            // Keys work on the grid at once after its Load or Save button (when its page is shown).
            if (grid_.isVisible()) grid_.setFocus(Qt::OtherFocusReason);
        }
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
    for (const auto& page : pages_) {
        page->LoadButton->setEnabled(!busy);
        page->SaveButton->setEnabled(!busy);
    }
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

// Where the codec tool decodes a table for the window: a file of the editor's own, made empty in
// a new folder only the user can open (files::PrivateFolder) in `in` (the journals' folder,
// where a load's journal keeps the decoded table by a rename), or in the system's temporary
// folder when there is none or it cannot take one; never beside the user's file, so a file in a
// folder the user cannot write loads as well. Whatever ends the load, the folder goes with what
// is in it (a tool stopped midway leaves its own temporary file there too). What the source
// names is looked at first: a folder, a pipe or a device is refused before anything is made or
// run, as every other input is.
class DecodedFile {
public:
    DecodedFile(const QString& source, const WindowJournals::DecodingPlace& in)
    {
        const std::string path = codec::LocalPath(source);
        const std::string notPlain = files::NotPlainFileReasonOf(path);
        if (!notPlain.empty()) throw files::FileError(files::OpenErrorText(path, notPlain));
        if (!in.folder.empty()) {
            try {
                folder_.emplace(in.prefix, in.folder);
            } catch (const files::FileError&) {
                // Not a folder of the user's own after all: the system's temporary folder.
            }
        }
        if (!folder_) folder_.emplace("skilleditor-");
        const QString name = QFileInfo(codec::TemporaryFileName(source, QStringLiteral(".tmp"))).fileName();
        file_.emplace(folder_->Path() + '/' + codec::LocalPath(name));
        file_->Close();  // empty, for the tool to write
    }
    DecodedFile(const DecodedFile&) = delete;
    DecodedFile& operator=(const DecodedFile&) = delete;

    files::TemporaryFile& File() { return *file_; }
    // The decoded file (unless a journal kept it) and its folder go now.
    void Remove() noexcept
    {
        file_->Remove();
        folder_->Remove();
    }

private:
    std::optional<files::PrivateFolder> folder_;
    std::optional<files::TemporaryFile> file_;  // goes before its folder
};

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

std::optional<document::TableDocument::LoadedTable> TMainForm::DecodeTable(const document::TableDocument& doc,
                                                                            const QString& source,
                                                                            files::TemporaryFile& temporary,
                                                                            const QString& readingText)
{
    const QString decoded = codec::FromLocalPath(temporary.Path());
    if (!RunCodec(codec::DecodeArguments(source, decoded), decoded, source)) return std::nullopt;
    SetStatus(readingText);
    try {
        return doc.ReadPlainFile(temporary.Path(), &Gauge());
    } catch (const std::runtime_error& e) {
        // The decoded file is gone when the error box shows: the user's file is named instead.
        const std::string message = e.what();
        const std::string named = Replaced(message, temporary.Path(), codec::LocalPath(source));
        if (named == message) throw;
        throw std::runtime_error(named);
    }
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
        if (!journals_->MayLoad(codec::LocalPath(chosen), *dialogs_, this)) return;
        const QString source = chosen;
        if (const auto form = sheets::FormOfFileName(codec::LocalPath(source))) return LoadSheet(page, source, *form);
        // Decoded where the journal keeps the decoded table (see DecodedFile); nothing is made
        // beside the source.
        DecodedFile decoded(source, journals_->DecodingFolder());
        document::TableDocument& doc = page.Document();
        // The whole table is read before the grid is touched: a damaged file leaves the grid
        // as it was.
        std::optional<document::TableDocument::LoadedTable> read =
            DecodeTable(doc, source, decoded.File(), page.ReadingText());
        if (!read) return;
        document::TableDocument::LoadedTable table = std::move(*read);
        const std::int32_t count = table.Count();
        Gauge().SetMaxValue(std::max(count - 1, 0));
        SetStatus(QStringLiteral("Importing data into the grid."));
        for (std::int32_t i = 0; i < count; ++i) Gauge().SetProgress(i);
        page.Grid->Model().ReplaceContent([&] { doc.PutLoaded(std::move(table)); });
        // The journal keeps the decoded file for a recovery (moved out of its folder).
        journals_->Loaded(page, decoded.File().Path(), codec::LocalPath(source));
        files.encoded = source;
        files.encodedRows = count;
        ShowModifiedMarks();  // the title and the tab name the file
        Gauge().SetProgress(0);
        SetStatus(QStringLiteral("Idle."));
        SetStatus(QStringLiteral("Deleting temporary file."));
        decoded.Remove();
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
        // The failed cell is a file row: the grid row showing it, when the view shows it.
        if (const auto& cell = page_.Document().FailedCell())
            page_.Grid->SetCurrentCell(cell->col, page_.Grid->Model().GridRowOf(cell->row));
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
        std::int64_t oldRows = -1;
        if (!MaySaveInto(page, target, oldRows)) return;
        if (const auto form = sheets::FormOfFileName(codec::LocalPath(target))) {
            SaveSheet(page, target, *form, oldRows);
            saved = true;
            return;
        }
        // The target is looked at before anything is done (a read-only file, a folder or a
        // device stops the save with nothing written), and the tool encodes into a file of its
        // name in a new folder beside the file it names, which then replaces that file in one
        // step: a tool that fails half way never leaves the user's file half written.
        // Its previous version is kept in the backups folder as the new one takes its place.
        files::FileReplacement replacement(codec::LocalPath(target), files::FileReplacement::Staging::EmptyFolder,
                                           backups_.get());
        replacement.SetOldRows(oldRows);
        SetStatus(QStringLiteral("Formatting data."));
        const FailedCellShown showFailedCell(page);
        std::optional<files::TemporaryFile> temporary;
        // What is saved is the step last done now (the page takes no edits while the tool runs).
        const std::uint64_t savedStep = page.Document().Rows().LastStep();
        const std::int64_t savedRows = page.Document().Rows().RowCount() - page.Document().Rows().FixedRows();
        {
            const std::unique_ptr<document::TableDocument::PlainTable> table = page.Document().FormatPlainTable();
            SetStatus(QStringLiteral("Exporting data."));
            // The plain table goes to a file of our own, made exclusively beside the target (never
            // through a link or over a file of the user's) and removed whatever ends the save.
            temporary.emplace(codec::LocalPath(codec::TemporaryFileName(target, QStringLiteral(".ses"))));
            table->WriteTo(*temporary, &Gauge());
        }  // the converted rows go before the tool runs
        if (page.Kind.idleAfterSave) SetStatus(QStringLiteral("Idle."));
        Gauge().SetProgress(0);
        SetStatus(QStringLiteral("Encoding (413)."));
        const QString encoded = codec::FromLocalPath(replacement.NewPath());
        if (!RunCodec(codec::EncodeArguments(codec::FromLocalPath(temporary->Path()), encoded), encoded, target))
            return;
        replacement.Commit();
        page.Grid->Model().MarkSaved(savedStep);
        journals_->Saved(page, codec::LocalPath(target));  // the file the next save checks
        PageFiles& files = files_[static_cast<std::size_t>(PageIndex(page))];
        files.encoded = target;
        files.encodedRows = savedRows;
        ShowModifiedMarks();  // the title and the tab name the file
        saved = true;
        SetStatus(QStringLiteral("Deleting temporary file."));
        temporary->Remove();
        SetStatus(QStringLiteral("Idle."));
        if (!replacement.NoBackupReason().empty()) SetStatus(NoBackupText(target, replacement.NoBackupReason()));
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
    // The sheet replaces the grid as one change, which undo takes back; the page stays marked,
    // as its encoded file has not been written.
    PutRowsAsOneChange(page, std::move(rows), "Load Sheet");
    files_[static_cast<std::size_t>(PageIndex(page))].sheet = source;
    SetStatus(QStringLiteral("Idle."));
}

void TMainForm::PutRowsAsOneChange(TablePage& page, std::vector<std::string> rows, const char* name)
{
    rows.insert(rows.begin(), PackedRow::Pack(page.Header()));
    TStringGrid& grid = *page.Grid;
    const GridModel::NamedStep step(grid.Model(), name);
    grid.Model().ChangeRows(0, grid.Model().Store().RowCount(), std::move(rows), 1);
}

void TMainForm::SaveSheet(TablePage& page, const QString& target, sheets::SheetForm form, std::int64_t oldRows)
{
    // Written beside the target and moved over it in one step: a failure leaves it as it was;
    // its previous version is kept in the backups folder.
    files::FileReplacement replacement(codec::LocalPath(target), files::FileReplacement::Staging::NewFile,
                                       backups_.get());
    replacement.SetOldRows(oldRows);
    SetStatus(QStringLiteral("Exporting data."));
    sheets::SheetWriter writer(form, [&](const char* data, std::size_t size) { replacement.Append(data, size); });
    page.Document().WriteSheet(writer, &Gauge());
    replacement.Commit();
    files_[static_cast<std::size_t>(PageIndex(page))].sheet = target;
    Gauge().SetProgress(0);
    SetStatus(QStringLiteral("Idle."));
    if (!replacement.NoBackupReason().empty()) SetStatus(NoBackupText(target, replacement.NoBackupReason()));
}

// ---- Kept versions -----------------------------------------------------------------------

void TMainForm::RestoreVersion(TablePage& page)
{
    if (codec::Running()) return;  // one codec run at a time
    const Workflow workflow(*this, page);  // no edits on the page until the version is read
    Guard([&] {
        if (!CommitCellEditors()) return;
        const PageFiles& files = files_[static_cast<std::size_t>(PageIndex(page))];
        const QString file = !files.encoded.isEmpty() ? files.encoded : files.sheet;
        if (file.isEmpty()) {
            SetStatus(QStringLiteral("%1 has no file yet: its versions are kept once it is saved over one.")
                          .arg(page.DialogTitle));
            return;
        }
        const QString name = QFileInfo(file).fileName();
        const std::vector<files::KeptVersion> versions = backups_->Versions(codec::LocalPath(file));
        if (versions.empty()) {
            SetStatus(QStringLiteral("No previous version of %1 is kept.").arg(name));
            return;
        }
        const auto form = sheets::FormOfFileName(codec::LocalPath(file));
        QStringList entries;  // the newest first
        for (auto it = versions.rbegin(); it != versions.rend(); ++it) {
            files::KeptVersion v = *it;
            if (v.rows < 0 && form) v.rows = SheetDataRows(v.path, *form);
            entries << QString::fromStdString(files::VersionText(v));
        }
        int chosen = 0;
        if (!dialogs_->ChooseFromList(this, QStringLiteral("Restore a previous version"),
                                      QStringLiteral("The kept versions of %1, the newest first. The one chosen "
                                                     "replaces the page's rows (Ctrl+Z takes it back); no file is "
                                                     "written.")
                                          .arg(file),
                                      entries, chosen))
            return;
        const files::KeptVersion& v = versions[versions.size() - 1 - static_cast<std::size_t>(chosen)];
        const QString version = codec::FromLocalPath(v.path);
        std::vector<std::string> rows;
        if (form) {
            SetStatus(page.ReadingText());
            const files::MappedFile mapped(v.path);
            const std::string_view text(reinterpret_cast<const char*>(mapped.Data()), mapped.Size());
            rows = page.Document().ReadSheetRows(text, *form, &Gauge());
        } else {
            // Decoded into a folder of the editor's own that no one else can open, read as a
            // load reads, and gone with the folder.
            DecodedFile decoded(version, journals_->DecodingFolder());
            std::unique_ptr<document::TableDocument> doc =
                document::MakeTableDocument(static_cast<std::size_t>(PageIndex(page)));
            std::optional<document::TableDocument::LoadedTable> read =
                DecodeTable(*doc, version, decoded.File(), page.ReadingText());
            if (!read) return;
            doc->PutLoaded(std::move(*read));
            const gridstore::RowStore& store = doc->Rows();
            rows.reserve(static_cast<std::size_t>(store.RowCount()));
            for (int r = store.FixedRows(); r < store.RowCount(); ++r) rows.push_back(store.PackedRowAt(r));
        }
        Gauge().SetProgress(0);
        SetStatus(QStringLiteral("Importing data into the grid."));
        const std::size_t count = rows.size();
        PutRowsAsOneChange(page, std::move(rows), "Restore Version");
        SetStatus(QStringLiteral("Restored the version of %1 replaced at %2 UTC (%3 rows); Save writes it, Ctrl+Z takes "
                                 "it back.")
                      .arg(name, QString::fromStdString(v.keptAt))
                      .arg(count));
    });
}

// ---- Recovery ----------------------------------------------------------------------------

void TMainForm::OfferRecovery()
{
    // A failure (out of memory) is shown in the error box; the editor starts all the same.
    Guard([&] {
        const std::vector<WindowJournals::Recovered> recovered = journals_->OfferRecovery(*dialogs_, this);
        for (const WindowJournals::Recovered& r : recovered) {
            if (r.sourceFile.empty()) continue;  // a new table: Save asks where
            PageFiles& files = files_[static_cast<std::size_t>(PageIndex(*r.page))];
            files.encoded = files.last = codec::FromLocalPath(r.sourceFile);
        }
        if (recovered.empty()) return;
        // The first page recovered is shown, its keys working at once, and the title names its file.
        PageControl1->setCurrentWidget(recovered.front().page->Sheet);
        recovered.front().page->Grid->setFocus(Qt::OtherFocusReason);
        ShowModifiedMarks();
    });
}

// ---- Skill names from a file --------------------------------------------------------------

void TMainForm::LoadSkillNamesFile(const QString& file)
{
    if (codec::Running()) return;  // one codec run at a time
    TablePage* const names = &skillNames_->NamesPage();
    const Workflow workflow(*this, *names);  // files opened meanwhile wait until the names are read
    Guard([&] {
        PageFiles& files = files_[static_cast<std::size_t>(PageIndex(*names))];
        QString chosen = !file.isEmpty() ? file : !skillNames_->File().isEmpty() ? skillNames_->File() : files.last;
        if (file.isEmpty() && !dialogs_->OpenFile(this, names->DialogTitle, chosen)) return;
        if (!MayUseFileOfOtherTable(*names, chosen, false)) return;
        // The names are read into a document of their own, as the page would read them; the
        // page's rows, history and journal are not touched.
        std::unique_ptr<document::TableDocument> doc = document::MakeTableDocument(static_cast<std::size_t>(PageIndex(*names)));
        DecodedFile decoded(chosen, journals_->DecodingFolder());  // goes whatever ends the read
        std::optional<document::TableDocument::LoadedTable> read =
            DecodeTable(*doc, chosen, decoded.File(), names->ReadingText());
        Gauge().SetProgress(0);
        if (!read) return;
        const std::int32_t count = read->Count();
        doc->PutLoaded(std::move(*read));
        skillNames_->SetFileNames(std::move(doc), chosen);
        QString status = QStringLiteral("Skill names from %1: %2 rows.").arg(QFileInfo(chosen).fileName()).arg(count);
        if (skillNames_->ShownSource() == WindowSkillNames::Source::Page)
            status += QStringLiteral(" The SkillName page's own are shown while it holds rows.");
        SetStatus(status);
    });
}

void TMainForm::LoadRememberedSkillNames()
{
    const QString file = skillNames_->File();
    if (file.isEmpty()) return;
    // Said in the status bar, not in an error box: nothing was asked for at this start.
    const std::string notPlain = files::NotPlainFileReasonOf(codec::LocalPath(file));
    if (!notPlain.empty()) {
        SetStatus(QStringLiteral("The skill names file %1 cannot be read. %2: no names are shown beside the ids.")
                      .arg(file, QString::fromStdString(notPlain)));
        return;
    }
    if (!QFileInfo(file).isFile()) {
        SetStatus(QStringLiteral("The skill names file %1 is not there: no names are shown beside the ids.").arg(file));
        return;
    }
    LoadSkillNamesFile(file);
}
