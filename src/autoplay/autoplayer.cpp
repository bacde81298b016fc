#include "autoplay/autoplayer.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "bees/beehive.h"
#include "flowers/flower_box.h"
#include "level/tutorial_handler.h"
#include "map/island_graph.h"
#include "map/vertex.h"
#include "platform/camera/camera.h"
#include "platform/camera/screen.h"
#include "platform/physics/physics.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "progress/user_data.h"

namespace hive {

namespace {
constexpr const char* kLastZone = "FlowerZone_14";
// The opening mask of a new island, and a look round before the first move.
constexpr double kLookRoundSeconds = 1.5;
// Nothing to do: watch the bees for a moment.
constexpr double kIdleSeconds = 2.0;
// A bee bought for a bee-less hive has to leave this much honey over the upgrade being saved for.
constexpr int32_t kBeeMargin = 60;

// A pixel of a UI object's rectangle where a touch reaches that object (or a child of it) and not
// something over it: its middle, else another point inside. False when it is not on show.
bool CentreOf(GameObject* object, Vec2& px) {
    if (!object || !object->activeInHierarchy()) return false;
    RectTransform* rect = object->GetComponent<RectTransform>();
    if (!rect) return false;
    const ScreenRect r = rect->ScreenRect();
    if (r.width <= 0 || r.height <= 0) return false;
    const UiSystem& ui = Engine::Current().Service<UiSystem>();
    static const Vec2 kAt[] = {{0.5f, 0.5f}, {0.25f, 0.5f}, {0.75f, 0.5f}, {0.5f, 0.25f}, {0.5f, 0.75f},
                               {0.2f, 0.2f}, {0.8f, 0.2f},  {0.2f, 0.8f},  {0.8f, 0.8f}};
    for (const Vec2& f : kAt) {
        const Vec2 p(r.x + r.width * f.x, r.y + r.height * f.y);
        const Graphic* hit = ui.Raycast(p);
        for (const Transform* t = hit ? &hit->gameObject().transform() : nullptr; t; t = t->parent())
            if (&t->gameObject() == object) {
                px = p;
                return true;
            }
    }
    return false;
}

GameObject* Child(GameObject* object, const char* path) {
    if (!object) return nullptr;
    Transform* t = object->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
}

// The first whole number in a label ("needs 900 honey" reads 900); -1 when there is none.
int32_t NumberIn(const std::string& text) {
    const size_t at = text.find_first_of("0123456789");
    if (at == std::string::npos) return -1;
    return static_cast<int32_t>(std::strtol(text.c_str() + at, nullptr, 10));
}
}  // namespace

Autoplayer::Autoplayer(Engine& engine, Options options) : _engine(engine), _options(options) {}

GameObject* Autoplayer::Find(const std::string& name) const {
    Scene* s = _engine.activeScene();
    return s ? s->Find(name) : nullptr;
}

void Autoplayer::BeforeFrame() {
    if (_done) return;
    if (!_started) {
        StartLevel();
    } else if (UserData::Level != _current.level) {
        // The next-island button took us on: the new island opened at the end of the last frame.
        EndLevel(false);
        if (_done) return;
        StartLevel();
    } else if (_engine.activeSceneBuildIndex() != _current.buildIndex) {
        // The same level in another scene: the stored level's island replaced the first one at
        // start. Nothing was played on the one that went.
        StartLevel();
    }
    const double now = _engine.time().unscaledTime();
    if (_current.finishedSeconds < 0 && LevelFinished()) _current.finishedSeconds = now - _levelStart;
    if (now - _levelStart > _options.levelLimitSeconds) {
        EndLevel(true);
        return;
    }
    // Steps that end at once let the next one begin in the same frame; a plan is short, so a
    // small bound is only a guard against a step that never holds the frame.
    for (int guard = 0; guard < 64 && !_done; ++guard) {
        if (_steps.empty()) Decide();
        if (_steps.empty()) break;
        if (!_steps.front()()) break;
        _steps.pop_front();
    }
}

void Autoplayer::StartLevel() {
    _started = true;
    _movingOn = false;
    _steps.clear();
    _current = LevelReport{};
    _current.level = UserData::Level;
    _current.buildIndex = _engine.activeSceneBuildIndex();
    _current.island = _engine.activeSceneName();
    _levelStart = _engine.time().unscaledTime();
    Wait(kLookRoundSeconds);
}

void Autoplayer::EndLevel(bool stuck) {
    _current.seconds = _engine.time().unscaledTime() - _levelStart;
    _current.stuck = stuck;
    if (!_movingOn) {  // the last level: the balances now, not when the button was pressed
        _current.honey = UserData::Honey;
        _current.keys = UserData::Keys;
    }
    _reports.push_back(_current);
    if (onLevel) onLevel(_current);
    _steps.clear();
    if (stuck || (_options.levels > 0 && static_cast<int>(_reports.size()) >= _options.levels)) _done = true;
}

bool Autoplayer::LevelFinished() const {
    GameObject* last = Find(kLastZone);
    if (!last) return false;
    FlowerBox* box = last->GetComponent<FlowerBox>();
    return !box || box->IsMined();
}

int32_t Autoplayer::NextIslandCost() const {
    GameObject* cost = Child(Find("NextIsland"), "Cost");
    Text* text = cost ? cost->GetComponent<Text>() : nullptr;
    return text ? NumberIn(text->text()) : -1;
}

// ---- what the player sees

IslandGraph* Autoplayer::Graph() const {
    if (IslandGraph* graph = _graph.get()) return graph;
    _hiveNodes.clear();
    _zoneNodes.clear();
    Scene* s = _engine.activeScene();
    if (!s) return nullptr;
    IslandGraph* graph = nullptr;
    for (GameObject* root : s->roots())
        if (root && (graph = root->GetComponentInChildren<IslandGraph>(true))) break;
    if (!graph) return nullptr;
    _graph = graph;
    std::vector<std::pair<int32_t, Ref<Vertex>>> zones;
    for (const Ref<Vertex>& node : graph->Vertexes()) {
        Vertex* v = node.get();
        if (!v) continue;
        if (const FlowerBox* box = v->GetComponent<FlowerBox>())
            zones.emplace_back(box->GetFlowerZoneNumber(), node);
        else
            _hiveNodes.push_back(node);
    }
    std::stable_sort(zones.begin(), zones.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& zone : zones) _zoneNodes.push_back(zone.second);
    return graph;
}

std::vector<FlowerBox*> Autoplayer::Zones() const {
    std::vector<FlowerBox*> out;
    if (!Graph()) return out;
    for (const Ref<Vertex>& node : _zoneNodes)
        if (FlowerBox* box = node ? node->GetComponent<FlowerBox>() : nullptr; box && !box->IsMined())
            out.push_back(box);
    return out;
}

std::vector<Beehive*> Autoplayer::Hives() const {
    std::vector<Beehive*> out;
    if (!Graph()) return out;
    auto consider = [&](const Ref<Vertex>& node) {
        if (!node) return;
        GameObject* g = &node->gameObject();
        Vertex* v = node.get();
        Beehive* hive = g->GetComponent<Beehive>();
        if (v && hive && v->IsSelectable() && g->activeInHierarchy() && !g->GetComponent<FlowerBox>())
            out.push_back(hive);
    };
    for (const Ref<Vertex>& node : _hiveNodes) consider(node);
    for (const Ref<Vertex>& node : _zoneNodes) consider(node);
    return out;
}

bool Autoplayer::Linked(const Vertex* v) const {
    IslandGraph* graph = Graph();
    if (!graph) return false;
    for (const Ref<Vertex>& l : graph->LinkedVertexes())
        if (l.get() == v) return true;
    return false;
}

// The price on a zone's cover (a locked zone's is there too, under the lock).
int Autoplayer::CoverPrice(FlowerBox* zone) const {
    GameObject* cost = Child(&zone->gameObject(), "Canvas/Cover/Cost");
    Text* text = cost ? cost->GetComponent<Text>() : nullptr;
    const int32_t price = text ? NumberIn(text->text()) : -1;
    return price < 0 ? 1 << 30 : price;
}

// ---- decisions

void Autoplayer::Decide() {
    if (LevelFinished()) {
        const bool last = _options.levels > 0 && static_cast<int>(_reports.size()) + 1 >= _options.levels;
        const int32_t cost = NextIslandCost();
        // The next island asks for honey held, not spent: the bees go on bringing it.
        if (UserData::Honey >= cost) {
            if (last) {
                EndLevel(false);
                return;
            }
            if (!_movingOn) {
                PlanMoveOn();
                return;
            }
        }
        Wait(kIdleSeconds);
        return;
    }
    if (FollowTheTutorial() || BuyAZone() || ConnectAnIdleZone() || UpgradeOrAddABee()) return;
    Wait(kIdleSeconds);
}

bool Autoplayer::FollowTheTutorial() {
    GameObject* g = Child(Find("Systems"), "Tutorial");
    const TutorialHandler* tutorial = g ? g->GetComponent<TutorialHandler>() : nullptr;
    if (!tutorial) return false;
    const std::vector<Beehive*> hives = Hives();
    if (!tutorial->connectionTutorialShown()) {
        // Two hives joined: the nearest pair among those the stage leaves in view.
        Beehive* a = nullptr;
        Beehive* b = nullptr;
        float best = 0;
        for (Beehive* x : hives)
            for (Beehive* y : hives) {
                const float d = glm::distance(x->transform().position(), y->transform().position());
                if (x != y && (!a || d < best)) a = x, b = y, best = d;
            }
        if (!a) return false;
        PlanDrag(a->GetVertex(), b->GetVertex(), [](bool) {});
        return true;
    }
    if (!tutorial->upgradeTutorialShown()) {
        for (Beehive* h : hives)
            if (h->GetCurrentLevel() < Beehive::kMaxLevel && h->GetCurrentCost() <= UserData::Honey) {
                PlanUpgrade(h);
                return true;
            }
        Wait(kIdleSeconds);
        return true;
    }
    return false;
}

bool Autoplayer::BuyAZone() {
    for (FlowerBox* zone : Zones()) {
        if (!zone->IsOpened() || zone->IsBought() || UserData::Keys < CoverPrice(zone)) continue;
        const Ref<FlowerBox> ref(zone);
        LookAt(zone->transform().position());
        Touch([this, ref]() {
            ScriptedDrag tap(_options.fingerId);
            Vec2 px;
            if (ref && CentreOf(Child(&ref->gameObject(), "Canvas/Cover"), px)) tap.TapAt(px);
            return tap;
        });
        Wait(1.0);
        Do([this, ref] {
            if (ref && ref->IsBought()) ++_current.zonesBought;
        });
        return true;
    }
    return false;
}

void Autoplayer::PlanDrag(Vertex* from, Vertex* to, std::function<void(bool)> then) {
    struct Purchase {
        int32_t before = 0;
        bool paid = false;
    };
    auto purchase = std::make_shared<Purchase>();
    const Ref<Vertex> a(from), b(to);
    Do([purchase] { purchase->before = UserData::Honey; });
    Touch([a, b, this]() {
        ScriptedDrag drag(_options.fingerId);
        if (a && b) {
            const Vec3 pa = a->transform().position(), pb = b->transform().position();
            drag.Press(pa).MoveTo(pa).MoveTo(pb).Hold(2).Release();
        }
        return drag;
    });
    Do([this, purchase] {
        const int32_t price = purchase->before - UserData::Honey;
        purchase->paid = price > 0;
        if (!purchase->paid) return;
        ++_current.connections;
        if (price > _current.dearestPrice) {
            _current.dearestPrice = price;
            _current.dearestWhat = "connection";
        }
    });
    Wait(1.0);
    Do([purchase, then] { then(purchase->paid); });
}

// Hives nearest to the node first; a drag that cannot be built (split at a node still hidden,
// or too dear) is tried from the next one.
void Autoplayer::PlanConnectFromNearest(Vertex* to, int tries) {
    std::vector<Beehive*> order = Hives();
    const Vec3 p = to->transform().position();
    std::stable_sort(order.begin(), order.end(), [&](Beehive* x, Beehive* y) {
        return glm::distance(x->transform().position(), p) < glm::distance(y->transform().position(), p);
    });
    auto from = std::make_shared<std::vector<Ref<Vertex>>>();
    for (Beehive* hive : order)
        if (hive->GetVertex() != to && static_cast<int>(from->size()) < tries)
            from->emplace_back(hive->GetVertex());
    const Ref<Vertex> target(to);
    // Each failed drag plans the next; the chain lives as long as a step still holds it.
    auto next = std::make_shared<std::function<void(size_t)>>();
    *next = [this, from, target, weak = std::weak_ptr<std::function<void(size_t)>>(next)](size_t i) {
        if (i >= from->size() || !(*from)[i] || !target) return;
        PlanDrag((*from)[i].get(), target.get(), [self = weak.lock(), i](bool paid) {
            if (!paid && self) (*self)(i + 1);
        });
    };
    (*next)(0);
}

// Frames pass during a drag and a zone may be cleared meanwhile, so each decision looks at the
// island afresh and makes one move.
bool Autoplayer::ConnectAnIdleZone() {
    for (FlowerBox* zone : Zones()) {
        Vertex* v = zone->GetComponent<Vertex>();
        if (zone->IsBought() && !Linked(v)) {
            PlanConnectFromNearest(v, 4);
            return true;
        }
    }
    return false;
}

void Autoplayer::PlanUpgrade(Beehive* hive) {
    const Ref<Beehive> ref(hive);
    auto before =
        std::make_shared<std::pair<int32_t, int32_t>>(hive->GetCurrentLevel(), hive->GetCurrentCost());
    // A tap on the hive opens its popup; the popup's button is tapped where it shows.
    LookAt(hive->transform().position());
    Touch([this, ref]() {
        ScriptedDrag tap(_options.fingerId);
        Vec2 px;
        if (ref && SpotOn(ref->gameObject(), px)) tap.TapAt(px);
        return tap;
    });
    Touch([this]() {
        ScriptedDrag tap(_options.fingerId);
        Vec2 px;
        if (CentreOf(Child(Find("UpgradePopup"), "Panel/Accept"), px)) tap.TapAt(px);
        return tap;
    });
    Wait(1.0);
    Do([this, ref, before] {
        if (!ref || ref->GetCurrentLevel() <= before->first) return;
        ++_current.upgrades;
        if (before->second > _current.dearestPrice) {
            _current.dearestPrice = before->second;
            _current.dearestWhat = "upgrade";
        }
    });
}

bool Autoplayer::UpgradeOrAddABee() {
    // The keys the next zone asks for (prices only grow further out).
    int need = 1 << 30;
    for (FlowerBox* zone : Zones())
        if (!zone->IsBought()) need = std::min(need, CoverPrice(zone));
    const std::vector<Beehive*> hives = Hives();
    Beehive* cheapest = nullptr;
    for (Beehive* h : hives)
        if (h->GetCurrentLevel() < Beehive::kMaxLevel &&
            (!cheapest || h->GetCurrentCost() < cheapest->GetCurrentCost()))
            cheapest = h;
    const bool keysShort = UserData::Keys < need;
    if (keysShort && cheapest && cheapest->GetCurrentCost() <= UserData::Honey) {
        PlanUpgrade(cheapest);
        return true;
    }
    // Saving up for an upgrade: a bee only when it is cheap next to it.
    const int32_t reserve = keysShort && cheapest ? cheapest->GetCurrentCost() : 0;
    if (UserData::Honey < reserve + kBeeMargin) return false;
    std::vector<Beehive*> beeless;
    for (Beehive* h : hives)
        if (h->bees().empty()) beeless.push_back(h);
    for (FlowerBox* zone : Zones())
        if (zone->IsBought() && Linked(zone->GetComponent<Vertex>()) && !beeless.empty()) {
            // The bee-less hive nearest to a zone being farmed.
            const Vec3 p = zone->transform().position();
            Beehive* best = *std::min_element(beeless.begin(), beeless.end(), [&](Beehive* x, Beehive* y) {
                return glm::distance(x->transform().position(), p) <
                       glm::distance(y->transform().position(), p);
            });
            PlanDrag(best->GetVertex(), zone->GetComponent<Vertex>(), [](bool) {});
            return true;
        }
    // Keys enough and every hive busy: better bees, then.
    if (!keysShort && cheapest && cheapest->GetCurrentCost() <= UserData::Honey) {
        PlanUpgrade(cheapest);
        return true;
    }
    return false;
}

void Autoplayer::PlanMoveOn() {
    _movingOn = true;
    _current.honey = UserData::Honey;
    _current.keys = UserData::Keys;
    Touch([this]() {
        ScriptedDrag tap(_options.fingerId);
        Vec2 px;
        if (CentreOf(Find("NextIsland"), px)) tap.TapAt(px);
        return tap;
    });
    Wait(1.0);
    // After the third island the closing screen comes first: a look at it, then its button.
    Touch([this]() {
        ScriptedDrag tap(_options.fingerId);
        Vec2 px;
        if (CentreOf(Find("GoOn"), px)) tap.TapAt(px);
        return tap;
    });
    Wait(1.0);
    // A button that did not take us on (honey short of what it asks after all) is tried again
    // at the next decision.
    Do([this] { _movingOn = false; });
}

// A pixel where a tap lands on the object's own collider and on no UI: its middle when that is
// clear, else another part of it (a hive at the edge of the view may hide half under the HUD).
bool Autoplayer::SpotOn(GameObject& object, Vec2& px) const {
    const Camera* camera = Camera::main();
    if (!camera) return false;
    const UiSystem& ui = _engine.Service<UiSystem>();
    const Physics& physics = _engine.Service<Physics>();
    const Vec3 base = object.transform().position();
    static const Vec3 kOffsets[] = {
        {0, 0, 0},        {0, 0.8f, 0},        {0.7f, 0.8f, 0},      {-0.7f, 0.8f, 0},   {0, 0.8f, 0.7f},
        {0, 0.8f, -0.7f}, {0.6f, 0.3f, -0.6f}, {-0.6f, 0.3f, -0.6f}, {0.6f, 0.3f, 0.6f}, {-0.6f, 0.3f, 0.6f}};
    for (const Vec3& offset : kOffsets) {
        const Vec3 at = camera->WorldToScreenPoint(base + offset);
        const Vec2 p(at.x, at.y);
        if (ui.IsPointerOverUI(p)) continue;
        const std::optional<RaycastHit> hit = physics.Raycast(camera->ScreenPointToRay(p));
        if (!hit || &hit->collider->gameObject() != &object) continue;
        px = p;
        return true;
    }
    return false;
}

// A drag on open ground pans the camera so that the point comes into the middle of the view,
// as far as one stroke across the screen and the camera's bounds allow; a point well in view
// needs none.
void Autoplayer::LookAt(const Vec3& world) {
    Touch([this, world]() {
        ScriptedDrag pan(_options.fingerId);
        const Camera* camera = Camera::main();
        if (!camera) return pan;
        const Screen& screen = _engine.Service<Screen>();
        const float w = static_cast<float>(screen.width()), h = static_cast<float>(screen.height());
        const Vec3 at = camera->WorldToScreenPoint(world);
        if (at.x > 0.2f * w && at.x < 0.8f * w && at.y > 0.2f * h && at.y < 0.7f * h) return pan;
        const Vec2 centre(0.5f * w, 0.45f * h);
        Vec2 delta = centre - Vec2(at.x, at.y);
        delta.x = std::clamp(delta.x, -0.7f * w, 0.7f * w);
        delta.y = std::clamp(delta.y, -0.6f * h, 0.6f * h);
        // Grab the ground where the stroke fits on the screen, away from nodes and the HUD.
        const float x0 = delta.x > 0 ? 0.15f * w : 0.85f * w, y0 = delta.y > 0 ? 0.15f * h : 0.75f * h;
        const UiSystem& ui = _engine.Service<UiSystem>();
        const Physics& physics = _engine.Service<Physics>();
        for (int attempt = 0; attempt < 9; ++attempt) {
            const Vec2 start(x0 + (delta.x > 0 ? 1.0f : -1.0f) * 0.03f * w * (attempt % 3),
                             y0 + (delta.y > 0 ? 1.0f : -1.0f) * 0.03f * h * (attempt / 3));
            if (ui.IsPointerOverUI(start)) continue;
            const std::optional<RaycastHit> hit = physics.Raycast(camera->ScreenPointToRay(start));
            if (hit && hit->collider->GetComponentInParent<Vertex>()) continue;
            pan.PressAt(start);
            constexpr int kStrokeFrames = 12;
            for (int i = 1; i <= kStrokeFrames; ++i)
                pan.MoveToAt(start + delta * (static_cast<float>(i) / kStrokeFrames));
            pan.Hold(2).Release();
            break;
        }
        return pan;
    });
}

// ---- steps

void Autoplayer::Wait(double seconds) {
    auto until = std::make_shared<double>(-1);
    _steps.push_back([this, seconds, until] {
        const double now = _engine.time().unscaledTime();
        if (*until < 0) *until = now + seconds - 1e-9;
        return now >= *until;
    });
}

void Autoplayer::Touch(std::function<ScriptedDrag()> make) {
    auto script = std::make_shared<std::optional<ScriptedDrag>>();
    _steps.push_back([this, make, script] {
        if (!*script) *script = make();
        return !(*script)->QueueNext(_engine);
    });
}

void Autoplayer::Do(std::function<void()> fn) {
    _steps.push_back([fn] {
        fn();
        return true;
    });
}

}  // namespace hive
