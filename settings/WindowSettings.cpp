#include "WindowSettings.h"

#include "CellText.h"
#include "FileReplacement.h"
#include "LocalPath.h"
#include "PrintableText.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <utility>

// The file is a plain INI text of "[Section]" lines and "key=value" lines. It is read and
// written here rather than through QSettings because QSettings writes the keys of a section
// sorted by name (width0, width1, width10, ...), trims and re-interprets values (a comma makes a
// list) before the integer conversion sees them, and reports a failed write only as a status.

namespace {

const char* const kFileName = "Options.ini";
const int kDefaultColWidth = 200;
// A whole settings file is some 2 KB; a larger one than this is not the editor's, and reading
// it (a huge or sparse file) would cost the start its memory.
const qint64 kMaxFileSize = qint64{1} << 20;

std::string AsciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string TrimBlanks(const std::string& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// The values of an INI text, looked up by section and key regardless of ASCII case, as INI
// files are. When a key appears twice in a section the first one counts. A value is the text
// after the first "=" up to its last non-blank character; leading blanks are left to the
// integer conversion, which accepts them.
class IniValues {
public:
    explicit IniValues(const QByteArray& text)
    {
        std::string section;
        std::size_t start = 0;
        const std::string all = text.toStdString();
        while (start < all.size()) {
            std::size_t end = all.find('\n', start);
            if (end == std::string::npos) end = all.size();
            const std::string line = all.substr(start, end - start);
            start = end + 1;
            const std::string trimmed = TrimBlanks(line);
            if (!trimmed.empty() && trimmed.front() == '[') {
                const std::size_t close = trimmed.find(']');
                if (close != std::string::npos) section = AsciiLower(TrimBlanks(trimmed.substr(1, close - 1)));
                continue;
            }
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string value = line.substr(eq + 1);
            while (!value.empty() && IsBlank(value.back())) value.pop_back();
            values_.emplace(std::make_pair(section, AsciiLower(TrimBlanks(line.substr(0, eq)))), std::move(value));
        }
    }

    // The key's value converted by the integer conversion, or none when the key is missing or
    // its value does not convert.
    std::optional<int> Integer(const char* section, const std::string& key) const
    {
        const auto it = values_.find(std::make_pair(AsciiLower(section), AsciiLower(key)));
        std::int32_t value = 0;
        if (it == values_.end() || !celltext::TryStrToInt(it->second, value)) return std::nullopt;
        return value;
    }

    // The key's value as it stands, or empty when the key is missing.
    std::string Text(const char* section, const char* key) const
    {
        const auto it = values_.find(std::make_pair(AsciiLower(section), AsciiLower(key)));
        return it == values_.end() ? std::string() : it->second;
    }

private:
    std::map<std::pair<std::string, std::string>, std::string> values_;
};

std::string WidthKey(int col) { return "width" + std::to_string(col); }

// 1 when a grid's id columns stay in view, 0 when they scroll with the others.
const char kFrozenKey[] = "frozen";
// The SkillName file of the names shown beside ids, percent-encoded UTF-8, so that any path
// (blanks at its end, a line break, any script) reads back as it was written.
const char kNamesSection[] = "SkillNames";
const char kNamesFileKey[] = "file";

QString SettingsPath(const QString& folder) { return folder + QLatin1String(kFileName); }

}  // namespace

void ReadWindowSettings(const QString& folder, WindowSizes& sizes)
{
    // Only a plain file (or a link to one) is read: opening a pipe would wait for a writer, and a
    // folder or device holds no settings. Anything else gives the defaults.
    QByteArray text;
    QFile file(SettingsPath(folder));
    if (QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly)) {
        // At most one byte past the limit is read, whatever size the file claims.
        text = file.size() > kMaxFileSize ? QByteArray() : file.read(kMaxFileSize + 1);
        if (file.size() > kMaxFileSize || text.size() > kMaxFileSize) {
            text.clear();
            std::cerr << "The window settings file "
                      << celltext::PrintableText(file.fileName().toLocal8Bit().toStdString())
                      << " is larger than 1 MB: it is not read, and the window has its default sizes." << std::endl;
        }
    }
    const IniValues ini(text);

    sizes.width = ini.Integer("MainForm", "width");
    sizes.height = ini.Integer("MainForm", "height");
    sizes.top = ini.Integer("MainForm", "top");
    sizes.left = ini.Integer("MainForm", "left");
    for (GridSizes& grid : sizes.grids) {
        const char* section = grid.section.c_str();
        std::vector<int>& widths = grid.columnWidths;
        for (std::size_t col = 0; col < widths.size(); ++col)
            widths[col] = ini.Integer(section, WidthKey(static_cast<int>(col))).value_or(kDefaultColWidth);
        const std::optional<int> frozen = ini.Integer(section, kFrozenKey);
        grid.idColumnsFrozen = frozen == 0 || frozen == 1 ? std::optional<bool>(frozen == 1) : std::nullopt;
    }
    const std::string names = ini.Text(kNamesSection, kNamesFileKey);
    sizes.skillNamesFile = QString::fromUtf8(QByteArray::fromPercentEncoding(QByteArray::fromStdString(names)));
}

void WriteWindowSettings(const QString& folder, const WindowSizes& sizes)
{
    std::string text;
    auto key = [&text](const std::string& name, int value) { text += name + '=' + std::to_string(value) + '\n'; };
    text += "[MainForm]\n";
    // A window collected by CollectWindowPlace has all four.
    key("width", sizes.width.value_or(0));
    key("height", sizes.height.value_or(0));
    key("top", sizes.top.value_or(0));
    key("left", sizes.left.value_or(0));
    for (const GridSizes& grid : sizes.grids) {
        text += '[' + grid.section + "]\n";
        const std::vector<int>& widths = grid.columnWidths;
        for (std::size_t col = 0; col < widths.size(); ++col) key(WidthKey(static_cast<int>(col)), widths[col]);
        if (grid.idColumnsFrozen) key(kFrozenKey, *grid.idColumnsFrozen ? 1 : 0);
    }
    if (!sizes.skillNamesFile.isEmpty()) {
        text += std::string("[") + kNamesSection + "]\n";
        text += std::string(kNamesFileKey) + '=' + sizes.skillNamesFile.toUtf8().toPercentEncoding("/\\:._-~").toStdString() + '\n';
    }

    // Written beside and then moved over the old file (a link is followed to its file; a pipe,
    // folder or device is left alone), so a failed write leaves the old settings whole.
    const QString path = SettingsPath(folder);
    // The folder is made when missing (the user's configuration folder of an installed program).
    QDir().mkpath(folder);
    try {
        files::ReplaceFileContents(codec::LocalPath(path), text.data(), text.size());
    } catch (const std::exception& e) {
        // The window closes all the same; the reason goes to standard error only.
        std::cerr << "Cannot write the window settings file "
                  << celltext::PrintableText(path.toLocal8Bit().toStdString() + ": " + e.what()) << std::endl;
    }
}
