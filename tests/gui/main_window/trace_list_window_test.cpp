// SPDX-License-Identifier: MIT
// The trace list as a user drives it: columns as wide as their texts and widths the user
// drags, auto scroll that follows the user's scrolling and selecting, selecting several rows,
// copying them, and the time between two of them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <wx/clipbrd.h>
#include <wx/headerctrl.h>
#include <wx/scrolbar.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/list/time_text.h"
#include "tests/gui/gui_testing.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_builder.h"

// Last: the X11 headers define macros such as Status and None.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Status

namespace {

using gui_testing::Settle;
using gui_testing::WaitFor;
using testing_support::PtyPair;
using testing_support::TempDir;
using testing_support::trace;

class TraceListWindow : public WindowFixture {
  protected:
    wxWindow& Area() const { return *List().ItemArea(); }
    // Rows as the pump lists them, "row N" at N * 10 ms.
    void AddRows(int32_t count) {
        std::vector<std::string> texts;
        std::vector<int32_t> times;
        const int32_t first = Session().Rows().RowCount();
        for (int32_t row = first; row < first + count; ++row) {
            texts.push_back("row " + std::to_string(row));
            times.push_back(row * 10);
        }
        WindowFixture::AddRows(texts, times);
    }
    template <typename T>
    T* Child() const {
        for (wxWindow* child : List().GetChildren()) {
            if (auto* found = dynamic_cast<T*>(child)) return found;
        }
        return nullptr;
    }
    // The user's input, as the toolkit delivers it to the item area.
    void Key(int code, bool control = false, bool shift = false) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetControlDown(control);
        event.SetShiftDown(shift);
        event.SetEventObject(&Area());
        Area().ProcessWindowEvent(event);
    }
    void Click(long item, bool control = false, bool shift = false) {
        wxRect rect;
        ASSERT_TRUE(List().GetItemRect(item, rect));
        const wxPoint at(rect.width / 2, rect.y - Area().GetPosition().y + rect.height / 2);
        for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            wxMouseEvent event(type);
            event.SetPosition(at);
            event.SetControlDown(control);
            event.SetShiftDown(shift);
            event.SetEventObject(&Area());
            Area().ProcessWindowEvent(event);
        }
    }
    void Wheel(int notches) {  // up for notches above 0
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.m_wheelRotation = 120 * notches;
        event.m_wheelDelta = 120;
        event.m_linesPerAction = 3;
        event.SetEventObject(&Area());
        Area().ProcessWindowEvent(event);
    }
    void DragThumb(int position) {
        wxScrollBar* bar = Child<wxScrollBar>();
        ASSERT_NE(bar, nullptr);
        bar->SetThumbPosition(position);
        wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, bar->GetId(), position, wxVERTICAL);
        event.SetEventObject(bar);
        bar->ProcessWindowEvent(event);
    }
    bool AtEnd() const {
        return List().GetTopItem() + List().GetCountPerPage() >= List().GetItemCount();
    }
    wxString Heading(int column) const {
        wxListItem item;
        List().GetColumn(column, item);
        return item.GetText();
    }
    // The width a cell needs for text: the text in the list's font and the cell's margins.
    int Needs(const wxString& text) const {
        return List().GetTextExtent(text).x + 2 * VirtualListCtrl::kCellMargin;
    }
    int ColumnsWidth() const {
        return List().GetColumnWidth(kRowColumn) + List().GetColumnWidth(kMessageColumn) +
               List().GetColumnWidth(kTimeColumn);
    }
};

