/*
 * Offers two start-up paths. One runs a coroutine that applies global settings, schedules the
 * scene change and then restores the stored language; the other relies on a delayed call by name.
 */
#include "game/core/InitController.h"

#include <SDL.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/l10n/Localization.h"
#include "game/core/Data_LoaderController.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/SceneServices.h"
#include "game/core/ScenesLoadManager.h"

namespace qm {

namespace {
Routine StartUp(InitController* self) {
    Log::SetEnabled(self->logging);
    // Never let the screen sleep during play (the engine's "never sleep" value).
    SDL_DisableScreenSaver();
    // Scheduled before the wait below, so the scene change does not depend on localisation
    // becoming ready. The callback belongs to this component and is lost if its object is
    // deactivated or destroyed within the two seconds.
    ExtensionMethods::Invoke(self, 2.0f, [] { ScenesLoadManager::LoadScene("MainScene", false); });
    SceneServices::Analytics().AppOpen();
    co_await WaitUntil([] { return Localization::IsInitialized(); });
    std::string stored = Data_LoaderController::GetString("Lang");
    // Exact, case-sensitive match; no match keeps the localisation system's own choice.
    const auto& locales = Localization::AvailableLocales();
    for (size_t i = 0; i < locales.size(); ++i) {
        if (locales[i].name == stored) {
            Localization::SelectLocale(static_cast<int>(i));
            break;
        }
    }
}
}  // namespace

void InitController::Start() { StartRoutine(StartUp(this)); }

void InitScene::Start() {
    // The name must equal the string tested in CallMethod; an unmatched name goes to the base
    // class instead.
    Invoke("LoadMenu", 3.0f);
    SceneServices::Analytics().AppOpen();
}

bool InitScene::CallMethod(std::string_view name) {
    if (name == "LoadMenu") {
        Engine::Current().LoadScene("Menu");
        return true;
    }
    return Component::CallMethod(name);
}

}  // namespace qm
