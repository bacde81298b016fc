#pragma once
// The notice a player sees while progress is not reaching the disk: a dark strip across the
// bottom of the screen, over everything else, "Progress is not being saved: the disk is full".
// It follows the store's own state, checked after every frame, and goes as soon as a commit
// gets through again. It lives in the active scene as an object of its own (made again after
// an island change), takes no touches, and is shown by the window and the browser alike.
#include <string>

#include "platform/engine.h"

namespace hive {

class GameObject;
class Text;

class SaveNotice {
  public:
    explicit SaveNotice(Engine& engine) : _engine(engine) {}

    // After every frame: shows, updates or hides the notice.
    void AfterFrame();

    bool shown() const;
    // The text shown; empty while saving works.
    const std::string& text() const { return _text; }

    static constexpr const char* kObjectName = "SaveNotice";

  private:
    void Show(const std::string& text);
    void Hide();

    Engine& _engine;
    Ref<GameObject> _object;
    Ref<Text> _label;
    std::string _text;
};

}  // namespace hive
