/*
 * Shows the player's equipped staffs, balls, skills and coins, and turns clicks on the slots into
 * bus events. A slot does not change the inventory itself: it sends the id it was last given, and
 * the controllers redraw from PlayerManager::Items when a change event arrives. Event listeners
 * are added in OnEnable and removed in OnDisable, while the money labels hold a signal connection
 * over the same span. Ids must be written into slots and icons before a click or a selection event
 * uses them.
 */
#include "game/shop/EquipSlots.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/l10n/Localization.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIOpenClose.h"
#include "game/combat/MageWidgets.h"
#include "game/combat/PlayerMageController.h"
#include "game/core/EventManager.h"
#include "game/core/ExtensionMethods.h"
#include "game/core/GameEvents.h"
#include "game/player/OwnershipManagers.h"
#include "game/player/PlayerManager.h"
#include "game/progress/StatisticsManager.h"

namespace qm {

namespace {
// Replaces whatever listeners the button had, so a second call does not make one click act twice,
// but listeners added elsewhere are dropped too. The lambda keeps a Ref and tests it at click
// time, so a click that comes after the owner is gone does nothing.
template <class T, class F>
void OnClick(Button* b, T* owner, F fn) {
    if (!b) return;
    Ref<T> self(owner);
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener([self, fn] {
        if (self) fn(*self);
    });
}
void Show(Component* c, bool on) {
    if (c) c->gameObject()->SetActive(on);
}
void Show(GameObject* g, bool on) {
    if (g) g->SetActive(on);
}
}  // namespace

// ---- staff slots

void StaffEquipSlot::Start() {
    OnClick(ButtonDelete.get(), this, [](StaffEquipSlot& s) { s.Delete(); });
    OnClick(ButtonSelect.get(), this, [](StaffEquipSlot& s) { s.Select(); });
}

void StaffEquipSlot::Delete() { EventManager::SendEvent(Events::StaffUnequipped, EventParam(StaffID)); }

void StaffEquipSlot::Select() {
    if (PlayerMageController::isDrawing) return;  // not while aiming
    EventManager::SendEvent(Events::SelectCurrentStaff, EventParam(StaffID));
}

void StaffEquipSlotsController::Start() {
    Scene* s = Engine::Current().activeScene();
    // Must be set before Draw, which picks the battle or the menu look by it. Having no active
    // scene counts as being in a battle.
    isInGame = !s || s->name() != menuScene;
    // With one staff or none there is nothing to switch between in battle, so the whole object
    // goes and nothing is drawn. The menu keeps the slots even then.
    if (isInGame && PlayerManager::Items.StaffsList().size() <= 1) {
        Destroy(gameObject());
        return;
    }
    Draw();
}

void StaffEquipSlotsController::OnEnable() {
    EventManager::StartListening(Events::PlayerStaffsChanged, this, &StaffEquipSlotsController::Draw);
}

void StaffEquipSlotsController::OnDisable() {
    EventManager::StopListening(Events::PlayerStaffsChanged, this, &StaffEquipSlotsController::Draw);
}

// Hides all the slots first and refills them from the front, so a slot freed by a removed staff
// does not linger. With 2 staffs and 3 slots, slots 0 and 1 come back and slot 2 stays hidden. At
// most 3 are filled, however long the lists are.
void StaffEquipSlotsController::Draw() {
    for (auto& s : Slots) Show(s.get(), false);
    const auto& staffs = PlayerManager::Items.StaffsList();
    for (size_t i = 0; i < staffs.size() && i < Slots.size() && i < 3; ++i) {
        StaffEquipSlot* slot = Slots[i].get();
        if (!slot) continue;
        Show(slot, true);
        slot->StaffID = staffs[i];
        if (StaffItem* item = StaffsManager::GetStaffByID(staffs[i]); item && slot->ImageHolder) {
            slot->ImageHolder->SetSprite(item->Image());
            slot->ImageHolder->preserveAspect = true;
        }
        if (isInGame) {
            // The slot is put back to the unselected look first, because it may still carry the
            // selected frame from an earlier draw; the frames are then swapped for the staff in
            // use.
            Show(slot->FrameRegular.get(), true);
            Show(slot->ButtonDelete.get(), false);
            Show(slot->FrameSelected.get(), false);
            if (staffs[i] == PlayerManager::Items.StaffID) {
                Show(slot->FrameRegular.get(), false);
                Show(slot->FrameSelected.get(), true);
            }
        } else {
            Show(slot->ButtonSelect.get(), false);
            Show(slot->FrameRegular.get(), false);
            Show(slot->FrameSelected.get(), true);
        }
    }
}

// ---- ball slots

void ShopEquipBallSlot::Start() {
    OnClick(ButtonDelete.get(), this, [](ShopEquipBallSlot& s) { s.Delete(); });
}

void ShopEquipBallSlot::Delete() { EventManager::SendEvent(Events::BallUnequipped, EventParam(BallID)); }

void ShopEquipBallSlotsController::Start() { Draw(); }

void ShopEquipBallSlotsController::OnEnable() {
    EventManager::StartListening(Events::PlayerBallsChanged, this, &ShopEquipBallSlotsController::Draw);
}

void ShopEquipBallSlotsController::OnDisable() {
    EventManager::StopListening(Events::PlayerBallsChanged, this, &ShopEquipBallSlotsController::Draw);
}

// Unlike the staff slots, the slot object stays as it is and only its icon and delete button are
// hidden, so a slot without a ball remains in place.
void ShopEquipBallSlotsController::Draw() {
    for (auto& s : Icons) {
        if (!s) continue;
        Show(s->Icon.get(), false);
        Show(s->ButtonDelete.get(), false);
    }
    const auto& balls = PlayerManager::Items.BallsList;
    for (size_t i = 0; i < balls.size() && i < Icons.size() && i < 3; ++i) {
        ShopEquipBallSlot* s = Icons[i].get();
        if (!s) continue;
        s->BallID = balls[i];
        if (s->Icon) {
            Show(s->Icon.get(), true);
            if (ProjectileItem* b = ProjectilesManager::GetMagicBallByID(balls[i]))
                s->Icon->SetSprite(b->Icon);
        }
        Show(s->ButtonDelete.get(), true);
    }
}

// ---- skill slot chooser

void ShopEquipSkillHelper::Start() {
    started_ = true;
    if (Holder) {
        // The closed state is set in UIOpenClose as well as on the object, because isOpen asks the
        // component when there is one and activeSelf otherwise.
        if (auto* oc = Holder->GetComponent<UIOpenClose>()) oc->SetState(false, true);
        Holder->SetActive(false);
    }
    Button* slots[] = {ButtonSlot0.get(), ButtonSlot1.get(), ButtonSlot2.get(), ButtonSlot3.get()};
    // The index is captured by value, so button 2 confirms slot 2 whatever the loop does later.
    // The bound has to match the array above.
    for (int i = 0; i < 4; ++i) OnClick(slots[i], this, [i](ShopEquipSkillHelper& h) { h.Confirm(i); });
}

void ShopEquipSkillHelper::OnEnable() {
    EventManager::StartListening(Events::EquipSkill, this, &ShopEquipSkillHelper::OnEquipSkill);
}

void ShopEquipSkillHelper::OnDisable() {
    EventManager::StopListening(Events::EquipSkill, this, &ShopEquipSkillHelper::OnEquipSkill);
}

bool ShopEquipSkillHelper::isOpen() const {
    if (!Holder) return false;
    if (auto* oc = Holder->GetComponent<UIOpenClose>()) return oc->IsOpen();
    return Holder->activeSelf();
}

// Remembers the skill for Confirm, then opens the panel. A request that comes while the panel is
// open still replaces the id and the name, but does not open it again or call onOpened a second
// time.
void ShopEquipSkillHelper::OnEquipSkill(const EventParam& p) {
    infoID = p.Str();
    SkillInfo* skill = SkillsManager::GetSkillByID(infoID);
    if (Name && skill) {
        // GetParams is asked for only when the skill has levels; otherwise the level's text key is
        // left empty.
        std::string level = skill->Levels.empty() ? std::string() : skill->GetParams().ModificatorName;
        Name->SetText(Localization::GetString("Shop", skill->Name) + " " +
                      Localization::GetString("Shop", level));
    }
    if (!Holder || isOpen()) return;
    if (auto* oc = Holder->GetComponent<UIOpenClose>())
        oc->Open();
    else
        Holder->SetActive(true);
    if (onOpened) onOpened();
}

// Relies on the id stored by OnEquipSkill. Closing and onClosing are skipped when the panel is not
// open, but the event goes out either way.
void ShopEquipSkillHelper::Confirm(int slot) {
    if (Holder && isOpen()) {
        if (auto* oc = Holder->GetComponent<UIOpenClose>())
            oc->Close();
        else
            Holder->SetActive(false);
        if (onClosing) onClosing();
    }
    // Skill and slot travel in one string joined by an ampersand: id "abc" and slot 2 become
    // "abc&2".
    EventManager::SendEvent(Events::EquipSkillToSlot, EventParam(infoID + "&" + std::to_string(slot)));
}

// ---- battle ball selector

void GameEquipmentIcon::Start() {
    OnClick(Button_.get(), this, [](GameEquipmentIcon& g) {
        // BallID is read at click time, not here, so EquipSlotsGame may fill it in before or after
        // this Start.
        EventManager::SendEvent(Events::SelectCurrentBall, EventParam(g.BallID));
    });
}

void GameEquipmentIcon::OnEnable() {
    EventManager::StartListening(Events::PlayerCurrentBallChanged, this, &GameEquipmentIcon::OnCurrentBall);
}

void GameEquipmentIcon::OnDisable() {
    EventManager::StopListening(Events::PlayerCurrentBallChanged, this, &GameEquipmentIcon::OnCurrentBall);
}

// One event serves both the old and the new choice: the icon whose id matches grows, and the other
// listening icons fall back. The scale is set outright, so repeated events do not add up.
void GameEquipmentIcon::OnCurrentBall(const EventParam& p) {
    bool mine = p.Str() == BallID;
    transform().localScale = mine ? Vec3{1.2f, 1.2f, 1} : Vec3{1, 1, 1};
    if (Particles) {
        if (mine)
            Particles->Play();
        else
            Particles->Stop();
    }
}

void EquipSlotsGame::Start() {
    static constexpr std::string_view kFallbackBall = PlayerManager::kFallbackBall;
    const auto& balls = PlayerManager::Items.BallsList;
    // With no choice to offer, the ball is still announced before the selector hides itself, so
    // the battle gets its current ball.
    if (balls.size() <= 1) {
        // With no ball equipped the battle falls back to the fire ball.
        EventManager::SendEvent(Events::SelectCurrentBall,
                                EventParam(balls.empty() ? std::string(kFallbackBall) : balls.front()));
        gameObject()->SetActive(false);
        return;
    }
    for (auto& icon : Icons) Show(icon.get(), false);
    for (size_t j = 0; j < balls.size() && j < Icons.size(); ++j) {
        GameEquipmentIcon* icon = Icons[j].get();
        if (!icon) continue;
        Show(icon, true);
        icon->BallID = balls[j];
        if (ProjectileItem* b = ProjectilesManager::GetMagicBallByID(balls[j]); b && icon->Icon)
            icon->Icon->SetSprite(b->Icon);
    }
    // Sent last because the icons listen from OnEnable and compare against BallID: they have to be
    // active and filled in to highlight the first ball.
    EventManager::SendEvent(Events::SelectCurrentBall, EventParam(balls.front()));
}

// ---- shop mage

void MageShopDummy::Awake() {
    if (!animator) animator = GetComponent<Animator>();
    if (!spawner) spawner = GetComponentInChildren<StaffSpawner>(true);
}

void MageShopDummy::OnEnable() {
    EventManager::StartListening(Events::PlayerStaffsChanged, this, &MageShopDummy::OnStaffsChanged);
}

void MageShopDummy::OnDisable() {
    EventManager::StopListening(Events::PlayerStaffsChanged, this, &MageShopDummy::OnStaffsChanged);
}

// Starts the animation and also schedules the staff swap after 0.05, so the new staff appears even
// without an animator. The delayed call tests both the dummy and its spawner, as either may be
// gone by then.
void MageShopDummy::OnStaffsChanged() {
    ++newStaffPlays;
    if (animator) animator->SetTrigger("NewStaff");
    Ref<MageShopDummy> self(this);
    ExtensionMethods::Invoke(this, 0.05f, [self] {
        if (self && self->spawner) self->spawner->SpawnStaff();
    });
}

void MageShopDummy::SetNewStaff() {
    if (spawner) spawner->SpawnStaff();
    // Clears a trigger that has not been used yet, so it does not start the animation again after
    // the staff is in place.
    if (animator) animator->ResetTrigger("NewStaff");
}

// Lets SetNewStaff be called by its name as text, so renaming the method means changing this
// string and its callers too. Other names go to the base class.
bool MageShopDummy::CallMethod(std::string_view name) {
    if (name == "SetNewStaff") return SetNewStaff(), true;
    return Component::CallMethod(name);
}

bool MageShopDummy::CallMethod(std::string_view name, std::string_view) { return CallMethod(name); }

// ---- money labels

void PlayerMoneyIcon::OnEnable() {
    if (!textfield) textfield = GetComponentInChildren<Text>(true);
    // Without a label no connection is made and connection_ keeps its value, so OnDisable has
    // nothing new to undo.
    if (!textfield) return;
    // Drawn once by hand, since the signal only reports changes that happen after connecting.
    Show();
    Ref<PlayerMoneyIcon> self(this);
    connection_ = PlayerManager::Items.onMoneyChanged.Connect([self] {
        if (self) self->Show();
    });
}

void PlayerMoneyIcon::OnDisable() {
    if (connection_) PlayerManager::Items.onMoneyChanged.Disconnect(connection_);
    // Zero stands for no connection, so a second OnDisable does not disconnect the same id twice.
    connection_ = 0;
}

void PlayerMoneyIcon::Show() {
    if (textfield) textfield->SetText(std::to_string(PlayerManager::Items.Money()));
}

// Works like PlayerMoneyIcon but hangs on the battle statistics, so a change to the player's
// balance alone does not refresh it.
void MoneyCounter::OnEnable() {
    if (!textfield) textfield = GetComponentInChildren<Text>(true);
    if (!textfield) return;
    Show();
    Ref<MoneyCounter> self(this);
    connection_ = StatisticsManager::onChanged.Connect([self] {
        if (self) self->Show();
    });
}

void MoneyCounter::OnDisable() {
    if (connection_) StatisticsManager::onChanged.Disconnect(connection_);
    connection_ = 0;
}

void MoneyCounter::Show() {
    // The coins leaving the battle will credit (a video reward or a paid continue changes them),
    // rather than kills plus headshots.
    if (textfield) textfield->SetText(std::to_string(StatisticsManager::CoinsCollectedLastLevel));
}

}  // namespace qm

