#include "WindowJournals.h"

#include "AppendOnlyFile.h"
#include "Dialogs.h"
#include "FileReplacement.h"
#include "PageJournal.h"
#include "Processes.h"
#include "RecoveryFolder.h"
#include "RecoveryList.h"
#include "TablePage.h"

#include <QFileInfo>
#include <QStringList>
#include <QTime>
#include <QTimer>

#include <ctime>
#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

struct WindowJournals::PageJournal {
    TablePage& page;
    journal::PageJournal journal;
    bool failureSaid = false;
    bool placeCheckPending = false;
    bool warned = false;  // its changes are not kept for recovery: a warning shows it
    QString warning;      // why
};

WindowJournals::WindowJournals(std::string folder, const std::vector<TablePage*>& pages, Notices notices,
                               QObject* parent)
    : QObject(parent), folder_(std::move(folder)), notices_(std::move(notices))
{
    for (TablePage* page : pages) {
        pages_.push_back(std::unique_ptr<PageJournal>(new PageJournal{*page, {folder_, page->Document()}}));
        PageJournal* p = pages_.back().get();
        connect(&page->Grid->Model(), &GridModel::historyChanged, this, [this, p] {
            CatchUp(*p);
            // The command's place after is set once it is over: looked at again from the event
            // loop, before the next command.
            if (std::exchange(p->placeCheckPending, true)) return;
            QTimer::singleShot(0, this, [this, p] {
                p->placeCheckPending = false;
                CatchUp(*p);
            });
        });
    }
}

WindowJournals::~WindowJournals() = default;

WindowJournals::PageJournal* WindowJournals::Find(const TablePage& page)
{
    for (const auto& p : pages_)
        if (&p->page == &page) return p.get();
    return nullptr;
}

void WindowJournals::Failed(PageJournal& page, const char* what) noexcept
{
    if (std::exchange(page.failureSaid, true)) return;
    try {
        const QString text = QStringLiteral("Unsaved changes to %1 are no longer kept for recovery: %2")
                                 .arg(page.page.DialogTitle, QString::fromUtf8(what));
        page.warned = true;
        page.warning = text;
        if (notices_.warning) notices_.warning(page.page, text);
        // The stage's text goes with the next stage; the warning stays.
        notices_.status(text);
        ErrorBoxLater(QStringLiteral("Error - ") + page.page.DialogTitle, text);
    } catch (...) {
        // Out of memory for the text: the page goes on without its journal all the same.
    }
}

void WindowJournals::Working(PageJournal& page) noexcept
{
    if (!page.journal.Writing() || !std::exchange(page.warned, false)) return;
    page.warning.clear();
    try {
        if (notices_.warning) notices_.warning(page.page, QString());
    } catch (...) {
    }
}

QString WindowJournals::WarningText() const
{
    QStringList names;
    for (const auto& p : pages_)
        if (p->warned) names << p->page.DialogTitle;
    if (names.isEmpty()) return {};
    return QStringLiteral("Unsaved changes to %1 are not kept for recovery.").arg(names.join(QStringLiteral(", ")));
}

QString WindowJournals::PageWarning(const TablePage& page) const
{
    for (const auto& p : pages_)
        if (&p->page == &page && p->warned) return p->warning;
    return {};
}

void WindowJournals::ErrorBoxLater(const QString& caption, const QString& message) noexcept
{
    if (!notices_.errorBox || std::exchange(boxShown_, true)) return;
    try {
        // Not inside the command that failed to be written down (it may be in the middle of a
        // change): from the event loop, once it is over.
        QTimer::singleShot(0, this, [this, caption, message] { notices_.errorBox(caption, message); });
    } catch (...) {
    }
}

void WindowJournals::SayFolderFault(Dialogs& dialogs, QWidget* parent)
{
    if (folder_.empty() || boxShown_) return;
    const std::string fault = journal::RecoveryFolderFault(folder_);
    if (fault.empty()) return;
    boxShown_ = true;
    dialogs.ErrorBox(parent, QStringLiteral("Error - Recovery"), QString::fromUtf8(fault));
}

void WindowJournals::CatchUp(PageJournal& page) noexcept
{
    try {
        page.journal.CatchUp();
    } catch (const std::exception& e) {
        Failed(page, e.what());
    }
}

void WindowJournals::Loaded(const TablePage& page, const std::string& plainFile, const std::string& sourceFile) noexcept
{
    PageJournal* p = Find(page);
    if (!p) return;
    p->failureSaid = false;
    try {
        p->journal.Loaded(plainFile, sourceFile);
    } catch (const std::exception& e) {
        Failed(*p, e.what());
    }
    Working(*p);
}

