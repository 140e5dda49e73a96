// samplemaker: writes a synthetic plain skill table with the table classes' own Save.
//
//   samplemaker <kind> <rows> <output-plain-file> [seed]   kind: name, grp, sound or name-local
//
// Skills come with several levels each. The first three kinds hold texts of the characters " "
// to "~" only, as an English client's tables do; name-local is a SkillName table of a localized
// client: Russian and Korean names and descriptions of 10 to 200 characters (half of them longer
// than 63), which the table writes as 16-bit texts. The same kind,
// row count and seed always give the same file, on every system: the random numbers come from
// our own generator, not from the standard library's distributions, whose results differ
// between library implementations, and each draw is its own statement, never two arguments of
// one call, whose order of evaluation differs between compilers.
#include "TableKinds.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kMaxRows = 10'000'000;

// SplitMix64: small, fast and fully specified, so a seed means the same sequence everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    bool Percent(int p) { return Below(100) < p; }
    template <class T, std::size_t N>
    const T& Pick(const T (&items)[N])
    {
        return items[Below(static_cast<int>(N))];
    }

private:
    std::uint64_t state_;
};

std::string Format(const char* pattern, long value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, value);
    return buf;
}

// Skill ids in rising order, each with a run of levels 1, 2, 3, ...
class SkillSequence {
public:
    explicit SkillSequence(Random& r) : r_(r) {}
    void Next()
    {
        if (level_ >= levels_) {
            id_ += r_.Between(1, 3);
            levels_ = r_.Percent(20) ? 1 : r_.Between(2, 12);
            level_ = 0;
        }
        ++level_;
    }
    std::int32_t Id() const { return id_; }
    std::int32_t Level() const { return level_; }
    bool FirstLevel() const { return level_ == 1; }

private:
    Random& r_;
    std::int32_t id_ = 0;
    std::int32_t levels_ = 0;
    std::int32_t level_ = 0;
};

const char* const kFirstWords[] = {"Power",  "Mortal", "Sonic", "Shield",  "Iron",   "Holy",      "Dark",
                                   "Wind",   "Frost",  "Flame", "Vicious", "Deadly", "Lightning", "Arcane",
                                   "Silent", "Rapid",  "Stun",  "Triple",  "Soul",   "Vampiric"};
const char* const kSecondWords[] = {"Strike",  "Blow",  "Shot",  "Stance", "Will",    "Aura", "Bolt",
                                    "Wave",    "Heal",  "Guard", "Focus",  "Rush",    "Step", "Blessing",
                                    "Barrier", "Storm", "Slash", "Cry",    "Mastery", "Touch"};

// Sentences of descriptions; %d takes a number that grows with the level.
const char* const kSentences[] = {
    "Attacks the target with %d power.",
    "Increases P. Atk. by %d%%.",
    "Decreases the enemy's speed.",
    "Restores %d HP.",
    "Requires a sword or blunt weapon.",
    "Effect lasts for %d seconds.",
    "Instantly kills the target at times.",
    "Throws a spear of ice.",
    "Over-hit is possible.",
    "Reflects %d%% of received damage.",
    "Can be used only while in a party.",
    "Consumes %d Soul Ore.",
    "Self buff.",
    "Passive skill.",
    "Stuns the target.",
    "Heals an ally.",
};

// A description of 10 to 80 characters built from whole sentences.
std::string Description(Random& r, int level)
{
    const std::size_t limit = static_cast<std::size_t>(r.Between(10, 80));
    std::string text;
    for (int tries = 0; tries < 6; ++tries) {
        const char* pattern = r.Pick(kSentences);
        const int amount = level * r.Between(3, 40);
        char buf[96];
        std::snprintf(buf, sizeof buf, pattern, amount);
        const std::string sentence = buf;
        const std::size_t grown = text.empty() ? sentence.size() : text.size() + 1 + sentence.size();
        if (grown > limit || text.find(sentence) != std::string::npos) continue;
        if (!text.empty()) text += ' ';
        text += sentence;
    }
    // No sentence fitted the limit: cut one at a word, keeping at least 10 bytes.
    if (text.empty()) {
        char buf[96];
        std::snprintf(buf, sizeof buf, kSentences[0], level * 10);
        text = buf;
        text.resize(limit);
        const std::size_t space = text.find_last_of(' ');
        if (space != std::string::npos && space >= 10) text.resize(space);
    }
    return text;
}

std::string SkillName(Random& r)
{
    const std::string first = r.Pick(kFirstWords);
    return first + " " + r.Pick(kSecondWords);
}

// Russian and Korean words and sentences (UTF-8); %d takes a number that grows with the level.
const char* const kLocalFirstWords[] = {u8"Мощный", u8"Смертельный", u8"Звуковой", u8"Железный", u8"Святой",
                                        u8"Тёмный", u8"Ледяной",     u8"Огненный", u8"강력한",   u8"치명적인",
                                        u8"신성한", u8"어둠의"};
