#include "app/device_bridge.h"

#include <gtest/gtest.h>

#include "platform/audio/audio_service.h"
#include "platform/camera/screen.h"
#include "platform/device/sdl_input_mapper.h"
#include "platform/game_pause.h"
#include "platform/input/input.h"
#include "platform/input/touch_fingers.h"
#include "support/test_game.h"

namespace hive {
namespace {

// A memory store that counts commits, to see that losing focus saves at once.
class CountingStore : public KeyValueStore {
  public:
    // The engine takes ownership of the store, so the count is kept outside, where the test can
    // still read it.
    explicit CountingStore(int* commits) : _inner(MakeMemoryStore()), _commits(commits) {}
    bool HasKey(const std::string& k) const override { return _inner->HasKey(k); }
    int32_t GetInt(const std::string& k) const override { return _inner->GetInt(k); }
    float GetFloat(const std::string& k) const override { return _inner->GetFloat(k); }
    std::string GetString(const std::string& k) const override { return _inner->GetString(k); }
    void SetInt(const std::string& k, int32_t v) override { _inner->SetInt(k, v); }
    void SetFloat(const std::string& k, float v) override { _inner->SetFloat(k, v); }
    void SetString(const std::string& k, const std::string& v) override { _inner->SetString(k, v); }
    void DeleteKey(const std::string& k) override { _inner->DeleteKey(k); }
    void DeleteAll() override { _inner->DeleteAll(); }
    // Only counted, not passed on: the values already sit in the inner memory store.
    void Commit() override { ++*_commits; }
    bool InMemoryOnly() const override { return true; }

  private:
    std::unique_ptr<KeyValueStore> _inner;
    int* _commits;
};

// SDL keeps motion and button positions in different members of the event union, so the type
// decides which to fill. Both count y from the top of the window.
SDL_Event Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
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

SDL_Event WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// SDL events, as a window would deliver them, through the mapper and the bridge into the
// engine's input on a 540 x 960 window.
class DeviceBridgeTest : public ::testing::Test {
  protected:
    DeviceBridgeTest() : game(Options()), bridge(game.engine()) {
        // Window and drawable have the same size here, so one window unit is one pixel.
        mapper.SetGeometry({540, 960}, {540, 960});
        game.engine().Service<Screen>().SetSize(540, 960);
        game.engine().Service<TouchFingers>();
        game.LoadJson(R"({"objects": []})");
    }
    EngineOptions Options() {
        EngineOptions o;
        o.store = std::make_unique<CountingStore>(&commits);
        return o;
    }
    void Send(const SDL_Event& e, SDL_Keymod mods = KMOD_NONE) { mapper.Handle(e, mods, bridge); }
    const Input& input() { return game.engine().Service<Input>(); }

    // Must stay ahead of game: Options() hands out its address while game is being built, and
    // members are destroyed in reverse order, so the count outlives the store that writes to it.
    // The bridge follows game because it is built from its engine.
    int commits = 0;
    TestGame game;
    DeviceBridge bridge;
    SdlInputMapper mapper;
};

TEST_F(DeviceBridgeTest, AMousePressDragAndReleaseIsOneFingersBeganMovedEnded) {
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 100, 900));
    game.Step();
    ASSERT_EQ(input().touchCount(), 1);
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input().GetTouch(0).fingerId, 0);
    // The touch sits at the pixel's centre and y is turned over: 100 + 0.5 = 100.5 and 960 - 900 -
    // 0.5 = 59.5.
    EXPECT_EQ(input().GetTouch(0).position, Vec2(100.5f, 59.5f)) << "pixels from the bottom left";

    Send(Mouse(SDL_MOUSEMOTION, 150, 850));
    Send(Mouse(SDL_MOUSEMOTION, 200, 800));
    game.Step();
    ASSERT_EQ(input().touchCount(), 1);
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Moved);
    // From (100, 900) to (200, 800) is 100 right and, with y turned over, 100 up; the last move
    // alone would give 50 and 50.
    EXPECT_EQ(input().GetTouch(0).deltaPosition, Vec2(100, 100)) << "moves within a frame add up";

    Send(Mouse(SDL_MOUSEBUTTONUP, 200, 800));
    game.Step();
    // The lifted finger is still reported for one frame, as Ended, and is gone in the next.
    ASSERT_EQ(input().touchCount(), 1);
    EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Ended);
    game.Step();
    EXPECT_EQ(input().touchCount(), 0);
}

