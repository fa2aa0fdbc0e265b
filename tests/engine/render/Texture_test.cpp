// Picture files reach the GPU without a frame waiting for them: a texture asked for without
// waiting decodes in the background, and one decoded ahead is uploaded by an idle frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/Image.h"
#include "engine/render/detail/Device.h"

namespace qm::test {
namespace {

class TextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("qm_texture_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        Image img(4, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                img.Set(x, y, x < 2 ? Color32{255, 0, 0, 255} : Color32{0, 0, 255, 255});
        path = (dir / "page.png").string();
        ASSERT_TRUE(img.SavePNG(path));
        target = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(target, nullptr);
        renderer = SDL_CreateSoftwareRenderer(target);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        gen = Device::NewGeneration();
    }
    void TearDown() override {
        Device::Retire(gen);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (target) SDL_FreeSurface(target);
        std::filesystem::remove_all(dir);
    }

    // Draws the texture over the whole target and reads the pixel at (x, 0) as 0xRRGGBB.
    uint32_t DrawnAt(SDL_Texture* tex, int x) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, tex, nullptr, nullptr);
        SDL_RenderFlush(renderer);
        const auto* px = static_cast<const uint8_t*>(target->pixels) + x * 4;
        return (uint32_t{px[0]} << 16) | (uint32_t{px[1]} << 8) | px[2];
    }

    std::filesystem::path dir;
    std::string path;
    SDL_Surface* target = nullptr;
    SDL_Renderer* renderer = nullptr;
    uint64_t gen = 0;
};

TEST_F(TextureTest, AskingWithoutWaitingGivesNothingUntilTheBackgroundDecodeIsDone) {
    // A page of noise large enough that decoding it takes far longer than an ask.
    Image big(1024, 1024);
    uint32_t seed = 1;
    for (int y = 0; y < big.height; ++y)
        for (int x = 0; x < big.width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            big.Set(
                x, y,
                x < 512 ? Color32{255, 0, 0, 255} : Color32{0, 0, 255, static_cast<uint8_t>(seed >> 24 | 1)});
        }
    const std::string bigPath = (dir / "big.png").string();
    ASSERT_TRUE(big.SavePNG(bigPath));
    auto tex = Texture::FromFile(bigPath);
    ASSERT_NE(tex, nullptr);
    TextureImpl& t = tex->impl();
    // The first ask only starts the decode; once it is done, an ask gives the file's own pixels.
    EXPECT_EQ(t.Get(renderer, gen, false), nullptr);
    ASSERT_TRUE(t.decoding.valid());
    EXPECT_EQ(t.Get(renderer, gen, false), nullptr);  // asking again does not wait either
    t.decoding.wait();
    SDL_Texture* got = t.Get(renderer, gen, false);
    ASSERT_NE(got, nullptr);
    EXPECT_FALSE(t.decoding.valid());
    EXPECT_EQ(DrawnAt(got, 0), 0xff0000u);
    EXPECT_EQ(t.Get(renderer, gen, true), got);  // on the GPU now: no second upload
}

TEST_F(TextureTest, AnIdleFrameUploadsWhatWasDecodedAheadAndAWaitingAskNeverMisses) {
    auto ahead = Texture::FromFile(path);
    auto waited = Texture::FromFile(path);
    ASSERT_TRUE(ahead && waited);
    TextureImpl::UploadOneDecoded(renderer, gen);  // nothing decoded yet: nothing to do
    EXPECT_FALSE(ahead->impl().gpu.ValidFor(gen));

    ahead->Prefetch();
    ASSERT_TRUE(ahead->impl().decoding.valid());
    ahead->impl().decoding.wait();
    TextureImpl::UploadOneDecoded(renderer, gen);
    EXPECT_TRUE(ahead->impl().gpu.ValidFor(gen));
    EXPECT_FALSE(ahead->impl().decoding.valid());
    SDL_Texture* got = ahead->impl().Get(renderer, gen, false);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(DrawnAt(got, 1), 0xff0000u);

    // Read-backs and headless frames wait: the first ask gives the texture.
    SDL_Texture* now = waited->impl().Get(renderer, gen, true);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(DrawnAt(now, 2), 0x0000ffu);
}

}  // namespace
}  // namespace qm::test
