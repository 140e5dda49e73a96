#include "PageJournal.h"

#include "AppendOnlyFile.h"
#include "FileReplacement.h"
#include "MappedFile.h"
#include "Processes.h"
#include "RecoveryFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace journal {

namespace {

std::int64_t Now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::uint64_t RandomId()
{
    std::random_device seed;
    return (std::uint64_t(seed()) << 32) ^ seed();
}

void RemoveQuietly(const std::string& path) noexcept
{
    try {
        std::error_code ec;
        fs::remove(files::PathOf(path), ec);
    } catch (...) {
    }
}

// Runs one write of a page's journal. A load that replaced the rows meanwhile ends the journal
// (Loaded starts the next one); any other failure ends it for good (stopped) and goes on to the
// caller, who reports it once.
template <class Write, class EndJournal>
void WriteOrEnd(Write&& write, EndJournal&& end, bool& stopped)
{
    try {
        write();
    } catch (const NewHistory&) {
        end();
    } catch (...) {
        end();
        stopped = true;
        throw;
    }
}

}  // namespace

void DescribeSource(const std::string& path, JournalHeader& header, bool hash)
{
    const fs::path p = files::PathOf(path);
    std::error_code ec;
    header.sourceSize = fs::file_size(p, ec);
    if (ec) header.sourceSize = 0;
    const auto time = fs::last_write_time(p, ec);
    header.sourceTime =
        ec ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    if (!hash) return;
    const files::MappedFile bytes(path);
    header.sourceHash = Crc32(bytes.Data(), bytes.Size());
}

PageJournal::PageJournal(std::string folder, document::TableDocument& doc)
    : folder_(std::move(folder)), doc_(doc), tracker_(std::make_unique<ChangeTracker>(doc.Rows()))
{
    base_.tableKind = doc.Kind().fileName;
}

PageJournal::~PageJournal() = default;

JournalHeader PageJournal::NewHeader() const
{
    JournalHeader h = base_;
    h.id = RandomId();
    const ProcessIdentity self = ThisProcess();
    h.writerPid = self.pid;
    h.writerStart = self.start;
    h.created = Now();
    return h;
}

void PageJournal::Start(const JournalHeader& header)
{
    MakeFolder();
    char name[64];
    std::snprintf(name, sizeof name, "%llu-%016llx.journal", static_cast<unsigned long long>(header.writerPid),
                  static_cast<unsigned long long>(header.id));
    const std::string path = InFolder(folder_, name);
    // Made whole beside its place, its header synced, then moved there in one step, as a journal
    // started afresh is: no journal is ever seen with part of its header (an editor stopped
    // before the move leaves a .compacting file, which the next start removes).
    const std::string starting = path + ".compacting";
    try {
        auto writer = std::make_unique<JournalWriter>(starting, header);
        writer->MoveOver(path);
        writer_ = std::move(writer);
    } catch (...) {
        RemoveQuietly(starting);
        throw;
    }
}

void PageJournal::MakeFolder() const
{
    files::MakePrivateFolders(folder_);
    // Written only into a folder of the user's own, as it is read.
    const std::string fault = RecoveryFolderFault(folder_);
    if (!fault.empty()) throw files::FileError(fault);
}

