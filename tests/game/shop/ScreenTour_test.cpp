// Every menu screen and dialog renders in every language at both phone shapes with no
// missing picture and no untranslated text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "game/scenes/Gallery.h"

namespace qm::test {
namespace {

TEST(ScreenTour, EveryScreenRendersWithNoMissingPictureOrUntranslatedText) {
    namespace fs = std::filesystem;
    fs::path out = fs::temp_directory_path() / ("qm_screen_tour_" + std::to_string(::getpid()));
    std::vector<std::string> problems;
    int rc = game::RenderScreenTour(out.string(), {{640, 480}, {840, 360}}, &problems, 0.35);
    for (const auto& p : problems) ADD_FAILURE() << p;
    EXPECT_EQ(rc, 0);
    size_t pngs = 0;
    for (auto& f : fs::directory_iterator(out)) pngs += f.path().extension() == ".png" ? 1 : 0;
    // 13 screens and dialogs, five languages, two shapes.
    EXPECT_EQ(pngs, 13u * 5u * 2u);
    std::error_code ec;
    fs::remove_all(out, ec);
}

}  // namespace
}  // namespace qm::test
