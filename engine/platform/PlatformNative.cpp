// The desktop (and any host that is not a web page): the game owns its loop and the disk.
#ifndef __EMSCRIPTEN__
#include "engine/platform/Platform.h"

namespace qm::Platform {

bool InBrowser() { return false; }

void RunMainLoop(std::function<bool()> frame) {
    while (frame()) {
    }
}

void DataFolderChanged() {}

}  // namespace qm::Platform
#endif
