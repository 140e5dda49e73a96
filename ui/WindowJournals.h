#pragma once
// The journals of the window's pages (journal::PageJournal): each page's history written down
// and synced after every completed change, undo, redo and save (its model's historyChanged), and
// once the command is over, where it left the user; a load starts the page's journal afresh, a
// clean close ends them all. A journal that cannot be written is said once in the status bar and
// the page goes on without one: the change itself stands. At start, the journals of editors
// that ended without a clean end are offered for recovery.
#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Dialogs;
class QWidget;
class TablePage;

namespace journal {
class PageJournal;
}

class WindowJournals : public QObject {
    Q_OBJECT
public:
    // Shows a text in the window's status bar.
    using Status = std::function<void(const QString&)>;
    // folder: where the journals live (journal::RecoveryFolder(); empty: none are kept).
    WindowJournals(std::string folder, const std::vector<TablePage*>& pages, Status status, QObject* parent);
    ~WindowJournals() override;

    // A load put the rows of sourceFile (decoded into plainFile) in place on the page.
    void Loaded(const TablePage& page, const std::string& plainFile, const std::string& sourceFile) noexcept;
    // Where a load decodes, so that Loaded keeps the decoded table by a rename: the journals'
    // folder, made (private) if need be, and how the name of the folder the load makes there
    // begins ("decoding-", naming this editor). The folders there of editors no longer running
    // (killed during a load) are removed first. The folder is empty when no journals are kept or
    // it cannot be made.
    struct DecodingPlace {
        std::string folder;
        std::string prefix;
    };
    DecodingPlace DecodingFolder() const;
    // The window closes cleanly: every journal and what it kept go.
    void EndAll() noexcept;
    // The editor ends without closing (a stop signal): the journals of pages with nothing
    // unsaved, and what they kept, go; those of pages with unsaved changes stay for a recovery.
    void EndUnmodified() noexcept;

    // Before a load of sourceFile: when another running editor has unsaved changes to it in its
    // journal, says so and asks whether to load it all the same.
    bool MayLoad(const std::string& sourceFile, Dialogs& dialogs, QWidget* parent);
    // Before a save over target: when it is the file the page's rows came from and it changed on
    // disk since, asks whether to replace it. After the save, Saved notes the file written.
    bool MaySaveOver(const TablePage& page, const std::string& target, Dialogs& dialogs, QWidget* parent);
    void Saved(const TablePage& page, const std::string& target) noexcept;

    // A page recovered at start, and the encoded file its rows came from (empty for a new table).
    struct Recovered {
        TablePage* page;
        std::string sourceFile;
    };
    // Offers each journal left by an editor no longer running: Recover rebuilds its page (rows,
    // history, modified mark, current cell), Discard removes it, Later leaves it for the next
    // start. A journal that cannot be read is renamed aside and named in an error box.
    std::vector<Recovered> OfferRecovery(Dialogs& dialogs, QWidget* parent);

private:
    struct PageJournal;
    // Writes down what the page's history did since the last time; a failure is said once.
    void CatchUp(PageJournal& page) noexcept;
    void Failed(PageJournal& page, const char* what) noexcept;
    PageJournal* Find(const TablePage& page);
    bool Recover(PageJournal& page, const std::string& journalPath, Dialogs& dialogs, QWidget* parent);

    std::string folder_;
    std::vector<std::unique_ptr<PageJournal>> pages_;
    Status status_;
};
