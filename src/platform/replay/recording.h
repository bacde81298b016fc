#pragma once
// A recording: everything that decides a run, written as the run goes, so that playing it back
// ends on exactly the state the recorded game had. A run is a function of its data folder, its
// seed, the save it started from, the screen size, the touches and window events it was handed
// and the length of every frame; a recording holds exactly those.
//
// The file (all integers little-endian; "varint" is 7 bits a byte, low first; "zigzag" maps
// signed to unsigned as 0, -1, 1, -2 ...):
//
//   header   "HIRC", u16 format version (kRecordingFormat)
//            string program version, u64 data folder hash, u64 seed,
//            varint screen width, varint screen height, f32 first frame length,
//            u8 clock (0 the fixed step, 1 the real clock), u8 store (0 in memory, 1 a file),
//            varint count of save entries, then each: string key, u8 type (0 integer,
//            1 float, 2 string), value (zigzag varint, f32, or string),
//            u64 hash of the save entries (their bytes above)
//   records  one tag byte each, then its fields:
//            0x01 frame, as long as the one before       0x02 frame, f32 seconds
//            0x10 finger down, 0x11 move, 0x12 up: varint finger, x, y
//            0x13 finger canceled: varint finger          0x14 every finger canceled
//            0x20 focus lost  0x21 focus back  0x22 resized: varint width, height
//            0x23 the player's pause asked or ended       0x24 quit asked
//            0x30 end: u64 hash of the store's entries, varint frames played (a run that
//                 ended on its own; a killed run has no end)
//            On the real clock, the frame records and 0x10-0x14 end with the moment: a zigzag
//            varint of microseconds since the moment before (the first since 0). A frame's
//            moment is the one its touches were timed against; a touch's, when it happened.
//   string   varint length, bytes.   f32: the float's 32 bits.
//   x, y     zigzag varint v: v even, the position in 1/256 pixel is the previous one's plus
//            v/2 (the previous starts at 0 and is shared by all fingers, one for x and one
//            for y); v odd, the f32 follows and the previous stays.
//
// Events are written in the order they reach the engine, each before the frame that handled
// it; a frame record is written once the frame has taken its touches, so frame N is the Nth
// frame record. The mouse, the
// wheel and modifier drags are recorded as the fingers they become, and keys as what they do
// (Esc as the pause, F11 as the resize it makes), so a recording replays whatever the pointer
// mapping of the build that plays it. Bytes reach the file once a frame, as it starts (a write
// call, no buffer of the C library), so a killed run leaves every frame that began; the reader
// stops at the first record cut short.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/store/key_value_store.h"
#include "platform/types.h"

namespace hive {

constexpr uint16_t kRecordingFormat = 1;

// The moments touches are stamped with on the real clock are whole microseconds, turned into
// seconds this one way wherever they are made or replayed.
inline double MicrosToSeconds(int64_t micros) {
    return static_cast<double>(micros) * 1e-6;
}

struct RecordingHeader {
    uint16_t format = kRecordingFormat;
    std::string programVersion;
    uint64_t dataHash = 0;
    uint64_t seed = 0;
    int width = 0;
    int height = 0;
    float firstFrameSeconds = 1.0f / 60.0f;
    bool fixedStep = true;         // false: every frame and touch carries its moment
    bool storeOnDisk = false;      // the run saved to a file (a replay plays on one of its own)
    std::vector<StoreEntry> save;  // the store when the run began, in key order
    uint64_t saveHash = 0;         // of those entries, as the file holds them
};

enum class RecordKind : uint8_t {
    Frame,
    TouchDown,
    TouchMove,
    TouchUp,
    TouchCancel,
    CancelAll,
    FocusLost,
    FocusGained,
    Resized,
    PauseToggled,
    Quit,
    End,
};

struct Record {
    RecordKind kind = RecordKind::Frame;
    int finger = 0;
    Vec2 position{0.0f};
    float seconds = 0;       // Frame
    double at = 0;           // Frame, touches, cancels: the moment, on the real clock
    int width = 0;           // Resized
    int height = 0;          // Resized
    uint64_t storeHash = 0;  // End
    uint64_t frames = 0;     // End
};

// FNV-1a, 64 bits: the hash of the data folder, of saves and of store contents.
uint64_t HashBytes(const void* data, size_t size, uint64_t hash = 0xcbf29ce484222325ull);
// Every JSON file under `dir` (what decides a run: scenes, prefabs, data assets) by its path
// relative to it, in path order, with its contents: two folders with the same files hash alike
// wherever they are, and a browser's copy of the data, whose fonts and pictures are trimmed,
// hashes as the desktop's. 0 with `error` set when the folder
// cannot be read.
uint64_t HashDataFolder(const std::string& dir, std::string& error);
// The entries as a recording holds them, and the hash of those bytes.
void EncodeStoreEntries(const std::vector<StoreEntry>& entries, std::vector<uint8_t>& out);
uint64_t HashStoreEntries(const std::vector<StoreEntry>& entries);
// The store's entries hashed; 0 when the store cannot list them.
uint64_t HashStore(const KeyValueStore& store);

// Writes a recording. The events of a frame wait in a buffer made once and go to the file in
// one write with the frame's own record, as the frame starts: a frame costs one system call
// and no allocation.
class RecordingWriter {
  public:
    RecordingWriter() = default;
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter&) = delete;
    RecordingWriter& operator=(const RecordingWriter&) = delete;