namespace {

constexpr std::string_view kDecodingPrefix = "decoding-";

// "decoding-<pid>-<start>-": how the name of a folder a load of the editor `p` decodes into begins.
std::string DecodingPrefix(const journal::ProcessIdentity& p)
{
    return std::string(kDecodingPrefix) + std::to_string(p.pid) + '-' + std::to_string(p.start) + '-';
}

// The editor a decoding folder's name names; nothing for any other name.
std::optional<journal::ProcessIdentity> DecodingEditor(const std::string& name)
{
    if (name.compare(0, kDecodingPrefix.size(), kDecodingPrefix) != 0) return std::nullopt;
    journal::ProcessIdentity p;
    std::size_t at = kDecodingPrefix.size();
    for (std::uint64_t* number : {&p.pid, &p.start}) {
        const std::size_t digits = at;
        while (at < name.size() && name[at] >= '0' && name[at] <= '9' && at - digits < 19)
            *number = *number * 10 + static_cast<std::uint64_t>(name[at++] - '0');
        if (at == digits || at >= name.size() || name[at++] != '-') return std::nullopt;
    }
    return p;
}

}  // namespace

WindowJournals::DecodingPlace WindowJournals::DecodingFolder() const
{
    if (folder_.empty()) return {};
    try {
        files::MakePrivateFolders(folder_);
    } catch (const files::FileError&) {
        return {};  // the load decodes elsewhere, and Loaded says the journal cannot be kept
    }
    // Nor in a folder that is not the user's own (the folder above it another user's).
    if (!journal::RecoveryFolderFault(folder_).empty()) return {};
    // A load of an editor killed midway left its decoded table: the editor cannot remove it.
    for (const journal::FolderEntry& e : journal::FolderEntries(folder_)) {
        if (e.plainFile) continue;
        const std::optional<journal::ProcessIdentity> editor = DecodingEditor(e.name);
        if (editor && !journal::ProcessRunning(*editor))
            files::RemoveLeftPrivateFolder(journal::InFolder(folder_, e.name));
    }
    return {folder_, DecodingPrefix(journal::ThisProcess())};
}

void WindowJournals::EndAll() noexcept
{
    for (const auto& p : pages_) p->journal.End();
}

void WindowJournals::EndUnmodified() noexcept
{
    // A journal of a page as loaded or saved holds nothing to recover, and its kept plain file
    // is as large as the decoded table.
    for (const auto& p : pages_)
        if (!p->page.Grid->Model().Modified()) p->journal.End();
}

bool WindowJournals::ChangedOnDisk(const TablePage& page, const std::string& target)
{
    const PageJournal* p = Find(page);
    return p && p->journal.SourceChangedOnDisk(target);
}

bool WindowJournals::MaySaveOver(const TablePage& page, const std::string& target, Dialogs& dialogs, QWidget* parent)
{
    if (!ChangedOnDisk(page, target)) return true;
    const QString file = QFileInfo(QString::fromUtf8(target)).fileName();
    return dialogs.ConfirmDefaultNo(parent, QStringLiteral("%1 was changed on disk since it was loaded. Replace it?").arg(file));
}

void WindowJournals::Saved(const TablePage& page, const std::string& target) noexcept
{
    PageJournal* p = Find(page);
    if (!p) return;
    const bool writing = p->journal.Writing();
    try {
        p->journal.SourceSaved(target);  // and the journal starts afresh from the rows saved
    } catch (const std::exception& e) {
        // The file just written cannot be read back: the next save asks nothing about it. Or
        // the journal could not start afresh and ended: said as a failed write is.
        if (writing && !p->journal.Writing()) Failed(*p, e.what());
    }
}