const char* const kLocalSecondWords[] = {u8"удар",  u8"выстрел", u8"щит",  u8"исцеление", u8"аура", u8"вихрь",
                                         u8"рывок", u8"일격",    u8"사격", u8"치유",      u8"폭풍"};
const char* const kLocalSentences[] = {
    u8"Атакует цель с силой %d.",
    u8"Увеличивает физ. атаку на %d%%.",
    u8"Восстанавливает %d HP.",
    u8"Снижает скорость противника.",
    u8"Эффект длится %d секунд.",
    u8"Требуется меч или дубина.",
    u8"Отражает %d%% полученного урона.",
    u8"대상을 %d의 힘으로 공격합니다.",
    u8"물리 공격력이 %d%% 증가합니다.",
    u8"HP를 %d 회복합니다.",
    u8"적의 속도를 감소시킵니다.",
    u8"효과는 %d초 동안 지속됩니다.",
};

// The first `count` characters of a UTF-8 text (all of it when it is shorter).
std::string FirstCharacters(const std::string& text, std::size_t count)
{
    std::size_t at = 0;
    for (std::size_t seen = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;  // inside a character
        if (seen++ == count) break;
    }
    return text.substr(0, at);
}

// A localized description: half of them 10 to 63 characters, half 64 to 200, made of sentences
// and cut to the length drawn.
std::string LocalDescription(Random& r, int level)
{
    const std::size_t length =
        static_cast<std::size_t>(r.Percent(50) ? r.Between(10, 63) : r.Between(64, 200));
    std::string text;
    while (text.size() < 4 * length) {
        char buf[128];
        std::snprintf(buf, sizeof buf, r.Pick(kLocalSentences), level * r.Between(3, 40));
        if (!text.empty()) text += ' ';
        text += buf;
    }
    return FirstCharacters(text, length);
}

// The generators, one per table class: each fills the records of a table made with the row
// count, from the seed. local asks for a localized client's texts; only SkillName has them.

// A SkillName table: an English client's, or with local set a localized client's.
void FillRecords(tables::TSkillName_e& t, std::uint64_t seed, bool local)
{
    Random r(seed);
    SkillSequence seq(r);
    std::string name;
    for (auto& rec : t.Items) {
        seq.Next();
        if (seq.FirstLevel())
            name = local ? std::string(r.Pick(kLocalFirstWords)) + " " + r.Pick(kLocalSecondWords) : SkillName(r);
        rec.id = seq.Id();
        rec.level = seq.Level();
        rec.name = name;
        rec.description = local ? LocalDescription(r, rec.level) : Description(r, rec.level);
        if (r.Percent(15)) rec.desc_add1 = Format(local ? u8"Сила %ld" : "Power %ld", 10L * rec.level);
        if (r.Percent(5))
            rec.desc_add2 = local ? std::string(u8"강화: ") + r.Pick(kLocalSecondWords)
                                  : "Enchant: " + std::string(r.Pick(kSecondWords));
    }
}

void FillRecords(tables::TSkillGrp& t, std::uint64_t seed, bool /*local: English texts only*/)
{
    static const float kHitTimes[] = {0.0f, 0.5f, 1.1f, 1.5f, 1500.0f, 1.08f, 0.833f, 2.25f, 4.0f};
    static const int kRanges[] = {-1, 40, 150, 400, 600, 900};
    static const char* const kAnimations[] = {"", "", "", "", "a", "b", "c", "d", "x"};
    Random r(seed);
    SkillSequence seq(r);
    int range = 0, isMagic = 0;
    float hitTime = 0.0f;
    for (auto& rec : t.Items) {
        seq.Next();
        if (seq.FirstLevel()) {
            range = r.Pick(kRanges);
            isMagic = r.Below(3);
            hitTime = r.Pick(kHitTimes);
        }
        rec.skill_id = seq.Id();
        rec.skill_level = seq.Level();
        rec.UNK_a = r.Below(3);
        rec.UNK_b = r.Pick({-1, 0, 0, 1, 3});
        rec.mp_consume = range < 0 ? 0 : 10 + 3 * rec.skill_level + r.Below(5);
        rec.cast_range = range;
        rec.UNK_0 = r.Pick({-1, 0, 0, 0, 1, 2});
        rec.hit_time = hitTime;
        rec.is_magic = isMagic;
        rec.ani_char = r.Pick(kAnimations);
        if (r.Percent(10)) rec.desc = Description(r, rec.skill_level);
        rec.icon_name = Format("icon.skill%04ld", rec.skill_id);
        if (r.Percent(5)) rec.icon_name2 = Format("icon.skill%04ld_2", rec.skill_id);
        rec.is_ench = rec.skill_level > 10 ? 1 : 0;
        rec.ench_skill_id = rec.is_ench ? rec.skill_id : 0;
        rec.hp_consume = r.Percent(10) ? 20 * rec.skill_level : 0;
        rec.UNK_1 = r.Pick({0, 0, 0, -1});
        rec.UNK_2 = r.Pick({0, 1, -1, -256});
        rec.UNK_3 = r.Percent(25) ? -r.Between(1, 100000) : 0;
    }
}

