// The desktop (and any host that is not a web page): the game owns its loop and the disk.
#ifndef __EMSCRIPTEN__
#include <sys/resource.h>
#include <unistd.h>

#include "engine/platform/Platform.h"

namespace qm::Platform {

bool InBrowser() { return false; }

void RunMainLoop(std::function<bool()> frame) {
    while (frame()) {
    }
}

void DataFolderChanged() {}

void LowerThreadPriority() {
    // On Linux a priority set with a thread's own id applies to that thread alone.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);  // failure leaves it as it was
}

}  // namespace qm::Platform
#endif