namespace {

// "14:02" for a journal's last record today, else the date and the time.
QString LastTimeText(std::int64_t seconds)
{
    const QDateTime when = QDateTime::fromSecsSinceEpoch(seconds);
    return when.date() == QDate::currentDate() ? when.toString(QStringLiteral("HH:mm"))
                                               : when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// The journal renamed aside (".unreadable" after its name), so it is not offered again and is
// never removed by the editor; the name it has now.
std::string PutAside(const std::string& path)
{
    const std::string aside = path + ".unreadable";
    std::error_code ec;
    std::filesystem::rename(std::filesystem::u8path(path), std::filesystem::u8path(aside), ec);
    return ec ? path : aside;
}

}  // namespace

bool WindowJournals::MayLoad(const std::string& sourceFile, Dialogs& dialogs, QWidget* parent)
{
    if (folder_.empty()) return true;
    SayFolderFault(dialogs, parent);
    const std::uint64_t self = journal::ThisProcess().pid;
    for (const journal::FoundJournal& found : journal::FindJournals(folder_)) {
        if (!found.running || !found.contents || !found.Unsaved()) continue;
        const journal::JournalContents& c = *found.contents;
        if (c.header.writerPid == self || c.header.sourcePath.empty() || !files::SameFile(c.header.sourcePath, sourceFile))
            continue;
        const QString question =
            QStringLiteral("%1 has unsaved changes in another editor window (process %2) since %3. Load it all the same?")
                .arg(QFileInfo(QString::fromUtf8(sourceFile)).fileName())
                .arg(c.header.writerPid)
                .arg(LastTimeText(c.records.empty() ? c.header.created : c.records.front().time));
        if (!dialogs.ConfirmDefaultNo(parent, question)) return false;
    }
    return true;
}

std::vector<WindowJournals::Recovered> WindowJournals::OfferRecovery(Dialogs& dialogs, QWidget* parent)
{
    std::vector<Recovered> recovered;
    if (folder_.empty()) return recovered;
    SayFolderFault(dialogs, parent);
    const std::vector<journal::FoundJournal> journals = journal::FindJournals(folder_);
    journal::RemoveOrphanedKeptFiles(folder_, journals);
    for (const journal::FoundJournal& found : journals) {
        if (found.running) continue;  // another editor's, still being written
        if (!found.contents) {
            const std::string aside = PutAside(found.path);
            dialogs.ErrorBox(parent, QStringLiteral("Error - Recovery"),
                             QString::fromUtf8(found.error) +
                                 QStringLiteral(" It is kept as \"%1\".").arg(QString::fromUtf8(aside)));
            continue;
        }
        // Nothing unsaved and nothing dropped: nothing to offer or lose.
        if (!found.Unsaved() && found.contents->dropped.empty()) {
            journal::RemoveJournal(found);
            continue;
        }
        PageJournal* page = nullptr;
        for (const auto& p : pages_)
            if (p->page.Document().Kind().fileName == found.contents->header.tableKind) page = p.get();
        const bool taken = std::any_of(recovered.begin(), recovered.end(),
                                       [&](const Recovered& r) { return page && r.page == &page->page; });
        if (!page || taken) continue;  // a table this window has no page for, or a page already recovered: later
        // The file the recovered page saves to, by its whole path: the offer names exactly the
        // file Recover and a save would write over.
        const QString file = found.contents->header.sourcePath.empty()
                                 ? page->page.DialogTitle
                                 : QString::fromUtf8(found.contents->header.sourcePath);
        const QString question = QStringLiteral("Recover unsaved changes to %1 (%2 changes, last at %3)?")
                                     .arg(file, QString::fromStdString(journal::CountText(found.Changes())),
                                          LastTimeText(found.LastTime()));
        switch (dialogs.RecoverChanges(parent, question)) {
        case Dialogs::RecoverAnswer::Recover:
            if (Recover(*page, found.path, dialogs, parent))
                recovered.push_back({&page->page, found.contents->header.sourcePath});
            break;
        case Dialogs::RecoverAnswer::Discard: journal::RemoveJournal(found); break;
        case Dialogs::RecoverAnswer::Later: break;
        }
    }
    return recovered;
}

bool WindowJournals::Recover(PageJournal& page, const std::string& journalPath, Dialogs& dialogs, QWidget* parent)
{
    const QString caption = QStringLiteral("Error - ") + page.page.DialogTitle;
    journal::PageJournal::Recovery recovery;
    try {
        recovery = page.journal.ReadRecovery(journalPath);
    } catch (const std::exception& e) {
        const std::string aside = PutAside(journalPath);
        dialogs.ErrorBox(parent, caption,
                         QString::fromUtf8(e.what()) + QStringLiteral(" The journal is kept as \"%1\".")
                                                           .arg(QString::fromUtf8(aside)));
        return false;
    }
    GridModel& model = page.page.Grid->Model();
    model.ReplaceContent([&] { page.journal.PutRecovered(recovery); });
    page.page.Grid->SetPlace(recovery.replayed.place);
    QString said;
    if (!recovery.contents.dropped.empty())
        said += QStringLiteral("The end of the journal was damaged and is left out: %1. ")
                    .arg(QString::fromUtf8(recovery.contents.dropped));
    if (!recovery.replayed.stopped.empty())
        said += QStringLiteral("Changes from record %1 on could not be applied: %2. ")
                    .arg(recovery.replayed.applied + 1)
                    .arg(QString::fromUtf8(recovery.replayed.stopped));
    try {
        page.journal.Adopt(recovery);
    } catch (const std::exception& e) {
        Failed(page, e.what());
    }
    Working(page);
    // What was left out stays on the disk, set aside (never offered again, never removed).
    if (!recovery.Whole())
        said += QStringLiteral("The journal is kept as \"%1\".").arg(QString::fromUtf8(PutAside(journalPath)));
    if (!said.isEmpty()) dialogs.ErrorBox(parent, caption, said.trimmed());
    if (recovery.sourceChanged)
        notices_.status(QStringLiteral("%1 changed on disk since these changes were made: the page holds the recovered rows.")
                    .arg(page.page.DialogTitle));
    return true;
}
