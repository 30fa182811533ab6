// SPDX-License-Identifier: MIT
#include "gui/widgets/tool_art.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <vector>

#include "tests/gui/gui_testing.h"

namespace {

// Counts from one image, split at column 24, where the icon square ends and the caption area
// begins.
struct Coverage {
    int opaqueIcon = 0;     // pixels in the icon square that are not transparent
    int captionPixels = 0;  // pixels right of the icon close to the caption colour
    int strayPixels = 0;    // pixels right of the icon in any other colour
};

// Pixels with alpha below 64 of 255 count as transparent, so the faint edges of smoothed drawing
// fall into no group.
Coverage Measure(const wxImage& image, const wxColour& caption) {
    Coverage c;
    for (int y = 0; y < image.GetHeight(); ++y) {
        for (int x = 0; x < image.GetWidth(); ++x) {
            if (image.GetAlpha(x, y) < 64) continue;
            if (x < 24) {
                ++c.opaqueIcon;
                continue;
            }
            // The distance is the sum of the three channel differences. With caption (20, 20, 20),
            // a pixel of (30, 30, 30) is 30 away and counts as caption, while (40, 40, 40) is
            // exactly 60 away and counts as stray.
            const int distance = std::abs(image.GetRed(x, y) - caption.Red()) +
                                 std::abs(image.GetGreen(x, y) - caption.Green()) +
                                 std::abs(image.GetBlue(x, y) - caption.Blue());
            ++(distance < 60 ? c.captionPixels : c.strayPixels);
        }
    }
    return c;
}

TEST(ToolArt, EachImageIsAnIconAndItsCaptionOnATransparentGround) {
    const ToolArt arts[] = {ToolArt::kExit,      ToolArt::kPause,    ToolArt::kResume,
                            ToolArt::kClear,     ToolArt::kSettings, ToolArt::kRunTool,
                            ToolArt::kAutoScroll};
    // Filled in the order of arts, first for the dark caption and then for the light one, so the
    // first seven entries share one caption colour.
    std::vector<wxImage> images;
    for (const wxColour& caption : {wxColour(20, 20, 20), wxColour(235, 235, 235)}) {
        for (ToolArt art : arts) {
            SCOPED_TRACE(ToolCaption(art).utf8_string());
            const wxImage image = ToolImage(art, caption).ConvertToImage();
            // The size and alpha checks are fatal because the pixel reads below use fixed
            // coordinates up to column 71 and need an alpha channel.
            ASSERT_EQ(image.GetSize(), wxSize(72, 24));
            ASSERT_TRUE(image.HasAlpha());
            EXPECT_EQ(image.GetAlpha(0, 0), 0);
            EXPECT_EQ(image.GetAlpha(71, 0), 0);
            const Coverage c = Measure(image, caption);
            EXPECT_GT(c.opaqueIcon, 120) << "an icon fills part of its square";
            EXPECT_GT(c.captionPixels, 40) << "the caption is drawn in the given colour";
            // Smoothed glyph edges may blend away from the caption colour, so some stray pixels
            // are allowed as long as they stay the minority.
            EXPECT_LT(c.strayPixels, c.captionPixels) << "only the caption lies right of the icon";
            // The caption fits: the last column is clear.
            for (int y = 0; y < 24; ++y)
                EXPECT_LT(image.GetAlpha(71, y), 64);
            images.push_back(image);
        }
    }
    // Compares each pair within the dark caption set only, so a difference cannot come from the
    // caption colour. A failed ASSERT above leaves the test, so images holds an entry for each
    // index used here.
    for (size_t i = 0; i < std::size(arts); ++i) {
        for (size_t j = i + 1; j < std::size(arts); ++j)
            EXPECT_FALSE(gui_testing::SameImage(wxBitmap(images[i]), wxBitmap(images[j])))
                << i << " and " << j;
    }
}

TEST(ToolArt, WindowIconIs32Pixels) {
    const wxIcon icon = WindowIcon();
    ASSERT_TRUE(icon.IsOk());
    EXPECT_EQ(icon.GetWidth(), 32);
    EXPECT_EQ(icon.GetHeight(), 32);
}

}  // namespace
