// The fonts the game ships are trimmed to a few alphabets: every text of every language must
// still find its glyphs in each font a locale may draw it with.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/Paths.h"
#include "engine/l10n/Localization.h"
#include "engine/render/Text.h"

using namespace qm;
namespace fs = std::filesystem;

namespace {

/// "U+0041 U+2212" for a failure message.
std::string Codes(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) out += fmt::format("{}U+{:04X}", out.empty() ? "" : " ", static_cast<uint32_t>(c));
    return out;
}

/// Every font a shipped locale names, and the default font that draws a text with none.
std::set<std::string> ShippedFontFiles() {
    std::set<std::string> files{Font::kDefaultPath};
    for (const LocaleInfo& l : LocalizationSystem::DefaultLocales())
        for (const auto& [entry, file] : l.fonts) files.insert(file);
    return files;
}

TEST(ShippedFonts, EveryTextOfEveryLanguageHasItsGlyphsInEachFontItMayBeDrawnWith) {
    for (const LocaleInfo& locale : LocalizationSystem::DefaultLocales()) {
        std::vector<std::string> files{Font::kDefaultPath};
        for (const auto& [entry, file] : locale.fonts) files.push_back(file);
        const fs::path tables = Paths::ContentDir() / "strings" / locale.code;
        ASSERT_TRUE(fs::is_directory(tables)) << tables;
        size_t entries = 0;
        for (const auto& table : fs::directory_iterator(tables)) {
            std::ifstream in(table.path());
            const auto j = nlohmann::json::parse(in, nullptr, false);
            ASSERT_TRUE(j.is_object()) << table.path();
            for (const auto& [key, value] : j.items()) {
                ASSERT_TRUE(value.is_string()) << table.path() << " " << key;
                ++entries;
                for (const std::string& file : files) {
                    const Font font = Font::Load(file);
                    const std::u32string missing = MissingGlyphs(value.get<std::string>(), font);
                    EXPECT_TRUE(missing.empty())
                        << locale.code << " " << table.path().filename().string() << " \"" << key
                        << "\": " << font.path() << " lacks " << Codes(missing);
                }
            }
        }
        EXPECT_GT(entries, 0u) << locale.code;
    }
}

TEST(ShippedFonts, TheShippedTrimIsWhatDrawsAndItReportsWhatItLacks) {
    const fs::path fonts = Paths::ContentDir() / "fonts";
    struct Case {
        const char* text;
        std::u32string missing;
    } cases[] = {
        {"Stäbe, Bâton, Bastón, Посох, Ёжик", U""},
        {"−5 … «x» — „y“ ¡z! ¿w? № € ₽ ×2", U""},
        {"line one\nline\ttwo", U""},  // layout characters are not drawn
        {"Ok 中 ok 中", U"中"},        // outside the trim, reported once
        {"Ա then 😀 then Ա", U"Ա😀"},    // two- and four-byte sequences
    };
    for (const std::string& file : ShippedFontFiles()) {
        const Font font = Font::Load(file);
        // The game's own copy is the one in use, not a whole system font.
        EXPECT_EQ(fs::path(font.path()).parent_path(), fonts) << file;
        for (const Case& c : cases) {
            EXPECT_EQ(Codes(MissingGlyphs(c.text, font)), Codes(c.missing)) << font.path() << ": " << c.text;
        }
    }
}

}  // namespace
