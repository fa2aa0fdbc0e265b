/*
 * Holds the current advert gate and analytics sink, which start as defaults that continue at once
 * and do nothing. Passing null to a setter restores the default, so the accessors can dereference
 * without a check.
 */
#include "game/core/SceneServices.h"

namespace qm::SceneServices {
namespace {
struct ImmediateGate : IInterstitialGate {
    void ShowInterstitial(const std::string&, std::function<void()> continueLoad) override { continueLoad(); }
};
std::shared_ptr<IInterstitialGate> g_gate = std::make_shared<ImmediateGate>();
std::shared_ptr<IAnalyticsSink> g_sink = std::make_shared<IAnalyticsSink>();
}  // namespace

// Fetch this reference afresh for each use: installing another gate may destroy the old one.
IInterstitialGate& Interstitials() { return *g_gate; }
IAnalyticsSink& Analytics() { return *g_sink; }
void SetInterstitials(std::shared_ptr<IInterstitialGate> gate) {
    g_gate = gate ? std::move(gate) : std::make_shared<ImmediateGate>();
}
void SetAnalytics(std::shared_ptr<IAnalyticsSink> sink) {
    g_sink = sink ? std::move(sink) : std::make_shared<IAnalyticsSink>();
}
}  // namespace qm::SceneServices
