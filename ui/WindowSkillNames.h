#pragma once
// The skill names the SkillGrp and SkillSoundGrp pages show beside each row's id and level, as a
// read-only column that is never saved (a LookupColumn): from the SkillName page while it holds
// rows, else from a SkillName file the user named once (its path kept in Options.ini, read again
// at the next start). The index of the names is made again, when next asked for, after every
// change of the rows it was made from; the pages showing the names repaint them.
#include "SkillNames.h"
#include "TableDocument.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class LookupColumn;
class TablePage;

class WindowSkillNames : public QObject {
    Q_OBJECT
public:
    // namesPage: the SkillName page; showing: the pages that show the names beside their ids.
    // The pages outlive this object.
    WindowSkillNames(TablePage& namesPage, std::vector<TablePage*> showing, QObject* parent);
    ~WindowSkillNames() override;

    // The names of a SkillName file (decoded and read into names, a SkillName document), shown
    // while the SkillName page holds no rows; file is its encoded file, which the settings keep.
    void SetFileNames(std::unique_ptr<document::TableDocument> names, const QString& file);
    // The SkillName file whose names are shown when the page holds none (empty: none), whether
    // or not it has been read yet.
    const QString& File() const { return file_; }
    void SetFile(const QString& file) { file_ = file; }

    // The names shown now, made from the rows they come from when those changed since; null
    // when there are none (and when memory ran out making them: nothing is shown).
    const document::SkillNames* Names() const noexcept;
    // The SkillName page.
    TablePage& NamesPage() const { return namesPage_; }
    // Where the names shown come from: the SkillName page, the file, or nothing.
    enum class Source { None, Page, File };
    Source ShownSource() const;

private:
    // The rows the names come from shown anew: the index goes, the pages show the column or not.
    void Follow();
    const gridstore::RowStore* SourceRows() const;

    TablePage& namesPage_;
    std::vector<TablePage*> showing_;
    std::unique_ptr<document::TableDocument> fileNames_;
    QString file_;
    mutable std::unique_ptr<document::SkillNames> names_;  // null until asked for after a change
    std::shared_ptr<const LookupColumn> column_;
};
