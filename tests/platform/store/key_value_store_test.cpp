// Both stores against one table of operations, run in one frame and with a commit after
// every step; the SQLite store is then reopened and must read exactly the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/store/key_value_store.h"
#include "support/temp_dir.h"

namespace hive {
namespace {

using Step = std::function<void(KeyValueStore&)>;

// What one key must read as. Floats are compared by bit pattern.
struct Expect {
    std::string key;
    bool has;
    // The getters of the other types are checked as well, so a field left at its default is a
    // demand, not a gap: Int("Honey", 175) also requires GetFloat to give 0.0f and GetString to
    // give an empty string.
    int32_t i = 0;
    float f = 0.0f;
    std::string s;
};

struct Case {
    std::string name;
    // Applied in order to one store. An empty list is valid and leaves the store as it was opened.
    std::vector<Step> steps;
    std::vector<Expect> expect;
};

Step SetI(std::string k, int32_t v) {
    // Captures by value because the step is kept in the static table and runs long after the
    // parameters k and v are gone.
    return [=](KeyValueStore& s) { s.SetInt(k, v); };
}
Step SetF(std::string k, float v) {
    return [=](KeyValueStore& s) { s.SetFloat(k, v); };
}
Step SetS(std::string k, std::string v) {
    return [=](KeyValueStore& s) { s.SetString(k, v); };
}
Step Del(std::string k) {
    return [=](KeyValueStore& s) { s.DeleteKey(k); };
}
Step DelAll() {
    return [](KeyValueStore& s) { s.DeleteAll(); };
}
Expect Absent(std::string k) {
    // A missing key must read as the zero value of each type, so Check can run the same four
    // comparisons for missing and present keys.
    return {std::move(k), false, 0, 0.0f, ""};
}
Expect Int(std::string k, int32_t v) {
    return {std::move(k), true, v, 0.0f, ""};
}
Expect Flt(std::string k, float v) {
    return {std::move(k), true, 0, v, ""};
}
Expect Txt(std::string k, std::string v) {
    return {std::move(k), true, 0, 0.0f, std::move(v)};
}

// The explicit length keeps the NUL and the b. Built from the bare literal, the string would end
// at the NUL and equal "a", the other key that EmbeddedNulIsPartOfKeyAndValue sets.
const std::string kNul("a\0b", 3);
const std::string kLong(5000, 'k');

const std::vector<Case>& Cases() {
    // Built on the first call, which needs kNul and kLong above to be constructed already. Several
    // rows pair a present key with a near miss, such as "" with " ", to catch keys that get
    // trimmed or cut. DeleteKeyAfterDeleteAll sets a to 1, wipes, sets it to 2 and deletes it: if
    // one frame lost the order of its changes, an old value could come back after the reopen.
    static const std::vector<Case> cases = {
        {"AbsentKeyReadsAsDefaults", {}, {Absent("Honey")}},
        {"IntReadsBackAndAsNoOtherType", {SetI("Honey", 175)}, {Int("Honey", 175)}},
        {"FloatReadsBackAndAsNoOtherType",
         {SetF("ConnectionKoeff", 1.0609f)},
         {Flt("ConnectionKoeff", 1.0609f)}},
        {"StringReadsBackAndAsNoOtherType",
         {SetS("IsLevelFinished", "True")},
         {Txt("IsLevelFinished", "True")}},
        {"EmptyStringIsPresent", {SetS("0", "")}, {Txt("0", "")}},
        {"IntExtremes",
         {SetI("min", INT32_MIN), SetI("max", INT32_MAX)},
         {Int("min", INT32_MIN), Int("max", INT32_MAX)}},
        {"IntReplacedByString", {SetI("k", 5), SetS("k", "x")}, {Txt("k", "x")}},
        {"StringReplacedByFloat", {SetS("k", "x"), SetF("k", 2.5f)}, {Flt("k", 2.5f)}},
        {"FloatReplacedByInt", {SetF("k", 2.5f), SetI("k", 7)}, {Int("k", 7)}},
        {"LastWriteWins", {SetI("k", 1), SetI("k", 2), SetI("k", 3)}, {Int("k", 3)}},
        {"DeleteKeyRemovesOnlyThatKey", {SetI("a", 1), SetI("b", 2), Del("a")}, {Absent("a"), Int("b", 2)}},
        {"DeleteAbsentKeyChangesNothing", {SetI("b", 2), Del("a")}, {Absent("a"), Int("b", 2)}},
        {"SetAfterDeleteKey", {SetI("a", 1), Del("a"), SetS("a", "back")}, {Txt("a", "back")}},
        {"DeleteAllRemovesEveryKey",
         {SetI("Level", 2), SetF("ConnectionKoeff", 1.03f), SetS("0", "entry"), DelAll()},
         {Absent("Level"), Absent("ConnectionKoeff"), Absent("0")}},
        {"SetAfterDeleteAll",
         {SetI("Level", 2), SetI("Honey", 9), DelAll(), SetI("Level", 3)},
         {Int("Level", 3), Absent("Honey")}},
        {"DeleteKeyAfterDeleteAll", {SetI("a", 1), DelAll(), SetI("a", 2), Del("a")}, {Absent("a")}},
        {"EmptyKey", {SetI("", 4)}, {Int("", 4), Absent(" ")}},
        {"SqlInKeyAndValueIsData",
         {SetS("Robert'); DROP TABLE kv;--", "'); DELETE FROM kv;--"), SetI("x", 1)},
         {Txt("Robert'); DROP TABLE kv;--", "'); DELETE FROM kv;--"), Int("x", 1)}},
        {"QuotesAndPercentInKey", {SetI("%s %d \"'?1 ?", 8)}, {Int("%s %d \"'?1 ?", 8), Absent("%s")}},
        {"UnicodeKeyAndValue", {SetS("Ключ_蜂蜜_🐝", "Мёд 🍯 ñ")}, {Txt("Ключ_蜂蜜_🐝", "Мёд 🍯 ñ")}},
        {"KeysDifferOnlyByCase", {SetI("honey", 1), SetI("Honey", 2)}, {Int("honey", 1), Int("Honey", 2)}},
        {"EmbeddedNulIsPartOfKeyAndValue", {SetI("a", 1), SetS(kNul, kNul)}, {Int("a", 1), Txt(kNul, kNul)}},
        {"BytesThatAreNotUtf8", {SetS("\xff\xfe", "\xc3\x28\x80")}, {Txt("\xff\xfe", "\xc3\x28\x80")}},
        {"LongKeyAndValue", {SetS(kLong, std::string(200000, 'v'))}, {Txt(kLong, std::string(200000, 'v'))}},
    };
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Failures then show the name instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

enum class Backend { Memory, Sqlite };
// OneFrame leaves every step uncommitted until the first check, so the steps must combine
// correctly while still pending. CommitEveryStep makes later steps work on data that has already
// been committed.
enum class Frames { OneFrame, CommitEveryStep };

// Comparing with == would accept -0.0f for 0.0f, whose bits are 0x80000000 and 0, and would reject
// a NaN that came back intact.
uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

void Check(const KeyValueStore& store, const std::vector<Expect>& expect, const char* when) {
    for (const Expect& e : expect) {
        // Lasts for one loop pass, so a failure below names its key and whether it came before or
        // after the commit or reopen.
        SCOPED_TRACE(std::string(when) + ", key \"" + e.key + "\"");
        EXPECT_EQ(store.HasKey(e.key), e.has);
        EXPECT_EQ(store.GetInt(e.key), e.i);
        EXPECT_EQ(Bits(store.GetFloat(e.key)), Bits(e.f));
        EXPECT_EQ(store.GetString(e.key), e.s);
    }
}

// GoogleTest builds a new fixture for each test, so no combination sees the save file of another.
class StoreOperations : public ::testing::TestWithParam<std::tuple<Case, Backend, Frames>> {
  protected:
    TempDir _dir;
};

TEST_P(StoreOperations, ReadBackAsWrittenAndAfterReopen) {
    const auto& [c, backend, frames] = GetParam();
    const std::string path = _dir.Path("save.db");
    // Starts before the store is opened, so that warnings from opening count too.
    Log::StartCapture();
    auto store = backend == Backend::Memory ? MakeMemoryStore() : OpenSqliteStore(path);
    EXPECT_EQ(store->InMemoryOnly(), backend == Backend::Memory);
    for (const Step& step : c.steps) {
        step(*store);
        if (frames == Frames::CommitEveryStep) store->Commit();
    }
    // With OneFrame nothing has been committed here, so the getters must already see pending
    // changes.
    Check(*store, c.expect, "before commit");
    if (backend == Backend::Sqlite) {
        // Must come before the assignment below: its right side is evaluated first and would open
        // the file while the old store still held it.
        store.reset();  // the destructor commits what is left
        store = OpenSqliteStore(path);
        EXPECT_FALSE(store->InMemoryOnly());
        Check(*store, c.expect, "after reopen");
    } else {
        store->Commit();
        Check(*store, c.expect, "after commit");
    }
    // Destroying the store before the count includes whatever its last commit logs.
    store.reset();
    EXPECT_EQ(Log::CountContaining("", LogLevel::Warning), 0);
    Log::StopCapture();
}

// Combine forms the full product, so each row of the table runs 2 x 2 = 4 times.
INSTANTIATE_TEST_SUITE_P(AllCases, StoreOperations,
                         ::testing::Combine(::testing::ValuesIn(Cases()),
                                            ::testing::Values(Backend::Memory, Backend::Sqlite),
                                            ::testing::Values(Frames::OneFrame, Frames::CommitEveryStep)),
                         [](const ::testing::TestParamInfo<StoreOperations::ParamType>& info) {
                             // Gives names such as IntExtremes_Sqlite_EveryStep. GoogleTest needs
                             // them unique and free of spaces and punctuation, which binds the
                             // names in the table as well.
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) == Backend::Memory ? "_Memory" : "_Sqlite") +
                                    (std::get<2>(info.param) == Frames::OneFrame ? "_OneFrame"
                                                                                 : "_EveryStep");
                         });

// The reverse of Bits, needed for NaN payloads that no ordinary literal can spell.
float FromBits(uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

TEST(StoreFloats, EveryEdgeValueReadsBackBitForBitAfterReopen) {
    using L = std::numeric_limits<float>;
    // SQLite turns a NaN bound as a REAL into NULL, so the last two values would not survive being
    // stored that way. The zeros and denormals catch a lost sign or rounding to zero.
    const std::vector<float> values = {0.0f,
                                       -0.0f,
                                       1.03f,
                                       -1.0609f,
                                       L::min(),
                                       -L::min(),
                                       L::denorm_min(),
                                       -L::denorm_min(),
                                       L::max(),
                                       L::lowest(),
                                       L::infinity(),
                                       -L::infinity(),
                                       L::epsilon(),
                                       FromBits(0x7fc00001u),   // quiet NaN with payload
                                       FromBits(0xff800123u)};  // signalling NaN
    TempDir dir;
    const std::string path = dir.Path("save.db");
    {
        // Both stores get the same writes under the keys "0" to "14". The end of this block closes
        // the SQLite store, which commits its floats before the file is opened again below.
        auto memory = MakeMemoryStore();
        auto store = OpenSqliteStore(path);
        for (size_t i = 0; i < values.size(); ++i) {
            memory->SetFloat(std::to_string(i), values[i]);
            store->SetFloat(std::to_string(i), values[i]);
        }
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(Bits(memory->GetFloat(std::to_string(i))), Bits(values[i])) << "memory, value " << i;
    }
    auto store = OpenSqliteStore(path);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(Bits(store->GetFloat(std::to_string(i))), Bits(values[i])) << "sqlite, value " << i;
}

}  // namespace
}  // namespace hive
