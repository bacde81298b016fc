#include "platform/replay/recording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/store/memory_store.h"
#include "support/temp_dir.h"

namespace hive {
namespace {

RecordingHeader SomeHeader(bool fixedStep = true) {
    RecordingHeader h;
    h.fixedStep = fixedStep;
    h.programVersion = "9.8.7";
    h.dataHash = 0x0123456789abcdefull;
    h.seed = 0xfedcba9876543210ull;
    h.width = 1080;
    h.height = 1920;
    h.firstFrameSeconds = 1.0f / 60.0f;
    h.save = {{"0", StoreEntry::String, 0, 0, "connection Beehive_1 FlowerZone_1"},
              {"Honey", StoreEntry::Int, -175, 0, ""},
              {"Koeff", StoreEntry::Float, 0, 1.03f, ""}};
    return h;
}

// Every kind of record, with positions the fixed-point shortcut takes and ones it must not
// (fractions finer than 1/256, far off the screen, not numbers at all).
std::vector<Record> SomeRecords() {
    auto touch = [](RecordKind k, int f, float x, float y) {
        Record r;
        r.kind = k;
        r.finger = f;
        r.position = {x, y};
        return r;
    };
    auto frame = [](float s) {
        Record r;
        r.kind = RecordKind::Frame;
        r.seconds = s;
        return r;
    };
    auto plain = [](RecordKind k) {
        Record r;
        r.kind = k;
        return r;
    };
    Record resized = plain(RecordKind::Resized);
    resized.width = 720;
    resized.height = 1280;
    Record cancel = plain(RecordKind::TouchCancel);
    cancel.finger = 3;
    std::vector<Record> records = {
        frame(1.0f / 60.0f),
        touch(RecordKind::TouchDown, 0, 540, 960),
        frame(1.0f / 60.0f),
        touch(RecordKind::TouchMove, 0, 541.5f, 958.25f),
        touch(RecordKind::TouchMove, 0, 0.1f, -3.0f),
        touch(RecordKind::TouchDown, 9, 1e12f, -1e-7f),
        frame(0.0213f),
        touch(RecordKind::TouchMove, 9, std::numeric_limits<float>::infinity(), 2.0f),
        touch(RecordKind::TouchUp, 0, 12, 13),
        cancel,
        plain(RecordKind::CancelAll),
        frame(0.25f),
        plain(RecordKind::FocusLost),
        frame(0.25f),
        plain(RecordKind::FocusGained),
        resized,
        plain(RecordKind::PauseToggled),
        frame(0),
        plain(RecordKind::Quit)};
    return records;
}

void Write(RecordingWriter& w, const Record& r) {
    switch (r.kind) {
        case RecordKind::Frame:
            w.SetFrameClock(r.at);
            w.Frame(r.seconds);
            break;
        case RecordKind::TouchDown:
            w.TouchDown(r.finger, r.position, r.at);
            break;
        case RecordKind::TouchMove:
            w.TouchMove(r.finger, r.position, r.at);
            break;
        case RecordKind::TouchUp:
            w.TouchUp(r.finger, r.position, r.at);
            break;
        case RecordKind::TouchCancel:
            w.TouchCancel(r.finger, r.at);
            break;
        case RecordKind::CancelAll:
            w.CancelAll(r.at);
            break;
        case RecordKind::FocusLost:
            w.Focus(false);
            break;
        case RecordKind::FocusGained:
            w.Focus(true);
            break;
        case RecordKind::Resized:
            w.Resized(r.width, r.height);
            break;
        case RecordKind::PauseToggled:
            w.PauseToggled();
            break;
        case RecordKind::Quit:
            w.Quit();
            break;
        case RecordKind::End:
            break;
    }
}

// On the real clock frames, touches and cancels have their moments, in whole microseconds of a
// machine up a day.
std::vector<Record> SomeRecords(bool fixedStep) {
    std::vector<Record> records = SomeRecords();
    int64_t micros = 86400000000ll;
    for (Record& r : records) {
        micros += 16667 + (micros % 7) * 1000;
        const bool timed = r.kind == RecordKind::Frame || r.kind == RecordKind::TouchDown ||
                           r.kind == RecordKind::TouchMove || r.kind == RecordKind::TouchUp ||
                           r.kind == RecordKind::TouchCancel || r.kind == RecordKind::CancelAll;
        if (!fixedStep && timed) r.at = MicrosToSeconds(micros);
    }
    return records;
}

bool Same(const Record& a, const Record& b) {
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    return a.kind == b.kind && a.finger == b.finger && bits(a.position.x) == bits(b.position.x) &&
           bits(a.position.y) == bits(b.position.y) && bits(a.seconds) == bits(b.seconds) && a.at == b.at &&
           a.width == b.width && a.height == b.height;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RecordingOnEitherClock : public testing::TestWithParam<bool> {};

TEST_P(RecordingOnEitherClock, ReadsBackEveryRecordBitForBitAndTheEnd) {
    TempDir dir;
    const std::string path = dir.Path("a.hirec");
    const std::vector<Record> records = SomeRecords(GetParam());
    MemoryStore store;
    store.SetInt("Honey", 912);
    {
        RecordingWriter w;
        std::string error;
        ASSERT_TRUE(w.Open(path, SomeHeader(GetParam()), error)) << error;
        for (const Record& r : records) Write(w, r);
        w.End(store);
    }
    RecordingReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(path, error)) << error;
    const RecordingHeader& h = reader.header();
    EXPECT_EQ(h.programVersion, "9.8.7");
    EXPECT_EQ(h.dataHash, SomeHeader().dataHash);
    EXPECT_EQ(h.seed, SomeHeader().seed);
    EXPECT_EQ(h.width, 1080);
    EXPECT_EQ(h.height, 1920);
    EXPECT_EQ(h.save, SomeHeader().save);
    EXPECT_EQ(h.fixedStep, GetParam());
    Record r;
    for (const Record& want : records) {
        ASSERT_TRUE(reader.Next(r));
        EXPECT_TRUE(Same(r, want)) << static_cast<int>(want.kind) << " " << want.position.x;
    }
    ASSERT_TRUE(reader.Next(r));
    EXPECT_EQ(r.kind, RecordKind::End);
    EXPECT_EQ(r.frames, 6u);
    EXPECT_EQ(r.storeHash, HashStore(store));
    EXPECT_FALSE(reader.Next(r));
    EXPECT_FALSE(reader.cutShort());
}

// A run killed at any moment: every cut of the file reads as a whole header and a prefix of
// the records, or as no recording at all when the header itself is cut; nothing is made up.
TEST_P(RecordingOnEitherClock, EveryCutReadsAsAPrefixOfTheRecords) {
    TempDir dir;
    const std::string path = dir.Path("a.hirec");
    const std::vector<Record> records = SomeRecords(GetParam());
    {
        RecordingWriter w;
        std::string error;
        ASSERT_TRUE(w.Open(path, SomeHeader(GetParam()), error)) << error;
        for (const Record& r : records) Write(w, r);
    }
    const std::vector<uint8_t> whole = ReadAll(path);
    size_t headerEnd = 0;
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        RecordingReader reader;
        std::string error;
        if (!reader.OpenBytes({whole.begin(), whole.begin() + static_cast<long>(cut)}, "cut", error)) {
            EXPECT_EQ(headerEnd, 0u) << "a longer cut lost its header at " << cut;
            EXPECT_NE(error.find("cut"), std::string::npos) << error;
            continue;
        }
        if (headerEnd == 0) headerEnd = cut;
        size_t n = 0;
        Record r;
        while (reader.Next(r)) {
            ASSERT_LT(n, records.size());
            EXPECT_TRUE(Same(r, records[n])) << "cut at " << cut << ", record " << n;
            ++n;
        }
        if (cut == whole.size()) EXPECT_EQ(n, records.size());
    }
    EXPECT_GT(headerEnd, 0u);
}

INSTANTIATE_TEST_SUITE_P(Clocks, RecordingOnEitherClock, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "FixedStep" : "RealClock";
                         });

