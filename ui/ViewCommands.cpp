#include "ViewCommands.h"

#include "CellMatchers.h"
#include "Dialogs.h"
#include "ErrorGuard.h"
#include "LongCommand.h"
#include "TStringGrid.h"

#include <QHeaderView>

#include <stdexcept>
#include <string>
#include <utility>

namespace {

// Texts folded for comparisons without regard to case: ASCII in place, any other text by
// Unicode case folding ("Удар" and "удар" alike).
void FoldCase(std::string_view text, std::string& out)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) {
            out = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toCaseFolded().toUtf8().toStdString();
            return;
        }
    gridstore::FoldAsciiCase(text, out);
}

QString ColumnName(const TStringGrid& grid, int col)
{
    if (col == grid.Model().LookupColumnIndex()) return grid.Model().Lookup()->Header();
    return grid.FixedRows() > 0 ? QString::fromUtf8(grid.Model().Store().Cell(col, 0)) : QString::number(col + 1);
}

// Sets the grid's view rule, its order made as the command's work (see LongCommand; none: a
// budget of its own, no progress); the current cell stays on the file row it is on (or goes to
// the first row shown when that row is not).
void ShowRule(TStringGrid& grid, gridstore::ViewRule rule, gridstore::CommandWork* work)
{
    const int col = grid.Col();
    // With no row shown there is no current row.
    const int storeRow = grid.Row() < grid.RowCount() ? grid.Model().StoreRow(grid.Row()) : -1;
    grid.Model().SetViewRule(std::move(rule), work);
    // The view shows the new order: going back to the row may not fail it.
    AfterCommit([&] {
        const int row = grid.Model().GridRowOf(storeRow);
        grid.SetCurrentCell(col, row >= grid.FixedRows() ? row : grid.FixedRows());
    });
}

// Why a filter typed for column was not set: the column named, then the reason.
std::runtime_error NoFilterSet(const QString& column, const std::exception& why)
{
    return std::runtime_error(
        QStringLiteral("No filter was set on column %1. %2").arg(column, QString::fromUtf8(why.what())).toUtf8().toStdString());
}

QString ShownText(const TStringGrid& grid)
{
    return QStringLiteral("%1 of %2 rows shown.")
        .arg(grid.RowCount() - grid.FixedRows())
        .arg(grid.Model().Store().RowCount() - grid.FixedRows());
}

}  // namespace

gridstore::ColumnReading ColumnReadingOf(const TStringGrid& grid, int col)
{
    gridstore::ColumnReading reading;
    if (const gridstore::ColumnRules* rules = grid.Rules()) {
        reading.kind = rules->KindOf(col);
        reading.decimalSeparator = rules->DecimalSeparator();
    }
    reading.fold = FoldCase;
    return reading;
}

namespace {

QString SortBy(Dialogs* dialogs, QWidget* window, TStringGrid& grid, int col)
{
    const bool lookup = col >= 0 && col == grid.Model().LookupColumnIndex();
    if (grid.FixedRows() == 0 || col < 0 || (col >= grid.ColCount() && !lookup)) return QString();
    gridstore::ViewRule rule = grid.Model().Rule();
    if (rule.sortCol != col) {
        rule.sortCol = col;
        rule.descending = false;
    } else if (!rule.descending) {
        rule.descending = true;
    } else {
        rule.sortCol = -1;
        rule.descending = false;
    }
    rule.sortText = nullptr;
    if (lookup) {
        // The lookup column's texts, as it shows them for each store row (a view without an
        // order numbers its grid rows as the store does).
        rule.sortReading = gridstore::ColumnReading();
        rule.sortReading.fold = ColumnReadingOf(grid, 0).fold;
        if (rule.Sorted())
            rule.sortText = [column = grid.Model().SharedLookup(), &store = grid.Model().Store()](int storeRow) {
                return column->Text(gridstore::GridRows(store), storeRow).toUtf8().toStdString();
            };
    } else {
        rule.sortReading = ColumnReadingOf(grid, col);
    }
    if (dialogs) {
        try {
            LongCommand command(*dialogs, window, grid, QStringLiteral("Sorting rows..."));
            ShowRule(grid, std::move(rule), &command.Work());
        } catch (const tables::WorkCancelled&) {
            return CancelledText();  // the view as it was
        }
    } else {
        ShowRule(grid, std::move(rule), nullptr);
    }
    if (!grid.Model().Rule().Sorted()) return QStringLiteral("Shown in the file's order.");
    return QStringLiteral("Sorted by %1, %2.")
        .arg(ColumnName(grid, col), grid.Model().Rule().descending ? QStringLiteral("descending") : QStringLiteral("ascending"));
}

}  // namespace

