#pragma once
// The templates the battle copies: magic balls, staffs and effects, built once per
// engine from the catalogues and owned for the engine's life.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace qm {
class ProjectilesManager;
}

namespace qm::game {

class TemplateStore : public EngineSystem {
public:
    explicit TemplateStore(Engine&) {}
    ~TemplateStore() override;
    GameObject* Add(const std::string& key, std::unique_ptr<GameObject> tmpl);
    /// The template under this key, or null.
    GameObject* Get(const std::string& key) const;
    static TemplateStore& Current() { return Engine::Current().System<TemplateStore>(); }

private:
    std::map<std::string, std::unique_ptr<GameObject>> byKey_;
};

/// Colour of a damage kind (its index in DamageType order).
Color DamageColor(int damageType);

/// Builds every ball, staff and effect template and points the authored catalogue rows at them.
void BuildBattleTemplates();
/// Gives the projectiles manager its shared effect templates.
void AssignEffectTemplates(ProjectilesManager& pm);

/// Uniform scale of figures and what they hold in the battle world.
inline constexpr float kFigureScale = 3.0f;

}  // namespace qm::game
