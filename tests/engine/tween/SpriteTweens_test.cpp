/*
 * Runs an alpha fade and then a full colour tween on one sprite, giving each 30 frames of 0.01 s
 * so its 0.2 s is over before the exact comparison.
 */
#include "engine/tween/SpriteTweens.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"

using namespace qm;

namespace {

TEST(SpriteTweens, FadeChangesOnlyAlphaAndColourTweensAllChannels) {
    Engine engine{EngineConfig{.virtualClock = true, .virtualFrameDt = 0.01}};

    auto* go = engine.CreateObject("sprite");
    auto* sr = go->AddComponent<SpriteRenderer>();
    sr->color = Color(0.2f, 0.4f, 0.6f, 1);
    DOFade(*sr, 0, 0.2f);
    engine.RunFrames(30);
    EXPECT_EQ(sr->color, Color(0.2f, 0.4f, 0.6f, 0));
    DOColor(*sr, Color(1, 0, 0, 1), 0.2f);
    engine.RunFrames(30);
    EXPECT_EQ(sr->color, Color(1, 0, 0, 1));
}

}  // namespace
