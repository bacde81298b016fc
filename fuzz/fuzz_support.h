#pragma once
// What every fuzz target shares: a quiet log, and a fresh engine per input the way the game
// makes one (the data folder, an in-memory store unless the input brings its own, a fixed step).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "platform/log.h"
#include "progress/user_data.h"

namespace hive::fuzz {

// The game's messages for bad input are what a fuzzer produces all day: printing them would
// drown libFuzzer's own report and cost most of the time.
inline void Quiet() {
    Log::SetLevel(static_cast<LogLevel>(static_cast<int>(LogLevel::Error) + 1));
}

inline std::unique_ptr<Engine> FreshEngine(std::unique_ptr<KeyValueStore> store = nullptr) {
    UserData::ResetForTests();
    EngineOptions options;
    options.store = std::move(store);
    return std::make_unique<Engine>(std::move(options));
}

// A few frames of play: enough for every Start, the first updates, tweens and routines, and a
// store commit.
inline constexpr int kFrames = 4;

}  // namespace hive::fuzz
