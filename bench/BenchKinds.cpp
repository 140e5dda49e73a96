/*
 * Lists every table kind in order under its key and file name, with its index as its page.
 */
#include "BenchKinds.h"

#include "TableKinds.h"

#include <string>

namespace bench {

const std::vector<Kind> kKinds = [] {
    std::vector<Kind> kinds;
    for (std::size_t i = 0; i < tables::kTableKindCount; ++i) {
        const tables::TableKind& k = tables::kTableKinds[i];
        kinds.push_back({k.key, k.fileName, static_cast<int>(i)});
        // Right after the kind keyed "name", a second entry on that same page with a file name of
        // its own.
        if (std::string(k.key) == "name") kinds.push_back({"name-local", "SkillName-ru.dat", static_cast<int>(i)});
    }
    return kinds;
}();

}  // namespace bench