QString SortByColumn(Dialogs& dialogs, QWidget* window, TStringGrid& grid, int col)
{
    return SortBy(&dialogs, window, grid, col);
}

QString SortByColumn(TStringGrid& grid, int col) { return SortBy(nullptr, nullptr, grid, col); }

QString FilterColumn(Dialogs& dialogs, QWidget* dialogParent, TStringGrid& grid)
{
    if (grid.FixedRows() == 0) return QString();
    const int col = grid.Col();
    const QString column = ColumnName(grid, col);
    gridstore::ViewRule rule = grid.Model().Rule();
    QString text = rule.Filtered() && rule.filterCol == col ? QString::fromUtf8(rule.filter->Typed()) : QString();
    if (!dialogs.AskFilter(dialogParent, column, text)) return QString();
    if (text.trimmed().isEmpty()) {
        if (!rule.Filtered()) return QString();
        rule.filterCol = -1;
        rule.filter.reset();
        try {
            LongCommand command(dialogs, dialogParent, grid, QStringLiteral("Showing every row..."));
            ShowRule(grid, std::move(rule), &command.Work());
        } catch (const tables::WorkCancelled&) {
            return CancelledText();  // the view as it was
        }
        return QStringLiteral("Filter cleared: every row shown.");
    }
    std::shared_ptr<const gridstore::RowFilter> filter;
    try {
        const std::string typed = text.toUtf8().toStdString();
        if (const std::optional<std::string> search = gridstore::RowFilter::SearchForm(typed)) {
            // A search between slashes: a regular expression, without regard to case, as Find
            // and Replace reads one.
            FindReplaceQuery query;
            query.findWhat = QString::fromUtf8(search->data(), static_cast<qsizetype>(search->size()));
            query.regularExpression = true;
            if (query.findWhat.isEmpty()) throw std::invalid_argument("Type an expression between the slashes.");
            filter = std::make_shared<const gridstore::RowFilter>(
                gridstore::RowFilter::Matching(typed, std::shared_ptr<const gridstore::CellMatch>(MakeCellMatch(query))));
        } else {
            filter = std::make_shared<const gridstore::RowFilter>(
                gridstore::RowFilter::Parse(typed, ColumnReadingOf(grid, col)));
        }
    } catch (const QueryError& e) {
        throw NoFilterSet(column, e);
    } catch (const std::invalid_argument& e) {
        throw NoFilterSet(column, e);
    }
    rule.filterCol = col;
    rule.filter = std::move(filter);
    try {
        LongCommand command(dialogs, dialogParent, grid, QStringLiteral("Filtering rows..."));
        ShowRule(grid, std::move(rule), &command.Work());
    } catch (const QueryError& e) {
        // A search that takes more steps than the command's budget holds: the view stays as it
        // was.
        throw NoFilterSet(column, e);
    } catch (const tables::WorkCancelled&) {
        return CancelledText();  // the view as it was
    }
    return QStringLiteral("Filter on %1: %2. %3").arg(column, QString::fromUtf8(grid.Model().Rule().filter->Typed()), ShownText(grid));
}

void InstallSortHeader(TStringGrid& grid, std::function<void(int col)> clicked)
{
    QHeaderView* header = grid.horizontalHeader();
    const auto show = [&grid, header] {
        const gridstore::ViewRule& rule = grid.Model().Rule();
        header->setSortIndicatorShown(rule.Sorted());
        header->setSortIndicator(rule.Sorted() ? rule.sortCol : -1,
                                 rule.descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    };
    show();
    // The indicator is a view of the sort: without memory to show it, the sort stands.
    QObject::connect(&grid.Model(), &GridModel::viewRuleChanged, header, [show] { AfterCommit(show); });
    QObject::connect(header, &QHeaderView::sectionClicked, header, [&grid, show, clicked = std::move(clicked)](int col) {
        if (!grid.Busy()) clicked(col);
        AfterCommit(show);  // the header may have turned its indicator itself: it shows the model's sort
    });
}
