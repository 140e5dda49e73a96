// The questions before a save over a file: at most one for a save, the one that says most.
#include "SaveQuestions.h"

#include "FileReplacement.h"
#include "LocalPath.h"
#include "MappedFile.h"
#include "RecoveryList.h"
#include "Unit1.h"
#include "WindowJournals.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <string_view>

std::int64_t SheetDataRows(const std::string& path, sheets::SheetForm form) noexcept
{
    try {
        const files::MappedFile file(path);
        const std::string_view text(reinterpret_cast<const char*>(file.Data()), file.Size());
        return std::max<std::int64_t>(sheets::SheetReader::CountRows(text, form) - 1, 0);
    } catch (...) {
        return -1;
    }
}

QString RowsText(std::int64_t rows)
{
    return QString::fromStdString(journal::CountText(static_cast<std::size_t>(rows))) +
           (rows == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
}

namespace {

// Whether two names of files name the same one: the same absolute path, or the same file.
bool SameFileName(const QString& a, const QString& b)
{
    if (b.isEmpty()) return false;
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath() ||
           files::SameFile(codec::LocalPath(a), codec::LocalPath(b));
}

}  // namespace

bool TMainForm::MaySaveInto(TablePage& page, const QString& target, std::int64_t& oldRows)
{
    const std::string path = codec::LocalPath(target);
    const PageFiles& files = files_[static_cast<std::size_t>(PageIndex(page))];
    const bool exists = QFileInfo(target).isFile();
    const bool ownEncoded = SameFileName(target, files.encoded);
    const bool own = ownEncoded || SameFileName(target, files.sheet);
    const bool changed = own && journals_->ChangedOnDisk(page, path);
    const auto form = sheets::FormOfFileName(path);
    // The rows the file holds, where they can be known without the codec tool: a sheet's are
    // counted, an encoded file's are the page's own count of it while it has not changed.
    oldRows = -1;
    if (exists && form) oldRows = SheetDataRows(path, *form);
    else if (exists && ownEncoded && !changed) oldRows = files.encodedRows;
    const gridstore::RowStore& store = page.Document().Rows();
    const bool empty = store.RowCount() <= store.FixedRows();
    const QString name = QFileInfo(target).fileName();
    if (exists && empty && oldRows > 0)
        return dialogs_->ConfirmDefaultNo(
            this, QStringLiteral("%1 holds %2. Replace it with a table of 0 rows?").arg(name, RowsText(oldRows)));
    const int named = PageOfFileName(target);
    if (named >= 0 && named != PageIndex(page)) return MayUseFileOfOtherTable(page, target, true);
    if (changed) return journals_->MaySaveOver(page, path, *dialogs_, this);
    if (exists && !own)
        return dialogs_->ConfirmDefaultNo(this, empty ? QStringLiteral("%1 already exists. Replace it with a table of "
                                                                       "0 rows?")
                                                                    .arg(name)
                                                              : QStringLiteral("%1 already exists. Replace it?").arg(name));
    return true;
}

QString TMainForm::NoBackupText(const QString& target, const std::string& reason)
{
    return QStringLiteral("Saved %1, but no backup of its previous version was kept: %2")
        .arg(QFileInfo(target).fileName(), QString::fromStdString(reason));
}
