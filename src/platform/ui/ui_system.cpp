/*
 * Flattens the registered canvases into one back-to-front list of graphics and answers hit queries
 * by walking that list from its end. The list is rebuilt from the hierarchy on each query instead
 * of being cached, so a change of activation or sorting order needs no notice here. Touch updates
 * use the same hit test: a press records by finger id what it landed on, and the matching release
 * looks that record up to decide on a click. Canvases are held as raw pointers, so one must be
 * unregistered before it is destroyed.
 */
#include "platform/ui/ui_system.h"

#include <algorithm>

#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"

namespace hive {

UiSystem::UiSystem(Engine& engine) : _engine(engine) {
    _touches = engine.Service<Input>().touchesUpdated.Subscribe([this] { OnTouchesUpdated(); });
}

void UiSystem::RegisterCanvas(Canvas* canvas) {
    // A canvas registered twice keeps its first place, which is what settles ties in sorting
    // order.
    if (std::find(_canvases.begin(), _canvases.end(), canvas) == _canvases.end()) _canvases.push_back(canvas);
}

void UiSystem::UnregisterCanvas(Canvas* canvas) {
    _canvases.erase(std::remove(_canvases.begin(), _canvases.end(), canvas), _canvases.end());
}

std::vector<Canvas*> UiSystem::RootCanvases() const {
    std::vector<Canvas*> roots;
    SortRootCanvases(roots);
    return roots;
}

void UiSystem::SortRootCanvases(std::vector<Canvas*>& roots) const {
    roots.clear();
    for (Canvas* c : _canvases)
        if (c->isRootCanvas()) roots.push_back(c);
    // World canvases behind the screen ones, then by sorting order, ties in the order they went
    // live. An insertion sort: stable, in place (a stable sort's buffer is an allocation every
    // frame), and there are only a handful of canvases.
    auto before = [](const Canvas* a, const Canvas* b) {
        const bool aScreen = a->renderMode() == CanvasRenderMode::ScreenSpace;
        const bool bScreen = b->renderMode() == CanvasRenderMode::ScreenSpace;
        // When the kinds differ, a comes first exactly when b is the screen one: a world canvas of
        // order 10 still draws before a screen canvas of order 0.
        if (aScreen != bScreen) return bScreen;
        return a->sortingOrder() < b->sortingOrder();
    };
    for (size_t i = 1; i < roots.size(); ++i) {
        Canvas* c = roots[i];
        size_t j = i;
        // Only a strictly smaller canvas moves left, which keeps ties stable: orders 1, 0, 0
        // become 0, 0, 1 with the two zeros as they were.
        for (; j > 0 && before(c, roots[j - 1]); --j) roots[j] = roots[j - 1];
        roots[j] = c;
    }
}

namespace {
void Collect(const GameObject& g, std::vector<Graphic*>& out) {
    // An inactive object ends the walk, so nothing below it is drawn or touched either.
    if (!g.activeInHierarchy()) return;
    for (const auto& c : g.components())
        if (auto* graphic = dynamic_cast<Graphic*>(c.get()); graphic && graphic->isActiveAndEnabled())
            out.push_back(graphic);
    for (const Transform* child : g.transform().children()) Collect(child->gameObject(), out);
}
}  // namespace

void UiSystem::GraphicsInDrawOrder(std::vector<Graphic*>& out) const {
    out.clear();
    SortRootCanvases(_rootScratch);
    for (Canvas* c : _rootScratch) Collect(c->gameObject(), out);
}

std::vector<Graphic*> UiSystem::GraphicsInDrawOrder() const {
    std::vector<Graphic*> out;
    GraphicsInDrawOrder(out);
    return out;
}

std::vector<Graphic*> UiSystem::RaycastAll(Vec2 px) const {
    std::vector<Graphic*> all = GraphicsInDrawOrder();
    std::vector<Graphic*> hits;
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->HitTest(px)) hits.push_back(*it);
    return hits;
}

Graphic* UiSystem::Raycast(Vec2 px) const {
    if (_canvases.empty()) return nullptr;
    std::vector<Graphic*> all = GraphicsInDrawOrder();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->HitTest(px)) return *it;
    return nullptr;
}

bool UiSystem::StartedOverUI(int fingerId) const {
    for (const Press& p : _presses)
        if (p.fingerId == fingerId) return p.overUI;
    return false;
}

namespace {
Button* ButtonOf(Graphic* g) {
    return g ? g->GetComponentInParent<Button>() : nullptr;
}
}  // namespace

void UiSystem::OnTouchesUpdated() {
    const Input& input = _engine.Service<Input>();
    _presses.erase(std::remove_if(_presses.begin(), _presses.end(),
                                  [&](const Press& p) { return input.FindTouch(p.fingerId) == nullptr; }),
                   _presses.end());
    // A click may change the UI but never this frame's touches (reports wait for the next frame).
    for (const Touch& t : input.touches()) {
        if (t.phase == TouchPhase::Began) {
            Graphic* hit = Raycast(t.position);
            Button* button = ButtonOf(hit);
            // A graphic outside any button still counts as UI, with an empty id. The id, unlike a
            // pointer, can be looked up again after the button is gone.
            _presses.push_back({t.fingerId, hit != nullptr, button ? button->id() : ObjectId{}});
            continue;
        }
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) continue;
        for (Press& p : _presses) {
            if (p.fingerId != t.fingerId || !p.button) continue;
            auto* pressed = dynamic_cast<Button*>(Object::Resolve(p.button));
            // Cleared before the click, so a press clicks at most once and a cancelled touch uses
            // it up silently.
            p.button = {};
            // Only the lift point is tested: sliding off the button and back still clicks, lifting
            // elsewhere does not.
            if (pressed && t.phase == TouchPhase::Ended && ButtonOf(Raycast(t.position)) == pressed)
                pressed->Click();
        }
    }
}

}  // namespace hive
