#pragma once
namespace qm {
class Scene;
}
namespace qm::game {
/// The battle scene, "GameScene".
void BuildGameScene(Scene& s);
}  // namespace qm::game
