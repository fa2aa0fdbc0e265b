#pragma once
// What scene loading asks of the advertising and analytics services. The
// platform layer installs the real ones; until then a load goes on at once.
#include <functional>
#include <memory>
#include <string>

namespace qm {

class IInterstitialGate {
public:
    virtual ~IInterstitialGate() = default;
    /// Show an interstitial if one is due and ready, then call `continueLoad` exactly once.
    virtual void ShowInterstitial(const std::string& sceneName, std::function<void()> continueLoad) = 0;
    virtual void ShowBanner() {}
    virtual void HideBanner() {}
};

class IAnalyticsSink {
public:
    virtual ~IAnalyticsSink() = default;
    virtual void AppOpen() {}
    virtual void SceneEntered(const std::string& /*sceneName*/) {}
};

namespace SceneServices {
IInterstitialGate& Interstitials();
IAnalyticsSink& Analytics();
void SetInterstitials(std::shared_ptr<IInterstitialGate> gate);
void SetAnalytics(std::shared_ptr<IAnalyticsSink> sink);
}  // namespace SceneServices

}  // namespace qm