void PageJournal::Loaded(const std::string& plainFile, const std::string& sourceFile)
{
    End();
    tracker_ = std::make_unique<ChangeTracker>(doc_.Rows());
    base_ = JournalHeader{};
    base_.tableKind = doc_.Kind().fileName;
    stopped_ = false;
    afreshBytes_ = changes_ = 0;
    if (folder_.empty()) return;
    try {
        base_.sourcePath = sourceFile;
        DescribeSource(sourceFile, base_);
        const JournalHeader header = NewHeader();
        MakeFolder();
        char name[64];
        std::snprintf(name, sizeof name, "%llu-%016llx.plain", static_cast<unsigned long long>(header.writerPid),
                      static_cast<unsigned long long>(header.id));
        const std::string kept = InFolder(folder_, name);
        // Moved when the folder is on the same disk (at once), else copied; synced either way,
        // as the journal counts on it.
        std::error_code ec;
        if (fs::exists(files::PathOf(kept), ec)) throw files::FileError(files::CreateErrorText(kept, "It exists."));
        fs::rename(files::PathOf(plainFile), files::PathOf(kept), ec);
        if (ec)
            files::CopyToPrivateFile(plainFile, kept);
        base_.basePlainFile = name;
        files::SyncExistingFile(kept);
        // Its size and checksum, so a recovery finds it as it was kept, or says it is damaged.
        {
            const files::MappedFile bytes(kept);
            base_.basePlainSize = bytes.Size();
            base_.basePlainHash = Crc32(bytes.Data(), bytes.Size());
        }
        JournalHeader started = header;
        started.basePlainFile = name;
        started.basePlainSize = base_.basePlainSize;
        started.basePlainHash = base_.basePlainHash;
        Start(started);
    } catch (...) {
        End();
        stopped_ = true;
        throw;
    }
}

bool PageJournal::SourceChangedOnDisk(const std::string& target) const
{
    if (base_.sourcePath.empty() || !files::SameFile(target, base_.sourcePath)) return false;
    JournalHeader now;
    DescribeSource(target, now, false);
    return now.sourceSize != base_.sourceSize || now.sourceTime != base_.sourceTime;
}

void PageJournal::SourceSaved(const std::string& target)
{
    base_.sourcePath = target;
    DescribeSource(target, base_);
    if (stopped_ || !writer_ || doc_.Rows().Modified()) return;
    WriteOrEnd(
        [&] {
            // What the tracker has not written yet is in the snapshot.
            std::vector<Record> records;
            tracker_->CatchUp(doc_.Rows(), Now(), records);
            changes_ += CountChanges(records);
            StartAfresh();
        },
        [this] { End(); }, stopped_);
}

void PageJournal::StartAfresh()
{
    std::vector<Record> snapshot;
    snapshot.push_back(tracker_->Snapshot(doc_.Rows(), Now()));
    snapshot.back().snapshot.changes = changes_;
    const std::string path = writer_->Path();
    const std::string fresh = path + ".compacting";
    auto next = std::make_unique<JournalWriter>(fresh, NewHeader());
    try {
        next->Write(snapshot);
        // The old journal is closed before the new one takes its place (Windows replaces no
        // file that is open); it stays whole on the disk until then.
        writer_.reset();
        next->MoveOver(path);
    } catch (...) {
        next.reset();
        RemoveQuietly(fresh);
        if (!writer_) RemoveQuietly(path);  // closed, it is ended here: the caller ends the rest
        throw;
    }
    writer_ = std::move(next);
    afreshBytes_ = writer_->Bytes();
}

void PageJournal::CatchUp()
{
    if (stopped_ || folder_.empty()) return;
    WriteOrEnd(
        [&] {
            std::vector<Record> records;
            const bool followed = tracker_->CatchUp(doc_.Rows(), Now(), records);
            if (records.empty() && followed) return;
            if (!writer_) Start(NewHeader());
            writer_->Write(records);
            changes_ += CountChanges(records);
            // Beyond the history the journal holds (an undo past its start), or grown past its size.
            if (!followed || writer_->Bytes() > std::max(compactAfter_, 2 * afreshBytes_)) StartAfresh();
        },
        [this] { End(); }, stopped_);
}

void PageJournal::End() noexcept
{
    if (writer_) {
        const std::string path = writer_->Path();
        writer_.reset();
        RemoveQuietly(path);
    }
    if (!base_.basePlainFile.empty()) RemoveQuietly(InFolder(folder_, base_.basePlainFile));
    base_.basePlainFile.clear();
    base_.basePlainSize.reset();
    base_.basePlainHash.reset();
    // What follows is not written down: the journal would no longer start where the rows did.
    stopped_ = true;
}