namespace qm {

void SkillSlotIcons::OnEnable() {
    // Catches up with changes made while this was disabled, when RefreshSkills was not being
    // heard.
    Draw();
    EventManager::StartListening(Events::RefreshSkills, this, &SkillSlotIcons::Draw);
}

void SkillSlotIcons::OnDisable() {
    EventManager::StopListening(Events::RefreshSkills, this, &SkillSlotIcons::Draw);
}

// Runs over the slots rather than the skills, so slots past the end of the list are blanked too:
// with 2 skills and 4 slots, slots 2 and 3 lose their icon. Position in the equipped list is the
// slot number.
void SkillSlotIcons::Draw() {
    const auto& equipped = PlayerManager::Items.SkillsEquipped();
    for (size_t i = 0; i < slots.size(); ++i) {
        Button* b = slots[i].get();
        // The image is found by its child's name; a slot without an "Icon" child is skipped.
        Transform* t = b ? b->transform().Find("Icon") : nullptr;
        auto* icon = t ? t->gameObject()->GetComponent<UIImage>() : nullptr;
        if (!icon) continue;
        SkillInfo* skill = i < equipped.size() ? SkillsManager::GetSkillByID(equipped[i]) : nullptr;
        // Only the image is switched off, so the button of an empty slot stays.
        icon->SetEnabled(skill != nullptr);
        if (skill) icon->SetSprite(skill->Icon);
    }
}

void CoinsPageOpener::OnEnable() {
    EventManager::StartListening(Events::OpenCoinsShop, this, &CoinsPageOpener::Open);
}
void CoinsPageOpener::OnDisable() {
    EventManager::StopListening(Events::OpenCoinsShop, this, &CoinsPageOpener::Open);
}
// Works through the tab's own toggle; with no coinsTab set the event has no effect.
void CoinsPageOpener::Open() {
    if (coinsTab) coinsTab->SetIsOn(true);
}

}  // namespace qm
