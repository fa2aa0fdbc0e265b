#pragma once
// What differs between the desktop and the browser, in one place: who drives the frame
// loop, whether threads exist, how the data folder is made durable, and the host's
// link opener and clipboard. Everything else in the engine and the game is the same code.
#include <functional>
#include <string>

namespace qm::Platform {

#ifdef __EMSCRIPTEN__
/// Built for the browser (or node): WebAssembly, one thread, the page owns the loop.
inline constexpr bool kWeb = true;
#else
inline constexpr bool kWeb = false;
#endif
/// Work may go to other threads (std::async with launch::async).
inline constexpr bool kThreads = !kWeb;

/// Whether the game runs inside a web page (false on the desktop and under node).
[[nodiscard]] bool InBrowser();

/// Runs `frame` once per display frame until it returns false. On the desktop this is a plain
/// loop and returns when the frame says stop; in a page the browser calls `frame` from its
/// animation callback and this call does not return (the page ends the run).
void RunMainLoop(std::function<bool()> frame);

/// Frames are paced by the host (the browser's animation callback): the renderer must never
/// wait for the display itself there, a wait would only stall the page.
inline constexpr bool kHostPacesFrames = kWeb;

/// Called after every committed save. In a page the data folder is a mount of the browser's
/// persistent storage (set up before main by the page) and is copied there now, so a closed
/// tab loses nothing that was committed. Nothing to do on the desktop or under node.
void DataFolderChanged();

/// Gives the calling thread the lowest priority: background work (decoding pictures, flushing
/// saves) then mostly fills idle time instead of delaying a frame on a busy core, yet is never
/// starved outright, since a frame may come to wait for it.
void LowerThreadPriority();

/// Opens a web address in the host's browser (a new tab in a page). False when it could not
/// (SDL_GetError() says why).
bool OpenUrl(const std::string& url);
/// Puts text on the host's clipboard. False when there is none.
bool SetClipboardText(const std::string& text);

}  // namespace qm::Platform
