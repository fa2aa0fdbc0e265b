#pragma once
// The battle and menu background: a numbered picture at half alpha, attached to the main
// camera, over a camera clear colour from a list. The choice is stored under
// "SettingsBGImage": 0 a random picture, 1..N that picture, 99 none.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "game/core/Manager.h"

namespace qm {

class EventParam;

class BackgroundsManager : public Manager {
public:
    QM_COMPONENT(BackgroundsManager)
    static constexpr std::string_view kStoreKey = "SettingsBGImage";
    static constexpr int32_t kNone = 99;
    static constexpr int32_t kRandom = 0;

    /// Camera clear colours, stepped through during a battle with kills.
    std::vector<Color> BackgroundsColors;
    /// The pictures (sprite names), number 1 first.
    std::vector<std::string> BackgroundsSprites;

    static Ref<BackgroundsManager> instance;
    static Ref<GameObject> currentBG;
    static int32_t currentBGIndex;
    static int32_t currentColorIndex;
    static int32_t backgroundImage;
    /// Kills of the running battle. Set by the statistics side (it builds above this folder);
    /// unset reads as 0, which redraws with a fresh random pick.
    static std::function<int()> KillsThisBattle;

    static const std::vector<std::string>& Backgrounds();
    static const std::vector<Color>& Colors();
    /// The stored choice (cached once read).
    static int32_t BackgroundImage();
    static void SetBackgroundImage(int32_t value);

    /// Reads the picture list and clear colours from a backgrounds.json list
    /// ({"sprite": ..., "clear": "#rrggbb"} rows); false (logged) when it cannot be read.
    bool LoadList(const std::string& path);

    void Init() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    /// Listener of "SettingsChangeBGImage": stores the choice and redraws.
    static void ChangeBackground(int32_t index);
    static void ResetForTests();

private:
    void OnChangeBGImage(const EventParam& p);
    void Redraw(int32_t index);
    int hook_ = 0;
    // Visual only: kept apart from the battle's random stream.
    std::mt19937 rng_{0x5eed};
};

}  // namespace qm
