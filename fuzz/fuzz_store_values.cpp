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

std::vector<std::string> Keys() {
    std::vector<std::string> keys(kFixedStoreKeys.begin(), kFixedStoreKeys.end());
    for (int i = 0; i < 24; ++i) keys.push_back(ActionLogKey(i));
    for (int i = 1; i <= 18; ++i) keys.push_back("FlowerZone_" + std::to_string(i));
    keys.push_back("-1");
    keys.push_back("");
    return keys;
}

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
    const uint32_t bits = in.ConsumeIntegral<uint32_t>();
    float f;
    static_assert(sizeof f == sizeof bits);
    __builtin_memcpy(&f, &bits, sizeof f);
    return f;
}

// Log entries as the game writes them, with names from island 1, and anything else.
std::string Text(FuzzedDataProvider& in) {
    static const char* kWords[] = {"connection ", "bought ",   "destroyed ",   "upgraded ",
                                   "Beehive_1",   "Beehive_2", "FlowerZone_1", "FlowerZone_14",
                                   "-",           " ",         "True",         "1"};
    if (in.ConsumeBool()) return in.ConsumeRandomLengthString(256);
    std::string s;
    const int words = in.ConsumeIntegralInRange(0, 6);
    for (int i = 0; i < words; ++i) s += in.PickValueInArray(kWords);
    return s;
}

// The engine's store, with contents that each input replaces. One engine serves every input:
// loading the island again starts it afresh, and the assets it loads stay cached, which makes
// an input several times cheaper than with an engine of its own.
class SwappedStore : public KeyValueStore {
  public:
    MemoryStore* current = nullptr;
    bool HasKey(const std::string& key) const override { return current->HasKey(key); }
    int32_t GetInt(const std::string& key) const override { return current->GetInt(key); }
    float GetFloat(const std::string& key) const override { return current->GetFloat(key); }
    std::string GetString(const std::string& key) const override { return current->GetString(key); }
    void SetInt(const std::string& key, int32_t value) override { current->SetInt(key, value); }
    void SetFloat(const std::string& key, float value) override { current->SetFloat(key, value); }
    void SetString(const std::string& key, const std::string& value) override {
        current->SetString(key, value);
    }
    void DeleteKey(const std::string& key) override { current->DeleteKey(key); }
    void DeleteAll() override { current->DeleteAll(); }
    void Commit() override { current->Commit(); }
    bool InMemoryOnly() const override { return true; }
};

MemoryStore g_empty;
SwappedStore* g_store = nullptr;
Engine* g_engine = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    auto store = std::make_unique<SwappedStore>();
    store->current = &g_empty;
    g_store = store.get();
    g_engine = fuzz::FreshEngine(std::move(store)).release();  // lives as long as the process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::string> keys = Keys();
    FuzzedDataProvider in(data, size);
    auto store = std::make_unique<MemoryStore>();
    const int count = in.ConsumeIntegralInRange(0, 48);
    for (int i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        const std::string key = in.ConsumeBool() ? keys[in.ConsumeIntegralInRange<size_t>(0, keys.size() - 1)]
                                                 : in.ConsumeRandomLengthString(24);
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
    UserData::ResetForTests();
    g_store->current = store.get();
    if (!g_engine->LoadSceneNow(0)) __builtin_trap();  // the committed island always loads
    g_engine->RunFrames(fuzz::kFrames);
    g_store->current = &g_empty;
    return 0;
}
