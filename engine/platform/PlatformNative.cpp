// The desktop (and any host that is not a web page): the game owns its loop and the disk.
#ifndef __EMSCRIPTEN__
#include <sched.h>

#include "engine/platform/Platform.h"

namespace qm::Platform {

bool InBrowser() { return false; }

void RunMainLoop(std::function<bool()> frame) {
    while (frame()) {
    }
}

void DataFolderChanged() {}

void RunWhenIdle() {
#ifdef SCHED_IDLE
    sched_param p{};
    sched_setscheduler(0, SCHED_IDLE, &p);  // 0: this thread; failure leaves it as it was
#endif
}

}  // namespace qm::Platform
#endif
