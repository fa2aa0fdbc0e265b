#pragma once
// "TestScene": the toolkit at work on one screen. A mage of capsule parts stands under
// animation until a ball strikes it and it falls as a rag doll; a shield shatters and its
// pieces fade; a brazier burns and pooled impact effects pop; every easing runs side by side;
// a button, a toggle, a slider and a scroll view take (scripted, then real) pointer input;
// a line of text switches between English and German every second. Leaving it (its Back
// button or the back key) returns to the menu in the player's own language.
namespace qm {
class Scene;
}

namespace qm::game {

void BuildTestScene(Scene& s);
/// Back to the menu.
void LeaveTestScene();

}  // namespace qm::game