TEST(Recording, RefusesFilesThatAreNotRecordingsAndADamagedSave) {
    TempDir dir;
    const std::string path = dir.Path("a.hirec");
    {
        RecordingWriter w;
        std::string error;
        ASSERT_TRUE(w.Open(path, SomeHeader(), error)) << error;
    }
    std::vector<uint8_t> bytes = ReadAll(path);
    struct Case {
        std::vector<uint8_t> bytes;
        const char* says;
    };
    std::vector<uint8_t> otherFormat = bytes, damaged = bytes;
    otherFormat[4] = 7;
    damaged[bytes.size() - 1] ^= 0x20;  // the save's hash no longer fits it
    const Case cases[] = {{{}, "not a recording"},
                          {{'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f'}, "not a recording"},
                          {otherFormat, "format 7"},
                          {damaged, "damaged"}};
    for (const Case& c : cases) {
        RecordingReader reader;
        std::string error;
        EXPECT_FALSE(reader.OpenBytes(c.bytes, "x.hirec", error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.rfind("x.hirec", 0), 0u) << error;
    }
}

// A session's frames are alike and its drags move a few pixels a frame: ten minutes of steady
// dragging on the real clock, a finger on the glass every frame and every frame and touch with
// its moment, stays near half a megabyte.
TEST(Recording, TenMinutesOfDraggingIsSmall) {
    TempDir dir;
    const std::string path = dir.Path("a.hirec");
    RecordingWriter w;
    std::string error;
    ASSERT_TRUE(w.Open(path, SomeHeader(false), error)) << error;
    for (int frame = 0; frame < 36000; ++frame) {
        const double now = MicrosToSeconds(86400000000ll + frame * 16800ll);
        const float t = static_cast<float>(frame % 120);
        if (frame % 120 == 0) w.TouchDown(0, {100, 200}, now - 0.004);
        w.TouchMove(0, {100 + 6 * t, 200 + 3 * t}, now - 0.002);
        if (frame % 120 == 119) w.TouchUp(0, {100 + 6 * t, 200 + 3 * t}, now - 0.001);
        w.SetFrameClock(now);
        w.Frame(frame % 2 ? 0.0166f : 0.0171f);
    }
    w.Close();
    EXPECT_LT(ReadAll(path).size(), 600u * 1024);
}

TEST(Recording, FrameLimitEndsTheFile) {
    TempDir dir;
    const std::string path = dir.Path("a.hirec");
    RecordingWriter w;
    std::string error;
    ASSERT_TRUE(w.Open(path, SomeHeader(), error)) << error;
    w.SetFrameLimit(3);
    for (int i = 0; i < 10; ++i) {
        w.Frame(1.0f / 60.0f);
        w.TouchDown(0, {1, 2}, 0);
    }
    EXPECT_FALSE(w.isOpen());
    RecordingReader reader;
    ASSERT_TRUE(reader.Open(path, error)) << error;
    Record r;
    int frames = 0;
    while (reader.Next(r)) frames += r.kind == RecordKind::Frame;
    EXPECT_EQ(frames, 3);
}

}  // namespace
}  // namespace hive
