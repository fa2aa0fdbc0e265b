/*
 * Checks toggles in a group, the slider, the button's looks and what happens to event listeners
 * when an object is copied. Each test builds its widgets, drives them by pointer or by setters,
 * and compares values, looks and recorded callbacks. Toggles report to changes as their name with
 * + or -, in the order the callbacks fire, so the sequence is checked as well as the result.
 */
#include "UiFixture.h"

using namespace qm;
using namespace qm::test;

namespace {

class Widgets : public UiFixture {
protected:
    Toggle* MakeToggle(GameObject* parent, std::string name, Vec2 pos, ToggleGroup* group, bool on) {
        UIImage* bg = UI::MakeImage(parent, name, "", {80, 80}, pos);
        UIImage* check = UI::MakeImage(bg->gameObject(), "Checkmark", "", {60, 60});
        auto* t = bg->gameObject()->AddComponent<Toggle>();
        t->graphic = check;
        // The state is set before joining the group and the listener is added last, so nothing
        // that happens while building is recorded.
        t->SetIsOnWithoutNotify(on);
        t->SetGroup(group);
        t->onValueChanged.AddListener([this, name](bool v) { changes.push_back(name + (v ? "+" : "-")); });
        return t;
    }
    std::vector<std::string> changes;
};

TEST_F(Widgets, ToggleGroupKeepsExactlyOneOn) {
    GameObject* c = Canvas();
    auto* group = c->AddComponent<ToggleGroup>();
    Toggle* a = MakeToggle(c, "a", {-200, 0}, group, true);
    Toggle* b = MakeToggle(c, "b", {0, 0}, group, false);
    Toggle* d = MakeToggle(c, "d", {200, 0}, group, false);
    engine.Frame();
    EXPECT_EQ(b->graphic->crossFadeAlpha, 0.f);

    driver.TapAt(Screen({0, 0}));
    EXPECT_TRUE(b->isOn());
    EXPECT_FALSE(a->isOn());
    EXPECT_FALSE(d->isOn());
    // The old choice reports off before the new one reports on.
    EXPECT_EQ(changes, (std::vector<std::string>{"a-", "b+"}));
    EXPECT_EQ(b->graphic->crossFadeAlpha, 1.f);
    EXPECT_EQ(a->graphic->crossFadeAlpha, 0.f);

    changes.clear();
    driver.TapAt(Screen({0, 0}));
    EXPECT_TRUE(b->isOn()) << "the only toggle on cannot be switched off";
    EXPECT_TRUE(changes.empty());

    group->allowSwitchOff = true;
    driver.TapAt(Screen({0, 0}));
    EXPECT_FALSE(b->isOn());
    EXPECT_EQ(changes, (std::vector<std::string>{"b-"}));
    EXPECT_FALSE(group->AnyTogglesOn());

    // Set from code, the same rules hold.
    changes.clear();
    d->SetIsOn(true);
    // allowSwitchOff is still set, but it permits none on, not two: switching a on still puts d
    // off first.
    a->SetIsOn(true);
    EXPECT_EQ(group->ActiveToggles(), std::vector<Toggle*>{a});
    EXPECT_EQ(changes, (std::vector<std::string>{"d+", "d-", "a+"}));
}

TEST_F(Widgets, ToggleGroupSwitchesTheFirstOnWhenNoneIsAtStart) {
    GameObject* c = Canvas();
    auto* group = c->AddComponent<ToggleGroup>();
    Toggle* a = MakeToggle(c, "a", {-200, 0}, group, false);
    MakeToggle(c, "b", {0, 0}, group, false);
    // No toggle is on and switching off is not allowed, so the group has to choose by the end of
    // this frame.
    engine.Frame();
    EXPECT_TRUE(a->isOn());
}

TEST_F(Widgets, SliderFollowsThePointerAlongItsTrack) {
    GameObject* c = Canvas();
    GameObject* sliderGo = UI::MakeImage(c, "slider", "", {400, 40})->gameObject();
    auto* slider = sliderGo->AddComponent<Slider>();
    GameObject* fillArea = UI::Element(sliderGo, "Fill Area", {0, 0});
    fillArea->GetComponent<RectTransform>()->Stretch();
    UIImage* fill = UI::MakeImage(fillArea, "Fill", "", {0, 0});
    // The fill stretches over an area that itself covers the track, so its right anchor can be
    // read as the normalized value.
    fill->rectTransform()->Stretch();
    GameObject* handleArea = UI::Element(sliderGo, "Handle Slide Area", {0, 0});
    handleArea->GetComponent<RectTransform>()->Stretch();
    UIImage* handle = UI::MakeImage(handleArea, "Handle", "", {30, 50});
    slider->fillRect = fill->rectTransform();
    slider->handleRect = handle->rectTransform();
    slider->minValue = 10;
    slider->maxValue = 20;
    std::vector<float> values;
    slider->onValueChanged.AddListener([&](float v) { values.push_back(v); });
    engine.Frame();
    EXPECT_EQ(slider->value(), 10) << "clamped into range at start";

    // A press at a quarter of the track sets the value at once; drags move it without a threshold.
    driver.Down(Screen({-100, 0}));
    engine.Frame();
    // The track spans x -200 to 200, so -100 is 100 of 400 along it: 0.25 of the range of 10,
    // added to the minimum 10, gives 12.5.
    EXPECT_NEAR(slider->value(), 12.5f, 1e-3f);
    EXPECT_NEAR(slider->fillRect->anchorMax.x, 0.25f, 1e-4f);
    EXPECT_NEAR(handle->rectTransform()->ScreenCenter().x, Screen({-100, 0}).x, 0.01f);
    driver.Move(Screen({-98, 0}));
    engine.Frame();
    // -98 is 102 of 400, or 0.255, which gives 12.55. The slider follows although 2 pixels would
    // not turn a click into a drag.
    EXPECT_NEAR(slider->value(), 12.55f, 1e-3f);
    driver.Move(Screen({900, 0}));
    driver.Up(Screen({900, 0}));
    engine.Frame();
    EXPECT_EQ(slider->value(), 20) << "past the end stops at the maximum";
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), 20);

    slider->wholeNumbers = true;
    // 0.44 of the range is 14.4, which becomes 14 in whole numbers.
    slider->SetNormalizedValue(0.44f);
    EXPECT_EQ(slider->value(), 14);
    slider->interactable = false;
    // x 190 is 390 of 400 along the track and would give about 20, so a value still at 14 shows
    // that the press was ignored.
    driver.TapAt(Screen({190, 0}));
    EXPECT_EQ(slider->value(), 14);
}

