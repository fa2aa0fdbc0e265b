#pragma once
// What the equipment buffs do to the mage's balls: a shorter charge when a ball is
// made, more damage, a fan of copies and steal chances when it is fired.
namespace qm {

class Ball;

namespace BallBuffs {

/// The creation hook: ChargeTime x (1 - capped charge-time share).
Ball& BallCreate(Ball& ball);
/// The launch hook, right after the ball was fired: damage increase, fan copies (kept in
/// ball.clones, each a launched clone with the ball's charge state), then the steal rolls.
Ball& BallLaunch(Ball& ball);

}  // namespace BallBuffs
}  // namespace qm
