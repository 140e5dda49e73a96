// One budget of search steps for a whole command: a regular expression that backtracks without
// end over many cells (each cell under any bound a single match might have) is refused after a
// bounded number of steps, whatever the number of rows, and changes nothing; an expression whose
// steps grow with the text it reads never runs out, however many cells it goes over.
#include "CellMatchers.h"
#include "GridFixture.h"
#include "ReplaceRule.h"
#include "ViewOrder.h"
#include "ViewRules.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using gridstore::CommandWork;
using gridstore::StepBudget;

// The budget every command starts with, lowered for as long as it lives.
class CommandSteps {
public:
    explicit CommandSteps(std::uint64_t steps) : before_(StepBudget::SetCommandSteps(steps)) {}
    ~CommandSteps() { StepBudget::SetCommandSteps(before_); }
    CommandSteps(const CommandSteps&) = delete;
    CommandSteps& operator=(const CommandSteps&) = delete;

private:
    std::uint64_t before_;
};

FindReplaceQuery Regex(const char* find, const char* replace = "")
{
    FindReplaceQuery q;
    q.findWhat = QString::fromUtf8(find);
    q.replaceWith = QString::fromUtf8(replace);
    q.regularExpression = true;
    return q;
}

// A header and rows of one column holding text.
gridstore::RowStore Column(int rows, const std::string& text)
{
    gridstore::RowStore store(1);
    std::vector<std::string> packed{PackedRow::Pack({"name"})};
    for (int i = 0; i < rows; ++i) packed.push_back(PackedRow::Pack({text}));
    store.Replace(store.MakeContent(std::move(packed)), nullptr, 1);
    return store;
}

// The expression of the report: on a name of 16 "a" and a "!" it takes about 200,000 steps (well
// under what one match may take), on 21 "a" about 6,000,000; a thousand such names, hundreds of
// millions.
const char* const kBacktracking = "^(\\w+\\s?)*$";
const std::string kName = std::string(16, 'a') + "!";
constexpr int kRows = 1000;
constexpr std::uint64_t kBudget = 5'000'000;
// What the budget may hold in all: the command's own steps, and each cell's allowance, for every
// cell of the column at most.
constexpr std::uint64_t kMostSteps =
    kBudget + kRows * (StepBudget::kSearchSteps + StepBudget::kByteSteps * 17);

TEST(CommandBudget, AnExpressionBacktrackingOnEveryCellSpendsOneBudgetForTheWholeCommand)
{
    const CommandSteps steps(kBudget);
    gridstore::RowStore store = Column(kRows, kName);
    const std::shared_ptr<const gridstore::CellMatch> match(MakeCellMatch(Regex(kBacktracking, "x")));
    const gridstore::GridRows rows(store);
    const auto keeps = [](int, std::string_view) { return std::string(); };
    // Each command over the whole column: the filter, Find Next round it, Replace All.
    const std::function<void(CommandWork&)> commands[] = {
        [&](CommandWork& work) {
            gridstore::ViewRule rule;
            rule.filterCol = 0;
            rule.filter = std::make_shared<const gridstore::RowFilter>(gridstore::RowFilter::Matching("/x/", match));
            gridstore::MakeViewOrder(store, rule, work);
        },
        [&](CommandWork& work) { gridstore::FindNextMatch(rows, {0, 0, 0, kRows}, {0, 1}, *match, work); },
        [&](CommandWork& work) { gridstore::MakeReplaceAll(store, rows, {0, 0, 0, kRows}, *match, keeps, work); },
    };
    for (const auto& command : commands) {
        CommandWork work;
        try {
            command(work);
            ADD_FAILURE() << "the command ran to its end";
        } catch (const QueryError& e) {
            EXPECT_STREQ(e.what(),
                         "The regular expression takes too many steps over the cells searched (a repeat inside a "
                         "repeat, which could run for hours); nothing was changed. A simpler expression (fewer "
                         "nested repeats) will do.");
        }
        EXPECT_LE(work.Steps().Spent(), work.Steps().Limit());
        EXPECT_LE(work.Steps().Limit(), kMostSteps);
        EXPECT_LT(work.Done(), 100) << "rows looked at before the budget was spent";
    }
    EXPECT_FALSE(store.CanUndo());
    EXPECT_EQ(store.Cell(0, kRows), kName);
}

// The first try of every search is paid by its own allowance: with nothing to start with, an
// expression that hardly backtracks goes over every cell of a long column, and Replace All
// replaces every match of every cell.
TEST(CommandBudget, AnExpressionThatHardlyBacktracksNeverRunsOut)
{
    const CommandSteps steps(0);
    const std::string text = "Power Strike of the Fire, a blow of some strength";
    constexpr int rows = 20000;
    gridstore::RowStore store = Column(rows, text);
    const gridstore::GridRows shown(store);
    for (const char* expression : {"[aeiou]", "\\bs\\w+", "^Power .* strength$"}) {
        SCOPED_TRACE(expression);
        const auto match = MakeCellMatch(Regex(expression, "#"));
        CommandWork work;
        const gridstore::ReplacePlan plan = gridstore::MakeReplaceAll(
            store, shown, {0, 0, 0, rows}, *match, [](int, std::string_view) { return std::string(); }, work);
        EXPECT_EQ(plan.cells, rows);
        EXPECT_LE(work.Steps().Spent(), work.Steps().Limit());
    }
}

// Through the window: the filter of the report refused with the filter's message, Replace All and
// Find Next with the Find and Replace window's, the rows, the view and the history as they were.
TEST(CommandBudget, TheWindowRefusesTheCommandAndChangesNothing)
{
    const CommandSteps steps(kBudget);
    Form f;
    TStringGrid& grid = *f.f.StringGrid1;
    Rows rows = {{"id", "level", "name", "description"}};
    for (int i = 1; i <= kRows; ++i) rows.push_back({std::to_string(i), "1", kName, "d"});
    Fill(grid, rows, 1);
    const Rows before = Content(grid);
    const std::string refused =
        "The regular expression takes too many steps over the cells searched (a repeat inside a repeat, which "
        "could run for hours); nothing was changed. A simpler expression (fewer nested repeats) will do.";

    grid.SetCurrentCell(2, 1);
    f.d.filters.push_back(QStringLiteral("/^(\\w+\\s?)*$/"));
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(f.d.errors.size(), 1);
    EXPECT_EQ(f.d.errors.back().section(QLatin1Char('|'), 1).toStdString(),
              "No filter was set on column name. " + refused);
    EXPECT_FALSE(grid.Model().Rule().Filtered());

    for (const FindReplaceAction action : {FindReplaceAction::ReplaceAll, FindReplaceAction::FindNext}) {
        FindReplaceQuery q = Regex(kBacktracking, "x");
        q.scope = FindReplaceQuery::Scope::CurrentColumn;
        f.d.findReplaceAnswers.push_back({q, action});
        QTest::keyClick(&grid, Qt::Key_H, Qt::ControlModifier);
        EXPECT_EQ(f.d.errors.back().section(QLatin1Char('|'), 1).toStdString(), refused);
    }
    EXPECT_EQ(f.d.errors.size(), 3);
    EXPECT_EQ(Content(grid), before);
    EXPECT_EQ(grid.RowCount(), kRows + 1);
    EXPECT_FALSE(grid.Model().CanUndo());
    EXPECT_FALSE(grid.Model().Modified());
}

}  // namespace