TEST_F(DeviceBridgeTest, AControlDragIsAPinchTheToolkitMeasures) {
    Send(Mouse(SDL_MOUSEBUTTONDOWN, 270, 480), KMOD_LCTRL);
    game.Step();
    const auto& fingers = game.engine().Service<TouchFingers>().fingers();
    ASSERT_EQ(fingers.size(), 2u);
    Send(Mouse(SDL_MOUSEMOTION, 270, 380));  // 100 px up, half a doubling
    game.Step();
    std::vector<const Finger*> both{fingers[0].get(), fingers[1].get()};
    // 200 px make one doubling, so 100 px give 2^(100/200), about 1.414.
    EXPECT_NEAR(PinchScale(both), std::sqrt(2.0f), 1e-4f);
    Send(Mouse(SDL_MOUSEMOTION, 270, 580));  // 200 px down from there: halves
    game.Step();
    both = {fingers[0].get(), fingers[1].get()};
    // The scale is measured from the frame before: 2^(-200/200) = 0.5. From the start of the drag
    // it would be 2^(-100/200), about 0.707.
    EXPECT_NEAR(PinchScale(both), 0.5f, 1e-4f);
}

TEST_F(DeviceBridgeTest, FocusPausesAndSavesResizeSetsTheScreenQuitIsRemembered) {
    game.time().SetTimeScale(0.5f);
    const int before = commits;
    Send(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_EQ(game.time().timeScale(), 0.0f);
    EXPECT_EQ(commits, before + 1) << "saved at once, not at the end of a frame that may never come";
    EXPECT_FALSE(bridge.focused());
    EXPECT_TRUE(game.engine().Service<AudioService>().paused()) << "the sound stops with the game";
    Send(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Send(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(game.time().timeScale(), 0.0f) << "back from away, the game waits for the player";
    EXPECT_TRUE(game.engine().Service<GamePause>().paused()) << "and says so";
    bridge.PauseToggled();
    EXPECT_EQ(game.time().timeScale(), 0.5f) << "a second loss did not overwrite the scale to come back to";
    EXPECT_FALSE(game.engine().Service<AudioService>().paused());
    EXPECT_FALSE(game.engine().Service<GamePause>().paused());

    mapper.SetGeometry({300, 500}, {600, 1000});
    Send(WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED));
    EXPECT_EQ(game.engine().Service<Screen>().size(), Vec2(600, 1000));

    EXPECT_FALSE(bridge.quitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Send(quit);
    EXPECT_TRUE(bridge.quitRequested());
}

TEST_F(DeviceBridgeTest, EscPausesUntilPressedAgainWhateverTheFocusDoes) {
    game.time().SetTimeScale(0.5f);
    const int before = commits;
    bridge.PauseToggled();
    EXPECT_TRUE(bridge.paused());
    EXPECT_EQ(game.time().timeScale(), 0.0f);
    EXPECT_EQ(commits, before + 1);
    Send(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Send(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(game.time().timeScale(), 0.0f) << "focus coming back does not end the player's pause";
    bridge.PauseToggled();
    EXPECT_FALSE(bridge.paused());
    EXPECT_EQ(game.time().timeScale(), 0.5f);

    // The two pauses now overlap the other way round: focus is lost first and returns while the
    // player's pause still holds. The scale stays 0 until the second toggle, and then 0.5 comes
    // back.
    Send(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    bridge.PauseToggled();  // pressed while away: paused twice over, one scale to come back to
    Send(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(game.time().timeScale(), 0.0f);
    bridge.PauseToggled();
    EXPECT_EQ(game.time().timeScale(), 0.5f);
}

TEST_F(DeviceBridgeTest, TheTapThatEndsAPauseReachesNothingElse) {
    // Paused by Esc, and paused by a lost focus the player has come back from: either way the
    // first tap goes on, and neither its press, its moves nor its lift reach the game.
    for (const bool byFocus : {false, true}) {
        SCOPED_TRACE(byFocus ? "lost focus" : "Esc");
        if (byFocus) {
            Send(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
            Send(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
        } else {
            bridge.PauseToggled();
        }
        ASSERT_TRUE(game.engine().Service<GamePause>().paused());
        Send(Mouse(SDL_MOUSEBUTTONDOWN, 100, 900));
        EXPECT_FALSE(bridge.paused());
        EXPECT_FALSE(game.engine().Service<GamePause>().paused());
        Send(Mouse(SDL_MOUSEMOTION, 150, 850));
        game.Step();
        EXPECT_EQ(input().touchCount(), 0) << "the tap that went on is not a touch";
        Send(Mouse(SDL_MOUSEBUTTONUP, 150, 850));
        game.Step();
        EXPECT_EQ(input().touchCount(), 0);

        Send(Mouse(SDL_MOUSEBUTTONDOWN, 100, 900));  // the next one is
        game.Step();
        ASSERT_EQ(input().touchCount(), 1);
        EXPECT_EQ(input().GetTouch(0).phase, TouchPhase::Began);
        Send(Mouse(SDL_MOUSEBUTTONUP, 100, 900));
        game.Step();
        game.Step();
    }
}

}  // namespace
}  // namespace hive