PageJournal::Recovery PageJournal::ReadRecovery(const std::string& journalPath) const
{
    Recovery r;
    r.path = journalPath;
    r.contents = ReadJournalFile(journalPath);
    const JournalHeader& h = r.contents.header;
    if (h.tableKind != doc_.Kind().fileName)
        throw JournalError("The journal \"" + journalPath + "\" holds changes to " + h.tableKind + ", not to " +
                           doc_.Kind().fileName + ".");
    if (h.basePlainFile.empty()) {
        const gridstore::RowStore& rows = doc_.Rows();
        r.freshRows = rows.MakeContent({gridstore::PackedRow::Pack(doc_.Header())});
    } else {
        if (!KeptFileName(h.basePlainFile))
            throw JournalError("The journal \"" + journalPath + "\" names its table file oddly: \"" + h.basePlainFile + "\".");
        const std::string kept = InFolder(folder_, h.basePlainFile);
        files::RequireOwnPrivateFile(kept);  // a table of another user's is not read
        if (h.basePlainHash) {
            const files::MappedFile bytes(kept);
            if (bytes.Size() != h.basePlainSize || Crc32(bytes.Data(), bytes.Size()) != *h.basePlainHash)
                throw JournalError("The table kept for the journal \"" + journalPath + "\", \"" + kept +
                                   "\", is damaged: its checksum is not the one it was kept with. Nothing is "
                                   "recovered from it.");
        }
        r.base = doc_.ReadPlainFile(kept, nullptr);
    }
    if (!h.sourcePath.empty()) {
        JournalHeader now;
        try {
            DescribeSource(h.sourcePath, now);
            r.sourceChanged = now.sourceSize != h.sourceSize || now.sourceTime != h.sourceTime || now.sourceHash != h.sourceHash;
        } catch (const files::FileError&) {
            r.sourceChanged = true;  // gone, or no longer readable
        }
    }
    return r;
}

void PageJournal::PutRecovered(Recovery& recovery) noexcept
{
    // The page's own journal (of a fresh page) gives way to the recovered one.
    End();
    if (recovery.base)
        doc_.PutLoaded(std::move(*recovery.base));
    else
        doc_.Rows().Replace(std::move(recovery.freshRows), nullptr, 1);
    base_ = recovery.contents.header;
    try {
        // The tracker follows the replay, so the page's next change continues the same history.
        tracker_ = std::make_unique<ChangeTracker>(doc_.Rows());
        std::vector<Record> scratch;
        recovery.replayed = Replay(recovery.contents.records, doc_.Rows(), [&](const Record& r) {
            if (r.kind == Record::Kind::Snapshot) {
                // The history starts anew at a snapshot, and the tracker with it.
                tracker_ = std::make_unique<ChangeTracker>(doc_.Rows(), r.snapshot.place);
                return;
            }
            scratch.clear();
            tracker_->CatchUp(doc_.Rows(), Now(), scratch);
        });
        stopped_ = false;
    } catch (const std::exception& e) {
        recovery.replayed.stopped = e.what();
    }
}

void PageJournal::Adopt(const Recovery& recovery)
{
    if (stopped_) return;
    const auto& all = recovery.contents.records;
    const std::vector<Record> replayed(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(recovery.replayed.applied));
    try {
        Start(NewHeader());
        writer_->Write(replayed);
        changes_ = CountChanges(replayed);
        afreshBytes_ = 0;
    } catch (...) {
        // The old journal stays, with the kept plain file it names.
        if (writer_) RemoveQuietly(writer_->Path());
        writer_.reset();
        base_.basePlainFile.clear();
        stopped_ = true;
        throw;
    }
    // A journal recovered in part (its end damaged, or a record that could not be applied)
    // stays, for the caller to set aside: what was left out is not lost.
    if (recovery.Whole()) RemoveQuietly(recovery.path);
}

}  // namespace journal
