#pragma once
// Golden-image checks for rendering tests. Software rasterisers differ in the last bit of
// an edge or a blend between versions, so a comparison allows a largest channel
// difference and a share of pixels that may exceed it; a frame that really changed (a
// missing mesh, text moved, a mask ignored) breaks far more than either.
//
// ExpectMatchesGolden reads tests/<dir>/golden/<name>.png; with HIVE_UPDATE_GOLDEN=1 in
// the environment it writes the picture there instead (and the test passes), which is how
// goldens are made after an intended change. A mismatch leaves <name>.actual.png and
// <name>.diff.png beside the build's working directory for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/render/image.h"

namespace hive::test {

struct ImageDifference {
    bool sameSize = false;
    int largestChannelDifference = 0;
    double shareOverTolerance = 0.0;  // of all pixels, 0..1
};

inline ImageDifference CompareImages(const Image& a, const Image& b, int tolerance) {
    ImageDifference d;
    d.sameSize = a.width == b.width && a.height == b.height && a.pixels.size() == b.pixels.size();
    if (!d.sameSize || a.empty()) return d;
    size_t over = 0;
    size_t count = static_cast<size_t>(a.width) * a.height;
    for (size_t i = 0; i < count; ++i) {
        int worst = 0;
        for (int c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(a.pixels[i * 4 + c]) - int(b.pixels[i * 4 + c])));
        d.largestChannelDifference = std::max(d.largestChannelDifference, worst);
        if (worst > tolerance) ++over;
    }
    d.shareOverTolerance = static_cast<double>(over) / static_cast<double>(count);
    return d;
}

// A picture of where two images differ: red where a pixel is over the tolerance.
inline Image DifferenceImage(const Image& a, const Image& b, int tolerance) {
    Image out = a;
    if (a.width != b.width || a.height != b.height) return out;
    for (size_t i = 0; i < out.pixels.size(); i += 4) {
        int worst = 0;
        for (int c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c])));
        uint8_t grey = static_cast<uint8_t>((a.pixels[i] + a.pixels[i + 1] + a.pixels[i + 2]) / 12);
        out.pixels[i] = worst > tolerance ? 255 : grey;
        out.pixels[i + 1] = worst > tolerance ? 0 : grey;
        out.pixels[i + 2] = worst > tolerance ? 0 : grey;
        out.pixels[i + 3] = 255;
    }
    return out;
}

inline bool UpdatingGoldens() {
    const char* v = std::getenv("HIVE_UPDATE_GOLDEN");
    return v && std::string(v) == "1";
}

// goldenDir: a folder under tests/, e.g. "platform/render/golden".
inline void ExpectMatchesGolden(const Image& actual, const std::string& goldenDir, const std::string& name,
                                int tolerance = 8, double allowedShare = 0.002) {
    std::string path = std::string(HIVE_TEST_DIR) + "/" + goldenDir + "/" + name + ".png";
    if (UpdatingGoldens()) {
        ASSERT_TRUE(WritePng(path, actual)) << path;
        return;
    }
    Image golden;
    ASSERT_TRUE(LoadImageFile(path, golden))
        << "no golden " << path << " (make it with HIVE_UPDATE_GOLDEN=1)";
    ImageDifference d = CompareImages(actual, golden, tolerance);
    ASSERT_TRUE(d.sameSize) << name << ": " << actual.width << "x" << actual.height << " against a golden of "
                            << golden.width << "x" << golden.height;
    if (d.shareOverTolerance > allowedShare) {
        WritePng(name + ".actual.png", actual);
        WritePng(name + ".diff.png", DifferenceImage(actual, golden, tolerance));
    }
    EXPECT_LE(d.shareOverTolerance, allowedShare)
        << name << ": " << d.shareOverTolerance * 100.0 << "% of pixels differ by more than " << tolerance
        << " (largest difference " << d.largestChannelDifference << "); see " << name << ".actual.png and "
        << name << ".diff.png";
}

}  // namespace hive::test
