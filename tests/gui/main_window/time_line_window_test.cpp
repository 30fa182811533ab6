// SPDX-License-Identifier: MIT
// The time-line panel of the main window: what it paints over the listed rows, how its box
// follows the list, and where a click scrolls the list.
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/listctrl.h>

#include <string>
#include <vector>

#include "config/config_store.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/pty_pair.h"

namespace {

using gui_testing::Config;
using gui_testing::WaitFor;

const wxColour kOrange(255, 128, 0);

// The window listening on a pseudo-terminal, so that pausing stops the reception clock.
class TimeLineWindow : public WindowFixture {
  protected:
    void SetUp() override {
        home.WriteIni("[p.Default]\nPort=" + pty.device() + "\nBaud=115200\n");
        StartWindow();
    }
    // Lets the reception clock reach ms milliseconds, then stops it there by pausing, so the
    // strip's span stays put; returns the clock's reading. The rows come first: a load
    // restarts the clock.
    // Pauses once the strip's right end, the present in row time, has reached ms; returns it.
    int32_t StopClockAfter(int32_t ms) {
        EXPECT_TRUE(WaitFor([&] { return Session().Elapsed() >= ms; }));
        Command(kPauseTool);
        EXPECT_TRUE(Session().Paused());
        // "Paused" is shorter than the listening text: the strip widens to the field.
        gui_testing::Settle();
        return static_cast<int32_t>(Session().Elapsed());
    }
    wxPanel& Strip() const { return TimeLine(); }
    int Width() const { return Strip().GetClientSize().x; }
    int Height() const { return Strip().GetClientSize().y; }
    // The middle pixel row of a band (0 to 5).
    int BandMiddle(int band) const { return (2 * band + 1) * Height() / 12; }

    // Shows the strip as the decoding pump does once rows exist, and paints it now.
    void ShowStrip() {
        Strip().Show();
        // The toolkit gives a window that was hidden its size once it is shown.
        gui_testing::Settle();
        Paint();
    }
    void Paint() {
        Strip().Refresh();
        Strip().Update();
    }
    // The strip's pixel at (x, y): '.' black, 'g' the box's grey, 'w' white, 'o' orange.
    char Pixel(int x, int y) const {
        wxClientDC screen(&Strip());
        wxBitmap bitmap(1, 1);
        wxMemoryDC memory(bitmap);
        memory.Blit(0, 0, 1, 1, &screen, x, y);
        memory.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        const wxColour colour(image.GetRed(0, 0), image.GetGreen(0, 0), image.GetBlue(0, 0));
        if (colour == *wxBLACK) return '.';
        if (colour == wxColour(64, 64, 64)) return 'g';
        if (colour == *wxWHITE) return 'w';
        if (colour == kOrange) return 'o';
        return '?';
    }
    // Waits until the pixel shows, repainting as the timer would.
    bool Shows(int x, int y, char pixel) {
        return WaitFor([&] {
            Paint();
            return Pixel(x, y) == pixel;
        });
    }
    // Rows spread evenly over [0, span).
    void AddSpread(int count, int32_t span) {
        std::vector<std::string> texts(static_cast<size_t>(count), "Idle");
        std::vector<int32_t> times;
        for (int i = 0; i < count; ++i)
            times.push_back(static_cast<int32_t>(int64_t{i} * span / count));
        AddRows(texts, times);
    }
    void Click(int x) {
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetPosition(wxPoint(x, Height() / 2));
        up.SetEventObject(&Strip());
        Strip().GetEventHandler()->ProcessEvent(up);
    }
    bool RowShown(long item) const {
        return WaitFor([&] {
            const long top = List().GetTopItem();
            return top <= item && item < top + List().GetCountPerPage();
        });
    }

    testing_support::PtyPair pty;
};

TEST_F(TimeLineWindow, MarksLieInTheirFiltersBandsOverTheBox) {
    ASSERT_TRUE(SetFilter(Config().filters[1], true, "temp", kOrange));
    AddRows({"Boot", "Temperature 21", "Idle"}, {0, 0, 500});
    const int32_t now = StopClockAfter(1000);
    ShowStrip();
    ASSERT_GT(Width(), 100);
    ASSERT_GE(Height(), 12);
    // Row times 0 and 500: the slots' pixels.
    const int span = now / 100;
    const int middle = static_cast<int>((500 / 100) * (static_cast<double>(Width()) / span));

    EXPECT_TRUE(Shows(0, BandMiddle(1), 'o'));
    EXPECT_EQ(Pixel(0, BandMiddle(5)), 'w');
    EXPECT_EQ(Pixel(0, BandMiddle(3)), '.') << "the box's outline";
    EXPECT_EQ(Pixel(middle, BandMiddle(5)), 'w');
    EXPECT_EQ(Pixel(middle, BandMiddle(1)), 'g');
    // Every row is displayed: the box spans the strip.
    EXPECT_EQ(Pixel(Width() / 4, BandMiddle(3)), 'g');
    EXPECT_EQ(Pixel(Width() - 2, BandMiddle(3)), 'g');
    EXPECT_EQ(Session().Marks().FoldedCount(), 3);
}

TEST_F(TimeLineWindow, TheBoxFollowsTheListAndReachesTheRightEndAtItsEnd) {
    AddSpread(300, 1000);
    StopClockAfter(1000);
    ShowStrip();
    // At the top the displayed rows fall into the first slot: three grey pixels.
    EXPECT_TRUE(Shows(1, BandMiddle(2), 'g'));
    EXPECT_EQ(Pixel(3, BandMiddle(2)), '.');
    EXPECT_EQ(Pixel(Width() - 3, BandMiddle(2)), '.');

    // The list repaints the strip when it scrolls.
    List().EnsureVisible(299);
    EXPECT_TRUE(WaitFor([&] { return Pixel(Width() - 3, BandMiddle(2)) == 'g'; }));
    EXPECT_EQ(Pixel(1, BandMiddle(2)), '.');
}

TEST_F(TimeLineWindow, AClickScrollsToTheRowsOfThatMoment) {
    AddSpread(1000, 1000);
    StopClockAfter(1000);
    ShowStrip();
    Click(Width() - 1);
    EXPECT_TRUE(RowShown(999)) << "the right end: the last row";
    EXPECT_TRUE(Session().AutoScroll());
    Click(0);
    EXPECT_TRUE(RowShown(0)) << "the left end: the first row";
    EXPECT_EQ(List().GetTopItem(), 0);
    EXPECT_FALSE(Session().AutoScroll()) << "new rows would take the view away";
    Click(Width() / 2);
    EXPECT_TRUE(RowShown(500));
    EXPECT_EQ(List().SelectedItem(), -1) << "a click selects nothing";
}

TEST_F(TimeLineWindow, ClearingDiscardsTheMarksAndTheNextPaintFoldsAllNewRows) {
    AddSpread(3, 100);
    StopClockAfter(200);
    ShowStrip();
    ASSERT_TRUE(WaitFor([&] { return Session().Marks().FoldedCount() == 3; }));
    Command(kClearTool);
    EXPECT_EQ(Session().Marks().FoldedCount(), 0);
    EXPECT_TRUE(Session().Marks().MarkTimes().empty());
    EXPECT_FALSE(Strip().IsShown());
    // More rows than before, as a loaded trace file brings them.
    AddSpread(8, 100);
    ShowStrip();
    EXPECT_TRUE(WaitFor([&] { return Session().Marks().FoldedCount() == 8; }));
}

}  // namespace