    // Creates (or replaces) the file and writes the header; false with `error` set.
    bool Open(const std::string& path, const RecordingHeader& header, std::string& error);
    bool isOpen() const { return _fd >= 0; }
    const std::string& path() const { return _path; }
    uint64_t frames() const { return _frames; }
    // Bytes written so far, with the ones waiting.
    uint64_t size() const { return _written + _used; }
    // Once this many frames are recorded the recording closes (0: no limit), so a session
    // left running for days keeps a file of a bounded size.
    void SetFrameLimit(uint64_t frames) { _frameLimit = frames; }

    // A frame that has taken its touches; written with what waits, in one write.
    void Frame(float seconds);
    // The moment the frame now starting times its touches against (the real clock's).
    void SetFrameClock(double seconds) { _frameClock = seconds; }
    void TouchDown(int finger, Vec2 px, double at) { Touch(0x10, finger, px, at); }
    void TouchMove(int finger, Vec2 px, double at) { Touch(0x11, finger, px, at); }
    void TouchUp(int finger, Vec2 px, double at) { Touch(0x12, finger, px, at); }
    void TouchCancel(int finger, double at);
    void CancelAll(double at);
    void Focus(bool focused) { Tag(focused ? 0x21 : 0x20); }
    void Resized(int width, int height);
    void PauseToggled() { Tag(0x23); }
    void Quit() { Tag(0x24); }
    // Marks a run that ended on its own, with the store it ended on, and closes the file.
    void End(const KeyValueStore& store);
    // Writes what waits and closes the file (a recording without an end).
    void Close();

  private:
    void Tag(uint8_t tag);
    void Touch(uint8_t tag, int finger, Vec2 px, double at);
    void Moment(double seconds);
    void Varint(uint64_t v);
    void Coordinate(float v, int64_t& previous);
    void Raw(const void* data, size_t size);
    void Flush();

    int _fd = -1;
    std::string _path;
    std::array<uint8_t, 8192> _buffer{};
    size_t _used = 0;
    uint64_t _written = 0;
    uint64_t _frames = 0;
    uint64_t _frameLimit = 0;
    float _lastFrame = 0;
    int64_t _lastX = 0;
    int64_t _lastY = 0;
    bool _fixedStep = true;
    double _frameClock = 0;
    int64_t _lastMoment = 0;
    bool _failed = false;
};

// Reads a recording made by RecordingWriter.
class RecordingReader {
  public:
    // Reads the file and its header; false with `error` set (one line naming the file).
    bool Open(const std::string& path, std::string& error);
    bool OpenBytes(std::vector<uint8_t> bytes, const std::string& name, std::string& error);
    const RecordingHeader& header() const { return _header; }
    // The next record; false at the end of the file or at a record cut short (a killed run).
    bool Next(Record& out);
    // True once Next stopped on a record cut short or a tag it does not know.
    bool cutShort() const { return _cutShort; }

  private:
    bool ReadVarint(uint64_t& v);
    bool ReadRaw(void* out, size_t size);
    bool ReadString(std::string& s);
    bool ReadCoordinate(float& v, int64_t& previous);
    bool ReadMoment(double& at);

    std::vector<uint8_t> _bytes;
    size_t _at = 0;
    RecordingHeader _header;
    float _lastFrame = 0;
    int64_t _lastX = 0;
    int64_t _lastY = 0;
    int64_t _lastMoment = 0;
    bool _cutShort = false;
};

}  // namespace hive
