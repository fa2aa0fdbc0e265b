// Every test program runs with the same surroundings, however it is started
// (ctest, a debugger, by hand): off-screen video, no sound device, the project's
// content folders, and no world-time request (tests never reach the network).
#include <cstdlib>

namespace {
const bool g_env = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("QM_CONTENT_DIR", QM_SOURCE_DIR "/content", 0);
    setenv("QM_BUILD_CONTENT_DIR", QM_BINARY_DIR "/content", 0);
    setenv("QM_WORLD_TIME", "off", 0);
    return true;
}();
}  // namespace
