#pragma once
// The journals of the window's pages (journal::PageJournal): each page's history written down
// and synced after every completed change, undo, redo and save (its model's historyChanged), and
// once the command is over, where it left the user; a load starts the page's journal afresh, a
// clean close ends them all. A journal that cannot be written is said in the status bar, in an
// error box (the session's first such failure only) and by a warning on the page's tab and in
// the status bar that stays until the page's journal works again; the page goes on without
// one: the change itself stands. A journals' folder that is not the user's own (another user's,
// or a link) is never read or written, and said once a session. At start, the journals of editors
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
    // How the window tells the user that changes are not kept for recovery: a text in the status
    // bar (the stage's, which the next stage replaces); an error box (caption, message), shown
    // from the event loop once the command is over, once a session; and a warning that stays,
    // on the page's tab and in the status bar's permanent part (WarningText), until the page's
    // journal works again (an empty text then).
    struct Notices {
        Status status;
        std::function<void(const QString& caption, const QString& message)> errorBox;
        std::function<void(const TablePage& page, const QString& warning)> warning;
    };
    // folder: where the journals live (journal::RecoveryFolder(); empty: none are kept).
    WindowJournals(std::string folder, const std::vector<TablePage*>& pages, Notices notices, QObject* parent);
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
    // Whether MaySaveOver would ask: target is the file the page's rows came from and it changed
    // on disk since.
    bool ChangedOnDisk(const TablePage& page, const std::string& target);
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

    // "Unsaved changes to SkillGrp.dat are not kept for recovery.": the pages whose journals
    // failed and do not work again yet; empty when there are none.
    QString WarningText() const;
    // Why the page's changes are not kept for recovery, while they are not; else empty.
    QString PageWarning(const TablePage& page) const;

private:
    struct PageJournal;
    // Writes down what the page's history did since the last time; a failure is said once.
    void CatchUp(PageJournal& page) noexcept;
    void Failed(PageJournal& page, const char* what) noexcept;
    // The page's journal works again (a load or a recovery started one): its warning goes.
    void Working(PageJournal& page) noexcept;
    // Once a session, when the journals' folder is not the user's own: says so in an error box.
    void SayFolderFault(Dialogs& dialogs, QWidget* parent);
    // The error box of a session's first failure, shown from the event loop.
    void ErrorBoxLater(const QString& caption, const QString& message) noexcept;
    PageJournal* Find(const TablePage& page);
    bool Recover(PageJournal& page, const std::string& journalPath, Dialogs& dialogs, QWidget* parent);

    std::string folder_;
    std::vector<std::unique_ptr<PageJournal>> pages_;
    Notices notices_;
    bool boxShown_ = false;  // the session's one error box about journals was shown
};