void FillRecords(tables::TSkillSoundGrp& t, std::uint64_t seed, bool /*local: English texts only*/)
{
    static const char* const kSoundPackages[] = {"SkillSound", "SkillSound3", "SkillSound5", "ItemSound"};
    static const char* const kSoundWords[] = {"spell",          "fire_shot", "heal", "ice_bolt", "wind_cast",
                                              "dark_explosion", "shield",    "stun", "buff",     "swing"};
    static const float kVolumes[] = {0.5f, 0.7f, 1.0f, 1.1f, 1.5f, 0.65f};
    static const float kRadii[] = {1500.0f, 2000.0f, 1250.5f, 3000.0f, 1100.25f};
    using R = tables::TSkillSoundInfo;
    // The text a volume or radius belongs to: "spelleffect_sound_vol_1" -> "spelleffect_sound_1".
    auto soundOf = [](const R& rec, std::string name) -> const std::string* {
        for (const char* part : {"vol_", "rad_"}) {
            const std::size_t at = name.find(part);
            if (at != std::string::npos) name.erase(at, 4);
        }
        for (const auto& f : R::Fields())
            if (f.IsText() && name == f.name) return &(rec.*f.text);
        return nullptr;
    };
    Random r(seed);
    SkillSequence seq(r);
    for (auto& rec : t.Items) {
        seq.Next();
        rec.skill_id = seq.Id();
        rec.skill_level = seq.Level();
        // The field list walks all 43 texts and 20 floats without naming each one. Texts come
        // before their volumes and radii, which stay 0 when the sound is empty.
        for (const auto& f : R::Fields()) {
            const std::string name = f.name;
            if (f.IsText()) {
                const bool effect = name.find("effect_sound") != std::string::npos;
                if (r.Percent(effect ? 30 : 6)) {
                    const std::string package = r.Pick(kSoundPackages);
                    const std::string word = r.Pick(kSoundWords);
                    rec.*f.text = package + "." + word + Format("_%02ld", r.Between(1, 12));
                }
            } else if (f.kind == tables::FieldKind::Float32) {
                const bool volume = name.find("_vol") != std::string::npos;
                const std::string* sound = soundOf(rec, name);
                const bool used = sound ? !sound->empty() : r.Percent(70);
                if (used) rec.*f.float32 = volume ? r.Pick(kVolumes) : r.Pick(kRadii);
            }
        }
    }
}

// What a kind on the command line makes: a table kind (an index into tables::kTableKinds) under
// its short name, or "name-local", SkillName with a localized client's texts.
struct SampleKind {
    std::size_t table;
    bool local;
};
constexpr const char* kLocalName = "name-local";

std::optional<SampleKind> SampleKindOf(const std::string& word)
{
    if (word == kLocalName) return SampleKind{tables::TableKindOfKey("name").value(), true};
    if (const std::optional<std::size_t> table = tables::TableKindOfKey(word)) return SampleKind{*table, false};
    return std::nullopt;
}

// The kinds as the usage line lists them: "name|grp|sound|name-local".
std::string KindWords()
{
    return tables::KindsText(&tables::TableKind::key, "|", "|") + "|" + kLocalName;
}

// Writes a table of the kind with rows records made from the seed, with the table class's Save.
void MakeTable(const SampleKind& kind, std::int32_t rows, std::uint64_t seed, const std::string& path)
{
    tables::WithTableType(kind.table, [&](auto type) {
        typename decltype(type)::type t(rows);
        FillRecords(t, seed, kind.local);
        t.Save(path, nullptr);
    });
}

// A whole non-negative decimal number no larger than max, or false.
bool ParseCount(const std::string& text, std::uint64_t max, std::uint64_t& out)
{
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (v > (max - digit) / 10) return false;
        v = v * 10 + digit;
    }
    out = v;
    return true;
}

int Usage(const std::string& why)
{
    std::fprintf(stderr, "samplemaker: %s\nusage: samplemaker <%s> <rows> <output-plain-file> [seed]\n", why.c_str(),
                 KindWords().c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5) return Usage("wrong number of arguments");
    const std::string kind = argv[1];
    const std::string path = argv[3];
    std::uint64_t rows = 0, seed = 1;
    if (!ParseCount(argv[2], kMaxRows, rows)) return Usage("rows must be a whole number from 0 to 10000000");
    if (argc == 5 && !ParseCount(argv[4], UINT64_MAX, seed)) return Usage("seed must be a whole number");
    if (path.empty()) return Usage("the output path is empty");
    try {
        const std::optional<SampleKind> sampleKind = SampleKindOf(kind);
        if (!sampleKind) return Usage("unknown kind \"" + kind + "\"");
        MakeTable(*sampleKind, static_cast<std::int32_t>(rows), seed, path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "samplemaker: %s\n", e.what());
        return 1;
    }
    return 0;
}
