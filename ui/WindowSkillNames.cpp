/*
 * Shows a lookup column with each row's skill name on every page in showing. The names come from
 * the SkillName page when it holds rows beyond its fixed ones, otherwise from the names set by
 * SetFileNames. SkillNameColumn reads them through Names, which builds a document::SkillNames from
 * those rows and keeps it. Follow drops that kept copy on every historyChanged of the names page
 * and on SetFileNames. It then adds or removes the column on pages where its presence no longer
 * matches whether a source exists.
 */
#include "WindowSkillNames.h"

#include "TablePage.h"

#include <new>
#include <utility>

namespace {

// The column of skill names: the name of each row's skill (empty where the names have none),
// its tooltip the skill's description.
class SkillNameColumn : public LookupColumn {
public:
    explicit SkillNameColumn(const WindowSkillNames& names) : names_(names) {}

    QString Header() const override { return QStringLiteral("(skill name)"); }

    QString Text(const gridstore::GridRows& rows, int row) const override
    {
        const document::SkillNames* names = names_.Names();
        const std::optional<document::SkillKey> skill = SkillOf(rows, row);
        if (!names || !skill) return QString();
        const std::optional<std::string> name = names->Name(*skill);
        return name ? QString::fromUtf8(name->data(), static_cast<qsizetype>(name->size())) : QString();
    }

    QString ToolTip(const gridstore::GridRows& rows, int row) const override
    {
        const document::SkillNames* names = names_.Names();
        const std::optional<document::SkillKey> skill = SkillOf(rows, row);
        if (!names || !skill) return QString();
        const std::string description = names->Description(*skill);
        return QString::fromUtf8(description.data(), static_cast<qsizetype>(description.size()));
    }

private:
    static std::optional<document::SkillKey> SkillOf(const gridstore::GridRows& rows, int row)
    {
        // A row's key is read from cells 0 and 1, so a grid with fewer columns, a fixed row or a
        // row past the end has no skill, and the column shows empty text there.
        if (rows.ColCount() < 2 || row < rows.FixedRows() || row >= rows.Count()) return std::nullopt;
        return document::SkillKeyOf(rows.Cell(0, row), rows.Cell(1, row));
    }

    const WindowSkillNames& names_;
};

}  // namespace

WindowSkillNames::WindowSkillNames(TablePage& namesPage, std::vector<TablePage*> showing, QObject* parent)
    : QObject(parent),
      namesPage_(namesPage),
      showing_(std::move(showing)),
      column_(std::make_shared<SkillNameColumn>(*this))
{
    // Every change, undo, redo and load of the SkillName page changes what the names are.
    connect(&namesPage_.Grid->Model(), &GridModel::historyChanged, this, [this] { Follow(); });
}

WindowSkillNames::~WindowSkillNames() = default;

void WindowSkillNames::SetFileNames(std::unique_ptr<document::TableDocument> names, const QString& file)
{
    fileNames_ = std::move(names);
    file_ = file;
    Follow();
}

WindowSkillNames::Source WindowSkillNames::ShownSource() const
{
    const gridstore::RowStore& page = namesPage_.Document().Rows();
    // The page's own rows win once it has one row beyond its fixed rows; with only fixed rows, the
    // file's names are shown if SetFileNames gave some.
    if (page.RowCount() > page.FixedRows()) return Source::Page;
    return fileNames_ ? Source::File : Source::None;
}

const gridstore::RowStore* WindowSkillNames::SourceRows() const
{
    switch (ShownSource()) {
    case Source::Page: return &namesPage_.Document().Rows();
    case Source::File: return &fileNames_->Rows();
    case Source::None: break;
    }
    return nullptr;
}

const document::SkillNames* WindowSkillNames::Names() const noexcept
{
    // Built at most once per source state from the rows of the shown source; Follow resets it so a
    // change is seen at the next paint.
    if (names_) return names_.get();
    const gridstore::RowStore* rows = SourceRows();
    if (!rows) return nullptr;
    try {
        names_ = std::make_unique<document::SkillNames>(*rows);
    } catch (const std::bad_alloc&) {
        return nullptr;  // asked again at the next paint
    }
    return names_.get();
}

void WindowSkillNames::Follow()
{
    // Reset before anything repaints, so the next Names call reads the current source rows instead
    // of the previous ones.
    names_.reset();
    const bool shown = SourceRows() != nullptr;
    for (TablePage* page : showing_) {
        GridModel& model = page->Grid->Model();
        // The column is swapped only when a source appears or disappears; a page that already
        // shows it just repaints with the new names.
        if (shown != (model.Lookup() != nullptr)) {
            page->Grid->SetLookupColumn(shown ? column_ : nullptr, tables::kIdColumns);
        } else if (shown) {
            model.LookupChanged();
        }
    }
}
