#pragma once
// The rewarded video of the desktop build: after a short load it can be shown as a
// full-screen panel with a countdown. It pays only when the countdown runs out; the
// Close button ends it early and pays nothing. A setting makes it fail to load.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/platform/Interstitial.h"

namespace qm {

class Text;
class GameObject;

/// Build settings of the desktop video ("RewardedVideo" in content/settings.json).
struct DesktopVideoSettings {
    float LoadSeconds = 1.5f;   ///< real seconds until a video is loaded
    float WatchSeconds = 5.0f;  ///< length of the video
    bool FailToLoad = false;    ///< never loads (tests the no-video paths by hand)
};

/// Reads the "RewardedVideo" object of a settings file; defaults for what is missing or bad.
DesktopVideoSettings ReadDesktopVideoSettings(const std::string& settingsPath);

class DesktopRewardedVideo : public Component, public IRewardedVideo {
public:
    QM_COMPONENT(DesktopRewardedVideo)
    DesktopVideoSettings settings;

    enum class State { Loading, Failed, Loaded, Showing };

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    bool IsLoaded() const override { return state_ == State::Loaded; }
    bool Show() override;
    /// The Close button: ends the video now; pays nothing unless it had run to the end.
    void CloseEarly();
    State state() const { return state_; }
    /// Real seconds left of the video on screen.
    float SecondsLeft() const;
    GameObject* panel() const { return panel_.get(); }

private:
    void RequestVideo();
    void Finish(bool watched);
    void BuildPanel();

    State state_ = State::Loading;
    double loadedAt_ = 0;
    double startedAt_ = 0;
    Ref<GameObject> panel_;
    Ref<Text> countdown_;
};

/// Puts the desktop video on the persistent scene and makes it the facade's provider.
DesktopRewardedVideo& InstallDesktopRewardedVideo(const DesktopVideoSettings& settings);

}  // namespace qm
