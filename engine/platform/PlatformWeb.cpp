// WebAssembly: in a page the browser owns the loop and the data folder lives in IndexedDB;
// under node (the headless comparison runs) the loop is the game's and files are the host's.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <memory>

#include "engine/platform/Platform.h"

namespace qm::Platform {
namespace {
std::function<bool()> g_frame;

void OneFrame() {
    if (!g_frame || !g_frame()) {
        emscripten_cancel_main_loop();
        g_frame = nullptr;
    }
}
}  // namespace

// The copy runs in the background; one asked for while another is running is done after it, so
// the last committed save always reaches the browser's storage. The counts let a page (and the
// browser test) see when everything asked for has been written.
// clang-format off
EM_JS(void, qm_sync_data_folder, (), {
    if (!Module.qmDataMounted || typeof FS === 'undefined') return;
    var s = Module.qmSync || (Module.qmSync = {busy: false, again: false, requested: 0, finished: 0, failed: 0});
    s.requested++;
    if (s.busy) {
        s.again = true;
        return;
    }
    var run = function() {
        s.busy = true;
        s.again = false;
        FS.syncfs(false, function(err) {
            s.busy = false;
            if (err) {
                s.failed++;
                console.warn('Saved progress could not be copied to the browser storage: ' + err);
            } else {
                s.finished++;
            }
            if (s.again) run();
        });
    };
    run();
});

EM_JS(int, qm_in_browser, (), { return typeof window !== 'undefined' && typeof document !== 'undefined'; });
// clang-format on

bool InBrowser() { return qm_in_browser() != 0; }

void RunMainLoop(std::function<bool()> frame) {
    if (!InBrowser()) {
        while (frame()) {
        }
        return;
    }
    g_frame = std::move(frame);
    // Driven by the page's animation callback; the stack of the caller stays as it is.
    emscripten_set_main_loop(OneFrame, 0, 1);
}

void DataFolderChanged() { qm_sync_data_folder(); }

void LowerThreadPriority() {}

}  // namespace qm::Platform
#endif
