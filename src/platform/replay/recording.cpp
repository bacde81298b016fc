#include "platform/replay/recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace hive {

namespace {
constexpr char kMagic[4] = {'H', 'I', 'R', 'C'};
// Positions are kept in 1/256 pixel when they are exactly that (every mouse position, most
// touches): a move is then a byte or two of difference.
constexpr float kCoordinateScale = 256.0f;
constexpr double kCoordinateLimit = 1073741824.0;  // 2^30

uint64_t ZigZag(int64_t v) {
    return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
int64_t UnZigZag(uint64_t v) {
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}
float BitsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Growing encoders for the header, made once per recording.
void PutVarint(std::vector<uint8_t>& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}
void PutLE(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutString(std::vector<uint8_t>& out, const std::string& s) {
    PutVarint(out, s.size());
    out.insert(out.end(), s.begin(), s.end());
}
}  // namespace

uint64_t HashBytes(const void* data, size_t size, uint64_t hash) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= p[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

uint64_t HashDataFolder(const std::string& dir, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::string> files;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // What decides a run is JSON (scenes, prefabs, assets); pictures, sounds and fonts only
        // show it, and a browser's copy of the data trims those.
        if (it->is_regular_file(ec) && it->path().extension() == ".json")
            files.push_back(fs::relative(it->path(), dir, ec).generic_string());
    }
    if (ec) {
        error = "cannot read the data folder " + dir + ": " + ec.message();
        return 0;
    }
    std::sort(files.begin(), files.end());
    uint64_t hash = HashBytes("data", 4);
    std::vector<char> contents;
    for (const std::string& name : files) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        if (!in) {
            error = "cannot read " + dir + "/" + name;
            return 0;
        }
        contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        const uint64_t size = contents.size();
        hash = HashBytes(name.data(), name.size() + 1, hash);  // with its terminating zero
        hash = HashBytes(&size, sizeof size, hash);
        hash = HashBytes(contents.data(), contents.size(), hash);
    }
    return hash;
}

void EncodeStoreEntries(const std::vector<StoreEntry>& entries, std::vector<uint8_t>& out) {
    PutVarint(out, entries.size());
    for (const StoreEntry& e : entries) {
        PutString(out, e.key);
        out.push_back(static_cast<uint8_t>(e.type));
        switch (e.type) {
            case StoreEntry::Int:
                PutVarint(out, ZigZag(e.intValue));
                break;
            case StoreEntry::Float:
                PutLE(out, FloatBits(e.floatValue), 4);
                break;
            case StoreEntry::String:
                PutString(out, e.stringValue);
                break;
        }
    }
}

uint64_t HashStoreEntries(const std::vector<StoreEntry>& entries) {
    std::vector<uint8_t> bytes;
    EncodeStoreEntries(entries, bytes);
    return HashBytes(bytes.data(), bytes.size());
}

uint64_t HashStore(const KeyValueStore& store) {
    std::vector<StoreEntry> entries;
    if (!store.ListEntries(entries)) return 0;
    return HashStoreEntries(entries);
}

// ---- writing

RecordingWriter::~RecordingWriter() {
    Close();
}

bool RecordingWriter::Open(const std::string& path, const RecordingHeader& header, std::string& error) {
    Close();
    std::vector<uint8_t> head(kMagic, kMagic + 4);
    PutLE(head, kRecordingFormat, 2);
    PutString(head, header.programVersion);
    PutLE(head, header.dataHash, 8);
    PutLE(head, header.seed, 8);
    PutVarint(head, static_cast<uint64_t>(std::max(header.width, 0)));
    PutVarint(head, static_cast<uint64_t>(std::max(header.height, 0)));
    PutLE(head, FloatBits(header.firstFrameSeconds), 4);
    head.push_back(header.fixedStep ? 0 : 1);
    head.push_back(header.storeOnDisk ? 1 : 0);
    const size_t saveAt = head.size();
    EncodeStoreEntries(header.save, head);
    PutLE(head, HashBytes(head.data() + saveAt, head.size() - saveAt), 8);

    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot write the recording " + path + ": " + std::strerror(errno);
        return false;
    }
    _fd = fd;
    _path = path;
    _used = 0;
    _written = 0;
    _frames = 0;
    _lastFrame = header.firstFrameSeconds;
    _lastX = _lastY = 0;
    _fixedStep = header.fixedStep;
    _frameClock = 0;
    _lastMoment = 0;
    _failed = false;
    size_t done = 0;
    while (done < head.size()) {
        const ssize_t n = ::write(_fd, head.data() + done, head.size() - done);
        if (n <= 0 && errno != EINTR) {
            error = "cannot write the recording " + path + ": " + std::strerror(errno);
            Close();
            return false;
        }
        if (n > 0) done += static_cast<size_t>(n);
    }
    _written = head.size();
    return true;
}

