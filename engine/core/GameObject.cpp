/*
 * Implements the object tree that scenes are made of: transforms, the waking and sleeping of
 * objects, the component lifecycle, timed invokes and the copying of templates. Ownership runs
 * downwards through unique_ptr lists of children and components, while parent and owner links are
 * plain pointers back up. Changes of active flag, parent or scene meet in RefreshActivation, which
 * compares the wanted state with the current one and runs Activate or Deactivate on a difference.
 * Those two set the component flags and tell the current Engine what is live, what awaits Start
 * and which routines to stop. Callbacks run in the middle of these walks and may change the tree,
 * hence the loops by index and the repeated flag checks.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <deque>
#include <typeindex>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace qm {

// ---------------------------------------------------------------- Transform

int Transform::GetSiblingIndex() const {
    // A linear search by address. An object with neither parent nor scene, such as a template
    // root, falls through to 0.
    if (parent_) {
        auto& v = parent_->transform_.children_;
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i].get() == owner_) return static_cast<int>(i);
    } else if (owner_->scene_) {
        auto& v = owner_->scene_->roots();
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i].get() == owner_) return static_cast<int>(i);
    }
    return 0;
}

// The index counts places after the object has been taken out. With children A, B, C, moving A to
// 2 erases it (B, C) and inserts it at the end (B, C, A).
void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;  // root order is not observable by the game
    auto& v = parent_->transform_.children_;
    int cur = GetSiblingIndex();
    // The list holds at least this object, so the upper limit is never below 0.
    index = std::clamp(index, 0, static_cast<int>(v.size()) - 1);
    if (cur == index) return;
    auto item = std::move(v[cur]);
    v.erase(v.begin() + cur);
    v.insert(v.begin() + index, std::move(item));
}

// The index is far beyond a real child count and relies on the clamp in SetSiblingIndex to become
// the last place.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

// Walks one level per slash-separated part and takes the first direct child whose name matches,
// active or not. An empty path yields this transform, and a trailing slash changes nothing: "a/"
// leaves an empty rest after "a", which ends the loop.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto& ch : cur->children_)
            if (ch->name == part) {
                next = &ch->transform_;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

// Depth-first, and this transform's own name is not tested. A child's whole subtree is searched
// before the next sibling, so a deep match under the first child wins over a direct second child.
Transform* Transform::FindDeep(std::string_view name) const {
    for (auto& ch : children_) {
        if (ch->name == name) return &ch->transform_;
        if (auto* t = ch->transform_.FindDeep(name)) return t;
    }
    return nullptr;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = &t->parent_->transform_;
    return t;
}

// An object counts as a child of itself here; SetParent relies on that to refuse an object as its
// own parent.
bool Transform::IsChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent()) {
        if (t == &other) return true;
    }
    return false;
}

Affine2 Transform::WorldMatrix() const {
    Affine2 m = LocalMatrix();
    for (GameObject* p = parent_; p; p = p->transform_.parent_) m = p->transform_.LocalMatrix() * m;
    return m;
}

// A negative determinant means an odd number of flipped axes. Scale (-1, 1) gives -1 and mirrors;
// scale (-1, -1) gives 1 and amounts to a half turn.
static bool Mirrored(const Affine2& m) { return m.a * m.d - m.b * m.c < 0; }

Vec3 Transform::position() const {
    // Only the translation is wanted: carried up the chain it is the same arithmetic as the
    // translation column of WorldMatrix, without composing the rest of each matrix. The depths are
    // summed in the same pass, from this one up as worldZ does.
    Vec2 t = localPosition.xy();
    float z = localPosition.z;
    for (GameObject* p = parent_; p; p = p->transform_.parent_) {
        const Transform& pt = p->transform_;
        t = pt.LocalMatrix().Apply(t);
        z += pt.localPosition.z;
    }
    return {t.x, t.y, z};
}

float Transform::worldZ() const {
    float z = localPosition.z;
    for (GameObject* p = parent_; p; p = p->transform_.parent_) z += p->transform_.localPosition.z;
    return z;
}

// Takes a world position. The plane part goes through the inverse of the parent's world matrix,
// while depth is a plain sum along the chain and is only subtracted: a world z of 5 under parents
// summing to 3 stores 2.
void Transform::SetPosition(Vec3 p) {
    if (!parent_) {
        localPosition = p;
        return;
    }
    Transform& pt = parent_->transform_;
    Vec2 l = pt.WorldMatrix().Inverse().Apply(p.xy());
    localPosition = {l.x, l.y, p.z - pt.worldZ()};
}

namespace {
// The turning part of a matrix: whether a level mirrors depends on nothing else.
struct Linear {
    // Two columns, (a, b) and (c, d), laid out as in Affine2.
    float a, b, c, d;
};
// The product l * m: m applies first and l is the outer level, so an ancestor goes on the left.
Linear Times(const Linear& l, const Linear& m) {
    return {l.a * m.a + l.c * m.b, l.b * m.a + l.d * m.b, l.a * m.c + l.c * m.d, l.b * m.c + l.d * m.d};
}
}  // namespace

// In degrees, summed from the root down. A child turned 30 under a root turned 10 and scaled (-1,
// 1) reads 10 - 30 = -20.
float Transform::rotation() const {
    if (!parent_) return localRotation;
    // Each level adds its turn, reversed under a mirrored parent: the sign of the determinant of the
    // parent's world matrix, composed from the parent up as WorldMatrix does. That composition is
    // redone for every level, so the work spared is what does not change its bits: a zero turn adds
    // the same either way unless the sum so far is -0; a level without turn or scale leaves every
    // entry as it was (but the sign of a zero, which no determinant's sign sees) while no entry can
    // overflow, as none does when those composed are at most 8 and at most 32 deep; and a level's
    // matrix (its trigonometry) is made only once a level below it needs the test.
    constexpr int kMax = 32;
    // At most 31 levels are composed, those above the one being added. With entries up to 8 each
    // further product grows them at most 16 times, so the largest is 8 * 16^30 = 2^123, below the
    // float limit of about 2^128.
    constexpr float kBound = 8;
    const Transform* chain[kMax];
    int n = 0;
    for (const Transform* t = this; t; t = t->parent()) {
        // Reached only with more than 32 levels. The parent's rotation is asked for recursively,
        // peeling off one level per call until the rest of the chain fits the arrays.
        if (n == kMax) {
            const Transform& pt = parent_->transform_;
            return pt.rotation() + (Mirrored(pt.WorldMatrix()) ? -localRotation : localRotation);
        }
        chain[n++] = t;
    }
    Linear lin[kMax];
    bool plain[kMax], boundedUp[kMax];  // boundedUp[k]: every level from k up is within the bound
    int known = n;                      // the levels from here up have their matrices
    // The chain runs from this transform at 0 to the root at n - 1. The root has no parent to
    // mirror it, so its turn is taken as it stands.
    float r = chain[n - 1]->localRotation;
    for (int i = n - 2; i >= 0; --i) {
        const float turn = chain[i]->localRotation;
        if (turn == 0 && !(r == 0 && std::signbit(r))) {
            r += turn;
            continue;
        }
        // Fills the arrays from the root side downwards, so boundedUp[k + 1] is ready when level k
        // reads it. Levels made for an earlier i are kept and not computed again.
        while (known > i + 1) {
            const int k = --known;
            const Affine2 l = chain[k]->LocalMatrix();
            lin[k] = {l.a, l.b, l.c, l.d};
            plain[k] = l.a == 1 && l.b == 0 && l.c == 0 && l.d == 1;
            boundedUp[k] = (k + 1 == n || boundedUp[k + 1]) && std::fabs(l.a) <= kBound &&
                           std::fabs(l.b) <= kBound && std::fabs(l.c) <= kBound && std::fabs(l.d) <= kBound;
        }
        const bool skipPlain = boundedUp[i + 1];
        Linear m = lin[i + 1];
        for (int j = i + 2; j < n; ++j)
            if (!skipPlain || !plain[j]) m = Times(lin[j], m);
        r += m.a * m.d - m.b * m.c < 0 ? -turn : turn;
    }
    return r;
}

// The reverse of rotation(): asking for -20 under a mirrored root turned 10 gives rel = -30,
// stored as 30, which rotation() reads back as 10 - 30.
void Transform::SetRotation(float deg) {
    if (!parent_) {
        localRotation = deg;
        return;
    }
    const Transform& pt = parent_->transform_;
    float rel = deg - pt.rotation();
    localRotation = Mirrored(pt.WorldMatrix()) ? -rel : rel;
}

// Multiplies the scales axis by axis and leaves turns out, so an unscaled child turned 90 degrees
// under a parent scaled (2, 1) still reports (2, 1) in the plane.
Vec3 Transform::lossyScale() const {
    Vec3 s = localScale;
    for (GameObject* p = parent_; p; p = p->transform_.parent_) {
        s.x *= p->transform_.localScale.x;
        s.y *= p->transform_.localScale.y;
        s.z *= p->transform_.localScale.z;
    }
    return s;
}

Vec2 Transform::right() const { return WorldMatrix().ApplyVector({1, 0}).Normalized(); }
Vec2 Transform::up() const { return WorldMatrix().ApplyVector({0, 1}).Normalized(); }

// Moves the owning pointer from the old parent's list or scene to the new holder, then restores
// the pose if asked and settles the active state. Without worldPositionStays the local values are
// kept, so the object may jump in the world.
void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent()) return;
    if (newParent && newParent->IsChildOf(*this)) {
        Log::Error("SetParent: '{}' cannot become a child of its own descendant", owner_->name);
        return;
    }
    // The world pose has to be read before parent_ changes, since all three walk the old chain.
    Vec3 wp = position();
    float wr = rotation();
    Vec3 ws = lossyScale();

    std::unique_ptr<GameObject> self;
    Scene* oldScene = owner_->scene_;
    if (parent_) {
        auto& v = parent_->transform_.children_;
        auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == owner_; });
        if (it == v.end()) return;
        self = std::move(*it);
        v.erase(it);
    } else if (oldScene) {
        self = oldScene->Release(owner_);
    }
    if (!self) {
        Log::Error("SetParent: '{}' is not owned by a scene or a parent", owner_->name);
        return;
    }
    if (newParent) {
        parent_ = newParent->owner_;
        newParent->children_.push_back(std::move(self));
        // The whole subtree must carry the new scene before RefreshActivation can wake it, so that
        // code in Awake reads the right one.
        owner_->SetSceneRecursive(parent_->scene_);
    } else {
        parent_ = nullptr;
        // An object that loses its parent becomes a root of the scene it was in; one without a
        // scene goes to the active scene.
        Scene* target = oldScene ? oldScene : Engine::Current().activeScene();
        target->Adopt(std::move(self));
    }
    // Each function divides out the new parent's share, so parent_ must be set by now. A world
    // scale of 2 under a parent scale of 4 becomes 0.5; where the parent's scale is 0 the world
    // scale is stored undivided.
    if (worldPositionStays) {
        Vec3 ps = parent_ ? parent_->transform_.lossyScale() : Vec3{1, 1, 1};
        SetPosition(wp);
        SetRotation(wr);
        localScale = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                      ps.z != 0 ? ws.z / ps.z : ws.z};
    }
    // Comes after the pose is restored, so an Awake or OnEnable triggered here sees the final one.
    // Under an inactive parent the subtree goes to sleep instead.
    owner_->RefreshActivation();
}

// --------------------------------------------------------------- GameObject

GameObject::GameObject(std::string n) : name(std::move(n)), transform_(this) {}

// Makes no OnDisable or OnDestroy calls itself; DeliverDestroy does that and has to run while the
// tree is still whole.
GameObject::~GameObject() {
    // Children first, then our components, so nothing outlives what it points into.
    transform_.children_.clear();
    components_.clear();
}

bool GameObject::scene_Live() const { return scene_ && scene_->live(); }

// Only the root's rootOf_ is read, so the answer for a nested object is that of the tree it
// belongs to.
Scene* GameObject::listedIn() const {
    const GameObject* g = this;
    while (g->transform_.parent_) g = g->transform_.parent_;
    return g->rootOf_;
}

// Sets this object's own switch. Under an inactive parent the switch is remembered, but nothing
// wakes until the parent does.
void GameObject::SetActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    RefreshActivation();
}

// kLive is set before OnEnable, so a nested attempt to enable the same component returns at once.
// OnEnable may also switch the component off again, hence the second look at kLive before Start is
// queued.
static void EnableComponent(Component* c) {
    if (c->flags_ & (Component::kLive | Component::kDestroyed)) return;
    c->flags_ |= Component::kLive;
    Engine::Current().RegisterLive(c);
    c->OnEnable();
    if (!(c->flags_ & Component::kStarted) && (c->flags_ & Component::kLive)) Engine::Current().QueueStart(c);
}

// The flag is cleared before OnDisable for the same reason: a nested disable finds nothing left to
// do, and OnDisable runs once per OnEnable.
static void DisableComponent(Component* c) {
    if (!(c->flags_ & Component::kLive)) return;
    c->flags_ &= ~Component::kLive;
    Engine::Current().UnregisterLive(c);
    c->OnDisable();
}

// An object is active when its own switch is on, it is not awaiting destruction, and its parent is
// active or, for a root, its scene is live. It does nothing when the state already fits, so it can
// be called after any change that might matter.
void GameObject::RefreshActivation() {
    bool want = activeSelf_ && !destroyPending_ &&
                (transform_.parent_ ? transform_.parent_->activeInHierarchy_ : scene_Live());
    if (want == activeInHierarchy_) return;
    if (want)
        Activate();
    else
        Deactivate();
}

// Marks and lists parents before children, which is also the order of the Awake calls. Children
// switched off, awaiting destruction or already active are skipped with their subtrees. The list
// holds Refs because an earlier Awake may destroy a later object.
void GameObject::CollectActivation(std::vector<Ref<GameObject>>& out) {
    activeInHierarchy_ = true;
    out.emplace_back(this);
    for (auto& ch : transform_.children_)
        if (ch->activeSelf_ && !ch->destroyPending_ && !ch->activeInHierarchy_) ch->CollectActivation(out);
}

namespace {
// The lists of objects being woken, one per nesting level (an Awake may create and wake more),
// kept from one activation to the next so that spawning does not allocate them anew.
struct WokenLists {
    // A deque, because a nested activation may add a level while outer ones hold references to
    // theirs; growth at the end leaves those references valid.
    std::deque<std::vector<Ref<GameObject>>> levels;
    size_t depth = 0;
};
WokenLists& Woken() {
    static auto* lists = new WokenLists();  // leaked: objects may wake during static teardown
    return *lists;
}
}  // namespace

void GameObject::Activate() {
    // The whole subtree is marked active before any Awake runs, so code in Awake
    // (a manager's Init, say) sees its children as active.
    WokenLists& lists = Woken();
    if (lists.depth == lists.levels.size()) lists.levels.emplace_back();
    std::vector<Ref<GameObject>>& woken = lists.levels[lists.depth++];
    struct Level {
        WokenLists& lists;
        std::vector<Ref<GameObject>>& woken;
        // Runs on every way out of Activate. It drops the Refs but keeps the vector's capacity for
        // the next activation at this depth.
        ~Level() {
            woken.clear();
            --lists.depth;
        }
    } level{lists, woken};
    CollectActivation(woken);
    for (auto& ref : woken) {
        GameObject* g = ref.get();
        if (!g) continue;
        // Awake and OnEnable may add components or switch the object off, so the size and the
        // active flag are read again on each turn and no iterator is held.
        for (size_t i = 0; i < g->components_.size() && g->activeInHierarchy_; ++i) {
            Component* c = g->components_[i].get();
            if (c->flags_ & Component::kDestroyed) continue;
            if (!(c->flags_ & Component::kAwoken)) {
                // Set before the call, so an Awake that switches its object off and on again is
                // not entered twice.
                c->flags_ |= Component::kAwoken;
                c->Awake();
            }
            // Awake does not depend on the enabled switch, but OnEnable does. The active flag is
            // tested again because Awake may just have cleared it.
            if (g->activeInHierarchy_ && c->enabled()) EnableComponent(c);
        }
    }
}

// The flag drops first, because the children's RefreshActivation at the end reads it to learn that
// they must sleep too. This object's components are therefore disabled before those of its
// children.
void GameObject::Deactivate() {
    activeInHierarchy_ = false;
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        DisableComponent(c);
        // DisableComponent leaves routines alone, so they are stopped here, including those of a
        // component that was switched off and not live.
        if (c->routineCount_ > 0) Engine::Current().StopRoutines(c);
    }
    for (size_t i = 0; i < transform_.children_.size(); ++i) transform_.children_[i]->RefreshActivation();
}

// Owner, list entry and census entry are in place before Awake, so that code can already find the
// component. On an inactive object no callback runs; Activate makes the calls later.
void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->owner_ = this;
    components_.push_back(std::move(c));
    detail::CensusAdd(raw);
    if (activeInHierarchy_) {
        raw->flags_ |= Component::kAwoken;
        raw->Awake();
        if (activeInHierarchy_ && raw->enabled()) EnableComponent(raw);
    }
}

// On an active object the copy has had its Awake, and OnEnable if enabled, by the time this
// returns.
Component* GameObject::AddComponentCopy(const Component& c) {
    auto copy = c.Clone();
    Component* raw = copy.get();
    Attach(std::move(copy));
    return raw;
}

// A component that is not on this object is ignored. OnDestroy is paired with Awake: one that
// never woke is removed without it.
void GameObject::RemoveComponent(Component* c) {
    auto it = std::find_if(components_.begin(), components_.end(), [&](auto& p) { return p.get() == c; });
    if (it == components_.end()) return;
    DisableComponent(c);
    if (c->flags_ & Component::kAwoken) c->OnDestroy();
    if (c->routineCount_ > 0) Engine::Current().StopRoutines(c);
    // OnDestroy may have changed the list.
    it = std::find_if(components_.begin(), components_.end(), [&](auto& p) { return p.get() == c; });
    if (it != components_.end()) components_.erase(it);
}

// Links the child without setting its scene or waking it. The caller must do both, as PlaceClone
// does for a finished copy.
void GameObject::AdoptChildRaw(std::unique_ptr<GameObject> child) {
    child->transform_.parent_ = this;
    transform_.children_.push_back(std::move(child));
}

void GameObject::Reserve(size_t componentCount, size_t childCount) {
    components_.reserve(componentCount);
    transform_.children_.reserve(childCount);
}

// The parent link must stand before RefreshActivation, which reads the parent's state to decide
// whether the child is active.
GameObject* GameObject::CreateChild(std::string childName) {
    auto go = std::make_unique<GameObject>(std::move(childName));
    GameObject* raw = go.get();
    raw->transform_.parent_ = this;
    raw->scene_ = scene_;
    transform_.children_.push_back(std::move(go));
    raw->RefreshActivation();
    return raw;
}

// Parents before children. Children that fn appends to an object in the tree are visited too,
// since the size is read on each turn.
void GameObject::ForEachInTree(const std::function<void(GameObject&)>& fn) {
    fn(*this);
    for (size_t i = 0; i < transform_.children_.size(); ++i) transform_.children_[i]->ForEachInTree(fn);
}

void GameObject::SetSceneRecursive(Scene* s) {
    scene_ = s;
    for (auto& ch : transform_.children_) ch->SetSceneRecursive(s);
}

// Only sets flags and disables nothing. From here on RefreshActivation and CollectActivation
// refuse to wake the subtree, even if SetActive(true) is called.
void GameObject::MarkDestroyPending() {
    destroyPending_ = true;
    for (auto& ch : transform_.children_) ch->MarkDestroyPending();
}

// Makes the final calls but frees nothing. All components of one object are disabled before the
// first of them gets OnDestroy, so none sees a sibling that is still live.
void GameObject::DeliverDestroy() {
    // Children go first so a parent's OnDestroy still sees a consistent tree above it.
    for (size_t i = 0; i < transform_.children_.size(); ++i) transform_.children_[i]->DeliverDestroy();
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        DisableComponent(c);
    }
    activeInHierarchy_ = false;
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if ((c->flags_ & Component::kAwoken) && !(c->flags_ & Component::kDestroyed)) {
            // Set before the call, so a second delivery skips OnDestroy.
            c->flags_ |= Component::kDestroyed;
            c->OnDestroy();
        }
        // Also covers components that never woke: they get no OnDestroy, but neither Activate nor
        // EnableComponent will touch them any more.
        c->flags_ |= Component::kDestroyed;
        if (c->routineCount_ > 0) Engine::Current().StopRoutines(c);
    }
}

// ---------------------------------------------------------------- Component

int32_t detail::ComponentTypeIndex(const std::type_info& type) {
    // Types are numbered from 0 in the order they are first asked for. A known type keeps its
    // number, as try_emplace leaves an existing entry alone.
    static std::unordered_map<std::type_index, int32_t> indices;
    auto [it, added] = indices.try_emplace(type, static_cast<int32_t>(indices.size()));
    return it->second;
}

namespace {
// Leaked on purpose: components of static templates may outlive any static list.
std::vector<std::vector<Component*>>& Census() {
    static auto* lists = new std::vector<std::vector<Component*>>();
    return *lists;
}
// Goes up whenever a type's list turns from empty to filled, also when it had emptied before.
// Removals do not change it.
uint64_t g_censusTypes = 0;
}  // namespace

const std::vector<std::vector<Component*>>& detail::CensusByType() { return Census(); }
uint64_t detail::CensusTypesVersion() { return g_censusTypes; }

void detail::CensusAdd(Component* c) {
    if (c->censusSlot_ >= 0) return;
    // Looked up on attaching and then kept: typeid gives the concrete type only while the derived
    // part exists, and CensusRemove runs from the base destructor, when that part is gone.
    if (c->typeIndex_ < 0) c->typeIndex_ = ComponentTypeIndex(typeid(*c));
    auto& lists = Census();
    const auto type = static_cast<size_t>(c->typeIndex_);
    if (type >= lists.size()) lists.resize(type + 1);
    if (lists[type].empty()) ++g_censusTypes;  // a type may now be known to cast to more
    c->censusSlot_ = static_cast<int32_t>(lists[type].size());
    lists[type].push_back(c);
}

// Removes in constant time by moving the last entry into the gap: taking A out of A, B, C leaves
// C, B. The order of a list therefore means nothing.
void detail::CensusRemove(Component* c) {
    if (c->censusSlot_ < 0) return;
    auto& list = Census()[static_cast<size_t>(c->typeIndex_)];
    Component* last = list.back();
    list[static_cast<size_t>(c->censusSlot_)] = last;
    last->censusSlot_ = c->censusSlot_;
    list.pop_back();
    // Must come last: when c is itself the last entry, the lines above have just written its old
    // slot back.
    c->censusSlot_ = -1;
}

Component::~Component() {
    detail::CensusRemove(this);
    // Asks without creating: Current() would go to its fallback engine when none exists, which is
    // not wanted during teardown.
    if (Engine* e = Engine::CurrentOrNull()) {
        if (slot_ >= 0) e->UnregisterLive(this);
        if (routineCount_ > 0) e->StopRoutines(this);
    }
}

// On an inactive object only the switch is stored, and Activate reads it later. Switching off
// makes no call to stop routines here, unlike Deactivate.
void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!owner_ || !owner_->activeInHierarchy()) return;
    if (on)
        EnableComponent(this);
    else
        DisableComponent(this);
}

bool Component::isActiveAndEnabled() const { return (flags_ & kLive) != 0; }

RoutineId Component::StartRoutine(Routine r) { return Engine::Current().StartRoutine(this, std::move(r)); }

// Returns 0 when MakeRoutine knows no such name.
RoutineId Component::StartRoutine(std::string_view name) {
    Routine r = MakeRoutine(name);
    if (!r.valid()) {
        Log::Error("Routine '{}' not found on {}", name, TypeName());
        return 0;
    }
    return StartRoutine(std::move(r));
}

void Component::StopRoutine(RoutineId id) { Engine::Current().StopRoutine(id); }
void Component::StopAllRoutines() {
    if (routineCount_ > 0) Engine::Current().StopRoutines(this);
}

namespace {
// The name is held by value because the coroutine outlives the caller's string. The raw self
// pointer relies on ~Component stopping the component's routines. With delay 1 and rate 0.5 the
// calls fall due at about 1, 1.5 and 2 seconds.
Routine InvokeBody(Component* self, std::string name, float delay, float rate, bool repeating) {
    co_await WaitForSeconds(delay > 0 ? delay : 0);
    for (;;) {
        // A name that cannot be called ends the routine, so a repeating invoke reports it once
        // rather than at every interval.
        if (!self->CallMethod(name)) {
            Log::Error("Trying to Invoke method: {}.{} couldn't be called.", self->TypeName(), name);
            co_return;
        }
        if (!repeating) co_return;
        co_await WaitForSeconds(rate);
    }
}
}  // namespace

// Needs an active object but not an enabled component. The name is passed twice: the body calls by
// it, and the engine keeps it with the routine for cancelling and querying.
void Component::Invoke(std::string_view name, float delay) {
    if (!owner_ || !owner_->activeInHierarchy()) return;
    Engine::Current().StartRoutine(this, InvokeBody(this, std::string(name), delay, 0, false),
                                   std::string(name));
}

void Component::InvokeRepeating(std::string_view name, float delay, float rate) {
    if (!owner_ || !owner_->activeInHierarchy()) return;
    if (rate <= 0) {
        Log::Error("InvokeRepeating '{}': the repeat rate must be above 0", name);
        return;
    }
    Engine::Current().StartRoutine(this, InvokeBody(this, std::string(name), delay, rate, true),
                                   std::string(name));
}

void Component::CancelInvoke() { Engine::Current().StopInvokes(this, {}); }
void Component::CancelInvoke(std::string_view name) {
    // An empty name does nothing, because an empty view is what the overload without a name hands
    // to the engine.
    if (!name.empty()) Engine::Current().StopInvokes(this, name);
}
bool Component::IsInvoking() const { return Engine::Current().HasInvoke(this, {}); }
bool Component::IsInvoking(std::string_view name) const {
    return !name.empty() && Engine::Current().HasInvoke(this, name);
}

// ------------------------------------------------------------- free helpers

void Destroy(GameObject* go, float delay) {
    if (!go) return;
    Engine::Current().QueueDestroy(go, delay);
}

void Destroy(Component* c) {
    if (!c) return;
    Engine::Current().QueueDestroy(c);
}

namespace {
// Copies into a tree that has no scene, so nothing in it can wake while it is half built. Each
// object and component is mapped from source to copy for the later redirection of handles.
std::unique_ptr<GameObject> CloneTree(const GameObject& src, CloneContext& ctx) {
    auto go = std::make_unique<GameObject>(src.name);
    go->tag = src.tag;
    go->layer = src.layer;
    go->transform().localPosition = src.transform().localPosition;
    go->transform().localRotation = src.transform().localRotation;
    go->transform().localScale = src.transform().localScale;
    if (!src.activeSelf()) go->SetActive(false);
    ctx.Map(&src, go.get());
    go->Reserve(src.components().size(), src.transform().childCount());
    for (auto& c : src.components()) {
        auto copy = c->Clone();
        ctx.Map(c.get(), copy.get());
        go->Attach(std::move(copy));  // not live yet: no lifecycle calls
    }
    for (size_t i = 0; i < src.transform().childCount(); ++i) {
        auto child = CloneTree(*src.transform().GetChild(i).gameObject(), ctx);
        go->AdoptChildRaw(std::move(child));
    }
    return go;
}
}  // namespace

// With a parent, the scene is set on the whole copy before it is linked and woken, so its Awake
// calls run before Instantiate returns. Without one the active scene takes it over as a root.
static GameObject* PlaceClone(std::unique_ptr<GameObject> go, Transform* parent) {
    GameObject* raw = go.get();
    if (parent) {
        raw->SetSceneRecursive(parent->gameObject()->scene());
        parent->gameObject()->AdoptChildRaw(std::move(go));
        raw->RefreshActivation();
    } else {
        Engine::Current().activeScene()->Adopt(std::move(go));
    }
    return raw;
}

// A copy of the tree whose inner handles point into the copy. The contexts are kept, one per
// nesting level, so that their lists need not grow again for every copy.
static std::unique_ptr<GameObject> CopyTree(const GameObject& tmpl) {
    // A deque keeps ctx valid if a nested copy appends another context while this one is in use.
    static auto* contexts = new std::deque<CloneContext>();  // leaked, like the other engine lists
    static size_t depth = 0;
    if (depth == contexts->size()) contexts->emplace_back();
    CloneContext& ctx = (*contexts)[depth++];
    // Saved and put back, so that a copy started inside another one leaves the outer context
    // active again.
    CloneContext* prev = CloneContext::active;
    CloneContext::active = &ctx;
    auto go = CloneTree(tmpl, ctx);
    CloneContext::active = prev;
    // Waits until the whole tree is mapped, because a handle may point to an object that is copied
    // later than its holder.
    ctx.Finish();
    --depth;
    return go;
}

// Keeps the template's local pose, which is then read relative to the parent.
GameObject* Instantiate(const GameObject& tmpl, Transform* parent) {
    return PlaceClone(CopyTree(tmpl), parent);
}

GameObject* Instantiate(const GameObject& tmpl, Vec3 position, float rotationDeg, Transform* parent) {
    auto go = CopyTree(tmpl);
    // Place before waking so Awake sees the final pose.
    if (parent) {
        // The same conversion as SetPosition, done by hand: the copy has no parent yet, so
        // SetPosition would store the world values as local ones.
        Affine2 inv = parent->WorldMatrix().Inverse();
        Vec2 l = inv.Apply(position.xy());
        go->transform().localPosition = {l.x, l.y, position.z - parent->worldZ()};
        go->transform().localRotation = rotationDeg - parent->rotation();
    } else {
        go->transform().localPosition = position;
        go->transform().localRotation = rotationDeg;
    }
    return PlaceClone(std::move(go), parent);
}

void DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    Engine& e = Engine::Current();
    if (go->transform().parent()) {
        Log::Warn("DontDestroyOnLoad only works for root objects: '{}'", go->name);
        // The whole tree is kept, not just the part that was passed in.
        go = go->transform().root()->gameObject();
    }
    Scene* s = go->scene();
    // An object already in the persistent scene stays as it is, and one without a scene, such as a
    // template, is left alone.
    if (s == &e.persistentScene() || !s) return;
    auto owned = s->Release(go);
    if (!owned) return;
    e.persistentScene().Adopt(std::move(owned));
}

// The caller owns the result. It belongs to no scene, so components attached to it get no Awake;
// Instantiate makes the copies that do.
std::unique_ptr<GameObject> MakeTemplate(std::string name) {
    return std::make_unique<GameObject>(std::move(name));
}

}  // namespace qm
