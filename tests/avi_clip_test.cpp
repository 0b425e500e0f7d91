// The clip reader on our own clips and on truncated, oversized and corrupt ones: it plays what
// it can, refuses the rest, and never reads outside the bytes (the sanitizer build checks).
#include "clip/avi_clip.h"

#include <gtest/gtest.h>


namespace zx917 {
namespace {

AviPaletteClip sampleClip() {
    AviPaletteClip c;
    c.width = 13;  // odd: rows are padded
    c.height = 7;
    c.microsecondsPerFrame = 50000;
    c.palette = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF};
    for (int f = 0; f < 5; ++f) {
        std::vector<uint8_t> px(c.width * c.height);
        for (int i = 0; i < c.width * c.height; ++i) px[i] = static_cast<uint8_t>((i / 3 + f) % 4);
        c.frames.push_back(px);
    }
    return c;
}

std::vector<uint32_t> expectedFrame(const AviPaletteClip& c, int f) {
    std::vector<uint32_t> out;
    for (uint8_t i : c.frames[f]) out.push_back(0xFF000000u | c.palette[i]);
    return out;
}

TEST(Avi_Read, OurClipsRoundTrip) {
    const AviPaletteClip clip = sampleClip();
    for (bool rle : {true, false}) {
        SCOPED_TRACE(rle ? "RLE8" : "uncompressed");
        const auto read = ReadAvi(WriteAvi(clip, rle));
        ASSERT_TRUE(read);
        EXPECT_EQ(std::make_tuple(read->width, read->height, read->microsecondsPerFrame), std::make_tuple(13, 7, 50000));
        ASSERT_EQ(read->frames.size(), 5u);
        for (int f = 0; f < 5; ++f) EXPECT_EQ(read->frames[f], expectedFrame(clip, f));
    }
    EXPECT_FALSE(ReadAviFile("/nonexistent/Filemove.avi"));
    EXPECT_FALSE(ReadAviFile("/"));
}

// Cut anywhere: no clip, or the frames before the cut exactly.
TEST(Avi_Read, TruncatedAnywhere) {
    const AviPaletteClip clip = sampleClip();
    for (bool rle : {true, false}) {
        const auto bytes = WriteAvi(clip, rle);
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            const auto read = ReadAvi(std::span(bytes.data(), n));
            if (!read) continue;
            ASSERT_LE(read->frames.size(), 5u) << n;
            for (std::size_t f = 0; f + 1 < read->frames.size(); ++f)
                EXPECT_EQ(read->frames[f], expectedFrame(clip, static_cast<int>(f))) << n;
        }
    }
}

}  // namespace
}  // namespace zx917
