/*
 * Runs the settings widgets: toggles and cycling buttons take the player's choice, and labels and
 * marks show it. A choice goes either straight to PlayerManager or out as an EventManager event.
 * SettingsMirror listens for both kinds of change and writes the current values back to labels and
 * toggles without notifying, so the update does not loop. Widgets with localised content connect
 * to the locale signal in OnEnable and drop it in OnDisable, so a hidden one catches up when it is
 * enabled again.
 */
#include "game/presentation/SettingsScreens.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/l10n/Localization.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"
#include "game/player/PlayerManager.h"
#include "game/presentation/BackgroundsManager.h"
#include "game/presentation/SoundsManager.h"

namespace qm {

namespace {
void ClickSound() { SoundsManager::PlaySound("ButtonClick", 1); }
}  // namespace

void SettingsToggle::Start() {
    if (!thisToggle) thisToggle = GetComponent<Toggle>();
    Toggle* t = thisToggle.get();
    if (!t) return;
    // The initial state is shown without notifying: opening the screen must not rewrite a setting.
    switch (Type) {
        // Start only ever switches a toggle on; one whose ID does not match keeps the state it
        // already had.
        case SettingsToggleType::TRAJECTORY:
            if (ID == PlayerManager::TrajectoryType()) t->SetIsOnWithoutNotify(true);
            break;
        case SettingsToggleType::BGIMAGE:
            if (ID == BackgroundsManager::BackgroundImage()) t->SetIsOnWithoutNotify(true);
            break;
        case SettingsToggleType::SOUNDS:
        case SettingsToggleType::MUSIC: {
            bool on = Type == SettingsToggleType::SOUNDS ? PlayerManager::Sounds() : PlayerManager::Music();
            // Sounds on matches the toggle with ID 1, sounds off the one with ID 0; music works
            // the same way.
            if ((on && ID == 1) || (!on && ID == 0)) t->SetIsOnWithoutNotify(true);
            break;
        }
    }
    // The listener tests this reference before use, so a call after the component is gone does
    // nothing.
    Ref<SettingsToggle> self(this);
    listener_ = t->onValueChanged.AddListener([self](bool v) {
        if (self) self->OnValueChanged(v);
    });
}

void SettingsToggle::OnValueChanged(bool value) {
    // A toggle of a group that goes off only says another one went on; acting on it would
    // apply the wrong value (or the same one twice).
    if (!value) return;
    switch (Type) {
        case SettingsToggleType::TRAJECTORY:
            // A choice already in effect sends nothing, which also makes a value re-raised by
            // ToggleReinit harmless when nothing has changed.
            if (ID != PlayerManager::TrajectoryType())
                EventManager::SendEvent(Events::SettingsChangeTrajectory, EventParam(static_cast<int>(ID)));
            break;
        case SettingsToggleType::BGIMAGE:
            if (ID != BackgroundsManager::BackgroundImage())
                EventManager::SendEvent(Events::SettingsChangeBGImage, EventParam(static_cast<int>(ID)));
            break;
        case SettingsToggleType::SOUNDS:
            // ID 1 means on and any other ID means off.
            if (PlayerManager::Sounds() != (ID == 1)) PlayerManager::SetSounds(ID == 1);
            break;
        case SettingsToggleType::MUSIC:
            if (PlayerManager::Music() != (ID == 1)) PlayerManager::SetMusic(ID == 1);
            break;
    }
}

// With 3 pictures, 0 goes to 1, 2 to 3, and 3 to 0 because 4 exceeds the count. With no pictures,
// 0 stays at 0.
int32_t BackgroundSettings::Next(int32_t current, int32_t count) {
    int32_t next = current + 1;
    return next > count ? 0 : next;
}

void BackgroundSettings::Start() {
    if (!_btn) _btn = GetComponent<Button>();
    if (!_textfield) _textfield = GetComponentInChildren<Text>(true);
    // An OnEnable that ran before this point left the label alone; later ones refresh it
    // themselves.
    started_ = true;
    if (!_btn) return;
    Ref<BackgroundSettings> self(this);
    _btn->onClick.AddListener([self] {
        if (self) self->Click();
    });
    if (!isNoneBG) RefreshLabel(BackgroundsManager::BackgroundImage());
}

void BackgroundSettings::OnEnable() {
    Ref<BackgroundSettings> self(this);
    locale_ = Localization::SelectedLocaleChanged().Connect([self](const LocaleInfo&) {
        // Repeats the index last shown, since a new language changes the wording and not the
        // choice.
        if (self && !self->isNoneBG) self->RefreshLabel(self->saveIndex);
    });
    // Catches up with a background or language change made while the widget was disabled.
    if (started_ && !isNoneBG) RefreshLabel(BackgroundsManager::BackgroundImage());
}

void BackgroundSettings::OnDisable() {
    if (locale_) Localization::SelectedLocaleChanged().Disconnect(locale_);
    locale_ = 0;
}

void BackgroundSettings::Click() {
    ClickSound();
    if (isNoneBG) {
        EventManager::SendEvent(Events::SettingsChangeBGImage,
                                EventParam(static_cast<int>(BackgroundsManager::kNone)));
        return;
    }
    // Steps from the setting in force, not from saveIndex, so a choice made by another widget is
    // continued correctly.
    int32_t next = Next(BackgroundsManager::BackgroundImage(),
                        static_cast<int32_t>(BackgroundsManager::Backgrounds().size()));
    RefreshLabel(next);
    EventManager::SendEvent(Events::SettingsChangeBGImage, EventParam(static_cast<int>(next)));
}

void BackgroundSettings::RefreshLabel(int32_t index) {
    // Stored before the text check because the pending callback below and the locale handler both
    // compare with or reuse it.
    saveIndex = index;
    if (!_textfield) return;
    if (index == BackgroundsManager::kRandom) {
        Ref<BackgroundSettings> self(this);
        Localization::LoadLocalizedSmartString("Game", "RANDOM")
            .Completed([self, index](const std::string& s) {
                // The text may arrive after another click. If the choice moved from random to 1
                // meanwhile, saveIndex is 1 while index is still random, so the late text is
                // dropped and "1" stays.
                if (self && self->_textfield && self->saveIndex == index) self->_textfield->SetText(s);
            });
    } else if (index == BackgroundsManager::kNone) {
        _textfield->SetText(Localization::GetString("Game", "NONE"));
    } else {
        _textfield->SetText(std::to_string(index));
    }
}

void TrajectorySettings::Start() {
    if (!_btn) _btn = GetComponent<Button>();
    if (!_textfield) _textfield = GetComponentInChildren<Text>(true);
    started_ = true;
    if (!_btn) return;
    Ref<TrajectorySettings> self(this);
    _btn->onClick.AddListener([self] {
        if (self) self->Click();
    });
    if (!isNone) RefreshLabel();
}

void TrajectorySettings::OnEnable() {
    Ref<TrajectorySettings> self(this);
    locale_ = Localization::SelectedLocaleChanged().Connect([self](const LocaleInfo&) {
        if (self && !self->isNone) self->RefreshLabel();
    });
    if (started_ && !isNone) RefreshLabel();
}

void TrajectorySettings::OnDisable() {
    if (locale_) Localization::SelectedLocaleChanged().Disconnect(locale_);
    locale_ = 0;
}

void TrajectorySettings::Click() {
    ClickSound();
    if (isNone) {
        PlayerManager::SetTrajectoryType(0);
        return;
    }
    // The new type must be stored first, because RefreshLabel reads it back from PlayerManager.
    // From 0 the clicks give 2, 1, 2 and so on.
    PlayerManager::SetTrajectoryType(Next(PlayerManager::TrajectoryType()));
    RefreshLabel();
}

void TrajectorySettings::RefreshLabel() {
    if (!_textfield) return;
    Ref<Text> label = _textfield;
    // Type 0, the aid switched off, also reads "LINE"; only type 1 reads "POINT".
    const char* entry = PlayerManager::TrajectoryType() == 1 ? "POINT" : "LINE";
    Localization::LoadLocalizedSmartString("Game", entry).Completed([label](const std::string& s) {
        if (label) label->SetText(s);
    });
}

// Repeats the refresh from OnEnable, which may have compared against a code that was still empty.
void LanguageMark::Start() { Refresh(); }

void LanguageMark::OnEnable() {
    Ref<LanguageMark> self(this);
    locale_ = Localization::SelectedLocaleChanged().Connect([self](const LocaleInfo&) {
        if (self) self->Refresh();
    });
    Refresh();
}

void LanguageMark::OnDisable() {
    if (locale_) Localization::SelectedLocaleChanged().Disconnect(locale_);
    locale_ = 0;
}

void LanguageMark::Refresh() {
    auto* img = GetComponent<UIImage>();
    if (!img) return;
    const LocaleInfo* selected = Localization::SelectedLocale();
    // With no selected locale the button gets the plain sprite.
    img->SetSprite(selected && selected->code == code ? "ui/button_green" : "ui/button");
}

void SettingsMirror::OnEnable() {
    Ref<SettingsMirror> self(this);
    settings_ = PlayerManager::onSettingsChanged.Connect([self] {
        if (self) self->Refresh();
    });
    // The background choice is read from BackgroundsManager rather than PlayerManager, so its
    // change is followed through its own event.
    EventManager::StartListening(Events::SettingsChangeBGImage, this, &SettingsMirror::OnBackground);
}

void SettingsMirror::OnDisable() {
    if (settings_) PlayerManager::onSettingsChanged.Disconnect(settings_);
    settings_ = 0;
    EventManager::StopListening(Events::SettingsChangeBGImage, this, &SettingsMirror::OnBackground);
}

void SettingsMirror::OnBackground() { Refresh(); }

void SettingsMirror::Refresh() {
    // The variants that switch a setting off are skipped, as their captions do not show a current
    // value.
    if (auto* t = GetComponent<TrajectorySettings>(); t && !t->isNone) t->RefreshLabel();
    if (auto* b = GetComponent<BackgroundSettings>(); b && !b->isNoneBG)
        b->RefreshLabel(BackgroundsManager::BackgroundImage());
    // Toggles of the same setting elsewhere on the screen show the new value without acting.
    Scene* scene = gameObject()->scene();
    (void)scene;
    for (SettingsToggle* st : Engine::Current().FindObjectsOfType<SettingsToggle>()) {
        // A toggle with no reference yet is passed over; its own Start shows the setting later.
        Toggle* tg = st->thisToggle.get();
        if (!tg) continue;
        // Turns the setting into the same numbering as ID, so one comparison serves all four
        // types.
        int32_t current = st->Type == SettingsToggleType::TRAJECTORY ? PlayerManager::TrajectoryType()
                          : st->Type == SettingsToggleType::BGIMAGE  ? BackgroundsManager::BackgroundImage()
                          : st->Type == SettingsToggleType::SOUNDS   ? (PlayerManager::Sounds() ? 1 : 0)
                                                                     : (PlayerManager::Music() ? 1 : 0);
        // When the trajectory goes from 2 to 1, the toggle with ID 1 goes on and the one with ID 2
        // goes off, neither reaching OnValueChanged.
        if ((st->ID == current) != tg->isOn()) tg->SetIsOnWithoutNotify(st->ID == current);
    }
}

void ToggleReinit::OnEnable() { Reapply(); }
void ToggleReinit::OnDisable() { Reapply(); }

void ToggleReinit::Reapply() {
    if (!_toggle) _toggle = GetComponent<Toggle>();
    // Calls the listeners with the present state without changing it. A SettingsToggle listening
    // here ignores false, and for true acts only if the setting differs from its ID.
    if (_toggle) _toggle->onValueChanged.Invoke(_toggle->isOn());
}

}  // namespace qm
