#pragma once
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/enemies/Spawning.h"

namespace qm {
class Scene;
}
namespace qm::game {
/// The battle scene, "GameScene".
void BuildGameScene(Scene& s);

/// The authored enemy places are for a 16:9 screen; on a screen of width/height `aspect`
/// their distances from the field's middle scale by this factor.
float EnemyPlaceScale(float aspect);
/// The authored places scaled for a screen of width/height `aspect`.
SpawnPlacement PlacementForScreen(const SpawnPlacement& authored, float aspect);
/// Keeps the enemies' places inside the screen's width, at start and after every change of
/// the window's shape; shooters already standing in the field move with their places.
class EnemyPlacesForScreen : public Component {
public:
    QM_COMPONENT(EnemyPlacesForScreen)
    Ref<EnemySpawner> spawner;
    /// The places as authored (for a 16:9 screen).
    SpawnPlacement authored;

    void Start() override { Follow(); }
    void Update() override { Follow(); }

private:
    void Follow();
    float scale_ = 0;
};

/// Dots the dotted path needs for the slowest ball to cross `fieldWidth` at full force.
int DotsToCrossField(float fieldWidth, float slowestBallSpeed, float fixedDeltaTime);
}  // namespace qm::game
