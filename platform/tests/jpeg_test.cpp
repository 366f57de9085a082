// JPEG pictures: a round trip keeps size and colours; damaged bytes give nothing instead of ending
// the program.
#include "platform/jpeg.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace platform;

namespace {

RgbImage gradient(int width, int height) {
    RgbImage image{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels.push_back((uint32_t(x * 255 / width) << 16) | (uint32_t(y * 255 / height) << 8) |
                                   0x80);
    return image;
}

int channelDifference(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
    return worst;
}

}  // namespace

TEST(JpegTest, RoundTripKeepsSizeAndColours) {
    const RgbImage image = gradient(37, 21);  // not a multiple of the 8 x 8 blocks
    const std::string bytes = encodeJpeg(image, 95);
    ASSERT_GT(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
    const auto decoded = decodeJpeg(bytes);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->width, 37);
    ASSERT_EQ(decoded->height, 21);
    for (int y = 0; y < 21; y += 5)
        for (int x = 0; x < 37; x += 6)
            EXPECT_LE(channelDifference(decoded->at(x, y), image.at(x, y)), 12) << x << "," << y;
}

TEST(JpegTest, DamagedPicturesGiveNothing) {
    const std::string bytes = encodeJpeg(gradient(16, 16), 90);
    std::string garbage = bytes;
    for (size_t i = 2; i < 40 && i < garbage.size(); ++i) garbage[i] = static_cast<char>(0x5A);
    const std::string cases[] = {"", "not a picture", bytes.substr(0, 2), bytes.substr(0, 100), garbage};
    for (const std::string& c : cases) {
        SCOPED_TRACE(c.size());
        const auto decoded = decodeJpeg(c);
        // A cut-off picture may still decode (libjpeg fills the missing rows), but never wrongly sized.
        if (decoded) {
            EXPECT_EQ(decoded->width, 16);
            EXPECT_EQ(decoded->pixels.size(), 256u);
        }
    }
    EXPECT_FALSE(decodeJpeg(""));
    EXPECT_FALSE(decodeJpeg("not a picture"));
}
