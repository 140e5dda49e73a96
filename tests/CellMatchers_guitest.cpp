// The matchers of Find and Replace that need Qt: case folding in every script, regular
// expressions with captures, and a bound on the steps of an expression that backtracks without
// end.
#include "CellMatchers.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

FindReplaceQuery Query(const char* find, const char* replace)
{
    FindReplaceQuery q;
    q.findWhat = QString::fromUtf8(find);
    q.replaceWith = QString::fromUtf8(replace);
    return q;
}

// Turns a plain query into a regular-expression one; matchCase defaults to false, so these
// expressions fold case unless a case asks otherwise.
FindReplaceQuery Regex(const char* find, const char* replace, bool matchCase = false)
{
    FindReplaceQuery q = Query(find, replace);
    q.regularExpression = true;
    q.matchCase = matchCase;
    return q;
}

TEST(CellMatchers, MatchAndReplaceAsTheQuerySays)
{
    // Each row gives a query, a cell, whether the cell matches, and the text Replace must write;
    // replaced is only read for rows that match, so rows that do not match leave it empty.
    const struct {
        FindReplaceQuery query;
        const char* cell;
        bool matches;
        const char* replaced;
    } cases[] = {
        {Query("fire", "ice"), "Fire fire FIRE", true, "ice ice ice"},   // without regard to case
        {Query("удар", "strike"), "Удар силы", true, "strike силы"},    // in every script
        {Query("\xE2\x84\xAA", "x"), "kK", true, "xx"},                 // the Kelvin sign folds to k
        {Query("k", "x"), "\xE2\x84\xAA", true, "x"},
        {Query("ß", "ss"), "STRAßE", true, "STRAssE"},
        {Query("", "empty"), "", true, "empty"},
        {Query("", "empty"), "a", false, ""},
        {[] { auto q = Query("fire", "x"); q.matchCase = true; return q; }(), "Fire", false, ""},
        {[] { auto q = Query("fire", "x"); q.wholeCell = true; return q; }(), "FIRE", true, "x"},
        {[] { auto q = Query("fire", "x"); q.wholeCell = true; return q; }(), "fire ball", false, ""},
        {Regex("(\\w+) Ball", "$1 Orb"), "Fire Ball", true, "Fire Orb"},
        {Regex("(\\w+) (\\w+)", "\\2 \\1"), "Удар силы", true, "силы Удар"},  // \w takes every script
        {Regex("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "$10|\\1\\\\$$"), "abcdefghij", true, "j|a\\$"},
        {Regex("(x)", "$10"), "x", true, "x0"},  // no group 10: group 1, then "0"
        {Regex("x*", "-"), "abc", true, "-a-b-c-"},
        {Regex("b*", "-"), "abc", true, "-a--c-"},
        {Regex("^", "> "), "line", true, "> line"},
        {Regex("FIRE", "x", true), "fire", false, ""},
        {Regex("FIRE", "x"), "fire", true, "x"},
        {[] { auto q = Regex("\\d+", "#"); q.wholeCell = true; return q; }(), "12a", false, ""},
        {[] { auto q = Regex("\\d+", "#"); q.wholeCell = true; return q; }(), "123", true, "#"},
        {Regex(".", "."), "\xF0\x9F\x94\xA5x", true, ".."},  // a character beyond U+FFFF is one
    };
    for (const auto& c : cases) {
        // All cases share one test body, so the trace names the query and the cell that a failure
        // belongs to.
        SCOPED_TRACE(testing::Message() << c.query.findWhat.toStdString() << " -> "
                                        << c.query.replaceWith.toStdString() << " in " << c.cell);
        // A fresh matcher and a fresh CommandWork for each case, so nothing one case leaves in
        // either reaches the next.
        const auto match = MakeCellMatch(c.query);
        gridstore::CommandWork work;
        EXPECT_EQ(match->Matches(c.cell, work), c.matches);
        std::string out;
        // Replace must report a match exactly when Matches does, and its output is compared only
        // when both say the cell matches.
        EXPECT_EQ(match->Replace(c.cell, out, work), c.matches);
        if (c.matches) {
            EXPECT_EQ(out, c.replaced);
        }
    }
}

// Building the matcher checks the query before any cell is seen: an invalid expression, or a
// replacement naming a group the expression lacks, throws QueryError with the message shown.
TEST(CellMatchers, AQueryThatCannotRunSaysWhy)
{
    const struct {
        FindReplaceQuery query;
        const char* message;
    } cases[] = {
        {Regex("(fire", "x"), "The regular expression is not valid: missing closing parenthesis (at character 6)."},
        {Regex("a**", "x"), "The regular expression is not valid: quantifier does not follow a repeatable item (at character 3)."},
        {Regex("(a)", "\\2"), "The replacement refers to group 2; the expression has 1 group."},
        {Regex("a", "$1"), "The replacement refers to group 1; the expression has 0 groups."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query.findWhat.toStdString());
        try {
            MakeCellMatch(c.query);
            // Reaching this line means MakeCellMatch accepted a query that should have been
            // refused.
            ADD_FAILURE() << "no error";
        } catch (const QueryError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(CellMatchers, AnExpressionThatBacktracksWithoutEndGivesUpQuickly)
{
    // Nested quantifiers with an anchored end: every split of the run of a's into groups must be
    // tried before the '!' rules out a match.
    const auto match = MakeCellMatch(Regex("(a+)+$", "x"));
    // 2^40 ways to fail: without a bound on its steps, hours; with it, an error instead of a
    // silent "no match".
    const std::string cell = std::string(40, 'a') + "!";
    gridstore::CommandWork work;
    EXPECT_THROW(match->Matches(cell, work), QueryError);
    std::string out;
    // Replace gets its own unused CommandWork, so its throw comes from its own step count and not
    // from steps Matches already spent.
    gridstore::CommandWork other;
    EXPECT_THROW(match->Replace(cell, out, other), QueryError);
}

}  // namespace
