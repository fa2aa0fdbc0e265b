// Animation clip text: parsing never throws, and what it gives stays inside the bounds
// the animator relies on, so sampling and the event walk always end.
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "fuzz/FuzzSupport.h"

using namespace qm;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Quiet();
    std::vector<std::string> problems;
    auto clip = ParseAnimationClip(fuzz::Text(data, size), "fuzz.json", problems);
    if (!clip) return 0;
    if (!(clip->length >= kMinClipLength && clip->length <= kMaxClipLength))
        fuzz::Fail("clip length out of bounds");
    if (clip->tracks.size() > kMaxClipTracks || clip->events.size() > kMaxClipEvents)
        fuzz::Fail("clip lists out of bounds");
    std::size_t fired = 0;
    clip->EventsBetween(0.0, 1e6, [&](const AnimationEvent&) { ++fired; });
    if (fired > clip->events.size() * static_cast<std::size_t>(kMaxEventPasses))
        fuzz::Fail("the event walk is not bounded");
    for (const auto& t : clip->tracks)
        (void)t.rotation.Sample(clip->length * 0.5f, 0, clip->length, clip->loop);
    (void)clip->RootMotion(0, clip->length);
    return 0;
}
