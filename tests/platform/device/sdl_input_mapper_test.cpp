#include "platform/device/sdl_input_mapper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hive {
namespace {

// One listener call. The finger stays -1 for calls that carry none, which is how Kinds knows to
// leave the number out.
struct Recorded {
    std::string kind;  // "down", "move", "up", "focus", "unfocus", "quit", "resize"
    int finger = -1;
    glm::vec2 px{0.0f};
};

class Recorder : public DeviceListener {
  public:
    void TouchDown(int id, glm::vec2 px) override { events.push_back({"down", id, px}); }
    void TouchMove(int id, glm::vec2 px) override { events.push_back({"move", id, px}); }
    void TouchUp(int id, glm::vec2 px) override { events.push_back({"up", id, px}); }
    void FocusChanged(bool focused) override { events.push_back({focused ? "focus" : "unfocus"}); }
    void Resized(glm::ivec2 px) override { events.push_back({"resize", -1, glm::vec2(px)}); }
    void QuitRequested() override { events.push_back({"quit"}); }
    std::string Kinds() const {
        std::string s;
        // Finger 0 must print too, hence >= 0. A space follows each entry, so expected strings end
        // in one: "down0 up0 ".
        for (const Recorded& e : events) s += e.kind + (e.finger >= 0 ? std::to_string(e.finger) : "") + " ";
        return s;
    }
    std::vector<Recorded> events;
};

SDL_Event Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    // Motion and button events are different members of SDL's event union, so the coordinates must
    // go to the one that matches the type.
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

SDL_Event Wheel(float notches, Uint32 ms) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseY = notches;
    // The integer count is cut toward zero and loses fractions: 0.5 notches would give 0 here,
    // while preciseY keeps them.
    e.wheel.y = static_cast<Sint32>(notches);
    e.wheel.timestamp = ms;
    return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    // Touch coordinates are fractions of the window from 0 to 1, with y growing downwards, unlike
    // the mouse's window points.
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event Window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

float Spread(const Recorder& r, size_t from) {
    // The distance between the last reported positions of fingers 0 and 1 (from event `from` on).
    glm::vec2 p[2] = {};
    // Later entries overwrite earlier ones, so this ends with the newest position of each finger.
    // A finger with no entry in the range stays at the origin.
    for (size_t i = from; i < r.events.size(); ++i)
        if (r.events[i].finger == 0 || r.events[i].finger == 1) p[r.events[i].finger] = r.events[i].px;
    return glm::length(p[1] - p[0]);
}

class SdlInputMapperTest : public ::testing::Test {
  protected:
    void SetUp() override { mapper.SetGeometry({540, 960}, {1080, 1920}); }  // a 2x high-DPI window
    void Send(const SDL_Event& e, SDL_Keymod mods = KMOD_NONE) { mapper.Handle(e, mods, out); }
    SdlInputMapper mapper;
    Recorder out;
};

TEST_F(SdlInputMapperTest, APressDragAndReleaseIsOneFingersDownMovesAndUpInPixelsFromTheBottom) {
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 100, 900));
    Send(Mouse(SDL_MOUSEMOTION, 120, 880));
    Send(Mouse(SDL_MOUSEMOTION, 140, 860));
    Send(Mouse(SDL_MOUSEBUTTONUP, 140, 860));
    Send(Mouse(SDL_MOUSEMOTION, 300, 300));  // hovering touches nothing
    EXPECT_EQ(out.Kinds(), "down0 move0 move0 up0 ");
    // Half a point is added before scaling by 2: x = 100.5 * 2 = 201, and y = 1920 - 900.5 * 2 =
    // 119.
    EXPECT_EQ(out.events[0].px, glm::vec2(201, 119));  // the centre of point (100, 900), y up, in pixels
    EXPECT_EQ(out.events[2].px, glm::vec2(281, 199));
    EXPECT_EQ(out.events[3].px, glm::vec2(281, 199));
    EXPECT_EQ(mapper.activeFingerCount(), 0);
}

TEST_F(SdlInputMapperTest, RealTouchesGetTheLowestFreeIdsAndSynthesisedDuplicatesAreIgnored) {
    Send(Finger(SDL_FINGERDOWN, 501, 0.25f, 0.75f));
    Send(Finger(SDL_FINGERDOWN, 502, 0.5f, 0.5f));
    Send(Finger(SDL_FINGERUP, 501, 0.25f, 0.75f));
    Send(Finger(SDL_FINGERDOWN, 503, 0.75f, 0.25f));  // takes the freed id 0
    Send(Finger(SDL_FINGERMOTION, 502, 0.5f, 0.25f));
    // SDL can report one touch as a mouse press as well, and a mouse press as a touch. These
    // special ids mark such copies; letting one through would put down a second finger.
    SDL_Event fromTouch = Mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    fromTouch.button.which = SDL_TOUCH_MOUSEID;
    Send(fromTouch);
    SDL_Event fromMouse = Finger(SDL_FINGERDOWN, 9, 0.1f, 0.1f);
    fromMouse.tfinger.touchId = SDL_MOUSE_TOUCHID;
    Send(fromMouse);
    EXPECT_EQ(out.Kinds(), "down0 down1 up0 down0 move1 ");
    // x = 0.25 * 1080 = 270. A touch 0.75 of the way down is 0.25 of the height above the bottom:
    // 0.25 * 1920 = 480.
    EXPECT_EQ(out.events[0].px, glm::vec2(270, 480));
    EXPECT_EQ(out.events[4].px, glm::vec2(540, 1440));
}