TEST_F(TraceListWindow, ColumnsFitTheirWidestTextsAndTheTimeHeadingNamesWhatItShows) {
    StartWindow().SetSize(1000, 600);
    AddRows(1'000'000);
    List().EnsureVisible(999'999);
    Settle();
    const long last = List().GetItemCount() - 1;
    EXPECT_EQ(List().GetItemText(last, kRowColumn), "1000000");
    EXPECT_GE(List().GetColumnWidth(kRowColumn), Needs("99999999"));
    EXPECT_GE(List().GetColumnWidth(kTimeColumn), Needs("-00:00:00.000"));
    EXPECT_EQ(ColumnsWidth(), Area().GetClientSize().x) << "the message takes the rest";

    struct Mode {
        int command;
        const char* heading;
    };
    List().SelectItem(5);
    for (const Mode mode :
         {Mode{kAbsoluteTimeCommand, "Time of day"}, Mode{kTimeOriginCommand, "\xCE\x94 Time (s)"},
          Mode{kClearTool, "Time (s)"}}) {
        SCOPED_TRACE(mode.heading);
        Command(mode.command);
        const wxString heading = wxString::FromUTF8(mode.heading);
        EXPECT_EQ(Heading(kTimeColumn), heading);
        EXPECT_GE(List().GetColumnWidth(kTimeColumn), List().GetTextExtent(heading).x + 8)
            << "the heading shows whole, with room about it";
        if (mode.command == kAbsoluteTimeCommand) {
            EXPECT_GE(List().GetColumnWidth(kTimeColumn),
                      Needs(List().GetItemText(last, kTimeColumn)));
        }
    }
}

TEST_F(TraceListWindow, AWidthTheUserDragsStaysOnResizeAndIsSavedWithTheGeometry) {
    StartWindow().SetSize(900, 500);
    Settle();
    const int fontTime = List().GetColumnWidth(kTimeColumn);
    wxHeaderCtrl* header = Child<wxHeaderCtrl>();
    ASSERT_NE(header, nullptr);
    const auto drag = [&](int column, int width) {
        wxHeaderCtrlEvent event(wxEVT_HEADER_END_RESIZE, header->GetId());
        event.SetColumn(column);
        event.SetWidth(width);
        event.SetEventObject(header);
        header->ProcessWindowEvent(event);
    };
    drag(kRowColumn, 150);
    // The message's right edge is the time's left edge: dragging it sets the time's width.
    drag(kMessageColumn, Area().GetClientSize().x - 150 - 300);
    EXPECT_EQ(List().GetColumnWidth(kRowColumn), 150);
    EXPECT_EQ(List().GetColumnWidth(kTimeColumn), 300);

    for (const wxSize size : {wxSize(1200, 500), wxSize(600, 400)}) {
        SCOPED_TRACE(size.x);
        frame->SetSize(size);
        ASSERT_TRUE(WaitFor([&] { return ColumnsWidth() == Area().GetClientSize().x; }));
        EXPECT_EQ(List().GetColumnWidth(kRowColumn), 150);
        EXPECT_EQ(List().GetColumnWidth(kTimeColumn), 300);
    }
    // Narrower than the two: the message gives way, then the row; the time stays in view.
    frame->SetSize(440, 300);
    ASSERT_TRUE(WaitFor([&] { return List().GetColumnWidth(kMessageColumn) == 0; }));
    EXPECT_EQ(List().GetColumnWidth(kTimeColumn), 300);
    EXPECT_EQ(ColumnsWidth(), Area().GetClientSize().x);

    ASSERT_TRUE(gui_testing::CloseAndWait(frame));
    EXPECT_NE(home.ReadIni().find("ColumnWidths=150 300\r\n"), std::string::npos) << home.ReadIni();
    StartWindow().SetSize(900, 500);
    ASSERT_TRUE(WaitFor([&] { return ColumnsWidth() == Area().GetClientSize().x; }));
    EXPECT_EQ(List().GetColumnWidth(kRowColumn), 150);
    EXPECT_EQ(List().GetColumnWidth(kTimeColumn), 300);

    // A double click on the separator gives the time its font's width again.
    wxHeaderCtrlEvent reset(wxEVT_HEADER_SEPARATOR_DCLICK, Child<wxHeaderCtrl>()->GetId());
    reset.SetColumn(kTimeColumn);
    Child<wxHeaderCtrl>()->ProcessWindowEvent(reset);
    EXPECT_EQ(List().GetColumnWidth(kTimeColumn), fontTime);
    // The user's widths are what closing keeps.
    ASSERT_TRUE(gui_testing::CloseAndWait(frame));
    EXPECT_NE(home.ReadIni().find("ColumnWidths=150 -1\r\n"), std::string::npos) << home.ReadIni();
}

// Rows arrive through a pseudo-terminal and the window's own decoding pump, which scrolls to
// each new row while auto scroll is on.
class AutoScroll : public TraceListWindow {
  protected:
    void SetUp() override {
        files.write("messages.h", "#define MSG_TEMP 0x0102 // Temperature\n");
        home.WriteIni("[p.Default]\nPort=" + pty.device() +
                      "\nBaud=115200\nMsgFiles=" + files.file("messages.h") + "\n");
        StartWindow().SetSize(800, 500);
        Send(100);
    }
    void Send(int rows) {
        const long expected = List().GetItemCount() + rows;
        for (int i = 0; i < rows; ++i)
            pty.Write(trace([] {
                qt_msg(0x0102);
                qt_i32(7);
            }));
        ASSERT_TRUE(WaitFor([&] { return List().GetItemCount() == expected; }));
        Settle();
    }

    TempDir files;
    PtyPair pty;
};

TEST_F(AutoScroll, StopsWhenTheUserScrollsUpOrSelectsAndEndOrTheBottomResumesIt) {
    struct Stop {
        const char* what;
        std::function<void()> act;
    };
    const Stop stops[] = {
        {"a wheel turn up", [&] { Wheel(2); }},
        {"the scroll bar's thumb dragged up", [&] { DragThumb(10); }},
        {"a click on a row", [&] { Click(List().GetTopItem() + 2); }},
        {"the Up key", [&] { Key(WXK_UP); }},
    };
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.what);
        ASSERT_TRUE(Session().AutoScroll());
        ASSERT_TRUE(AtEnd());
        stop.act();
        EXPECT_FALSE(Session().AutoScroll());
        EXPECT_EQ(Status(kScrollField), "no scroll");
        EXPECT_FALSE(frame->GetToolBar()->GetToolState(kAutoScrollTool));
        const long top = List().GetTopItem();
        Send(20);
        EXPECT_EQ(List().GetTopItem(), top) << "the view stays where the user put it";

        Key(WXK_END);
        EXPECT_TRUE(Session().AutoScroll());
        EXPECT_EQ(Status(kScrollField), "auto scroll");
        EXPECT_TRUE(frame->GetToolBar()->GetToolState(kAutoScrollTool));
        EXPECT_EQ(List().SelectedItem(), List().GetItemCount() - 1);
        Send(20);
        EXPECT_TRUE(AtEnd()) << "new rows are followed again";
    }

    // Scrolling back down to the end resumes too; the hint says how while it is stopped.
    Wheel(3);
    EXPECT_FALSE(Session().AutoScroll());
    EXPECT_EQ(Note(), "End resumes auto scroll");
    EXPECT_EQ(Status(kNoteField), Note());
    Wheel(-1);
    EXPECT_FALSE(Session().AutoScroll()) << "not at the end yet";
    Wheel(-10);
    EXPECT_TRUE(Session().AutoScroll());
    EXPECT_EQ(Note(), "");

    // The keys, the pop-up menu's entry and the tool toggle it, without scrolling at once.
    Command(kAutoScrollTool);
    EXPECT_FALSE(Session().AutoScroll());
    EXPECT_EQ(Note(), "") << "the user chose it: no hint";
    Command(kToggleScrollCommand);
    EXPECT_TRUE(Session().AutoScroll());
}