void RecordingWriter::Flush() {
    size_t done = 0;
    while (_fd >= 0 && !_failed && done < _used) {
        const ssize_t n = ::write(_fd, _buffer.data() + done, _used - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (errno != EINTR) {
            // A full disk ends the recording, never the game; what was written stays usable.
            _failed = true;
        }
    }
    _written += done;
    _used = 0;
}

void RecordingWriter::Raw(const void* data, size_t size) {
    if (_fd < 0) return;
    if (_used + size > _buffer.size()) Flush();
    std::memcpy(_buffer.data() + _used, data, size);
    _used += size;
}

void RecordingWriter::Tag(uint8_t tag) {
    Raw(&tag, 1);
}

void RecordingWriter::Varint(uint64_t v) {
    uint8_t bytes[10];
    size_t n = 0;
    while (v >= 0x80) {
        bytes[n++] = static_cast<uint8_t>(v | 0x80);
        v >>= 7;
    }
    bytes[n++] = static_cast<uint8_t>(v);
    Raw(bytes, n);
}

void RecordingWriter::Coordinate(float v, int64_t& previous) {
    const double scaled = static_cast<double>(v) * kCoordinateScale;
    if (std::fabs(scaled) < kCoordinateLimit && scaled == std::floor(scaled)) {
        const auto q = static_cast<int64_t>(scaled);
        Varint(ZigZag(q - previous) << 1);
        previous = q;
        return;
    }
    Varint(1);
    uint8_t bytes[4];
    const uint32_t bits = FloatBits(v);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    Raw(bytes, 4);
}

void RecordingWriter::Moment(double seconds) {
    if (_fixedStep) return;  // the frame's own time, which the replay makes again
    const double micros = std::round(seconds * 1e6);
    const int64_t m = std::fabs(micros) < 9e15 ? static_cast<int64_t>(micros) : 0;
    Varint(ZigZag(m - _lastMoment));
    _lastMoment = m;
}

void RecordingWriter::Frame(float seconds) {
    if (_fd < 0) return;
    if (_frameLimit > 0 && _frames >= _frameLimit) {
        Close();
        return;
    }
    if (FloatBits(seconds) == FloatBits(_lastFrame)) {
        Tag(0x01);
    } else {
        uint8_t bytes[5] = {0x02};
        const uint32_t bits = FloatBits(seconds);
        for (int i = 0; i < 4; ++i) bytes[1 + i] = static_cast<uint8_t>(bits >> (8 * i));
        Raw(bytes, 5);
        _lastFrame = seconds;
    }
    Moment(_frameClock);
    ++_frames;
    // The frame and every event it took reach the file before it goes on: a kill leaves a
    // recording of every frame that began.
    Flush();
}

void RecordingWriter::Touch(uint8_t tag, int finger, Vec2 px, double at) {
    if (_fd < 0) return;
    Tag(tag);
    Varint(static_cast<uint32_t>(finger));
    Coordinate(px.x, _lastX);
    Coordinate(px.y, _lastY);
    Moment(at);
}

void RecordingWriter::TouchCancel(int finger, double at) {
    if (_fd < 0) return;
    Tag(0x13);
    Varint(static_cast<uint32_t>(finger));
    Moment(at);
}

void RecordingWriter::CancelAll(double at) {
    if (_fd < 0) return;
    Tag(0x14);
    Moment(at);
}

void RecordingWriter::Resized(int width, int height) {
    Tag(0x22);
    Varint(static_cast<uint64_t>(std::max(width, 0)));
    Varint(static_cast<uint64_t>(std::max(height, 0)));
}

void RecordingWriter::End(const KeyValueStore& store) {
    if (_fd < 0) return;
    Tag(0x30);
    const uint64_t hash = HashStore(store);
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(hash >> (8 * i));
    Raw(bytes, 8);
    Varint(_frames);
    Close();
}

void RecordingWriter::Close() {
    if (_fd < 0) return;
    Flush();
    ::close(_fd);
    _fd = -1;
}

// ---- reading

bool RecordingReader::Open(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the recording " + path;
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return OpenBytes(std::move(bytes), path, error);
}

bool RecordingReader::OpenBytes(std::vector<uint8_t> bytes, const std::string& name, std::string& error) {
    _bytes = std::move(bytes);
    _at = 0;
    _header = RecordingHeader{};
    _cutShort = false;
    _lastX = _lastY = 0;
    auto bad = [&](const char* what) {
        error = name + " is not a recording of this game (" + what + ")";
        return false;
    };
    if (_bytes.size() < 6 || std::memcmp(_bytes.data(), kMagic, 4) != 0) return bad("no header");
    _at = 4;
    uint8_t format[2];
    ReadRaw(format, 2);
    _header.format = static_cast<uint16_t>(format[0] | format[1] << 8);
    if (_header.format != kRecordingFormat) {
        error = name + " is a recording of format " + std::to_string(_header.format) +
                "; this build reads format " + std::to_string(kRecordingFormat);
        return false;
    }
    uint64_t width = 0, height = 0;
    uint8_t fixed[24];
    uint8_t clock = 0, disk = 0;
    if (!ReadString(_header.programVersion) || !ReadRaw(fixed, 16) || !ReadVarint(width) ||
        !ReadVarint(height) || !ReadRaw(fixed + 16, 4) || !ReadRaw(&clock, 1) || !ReadRaw(&disk, 1))
        return bad("header cut short");
    auto le = [&](int at, int n) {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(fixed[at + i]) << (8 * i);
        return v;
    };
    _header.dataHash = le(0, 8);
    _header.seed = le(8, 8);
    if (width > 8192 || height > 8192) return bad("screen size");
    _header.width = static_cast<int>(width);
    _header.height = static_cast<int>(height);
    _header.firstFrameSeconds = BitsFloat(static_cast<uint32_t>(le(16, 4)));
    if (clock > 1 || disk > 1) return bad("clock or store");
    _header.storeOnDisk = disk == 1;
    _header.fixedStep = clock == 0;
    const size_t saveAt = _at;
    uint64_t count = 0;
    if (!ReadVarint(count) || count > _bytes.size()) return bad("save cut short");
    for (uint64_t i = 0; i < count; ++i) {
        StoreEntry e;
        uint8_t type = 0;
        if (!ReadString(e.key) || !ReadRaw(&type, 1)) return bad("save cut short");
        uint64_t v = 0;
        uint8_t f[4];
        switch (type) {
            case StoreEntry::Int:
                if (!ReadVarint(v)) return bad("save cut short");
                e.intValue = static_cast<int32_t>(UnZigZag(v));
                break;
            case StoreEntry::Float:
                if (!ReadRaw(f, 4)) return bad("save cut short");
                e.floatValue = BitsFloat(static_cast<uint32_t>(f[0] | f[1] << 8 | f[2] << 16) |
                                         static_cast<uint32_t>(f[3]) << 24);
                break;
            case StoreEntry::String:
                if (!ReadString(e.stringValue)) return bad("save cut short");
                break;
            default:
                return bad("save entry of no known type");
        }
        e.type = static_cast<StoreEntry::Type>(type);
        _header.save.push_back(std::move(e));
    }
    const uint64_t computed = HashBytes(_bytes.data() + saveAt, _at - saveAt);
    uint8_t h[8];
    if (!ReadRaw(h, 8)) return bad("save cut short");
    uint64_t stored = 0;
    for (int i = 0; i < 8; ++i) stored |= static_cast<uint64_t>(h[i]) << (8 * i);
    if (stored != computed) return bad("the save in it is damaged");
    _header.saveHash = stored;
    _lastFrame = _header.firstFrameSeconds;
    _lastMoment = 0;
    return true;
}

bool RecordingReader::ReadMoment(double& at) {
    if (_header.fixedStep) return true;
    uint64_t z = 0;
    if (!ReadVarint(z)) return false;
    // A damaged file can hold steps that run the clock past what a moment can hold: no
    // recording does, so it is read as cut short there.
    if (__builtin_add_overflow(_lastMoment, UnZigZag(z), &_lastMoment)) return false;
    at = MicrosToSeconds(_lastMoment);
    return true;
}

bool RecordingReader::ReadRaw(void* out, size_t size) {
    if (_bytes.size() - _at < size) return false;
    std::memcpy(out, _bytes.data() + _at, size);
    _at += size;
    return true;
}

bool RecordingReader::ReadVarint(uint64_t& v) {
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (_at >= _bytes.size()) return false;
        const uint8_t b = _bytes[_at++];
        v |= static_cast<uint64_t>(b & 0x7f) << shift;
        if (!(b & 0x80)) return true;
    }
    return false;
}

