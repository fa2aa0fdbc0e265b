#include <SDL.h>

#include "engine/platform/Platform.h"

namespace qm::Platform {

// SDL serves both hosts: the desktop's URL opener and clipboard, and the page's window.open and
// clipboard API. The platform layer sits below the log; callers say what failed.
bool OpenUrl(const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; }

bool SetClipboardText(const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; }

}  // namespace qm::Platform
