#pragma once
// The matchers of Find and Replace that need Qt: plain text without regard to case in every
// script (Unicode case folding: "удар" finds "Удар силы"), and regular expressions with
// captures in the replacement. Plain text with its case is the store's own
// (gridstore::PlainCellMatch). Texts are UTF-8, as the store keeps them.
#include "FindReplaceQuery.h"
#include "ReplaceRule.h"

#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A query that cannot be run (a regular expression that is not valid, a replacement naming a
// group the expression does not have, an expression that needs more steps than the command's
// budget holds); the text is the message the user reads.
class QueryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The matcher of a query: the store's plain match when the case counts, else the ones below.
// Throws QueryError for a query that cannot be run.
std::unique_ptr<gridstore::CellMatch> MakeCellMatch(const FindReplaceQuery& query);

// Plain text without regard to case, as PlainCellMatch otherwise (every occurrence from the
// left, or the whole cell; an empty text finds empty cells only). A cell and a text both of
// ASCII characters are compared in place; any other through Qt's case folding.
class FoldedTextMatch : public gridstore::CellMatch {
public:
    FoldedTextMatch(const QString& find, const QString& replacement, bool wholeCell);
    bool Matches(std::string_view cell, gridstore::CommandWork& work) const override;
    bool Replace(std::string_view cell, std::string& out, gridstore::CommandWork& work) const override;

private:
    QString find_;
    std::string asciiFind_;  // the text folded, when it is ASCII; else empty
    std::string replacement_;
    bool wholeCell_;
};

// A regular expression (Perl's syntax, as QRegularExpression reads it), with or without regard
// to case in every script; \w and the like take in every script's letters. A whole-cell match
// must span the cell. In the replacement \1 or $1 (up to \99) is the text of a group, \0 or $0
// the whole match, \\ a backslash and $$ a dollar sign. Every match is replaced, from the left;
// after an empty match the next starts one character on.
//
// Every match takes its steps from the command's budget (gridstore::StepBudget): it is tried
// with a small limit of steps first (a search's allowance) and, when that is not enough, again
// with eight times as many, each try paid whole, so the budget is spent at least as fast as the
// steps are taken. A
// match the budget cannot pay for (an expression that backtracks without end, over one cell or
// over many) throws QueryError, and so does one that needs more than kMostSteps on its own: one
// try stays short, and the command's progress is told after each long one, so the window is
// painted and takes Escape meanwhile.
class RegexMatch : public gridstore::CellMatch {
public:
    // The steps of the first try, and the most one match may take.
    static constexpr std::uint64_t kFirstSteps = gridstore::StepBudget::kSearchSteps;
    static constexpr std::uint64_t kMostSteps = kFirstSteps << 21;  // 8^7 times the first: 33,554,432

    RegexMatch(const QString& pattern, const QString& replacement, bool matchCase, bool wholeCell);
    bool Matches(std::string_view cell, gridstore::CommandWork& work) const override;
    bool Replace(std::string_view cell, std::string& out, gridstore::CommandWork& work) const override;

private:
    // A piece of the replacement: literal text, or the text of a group (group >= 0).
    struct Piece {
        QString text;
        int group = -1;
    };
    // The match at or after offset, its steps paid from work's budget; throws QueryError when
    // the budget cannot pay for it or it needs more than kMostSteps.
    QRegularExpressionMatch MatchAt(const QString& subject, qsizetype offset, gridstore::CommandWork& work) const;

    // The expression with a limit of kFirstSteps << 3 * i steps, for each try i.
    std::vector<QRegularExpression> tries_;
    std::vector<Piece> replacement_;
};