bool RecordingReader::ReadString(std::string& s) {
    uint64_t n = 0;
    if (!ReadVarint(n) || n > _bytes.size() - _at) return false;
    s.assign(reinterpret_cast<const char*>(_bytes.data() + _at), static_cast<size_t>(n));
    _at += static_cast<size_t>(n);
    return true;
}

bool RecordingReader::ReadCoordinate(float& v, int64_t& previous) {
    uint64_t z = 0;
    if (!ReadVarint(z)) return false;
    if (z & 1) {
        uint8_t b[4];
        if (!ReadRaw(b, 4)) return false;
        v = BitsFloat(static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16) | static_cast<uint32_t>(b[3])
                                                                                 << 24);
        return true;
    }
    const int64_t q = previous + UnZigZag(z >> 1);
    if (q > static_cast<int64_t>(kCoordinateLimit) || q < -static_cast<int64_t>(kCoordinateLimit))
        return false;
    previous = q;
    v = static_cast<float>(q) / kCoordinateScale;
    return true;
}

bool RecordingReader::Next(Record& out) {
    if (_cutShort || _at >= _bytes.size()) return false;
    const size_t start = _at;
    const uint8_t tag = _bytes[_at++];
    out = Record{};
    uint64_t a = 0, b = 0;
    bool ok = true;
    // A record cut short leaves the coordinates it began reading as they were.
    const int64_t keepX = _lastX, keepY = _lastY, keepMoment = _lastMoment;
    const float keepFrame = _lastFrame;
    switch (tag) {
        case 0x01:
            out.kind = RecordKind::Frame;
            out.seconds = _lastFrame;
            ok = ReadMoment(out.at);
            break;
        case 0x02: {
            uint8_t f[4];
            ok = ReadRaw(f, 4);
            out.kind = RecordKind::Frame;
            out.seconds = BitsFloat(static_cast<uint32_t>(f[0] | f[1] << 8 | f[2] << 16) |
                                    static_cast<uint32_t>(f[3]) << 24);
            if (ok) _lastFrame = out.seconds;
            ok = ok && ReadMoment(out.at);
            break;
        }
        case 0x10:
        case 0x11:
        case 0x12:
            out.kind = tag == 0x10   ? RecordKind::TouchDown
                       : tag == 0x11 ? RecordKind::TouchMove
                                     : RecordKind::TouchUp;
            ok = ReadVarint(a) && a <= 0x7fffffff && ReadCoordinate(out.position.x, _lastX) &&
                 ReadCoordinate(out.position.y, _lastY) && ReadMoment(out.at);
            out.finger = static_cast<int>(a);
            break;
        case 0x13:
            out.kind = RecordKind::TouchCancel;
            ok = ReadVarint(a) && a <= 0x7fffffff && ReadMoment(out.at);
            out.finger = static_cast<int>(a);
            break;
        case 0x14:
            out.kind = RecordKind::CancelAll;
            ok = ReadMoment(out.at);
            break;
        case 0x20:
            out.kind = RecordKind::FocusLost;
            break;
        case 0x21:
            out.kind = RecordKind::FocusGained;
            break;
        case 0x22:
            out.kind = RecordKind::Resized;
            ok = ReadVarint(a) && ReadVarint(b) && a <= 8192 && b <= 8192;
            out.width = static_cast<int>(a);
            out.height = static_cast<int>(b);
            break;
        case 0x23:
            out.kind = RecordKind::PauseToggled;
            break;
        case 0x24:
            out.kind = RecordKind::Quit;
            break;
        case 0x30: {
            uint8_t h[8];
            out.kind = RecordKind::End;
            ok = ReadRaw(h, 8) && ReadVarint(out.frames);
            for (int i = 0; i < 8; ++i) out.storeHash |= static_cast<uint64_t>(h[i]) << (8 * i);
            break;
        }
        default:
            ok = false;
    }
    if (!ok) {
        _at = start;
        _lastX = keepX;
        _lastY = keepY;
        _lastMoment = keepMoment;
        _lastFrame = keepFrame;
        _cutShort = true;
        return false;
    }
    return true;
}

}  // namespace hive
