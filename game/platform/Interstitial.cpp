/*
 * Stands between the game, which asks for a rewarded video and hands over an action, and a
 * provider, which loads the video and reports back. ShowRewardedVideo opens a short window for one
 * action, OnRewardedVideoRewarded fills it, ReportRewarded runs the action and ReportClosed drops
 * what is left. The flags below are shared by these calls, so the provider's close report is what
 * allows a next video to start.
 */
#include "game/platform/Interstitial.h"

#include "engine/core/Log.h"

namespace qm {

Signal<> Interstitial::onRewardedVideoReady;
Signal<> Interstitial::onRewardedVideoStart;
Signal<> Interstitial::onRewardedVideoRewarded;
Signal<> Interstitial::onRewardedVideoClosed;

namespace {
IRewardedVideo* g_provider = nullptr;
bool g_ready = false;
bool g_showing = false;
// Set by a ShowRewardedVideo that started a video, until the caller hands its action.
bool g_awaitingAction = false;
// Whether the video on screen has paid already: one video, one reward.
bool g_rewardPaid = false;
std::function<void()> g_pending;
}  // namespace

bool Interstitial::isRewardedVideoReady() {
    // Latches: once seen loaded, the answer stays true even after the video is used, until
    // ResetStatics.
    if (g_provider && g_provider->IsLoaded()) g_ready = true;
    return g_ready;
}

bool Interstitial::Stat_RewardIsLoaded() { return g_provider && g_provider->IsLoaded(); }

void Interstitial::ShowRewardedVideo() {
    g_awaitingAction = false;
    if (g_showing) {
        // A second tap while the first video plays must not queue a second reward.
        Log::Info("A rewarded video is already on screen");
        return;
    }
    if (!g_provider || !g_provider->IsLoaded()) {
        Log::Info("No rewarded video is loaded");
        return;
    }
    // State is set before Show() so that a provider reporting from inside that call already finds
    // a video on screen that has not paid.
    g_pending = nullptr;
    g_rewardPaid = false;
    g_showing = true;
    g_awaitingAction = true;
    if (!g_provider->Show()) {
        g_showing = false;
        g_awaitingAction = false;
        Log::Warn("The rewarded video could not be shown");
    }
}

void Interstitial::OnRewardedVideoRewarded(std::function<void()> action) {
    if (!g_awaitingAction) {
        Log::Info("Reward action dropped: no rewarded video was started for it");
        return;
    }
    g_awaitingAction = false;
    g_pending = std::move(action);
}

void Interstitial::ReportLoaded() {
    g_ready = true;
    onRewardedVideoReady();
}

void Interstitial::ReportStarted() { onRewardedVideoStart(); }

void Interstitial::ReportRewarded() {
    if (!g_showing || g_rewardPaid) return;
    g_rewardPaid = true;
    // Moved out and cleared before the call, so the action no longer sits in the shared slot while
    // it runs.
    auto action = std::move(g_pending);
    g_pending = nullptr;
    if (action) action();
    onRewardedVideoRewarded();
}

void Interstitial::ReportClosed() {
    g_showing = false;
    g_awaitingAction = false;
    g_pending = nullptr;  // closed early: its action never pays later
    onRewardedVideoClosed();
}

bool Interstitial::IsShowing() { return g_showing; }

IRewardedVideo* Interstitial::Provider() { return g_provider; }

void Interstitial::SetProvider(IRewardedVideo* provider) { g_provider = provider; }

void Interstitial::ResetStatics() {
    g_provider = nullptr;
    g_ready = false;
    g_showing = false;
    g_awaitingAction = false;
    g_rewardPaid = false;
    g_pending = nullptr;
    onRewardedVideoReady.DisconnectAll();
    onRewardedVideoStart.DisconnectAll();
    onRewardedVideoRewarded.DisconnectAll();
    onRewardedVideoClosed.DisconnectAll();
}

}  // namespace qm