TEST_F(AutoScroll, FindAndGoToShowTheRowInTheMiddleAndKeepIt) {
    Send(300);  // 400 rows
    wxTEST_DIALOG(Command(kGotoRowCommand), wxExpectModal<TypedNumberDialog>("201"));
    EXPECT_EQ(List().SelectedItem(), 200);
    EXPECT_EQ(List().GetTopItem(), 200 - List().GetCountPerPage() / 2);
    EXPECT_FALSE(Session().AutoScroll());
    Send(10);
    EXPECT_EQ(List().GetTopItem(), 200 - List().GetCountPerPage() / 2);
}

// The clipboard and the primary selection belong to the whole display: this suite runs alone.
using TraceListClipboard = TraceListWindow;

TEST_F(TraceListClipboard, ClicksAndKeysSelectSeveralRowsAndCtrlCCopiesThemInListOrder) {
    StartWindow().SetSize(800, 500);
    AddRows(30);
    Settle();
    Click(3);
    Click(5, false, true);  // Shift: from the anchor
    Click(9, true);         // Ctrl: one more
    EXPECT_EQ(List().GetSelectedItemCount(), 4);
    EXPECT_EQ(List().SelectedItem(), 3) << "the first selected, found without a walk";
    EXPECT_EQ(List().GetNextItem(5, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 9);
    EXPECT_EQ(List().GetItemState(9, wxLIST_STATE_FOCUSED), wxLIST_STATE_FOCUSED);
    Click(4, true);  // Ctrl on a selected row takes it out
    EXPECT_EQ(List().GetItemState(4, wxLIST_STATE_SELECTED), 0);

    Key('C', true);
    const auto clipboard = [](bool primary) {
        wxTheClipboard->UsePrimarySelection(primary);
        wxTextDataObject data;
        if (wxTheClipboard->Open()) {
            wxTheClipboard->GetData(data);
            wxTheClipboard->Close();
        }
        wxTheClipboard->UsePrimarySelection(false);
        return data.GetText();
    };
    const wxString copied = "4\t0.030\trow 3\n6\t0.050\trow 5\n10\t0.090\trow 9\n";
    EXPECT_EQ(clipboard(false), copied);
    EXPECT_EQ(clipboard(true), copied);

    // Shift+Down extends from the anchor, Ctrl+A takes every row.
    Click(20);
    Key(WXK_DOWN, false, true);
    Key(WXK_DOWN, false, true);
    EXPECT_EQ(List().GetSelectedItemCount(), 3);
    Key('A', true);
    EXPECT_EQ(List().GetSelectedItemCount(), 30);
}

// Where a scroll bar's thumb (grey, darker than its trough) lies in a column of the screen, from
// 0 (the top of the column) to 1 (its bottom); -1 when the column shows no trough and thumb.
// Read from the X server's root window as a screenshot reads it, with the windows of every
// program on it.
double ThumbInColumn(int x, int top, int height) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return -1;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, top, 1,
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    double sum = 0;
    int thumb = 0;
    int trough = 0;
    for (int y = 0; image != nullptr && y < height; ++y) {
        const int green = static_cast<int>((XGetPixel(image, 0, y) >> 8) & 0xFF);
        if (green > 160 && green < 240) ++trough;
        if (green < 80 || green > 160) continue;
        sum += y;
        ++thumb;
    }
    if (image != nullptr) XDestroyImage(image);
    XCloseDisplay(display);
    return thumb == 0 || trough == 0 ? -1 : sum / thumb / height;
}

