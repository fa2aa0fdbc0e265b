#pragma once
// The engine scene load behind every scene change, with the optional advert step.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace qm {

/// The scene to load once an advert step is over.
class Status_Scene {
public:
    static Status_Scene& Inst();
    std::string scene_forLoad = "MainScene";
};

/// A flag carried across the consent step.
class Tolm_AdStatus {
public:
    static Tolm_AdStatus& Inst();
    bool bool_FirstEnterAfterConsent = false;
};

class Tolm_ScenesLoader : public Component {
public:
    QM_COMPONENT(Tolm_ScenesLoader)
    static Ref<Tolm_ScenesLoader> Instance;
    /// Counts advert-enabled loads of "MainScene"; the rate prompt reads it.
    static int countSceneMainForRateUs;
    std::string Priv_NameScene;

    void Awake() override;
    /// Changes the scene now, possibly through an interstitial.
    void Load_Scene(const std::string& scene_name, bool statusShowInter);
    /// Loads at once, without advert.
    void Forced_LoadScene(const std::string& name_sceneForLoad);
};

}  // namespace qm
