#include "platform/device/web/web_haptics.h"

#include <emscripten/emscripten.h>

namespace hive {

namespace {
// clang-format off
EM_JS(void, hive_vibrate, (int ms), {
    // Browsers refuse (and some warn) before the page has been touched; that is harmless.
    if (navigator.vibrate && (!navigator.userActivation || navigator.userActivation.hasBeenActive)) navigator.vibrate(ms);
});
// clang-format on
}  // namespace

void WebHaptics::Play(HapticImpact impact) {
    hive_vibrate(impact == HapticImpact::Heavy ? 40 : 15);
}

}  // namespace hive
