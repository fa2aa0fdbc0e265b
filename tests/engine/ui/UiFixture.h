#pragma once
// A small UI world for the tests: an engine on the virtual clock, one canvas at
// reference size (scale 1), and helpers that build widgets and push pointer events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiTestDriver.h"

namespace qm::test {

class UiFixture : public ::testing::Test {
protected:
    UiFixture() { engine.SetScreenSize(1280, 590); }

    Engine engine{EngineConfig{.virtualClock = true, .screenWidth = 1280, .screenHeight = 590}};
    UiTestDriver driver{engine};

    GameObject* Canvas(int order = 0, std::string name = "Canvas") {
        return CreateCanvas(std::move(name), order, {1280, 590}, 0.5f);
    }
    /// A button whose clicks are appended to `clicks` as its name.
    Button* ClickButton(GameObject* parent, std::string name, Vec2 size, Vec2 pos) {
        Button* b = UI::MakeButton(parent, name, "", size, pos);
        b->onClick.AddListener([this, name] { clicks.push_back(name); });
        return b;
    }
    /// Screen point (origin top-left) for a canvas point measured from the screen centre, y up.
    static Vec2 Screen(Vec2 fromCentre) { return {640 + fromCentre.x, 295 - fromCentre.y}; }

    std::vector<std::string> clicks;
};

}  // namespace qm::test
