#include "platform/device/sdl_event_pump.h"

#include <algorithm>

#include "platform/math.h"

namespace hive {

SdlEventPump::SdlEventPump(SdlWindow& window, PinchSettings pinch) : _window(window), _mapper(pinch) {
    UpdateGeometry();
}

void SdlEventPump::UpdateGeometry() {
    _mapper.SetGeometry(_window.WindowSize(), _window.DrawableSize());
}

void SdlEventPump::WaitForEvent(double seconds) {
    if (!(seconds > 0)) return;
    // Whole milliseconds, at least one; a wait of more than a minute is nobody's frame.
    SDL_WaitEventTimeout(nullptr, std::clamp(TruncToInt(seconds * 1000.0 + 0.5), 1, 60000));
}

int SdlEventPump::Pump(DeviceListener& out) {
    SDL_Event event;
    int count = 0;
    while (SDL_PollEvent(&event)) {
        ++count;
        if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                              event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED)) {
            UpdateGeometry();
        }
        if (event.type == SDL_KEYDOWN && !event.key.repeat) {
            // A desktop's keys: Esc pauses and goes on, F11 switches fullscreen.
            if (event.key.keysym.sym == SDLK_ESCAPE) out.PauseToggled();
            if (event.key.keysym.sym == SDLK_F11) {
                _window.ToggleFullscreen();
                UpdateGeometry();
            }
        }
        _mapper.Handle(event, SDL_GetModState(), out);
    }
    _mapper.Tick(SDL_GetTicks(), out);
    return count;
}

}  // namespace hive