// Home and End move the thumb on the screen at once, not only when the pointer passes over the
// bar. The program itself is started for this, as a user starts it: inside the tests' event
// loop the toolkit never repaints the bar after its first change, with or without the fault.
TEST_F(TraceListWindow, TheScrollBarsThumbIsDrawnWhereTheViewIsAfterHomeAndEnd) {
    TempDir dir;
    std::string rows = "Timestamp,Level,Message\r\n";
    for (int row = 0; row < 12000; ++row)
        rows += std::to_string(row / 1000) + "." + std::to_string(1000 + row % 1000).substr(1) +
                ",0,\"row " + std::to_string(row) + "\"\r\n";
    const std::string trace = dir.write("rows.trace", rows);
    // No window manager here: the window lies where the settings put it.
    const wxRect window(100, 100, 600, 400);
    home.WriteIni("[Settings]\r\nFrame=100 100 600 400\r\n");
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    testing_support::ChildProcess viewer({QUILLSCOPE_GUI, trace}, "", nothing);
    ::close(nothing);
    // The bar's column below the list's header, clear of the size grip below.
    const int x = window.GetRight() - 7;
    const int top = window.y + 60;
    const int height = window.height - 100;
    ASSERT_TRUE(
        WaitFor([&] { return ThumbInColumn(x, top, height) >= 0; }, std::chrono::seconds(10)))
        << "no thumb where the window's scroll bar should be";
    wxUIActionSimulator keys;
    keys.MouseMove(window.x + 200, window.y + 200);  // the keys go to the window under it
    // A key the program has no focus for yet goes again: a second press of the same key moves
    // nothing, so it repaints nothing that the first left unpainted.
    const auto press = [&](int key, const std::function<bool(double)>& drawn) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            keys.Char(key);
            if (WaitFor([&] { return drawn(ThumbInColumn(x, top, height)); },
                        std::chrono::seconds(1)))
                return true;
        }
        return false;
    };
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(press(WXK_END, [](double drawn) { return drawn > 0.6; }))
            << "after End: " << ThumbInColumn(x, top, height);
        EXPECT_TRUE(press(WXK_HOME, [](double drawn) { return drawn >= 0 && drawn < 0.4; }))
            << "after Home: " << ThumbInColumn(x, top, height);
    }
    ::kill(viewer.pid(), SIGTERM);
    viewer.Wait();
}

TEST_F(TraceListWindow, TwoSelectedRowsShowTheTimeBetweenThem) {
    StartWindow().SetSize(900, 500);
    AddRows(60);
    Command(kToggleScrollCommand);  // off by the user's choice: the note has no hint then
    Settle();
    Click(7);
    EXPECT_EQ(Note(), "") << "one row measures nothing";
    Click(49, true);
    EXPECT_EQ(Note(), wxString::FromUTF8(
                          "2 rows selected, \xCE\x94 0.420 s between the first and the last"));
    EXPECT_EQ(Status(kNoteField), Note());
    // Eight rows selected: they are counted, not the rows between the first and the last.
    for (const int row : {12, 20, 21, 22, 30, 40})
        Click(row, true);
    EXPECT_EQ(Note(), wxString::FromUTF8(
                          "8 rows selected, \xCE\x94 0.420 s between the first and the last"));
    for (const int row : {12, 20, 21, 22, 30, 40})
        Click(row, true);
    Click(49, true);
    EXPECT_EQ(Note(), "");
    EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), kNoteField) << "no note, no field";
}

}  // namespace
