/*
 * Applies the values worked out by BuffsManager to a ball at two moments, its creation and its
 * launch, changing the ball in place and returning the same reference. The fan of copies is turned
 * from the velocity of the ball's body, so the ball must already be moving when BallLaunch is
 * called.
 */
#include "game/combat/BallBuffs.h"

#include "engine/physics/Physics2D.h"
#include "game/player/buffs/BuffsManager.h"
#include "game/projectiles/Ball.h"

namespace qm::BallBuffs {

Ball& BallCreate(Ball& ball) {
    ball.ChargeTime = BuffsManager::BallChargeTime(ball.ChargeTime);
    return ball;
}

Ball& BallLaunch(Ball& ball) {
    BuffsManager::LaunchBuffs lb = BuffsManager::BallLaunch(ball.Damage);
    // Raised before the loop, because the copies take their damage from the ball.
    ball.Damage = lb.damage;
    if (lb.ballCount > 0) {
        Rigidbody2D* body = ball.body();
        // Read once, before the ball itself is turned, so the turns share one starting direction.
        Vec2 v = body ? body->velocity() : Vec2{};
        for (float turn : lb.cloneTurns) {
            GameObject* copy =
                Instantiate(*ball.gameObject(), ball.transform().position(), ball.transform().rotation());
            auto* clone = copy ? copy->GetComponent<Ball>() : nullptr;
            if (!clone) continue;
            clone->clones.clear();
            ball.clones.emplace_back(clone);
            clone->isClone = true;
            clone->Launch(0);
            // Set after Launch(0), so the turned velocity replaces whatever the launch left on the
            // body.
            if (Rigidbody2D* cb = clone->body()) cb->SetVelocity(v.Rotated(turn));
            clone->isLaunched = true;
            clone->isCharged = ball.isCharged;
            // A copy carries what the fired ball carries, steals excepted (drawn below, for the ball only).
            clone->Damage = ball.Damage;
            clone->DmgType = ball.DmgType;
            clone->ManaSteal = clone->HealthSteal = 0;
            if (Collider2D* c = clone->collider()) c->SetEnabled(true);
        }
        if (body) body->SetVelocity(v.Rotated(lb.firedBallTurn));
    }
    ball.ManaSteal = lb.manaSteal;
    ball.HealthSteal = lb.healthSteal;
    return ball;
}

}  // namespace qm::BallBuffs
