#pragma once
// Widgets of the settings screen: toggles of a group, the cycling background and
// trajectory buttons with their localised labels, and a toggle re-applier.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace qm {

class Toggle;
class Button;
class Text;

enum class SettingsToggleType : int32_t { TRAJECTORY = 0, BGIMAGE = 1, SOUNDS = 2, MUSIC = 3 };

/// One toggle of a settings group; `ID` is the value it stands for (1 = on, 0 = off for
/// sounds and music).
class SettingsToggle : public Component {
public:
    QM_COMPONENT(SettingsToggle)
    SettingsToggleType Type = SettingsToggleType::TRAJECTORY;
    int32_t ID = 0;
    Ref<Toggle> thisToggle;

    void Start() override;
    /// The toggle's value changed.
    void OnValueChanged(bool value);

private:
    int listener_ = 0;
};

/// The background button: cycles 1..N, random, or (isNoneBG) removes the picture.
class BackgroundSettings : public Component {
public:
    QM_COMPONENT(BackgroundSettings)
    bool isNoneBG = false;
    Ref<Button> _btn;
    Ref<Text> _textfield;
    int32_t saveIndex = 0;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Click();
    /// The label for a choice: the number, or the localised "RANDOM" for 0.
    void RefreshLabel(int32_t index);
    /// The choice after `current` among N pictures: 1..N, then 0 (random).
    static int32_t Next(int32_t current, int32_t count);

private:
    int locale_ = 0;
    bool started_ = false;
};

/// The aiming aid button: points and line in turn, or (isNone) switches the aid off.
class TrajectorySettings : public Component {
public:
    QM_COMPONENT(TrajectorySettings)
    bool isNone = false;
    Ref<Button> _btn;
    Ref<Text> _textfield;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Click();
    void RefreshLabel();
    /// 0 and 1 go to 2 (line), anything above 1 to 1 (points).
    static int32_t Next(int32_t current) { return current > 1 ? 1 : 2; }

private:
    int locale_ = 0;
    bool started_ = false;
};

/// Keeps the settings widgets on its object in step with the settings, whoever changes them
/// (the toggles, the cycling buttons or another screen).
class SettingsMirror : public Component {
public:
    QM_COMPONENT(SettingsMirror)
    void OnEnable() override;
    void OnDisable() override;
    void Refresh();

private:
    int settings_ = 0;
    void OnBackground();
};

/// Shows, on a language button, whether its language is the selected one; follows a change.
class LanguageMark : public Component {
public:
    QM_COMPONENT(LanguageMark)
    std::string code;       // the locale the button selects
    void Start() override;  // `code` is set after the component is added and enabled
    void OnEnable() override;
    void OnDisable() override;
    void Refresh();

private:
    int locale_ = 0;
};

/// Re-raises its toggle's value when its panel opens or closes, so the setting is re-applied.
class ToggleReinit : public Component {
public:
    QM_COMPONENT(ToggleReinit)
    Ref<Toggle> _toggle;
    void OnEnable() override;
    void OnDisable() override;

private:
    void Reapply();
};

}  // namespace qm
