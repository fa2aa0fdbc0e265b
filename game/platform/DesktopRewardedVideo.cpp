/*
 * Plays a make-believe rewarded advert on desktop and reports it through Interstitial as its
 * provider. A request waits out the load time, Show opens a panel with a countdown, and Finish
 * closes it, reports the result and requests the next video. Update drives both waits by unscaled
 * time, so a slowed or paused game clock does not hold them up. InstallDesktopRewardedVideo sets
 * it up on the persistent scene.
 */
#include "game/platform/DesktopRewardedVideo.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"

namespace qm {

// Falls back to the defaults piece by piece: a missing or unreadable file, or one without the
// section, gives all of them, and a bad value loses only its own key.
DesktopVideoSettings ReadDesktopVideoSettings(const std::string& settingsPath) {
    DesktopVideoSettings s;
    std::ifstream f(settingsPath);
    if (!f) return s;
    // With exceptions turned off, broken JSON yields a discarded value, which the is_object test
    // below turns away.
    auto j = nlohmann::json::parse(f, nullptr, false);
    if (!j.is_object() || !j.contains("RewardedVideo")) return s;
    const auto& v = j["RewardedVideo"];
    if (!v.is_object()) {
        Log::Error("settings: \"RewardedVideo\" is not an object; the default video is used");
        return s;
    }
    auto seconds = [&](const char* key, float& out) {
        if (!v.contains(key)) return;
        // Zero is accepted and means no wait; -1 or "5" in quotes is logged and the default stays.
        if (v[key].is_number() && v[key].get<double>() >= 0)
            out = v[key].get<float>();
        else
            Log::Error("settings: RewardedVideo.{} must be a number of seconds", key);
    };
    seconds("LoadSeconds", s.LoadSeconds);
    seconds("WatchSeconds", s.WatchSeconds);
    if (v.contains("FailToLoad") && v["FailToLoad"].is_boolean()) s.FailToLoad = v["FailToLoad"].get<bool>();
    return s;
}

void DesktopRewardedVideo::Awake() {
    Interstitial::SetProvider(this);
    RequestVideo();
}

void DesktopRewardedVideo::OnDestroy() {
    // Another provider may have been set since Awake, and that one must stay.
    if (Interstitial::Provider() == this) Interstitial::SetProvider(nullptr);
}

void DesktopRewardedVideo::RequestVideo() {
    if (settings.FailToLoad) {
        // Warns on entering the failed state, not on each repeated request.
        if (state_ != State::Failed) Log::Warn("Rewarded video failed to load");
        state_ = State::Failed;
        return;
    }
    state_ = State::Loading;
    loadedAt_ = Engine::Current().unscaledTime() + settings.LoadSeconds;
}

void DesktopRewardedVideo::Update() {
    double now = Engine::Current().unscaledTime();
    if (state_ == State::Loading && now >= loadedAt_) {
        state_ = State::Loaded;
        Interstitial::ReportLoaded();
        return;
    }
    if (state_ != State::Showing) return;
    float left = SecondsLeft();
    // Rounded up, so 4.2 seconds left reads 5 and the last second reads 1, not 0.
    if (countdown_) countdown_->SetText(fmt::format("Reward in {}", static_cast<int>(std::ceil(left))));
    if (left <= 0) Finish(true);
}

float DesktopRewardedVideo::SecondsLeft() const {
    if (state_ != State::Showing) return 0;
    double left = startedAt_ + settings.WatchSeconds - Engine::Current().unscaledTime();
    return left > 0 ? static_cast<float>(left) : 0.0f;
}

bool DesktopRewardedVideo::Show() {
    if (state_ != State::Loaded) return false;
    // State and start time come before BuildPanel, whose closing Update needs both to fill in the
    // countdown.
    state_ = State::Showing;
    startedAt_ = Engine::Current().unscaledTime();
    BuildPanel();
    Log::Info("Rewarded video started");
    Interstitial::ReportStarted();
    return true;
}

void DesktopRewardedVideo::CloseEarly() {
    if (state_ != State::Showing) return;
    // The countdown may have run out in this very frame: then it was watched.
    Finish(SecondsLeft() <= 0);
}

void DesktopRewardedVideo::Finish(bool watched) {
    if (panel_) Destroy(panel_.get());
    panel_ = nullptr;
    countdown_ = nullptr;
    Log::Info("{}", watched ? "Rewarded video watched" : "Rewarded video closed early");
    // Like a network's video: the reward report first, then the close.
    if (watched) Interstitial::ReportRewarded();
    Interstitial::ReportClosed();
    // Comes after the reports. Until then the state is still Showing, so a Show called from one of
    // them returns false.
    RequestVideo();
}

void DesktopRewardedVideo::BuildPanel() {
    GameObject* canvasGo = CreateUIObject("RewardedVideoCanvas", gameObject());
    auto* canvas = canvasGo->AddComponent<Canvas>();
    canvas->sortingOrder = 29000;  // over every scene, under the scene fade
    canvas->ApplyScreen();
    // The dim cover catches every tap, so the game below cannot be played during the video.
    UI::FullScreenImage(canvasGo, "VideoCover", Color(0.04f, 0.04f, 0.08f, 0.94f), true);
    // The close button's offset is worked out from this size: half of 760 less half the button's
    // 150 less a margin of 14 gives 380 - 75 - 14 = 291. Change them together.
    UIImage* screen =
        UI::MakeImage(canvasGo, "VideoScreen", "", {760, 400}, {0, 10}, Color::FromHex("#23304a"));
    screen->raycastTarget = false;
    UI::MakeLabel(screen->gameObject(), "VideoTitle", "Advert", 54, {700, 90}, {0, 90});
    countdown_ = UI::MakeLabel(screen->gameObject(), "VideoCountdown", "", 40, {700, 70}, {0, -10});
    UI::MakeLabel(screen->gameObject(), "VideoHint", "Watch to the end for the reward", 26, {700, 50},
                  {0, -90}, TextAnchor::MiddleCenter, Color::FromHex("#c9d3e0"));
    // In the screen's top right corner: a corner of the canvas falls off a 4:3 screen.
    Button* close = UI::MakeButton(screen->gameObject(), "VideoCloseButton", "ui/button", {150, 64},
                                   {380 - 75 - 14, 200 - 32 - 14}, "Close", 28);
    // The listener holds a Ref and not a bare this, so a click after the component is destroyed
    // finds null and does nothing.
    Ref<DesktopRewardedVideo> self(this);
    close->onClick.AddListener([self] {
        if (self) self->CloseEarly();
    });
    panel_ = canvasGo;
    // Fills the empty countdown label at once instead of a frame later.
    Update();
}

DesktopRewardedVideo& InstallDesktopRewardedVideo(const DesktopVideoSettings& settings) {
    GameObject* go = Engine::Current().persistentScene().CreateObject("[REWARDED VIDEO]");
    // Settings before Awake, which requests the first video.
    go->SetActive(false);
    auto* v = go->AddComponent<DesktopRewardedVideo>();
    v->settings = settings;
    go->SetActive(true);
    return *v;
}

}  // namespace qm
