#include "CellMatchers.h"

#include "TextCoding.h"

#include <algorithm>

namespace {

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string ToUtf8(const QString& text) { return text.toUtf8().toStdString(); }

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Where foldedFind (ASCII, folded) occurs in an ASCII cell from `from` on, A to Z folded.
std::size_t FindAsciiFolded(std::string_view cell, const std::string& foldedFind, std::size_t from)
{
    const auto at = std::search(cell.begin() + static_cast<std::ptrdiff_t>(from), cell.end(), foldedFind.begin(),
                                foldedFind.end(), [](char c, char f) { return FoldAscii(c) == f; });
    return at == cell.end() ? std::string_view::npos : static_cast<std::size_t>(at - cell.begin());
}

// The limit of a try's steps, set in the pattern: a limit there can only lower the caller's, so
// a user's own setting cannot raise it.
QString MatchLimit(std::uint64_t steps) { return QStringLiteral("(*LIMIT_MATCH=%1)").arg(steps); }

constexpr std::size_t kTries = 8;  // kFirstSteps << 3 * (kTries - 1) is kMostSteps
// A try from this one on takes long enough that the command's progress is told after it.
constexpr std::size_t kLongTry = 4;

}  // namespace

std::unique_ptr<gridstore::CellMatch> MakeCellMatch(const FindReplaceQuery& q)
{
    if (q.regularExpression) return std::make_unique<RegexMatch>(q.findWhat, q.replaceWith, q.matchCase, q.wholeCell);
    if (q.matchCase)
        return std::make_unique<gridstore::PlainCellMatch>(ToUtf8(q.findWhat), ToUtf8(q.replaceWith), q.wholeCell);
    return std::make_unique<FoldedTextMatch>(q.findWhat, q.replaceWith, q.wholeCell);
}

// ---- FoldedTextMatch

FoldedTextMatch::FoldedTextMatch(const QString& find, const QString& replacement, bool wholeCell)
    : find_(find), replacement_(ToUtf8(replacement)), wholeCell_(wholeCell || find.isEmpty())
{
    const std::string utf8 = ToUtf8(find);
    if (!tables::IsAsciiText(utf8)) return;
    asciiFind_ = utf8;
    std::transform(asciiFind_.begin(), asciiFind_.end(), asciiFind_.begin(), FoldAscii);
}

bool FoldedTextMatch::Matches(std::string_view cell, gridstore::CommandWork&) const
{
    // Most cells of most tables are ASCII: compared in place. A text beyond ASCII may fold to
    // ASCII letters (the Kelvin sign to "k"), so it always goes through Qt's folding.
    if ((!asciiFind_.empty() || find_.isEmpty()) && tables::IsAsciiText(cell)) {
        if (wholeCell_)
            return cell.size() == asciiFind_.size() &&
                   std::equal(cell.begin(), cell.end(), asciiFind_.begin(), [](char c, char f) { return FoldAscii(c) == f; });
        return FindAsciiFolded(cell, asciiFind_, 0) != std::string_view::npos;
    }
    const QString text = FromUtf8(cell);
    return wholeCell_ ? text.compare(find_, Qt::CaseInsensitive) == 0 : text.contains(find_, Qt::CaseInsensitive);
}

bool FoldedTextMatch::Replace(std::string_view cell, std::string& out, gridstore::CommandWork& work) const
{
    if (!Matches(cell, work)) return false;
    if (wholeCell_) {
        out = replacement_;
        return true;
    }
    if (!asciiFind_.empty() && tables::IsAsciiText(cell)) {
        out.clear();
        std::size_t from = 0;
        for (std::size_t at = FindAsciiFolded(cell, asciiFind_, 0); at != std::string_view::npos;
             at = FindAsciiFolded(cell, asciiFind_, from)) {
            out.append(cell.substr(from, at - from));
            out.append(replacement_);
            from = at + asciiFind_.size();
        }
        out.append(cell.substr(from));
        return true;
    }
    const QString text = FromUtf8(cell);
    const QString replacement = QString::fromStdString(replacement_);
    QString result;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(find_, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(find_, from, Qt::CaseInsensitive)) {
        result += QStringView(text).mid(from, at - from);
        result += replacement;
        from = at + find_.size();  // a folded match is as long as the text found
    }
    result += QStringView(text).mid(from);
    out = ToUtf8(result);
    return true;
}

// ---- RegexMatch

namespace {

QRegularExpression::PatternOptions RegexOptions(bool matchCase)
{
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (!matchCase) options |= QRegularExpression::CaseInsensitiveOption;
    return options;
}

void ThrowIfNotValid(const QRegularExpression& re, qsizetype offsetShift)
{
    if (re.isValid()) return;
    const qsizetype at = std::max<qsizetype>(re.patternErrorOffset() - offsetShift, 0) + 1;
    throw QueryError(ToUtf8(
        QStringLiteral("The regular expression is not valid: %1 (at character %2).").arg(re.errorString()).arg(at)));
}

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

}  // namespace

