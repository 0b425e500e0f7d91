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

// Headers that claim more than a player takes, or formats it does not play.
TEST(Avi_Read, RefusesOversizedAndForeignHeaders) {
    const auto good = WriteAvi(sampleClip(), false);
    // Offsets in our writer's layout: strf's BITMAPINFOHEADER starts after RIFF(12), hdrl
    // LIST(12), avih(8+56), strl LIST(12), strh(8+56) and strf's own 8 bytes.
    const std::size_t bih = 12 + 12 + 64 + 12 + 64 + 8;
    // The bytes with a little-endian value of `width` bytes written at `at`.
    auto patch = [&](std::size_t at, uint32_t v, int width = 4) {
        auto b = good;
        for (int i = 0; i < width; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        return b;
    };
    const std::tuple<const char*, std::vector<uint8_t>, bool> cases[] = {  // plays: the 5 frames
        {"width 100000", patch(bih + 4, 100000), false}, {"width 0", patch(bih + 4, 0), false},
        {"negative width", patch(bih + 4, 0xFFFFFFF0u), false}, {"height 0", patch(bih + 8, 0), false},
        {"height -5000", patch(bih + 8, static_cast<uint32_t>(-5000)), false}, {"16 bits a pixel", patch(bih + 14, 16, 2), false},
        {"another codec", patch(bih + 16, 0x47504A4D), false}, {"header size past its chunk", patch(bih, 4000), false},
        // A size past the end is read as far as the bytes go.
        {"RIFF size of 4 GB", patch(4, 0xFFFFFFFFu), true}, {"hdrl size of 4 GB: swallows the frames", patch(16, 0xFFFFFFFFu), false},
        {"not RIFF", patch(0, 0x58464952), false}, {"an audio stream", patch(12 + 12 + 64 + 12 + 8, 0x73647561), false},
    };
    for (const auto& [name, bytes, plays] : cases) {
        const auto read = ReadAvi(bytes);
        EXPECT_EQ(read ? read->frames.size() : 0u, plays ? 5u : 0u) << name;
    }
}

}  // namespace
}  // namespace zx917