TEST_F(Widgets, ButtonShowsPressedAndDisabledLooks) {
    GameObject* c = Canvas();
    Button* b = ClickButton(c, "b", {200, 100}, {});
    b->colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    b->colors.disabledColor = {1, 1, 1, 0.25f};
    driver.Down(Screen({}));
    engine.Frame();
    EXPECT_EQ(b->targetGraphic->tint, (Color{0.5f, 0.5f, 0.5f, 1}));
    driver.Up(Screen({}));
    engine.Frame();
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_NE(b->targetGraphic->tint, (Color{0.5f, 0.5f, 0.5f, 1}));
    b->interactable = false;  // a plain field change shows by the end of the frame
    engine.Frame();
    EXPECT_EQ(b->targetGraphic->tint.a, 0.25f);

    // Sprite swap: the pressed sprite shows while held.
    b->interactable = true;
    b->transition = Selectable::Transition::SpriteSwap;
    b->pressedSprite = UiSystem::current().WhiteSprite();
    driver.Down(Screen({}));
    engine.Frame();
    auto* img = static_cast<UIImage*>(b->targetGraphic.get());
    EXPECT_EQ(img->activeSprite(), UiSystem::current().WhiteSprite());
    driver.Up(Screen({}));
    engine.Frame();
    // The swap works through the override, which the release has to clear so that the image's own
    // sprite shows again.
    EXPECT_FALSE(img->overrideSprite.valid());
}

/// A receiver of bound clicks.
struct ClickTarget : Component {
    QM_COMPONENT(ClickTarget)
    int clicks = 0;
    std::string lastArg;
    bool CallMethod(std::string_view name) override {
        if (name == "Clicked") return ++clicks, true;
        return false;
    }
    bool CallMethod(std::string_view name, std::string_view arg) override {
        // A name other than Changed falls back to the form without an argument, so Clicked is also
        // reached by a caller that passes one.
        if (name != "Changed") return CallMethod(name);
        lastArg = arg;
        return true;
    }
};

TEST_F(Widgets, CopiesKeepBoundListenersPointedAtTheCopyAndDropRuntimeOnes) {
    auto tmpl = MakeTemplate("Card");
    tmpl->AddComponent<RectTransform>()->sizeDelta = {100, 100};
    tmpl->AddComponent<UIImage>();
    auto* target = tmpl->AddComponent<ClickTarget>();
    auto* button = tmpl->AddComponent<Button>();
    // The binding names a target and an operation, so a copy can point it at its own ClickTarget.
    // The lambda added below is a runtime listener, which copies do not get.
    button->onClick.AddBinding(target, "Clicked");
    int runtime = 0;
    button->onClick.AddListener([&] { ++runtime; });

    GameObject* c = Canvas();
    GameObject* copy = Instantiate(*tmpl, &c->transform());
    driver.TapAt(Screen({}));
    EXPECT_EQ(copy->GetComponent<ClickTarget>()->clicks, 1);
    EXPECT_EQ(target->clicks, 0) << "the template is never reached from a copy";
    EXPECT_EQ(runtime, 0);

    // Removing runtime listeners leaves the bound ones, as the shop's re-wiring expects.
    auto* b = copy->GetComponent<Button>();
    b->onClick.AddListener([&] { ++runtime; });
    // This listener was added to the copy itself, so runtime staying at 0 shows that the removal
    // took it, while the bound count goes from 1 to 2.
    b->onClick.RemoveAllListeners();
    driver.TapAt(Screen({}));
    EXPECT_EQ(copy->GetComponent<ClickTarget>()->clicks, 2);
    EXPECT_EQ(runtime, 0);

    // A toggle's value reaches a bound operation as text.
    auto* t = copy->AddComponent<Toggle>();
    t->onValueChanged.AddBinding(copy->GetComponent<ClickTarget>(), "Changed");
    t->SetIsOn(true);
    EXPECT_EQ(copy->GetComponent<ClickTarget>()->lastArg, "true");
}

}  // namespace