TEST_F(SdlInputMapperTest, ModifierDragEmulatesAPinchWhoseSpreadFollowsTheDrag) {
    struct Case {
        SDL_Keymod mods;
        int dragUpPoints;  // 2 pixels each
        float scale;
    } cases[] = {
        {KMOD_LCTRL, 100, 2.0f},    // 200 px up: the spread doubles
        {KMOD_RSHIFT, -100, 0.5f},  // 200 px down: it halves
        {KMOD_CTRL, 50, std::sqrt(2.0f)},
    };
    for (const Case& c : cases) {
        Recorder r;
        mapper.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 270, 480), c.mods, r);
        float start = Spread(r, 0);
        // The modifier comes only with the press. The moves arrive without it, so the mapper has
        // to remember the pinch until the release.
        mapper.Handle(Mouse(SDL_MOUSEMOTION, 270, 480 - c.dragUpPoints / 2), KMOD_NONE, r);
        mapper.Handle(Mouse(SDL_MOUSEMOTION, 270, 480 - c.dragUpPoints), KMOD_NONE, r);
        // The scale is exponential in the drag and doubles every 200 px: 50 points are 100 px,
        // giving 2^(100 / 200) = 1.414.
        EXPECT_NEAR(Spread(r, 0) / start, c.scale, 1e-4f);
        // The two fingers stay centred on the press point.
        glm::vec2 a = r.events[r.events.size() - 2].px, b = r.events.back().px;
        // The press at 270 points has its centre at 270.5 * 2 = 541 px.
        EXPECT_NEAR((a.x + b.x) / 2, 541.0f, 1e-3f);
        mapper.Handle(Mouse(SDL_MOUSEBUTTONUP, 270, 480 - c.dragUpPoints), KMOD_NONE, r);
        EXPECT_EQ(r.Kinds(), "down0 down1 move0 move1 move0 move1 up0 up1 ");
        EXPECT_EQ(mapper.activeFingerCount(), 0);
    }
}

TEST_F(SdlInputMapperTest, WheelNotchesScaleAPinchThatLiftsWhenTheWheelRests) {
    Send(Mouse(SDL_MOUSEMOTION, 200, 300));
    Send(Wheel(1, 1000));
    float start = 200.0f;  // PinchSettings::startSpread
    Send(Wheel(2, 1100));
    EXPECT_NEAR(Spread(out, 0) / start, std::pow(1.1f, 3.0f), 1e-4f);
    mapper.Tick(1200, out);
    EXPECT_EQ(mapper.activeFingerCount(), 2) << "still turning";
    Send(Wheel(-3, 1300));
    EXPECT_NEAR(Spread(out, 0) / start, 1.0f, 1e-4f);
    mapper.Tick(1549, out);
    EXPECT_EQ(mapper.activeFingerCount(), 2);
    mapper.Tick(1550, out);
    EXPECT_EQ(mapper.activeFingerCount(), 0);
    EXPECT_EQ(out.Kinds(), "down0 down1 move0 move1 move0 move1 move0 move1 up0 up1 ");
    // The wheel zooms about the pointer: (200, 300) in the window, y up in pixels.
    EXPECT_NEAR((out.events[2].px.x + out.events[3].px.x) / 2, 401.0f, 1e-3f);
    EXPECT_NEAR((out.events[2].px.y + out.events[3].px.y) / 2, 1319.0f, 1e-3f);
}

TEST_F(SdlInputMapperTest, LosingFocusLiftsEveryFingerAndReportsIt) {
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10));
    // The mouse already holds id 0, so this touch becomes 1: mouse and touches draw their ids from
    // one pool.
    Send(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f));
    Send(Window(SDL_WINDOWEVENT_FOCUS_LOST));
    Send(Mouse(SDL_MOUSEBUTTONUP, 10, 10));  // the release after coming back is not a second up
    Send(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Send(quit);
    EXPECT_EQ(out.Kinds(), "down0 down1 up0 up1 unfocus focus quit ");
}

}  // namespace
}  // namespace hive