RegexMatch::RegexMatch(const QString& pattern, const QString& replacement, bool matchCase, bool wholeCell)
{
    // The user's expression alone first, so an error names its place in what the user typed.
    ThrowIfNotValid(QRegularExpression(pattern, RegexOptions(matchCase)), 0);
    const QString body = wholeCell ? QStringLiteral("\\A(?:") + pattern + QStringLiteral(")\\z") : pattern;
    static_assert((kFirstSteps << 3 * (kTries - 1)) == kMostSteps);
    tries_.reserve(kTries);
    for (std::size_t i = 0; i < kTries; ++i) {
        const QString limit = MatchLimit(kFirstSteps << 3 * i);
        tries_.emplace_back(limit + body, RegexOptions(matchCase));
        if (i == 0) ThrowIfNotValid(tries_.front(), limit.size());
    }
    const int groups = tries_.front().captureCount();
    // The replacement cut once into text and groups: \N or $N, two digits when that group
    // exists, else one.
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement[i];
        const bool escape = c == QLatin1Char('\\') || c == QLatin1Char('$');
        if (escape && i + 1 < replacement.size() && IsAsciiDigit(replacement[i + 1])) {
            int group = replacement[i + 1].digitValue();
            ++i;
            if (i + 1 < replacement.size() && IsAsciiDigit(replacement[i + 1]) &&
                group * 10 + replacement[i + 1].digitValue() <= groups)
                group = group * 10 + replacement[++i].digitValue();
            if (group > groups)
                throw QueryError(ToUtf8(QStringLiteral("The replacement refers to group %1; the expression has %2.")
                                            .arg(group)
                                            .arg(groups == 1 ? QStringLiteral("1 group") : QStringLiteral("%1 groups").arg(groups))));
            replacement_.push_back({QString(), group});
            continue;
        }
        if (escape && i + 1 < replacement.size() && replacement[i + 1] == c) ++i;  // \\ and $$
        if (replacement_.empty() || replacement_.back().group >= 0) replacement_.push_back({});
        replacement_.back().text += c;
    }
}

QRegularExpressionMatch RegexMatch::MatchAt(const QString& subject, qsizetype offset, gridstore::CommandWork& work) const
{
    gridstore::StepBudget& budget = work.Steps();
    budget.AllowSearch();  // pays for the first try
    for (std::size_t i = 0; i < tries_.size(); ++i) {
        if (!budget.Take(kFirstSteps << 3 * i))
            throw QueryError("The regular expression takes too many steps over the cells searched (a repeat "
                             "inside a repeat, which could run for hours); nothing was changed. A simpler "
                             "expression (fewer nested repeats) will do.");
        QRegularExpressionMatch m = tries_[i].match(subject, offset);
        if (i >= kLongTry) work.Tell();  // the window is painted and takes Escape meanwhile
        if (m.isValid()) return m;
    }
    throw QueryError("The regular expression takes too many steps on the text of a cell; nothing was "
                     "changed. A simpler expression (fewer nested repeats) will do.");
}

bool RegexMatch::Matches(std::string_view cell, gridstore::CommandWork& work) const
{
    work.Steps().AllowCell(cell.size());
    return MatchAt(FromUtf8(cell), 0, work).hasMatch();
}

bool RegexMatch::Replace(std::string_view cell, std::string& out, gridstore::CommandWork& work) const
{
    work.Steps().AllowCell(cell.size());
    const QString text = FromUtf8(cell);
    QString result;
    qsizetype last = 0;  // the end of the text already taken into result
    bool matched = false;
    for (qsizetype offset = 0; offset <= text.size();) {
        const QRegularExpressionMatch m = MatchAt(text, offset, work);
        if (!m.hasMatch()) break;
        matched = true;
        const qsizetype start = m.capturedStart(), end = m.capturedEnd();
        result += QStringView(text).mid(last, start - last);
        for (const Piece& p : replacement_) result += p.group >= 0 ? m.capturedView(p.group) : QStringView(p.text);
        last = offset = end;
        if (end > start) continue;
        // An empty match: the next search starts one character (a surrogate pair is one) on,
        // that character kept as it is.
        if (start >= text.size()) break;
        const qsizetype step = text[start].isHighSurrogate() && start + 1 < text.size() ? 2 : 1;
        result += QStringView(text).mid(start, step);
        last = offset = start + step;
    }
    if (!matched) return false;
    result += QStringView(text).mid(last);
    out = ToUtf8(result);
    return true;
}
