#pragma once
// The rewarded-video facade the rest of the game uses: is a video ready, show it,
// then run a reward action once the video has been watched to the end.
//
//     Interstitial::ShowRewardedVideo();
//     Interstitial::OnRewardedVideoRewarded([] { GiveReward(); });
//
// The action is tied to the video that the call just before it started: it runs
// once, when that video reports its reward, and is dropped when that video closes
// early or when no video started (so it can never pay for a later video).
#include <functional>

#include "engine/core/Signal.h"

namespace qm {

/// What an advert network (or the desktop stand-in) offers the facade.
class IRewardedVideo {
public:
    virtual ~IRewardedVideo() = default;
    /// The rewarded video's present loaded state.
    virtual bool IsLoaded() const = 0;
    /// Starts the loaded video; false when none could be shown. The provider then reports
    /// through Interstitial::ReportRewarded (watched to the end) and ReportClosed (always).
    virtual bool Show() = 0;
};

class Interstitial {
public:
    /// True once a loaded rewarded video has been seen; never falls back during the run.
    /// Callers that need the present state ask Stat_RewardIsLoaded().
    static bool isRewardedVideoReady();
    /// The present loaded state of the advert layer's rewarded video (false without one).
    static bool Stat_RewardIsLoaded();
    /// Shows the rewarded video; nothing happens when none is loaded or one is on screen.
    static void ShowRewardedVideo();
    /// Runs `action` once when the video just started is watched to the end.
    static void OnRewardedVideoRewarded(std::function<void()> action);

    /// Raised when a rewarded video has finished loading.
    static Signal<> onRewardedVideoReady;
    static Signal<> onRewardedVideoStart;
    /// Raised when a video has been watched to the end, after its own reward action ran.
    static Signal<> onRewardedVideoRewarded;
    static Signal<> onRewardedVideoClosed;

    /// The advert layer in use (null: none, no video is ever ready).
    static IRewardedVideo* Provider();
    static void SetProvider(IRewardedVideo* provider);

    /// Reports from the advert layer.
    static void ReportLoaded();
    static void ReportStarted();
    static void ReportRewarded();
    static void ReportClosed();

    /// Whether a video started by ShowRewardedVideo is on screen.
    static bool IsShowing();
    /// Forgets the provider, the pending action and every subscriber (a new run in tests).
    static void ResetStatics();
};

}  // namespace qm
