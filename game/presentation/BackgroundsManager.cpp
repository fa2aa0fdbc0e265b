/*
 * Picks a background picture and camera clear colour and rebuilds the picture object on each
 * redraw. A scene load or a settings event leads through the static ChangeBackground to Redraw on
 * the live instance, which stores the choice, advances the colour, destroys the old picture and
 * creates the new one. The current picture, indices and cached choice are static, so they outlive
 * a single manager object. LoadList has to run before Init, which checks the stored choice against
 * the number of pictures.
 */
#include "game/presentation/BackgroundsManager.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "game/core/Data_LoaderController.h"
#include "game/core/EventManager.h"
#include "game/core/GameEvents.h"

namespace qm {

Ref<BackgroundsManager> BackgroundsManager::instance;
Ref<GameObject> BackgroundsManager::currentBG;
int32_t BackgroundsManager::currentBGIndex = 1;
int32_t BackgroundsManager::currentColorIndex = 0;
int32_t BackgroundsManager::backgroundImage = 0;
std::function<int()> BackgroundsManager::KillsThisBattle;

namespace {
// Empty lists with static lifetime let Backgrounds and Colors return a reference even when no
// manager is live.
const std::vector<std::string> kNoSprites;
const std::vector<Color> kNoColors;
}  // namespace

const std::vector<std::string>& BackgroundsManager::Backgrounds() {
    return instance ? instance->BackgroundsSprites : kNoSprites;
}

const std::vector<Color>& BackgroundsManager::Colors() {
    return instance ? instance->BackgroundsColors : kNoColors;
}

int32_t BackgroundsManager::BackgroundImage() {
    // A stored value wins over the cache; without one the cached number is returned, which starts
    // at 0, the random picture.
    if (Data_LoaderController::HasKey(kStoreKey)) backgroundImage = Data_LoaderController::GetInt(kStoreKey);
    return backgroundImage;
}

void BackgroundsManager::SetBackgroundImage(int32_t value) {
    backgroundImage = value;
    Data_LoaderController::SetInt(kStoreKey, value);
}

bool BackgroundsManager::LoadList(const std::string& path) {
    std::ifstream f(path);
    // With exceptions turned off, a missing or malformed file yields a discarded value, which is
    // not an array. The check below then returns before the lists are cleared, so a failed load
    // keeps the earlier ones.
    auto j = nlohmann::json::parse(f, nullptr, false);
    if (!j.is_array()) {
        Log::Error("BackgroundsManager: cannot read the background list {}", path);
        return false;
    }
    BackgroundsSprites.clear();
    BackgroundsColors.clear();
    for (auto& row : j) {
        if (!row.is_object()) continue;
        // Sprite and colour are taken independently, so the lists can differ in length, and a
        // picture's number does not select its colour.
        if (row.contains("sprite") && row["sprite"].is_string())
            BackgroundsSprites.push_back(row["sprite"].get<std::string>());
        if (row.contains("clear") && row["clear"].is_string())
            BackgroundsColors.push_back(Color::FromHex(row["clear"].get<std::string>().c_str()));
    }
    return true;
}

void BackgroundsManager::Init() {
    instance = this;
    rng_.seed(Engine::Current().config().seed ^ 0xb9u);
    const int32_t n = static_cast<int32_t>(BackgroundsSprites.size());
    const int32_t stored = BackgroundImage();
    // 99 means "none" and must survive a restart; only choices no sender produces are repaired.
    if (stored != kNone && (stored < 0 || stored > n)) {
        Log::Warn("BackgroundsManager: stored background {} is out of range; using {}", stored,
                  n > 0 ? 1 : 0);
        SetBackgroundImage(n > 0 ? 1 : 0);
    }
    // A non-zero hook_ means already connected, so a second Init does not make each scene load
    // redraw twice.
    if (!hook_)
        hook_ = Engine::Current().sceneLoaded.Connect([](Scene&) { ChangeBackground(BackgroundImage()); });
}

void BackgroundsManager::OnEnable() {
    EventManager::StartListening(Events::SettingsChangeBGImage, this, &BackgroundsManager::OnChangeBGImage);
}

void BackgroundsManager::OnDisable() {
    EventManager::StopListening(Events::SettingsChangeBGImage, this, &BackgroundsManager::OnChangeBGImage);
}

void BackgroundsManager::OnDestroy() {
    if (hook_) {
        if (Engine* e = Engine::CurrentOrNull()) e->sceneLoaded.Disconnect(hook_);
        hook_ = 0;
    }
    // A newer manager may have taken over instance, and destroying the older one must not clear
    // it.
    if (instance.get() == this) instance = nullptr;
}

void BackgroundsManager::OnChangeBGImage(const EventParam& p) {
    // An event without an integer is ignored and leaves the stored choice as it was.
    if (auto i = p.AsInt()) ChangeBackground(*i);
}

void BackgroundsManager::ChangeBackground(int32_t index) {
    if (!instance) return;
    instance->Redraw(index);
}

void BackgroundsManager::Redraw(int32_t index) {
    // Drawing the default on a fresh installation is no choice: nothing is stored for it.
    if (index != BackgroundImage() || Data_LoaderController::HasKey(kStoreKey)) SetBackgroundImage(index);
    const int32_t n = static_cast<int32_t>(BackgroundsSprites.size());
    const int32_t colors = static_cast<int32_t>(BackgroundsColors.size());
    const int kills = KillsThisBattle ? KillsThisBattle() : 0;
    // During a battle with kills the colour moves one step and wraps, with 4 colours from 3 to 0,
    // while currentBGIndex stays, so a random choice keeps its picture. With zero kills both are
    // drawn afresh.
    if (kills != 0) {
        if (colors > 0) currentColorIndex = (currentColorIndex + 1) % colors;
    } else {
        if (colors > 0) currentColorIndex = Random::IntInclusive(rng_, 0, colors - 1);
        if (n > 0) currentBGIndex = Random::IntInclusive(rng_, 1, n);
    }
    Camera* cam = Camera::main();
    if (cam && colors > 0)
        cam->backgroundColor = BackgroundsColors[static_cast<size_t>(currentColorIndex % colors)];
    // The old picture goes before the early returns below, so choosing none or a number out of
    // range leaves no picture behind.
    if (currentBG) Destroy(currentBG.get());
    currentBG = nullptr;
    if (index == kNone) return;
    if (index == kRandom) index = currentBGIndex;
    if (index < 1 || index > n) {
        if (n > 0) Log::Warn("BackgroundsManager: no background number {}", index);
        return;
    }
    if (!cam) return;
    GameObject* bg = Engine::Current().CreateObject("Background");
    auto* sr = bg->AddComponent<SpriteRenderer>();
    // Pictures are numbered from 1 and the vector from 0, so number 1 reads element 0.
    sr->SetSprite(BackgroundsSprites[static_cast<size_t>(index - 1)]);
    sr->sortingLayerName = "Background";
    sr->color = Color(1, 1, 1, 0.5f);
    bg->transform().SetParent(&cam->transform(), false);
    bg->transform().localPosition = {0, 0, 300};
    // The scale follows the camera's view size: 4.5 gives 1 and 9 gives 2, so the picture covers
    // the same share of the view.
    float k = cam->orthographicSize / 4.5f;
    bg->transform().localScale = {k, k, 1};
    currentBG = bg;
}

// Resets the static state but not the value under kStoreKey, which BackgroundImage reads again if
// it is present.
void BackgroundsManager::ResetForTests() {
    instance = nullptr;
    currentBG = nullptr;
    currentBGIndex = 1;
    currentColorIndex = 0;
    backgroundImage = 0;
    KillsThisBattle = nullptr;
}

}  // namespace qm
