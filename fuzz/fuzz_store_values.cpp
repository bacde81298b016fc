// Stored values of every type and size under the game's keys (the fixed keys, log indexes,
// the first island's zone names, and a few others), then a few frames of island 1. Whatever a
// damaged or hand-edited store holds, the island must load and play.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/store/memory_store.h"
#include "progress/store_keys.h"

using namespace hive;

namespace {

// Builds the pool that half of the writes take their key from. The last two pushes don't depend on
// anything, so the list is never empty and the size() - 1 used to pick an index can't wrap.
std::vector<std::string> Keys() {
    std::vector<std::string> keys(kFixedStoreKeys.begin(), kFixedStoreKeys.end());
    for (int i = 0; i < 24; ++i) keys.push_back(ActionLogKey(i));
    for (int i = 1; i <= 18; ++i) keys.push_back("FlowerZone_" + std::to_string(i));
    keys.push_back("-1");
    keys.push_back("");
    return keys;
}

// Half the draws come from the table and half are any 32-bit value. The limits and their
// neighbours are there because a random draw would hardly ever hit them, and they are where adding
// or subtracting one overflows.
int32_t Int(FuzzedDataProvider& in) {
    static const int32_t kEdges[] = {0,
                                     1,
                                     -1,
                                     2,
                                     3,
                                     4,
                                     14,
                                     175,
                                     1000,
                                     std::numeric_limits<int32_t>::max(),
                                     std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max() - 1,
                                     std::numeric_limits<int32_t>::min() + 1};
    return in.ConsumeBool() ? in.PickValueInArray(kEdges) : in.ConsumeIntegral<int32_t>();
}

float Float(FuzzedDataProvider& in) {
    static const float kEdges[] = {0.0f,
                                   -0.0f,
                                   1.0f,
                                   1.03f,
                                   -1.0f,
                                   1e30f,
                                   -1e30f,
                                   std::numeric_limits<float>::denorm_min(),
                                   std::numeric_limits<float>::max(),
                                   std::numeric_limits<float>::infinity(),
                                   -std::numeric_limits<float>::infinity(),
                                   std::numeric_limits<float>::quiet_NaN()};
    if (in.ConsumeBool()) return in.PickValueInArray(kEdges);
    // Takes any bit pattern as a float, which also reaches NaNs with odd payloads and denormals.
    // Converting the number instead would give only whole values: the bits 0x3F800000 are 1.0f
    // here, but would convert to 1065353216.0f.
    const uint32_t bits = in.ConsumeIntegral<uint32_t>();
    float f;
    static_assert(sizeof f == sizeof bits);
    // Copying the bytes avoids the undefined behaviour of reading an integer through a float
    // pointer.
    __builtin_memcpy(&f, &bits, sizeof f);
    return f;
}

// Log entries as the game writes them, with names from island 1, and anything else.
std::string Text(FuzzedDataProvider& in) {
    static const char* kWords[] = {"connection ", "bought ",   "destroyed ",   "upgraded ",
                                   "Beehive_1",   "Beehive_2", "FlowerZone_1", "FlowerZone_14",
                                   "-",           " ",         "True",         "1"};
    // Half the texts are raw bytes. The others are up to six words joined with nothing between
    // them, so "connection ", "Beehive_1", "-", "Beehive_2" makes a whole entry, while other draws
    // make broken ones. Zero words gives an empty string.
    if (in.ConsumeBool()) return in.ConsumeRandomLengthString(256);
    std::string s;
    const int words = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < words; ++i) s += in.PickValueInArray(kWords);
    return s;
}

fuzz::IslandRunner* g_island = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    g_island = new fuzz::IslandRunner();  // lives as long as the process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::string> keys = Keys();
    FuzzedDataProvider in(data, size);
    auto store = std::make_unique<MemoryStore>();
    const int count = in.ConsumeIntegralInRange(0, 48);
    // Once the input is used up the provider returns fixed minimum values, so further rounds would
    // only repeat one write.
    for (int i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        const std::string key = in.ConsumeBool() ? keys[in.ConsumeIntegralInRange<size_t>(0, keys.size() - 1)]
                                                 : in.ConsumeRandomLengthString(24);
        // The type is drawn without regard to the key, so a key the game reads as a number may
        // hold text, and a later write may replace an earlier one under the same key.
        switch (in.ConsumeIntegralInRange(0, 2)) {
            case 0:
                store->SetInt(key, Int(in));
                break;
            case 1:
                store->SetFloat(key, Float(in));
                break;
            default:
                store->SetString(key, Text(in));
                break;
        }
    }
    store->Commit();
    // Play points the engine at this store and goes back to its own empty one before it returns,
    // so the store can be freed here.
    g_island->Play(*store);
    return 0;
}
