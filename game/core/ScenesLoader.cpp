/*
 * Performs the engine load, either directly or after the interstitial gate continues. The
 * requested name is kept in a shared object and read back when the gate calls, so a newer request
 * made in the meantime decides which scene loads.
 */
#include "game/core/ScenesLoader.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "game/core/SceneServices.h"

namespace qm {

Ref<Tolm_ScenesLoader> Tolm_ScenesLoader::Instance;
int Tolm_ScenesLoader::countSceneMainForRateUs = 1;

Status_Scene& Status_Scene::Inst() {
    static Status_Scene s;
    return s;
}

Tolm_AdStatus& Tolm_AdStatus::Inst() {
    static Tolm_AdStatus s;
    return s;
}

void Tolm_ScenesLoader::Awake() {
    // The first live loader keeps the role, and a later duplicate destroys its own object.
    if (Instance && Instance.get() != this) {
        Destroy(gameObject());
        return;
    }
    Instance = this;
}

void Tolm_ScenesLoader::Load_Scene(const std::string& scene_name, bool statusShowInter) {
    Status_Scene::Inst().scene_forLoad = scene_name;
    if (!statusShowInter) {
        Forced_LoadScene(Status_Scene::Inst().scene_forLoad);
        return;
    }
    bool eligible = scene_name == "MainScene" || scene_name == "GameScene" ||
                    scene_name == "MainSceneMultiplayer" || scene_name == "MultiplayerScene";
    if (!eligible) {
        // Not an advert scene (the developer test scene): load it without one rather than doing nothing.
        Forced_LoadScene(Status_Scene::Inst().scene_forLoad);
        return;
    }
    // The counter starts at 1, so the first advert-enabled load of this scene makes it 2; loads
    // without adverts return earlier and are not counted.
    if (scene_name == "MainScene") ++countSceneMainForRateUs;
    Ref<Tolm_ScenesLoader> self(this);
    SceneServices::Interstitials().ShowInterstitial(scene_name, [self] {
        if (self) self->Forced_LoadScene(Status_Scene::Inst().scene_forLoad);
    });
}

void Tolm_ScenesLoader::Forced_LoadScene(const std::string& name) {
    Log::Info("Forced_LoadScene");
    Priv_NameScene = name;
    // Other scene names leave the banner as it was.
    if (name == "MainScene") SceneServices::Interstitials().HideBanner();
    if (name == "GameScene") SceneServices::Interstitials().ShowBanner();
    Engine::Current().LoadScene(name);
    SceneServices::Analytics().SceneEntered(name);
}

}  // namespace qm
