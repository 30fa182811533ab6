// SPDX-License-Identifier: MIT
// The answers from the rows in the main window: the quick filter bar (Ctrl+L, typing, Escape),
// the blocks' markers with their clicks and keys, bookmarks with F2, the statistics window's
// clicks and the stop at a match, as a user meets them.
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/main_window/statistics_dlg.h"
#include "gui/model/answers/statistics_table.h"
#include "tests/gui/gui_testing.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/trace_builder.h"

namespace {

using gui_testing::Settle;
using gui_testing::WaitFor;
using testing_support::trace;

class AnswersWindow : public WindowTest {
  protected:
    wxTextCtrl& QuickText() const {
        return *dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("quickText", frame));
    }
    wxString QuickCount() const {
        return dynamic_cast<wxStaticText*>(wxWindow::FindWindowByName("quickCount", frame))
            ->GetLabel();
    }
    // Rows received as the target sends them: the message numbers have no texts here.
    void Receive(const std::string& bytes) {
        Session().DecodeReceived(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                 Session().ClockTime());
    }
    // A key pressed in the list's item area.
    void ListKey(int key) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = key;
        event.SetEventObject(List().ItemArea());
        List().ItemArea()->ProcessWindowEvent(event);
    }
    // A left click in the list's item area at x of item.
    void ClickItem(long item, int x) {
        wxRect rect;
        ASSERT_TRUE(List().GetItemRect(item, rect));
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.SetPosition(
            wxPoint(x, rect.y + rect.height / 2 - List().ItemArea()->GetPosition().y));
        event.SetEventObject(List().ItemArea());
        List().ItemArea()->ProcessWindowEvent(event);
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetEventObject(List().ItemArea());
        List().ItemArea()->ProcessWindowEvent(up);
    }
};

// Ctrl+L takes the keys to the bar; each text typed narrows the list at once, with the count;
// Escape clears it and every row is listed again; an expression that does not compile marks
// the bar and leaves the list as it was.
TEST_F(AnswersWindow, TheQuickFilterBarNarrowsTheListAsYouType) {
    AddRows({"Alpha 1", "Beta 2", "Alpha 3", "Gamma 4"}, {0, 10, 20, 30});
    // Ctrl+L gives the bar the focus, which other windows of the tests may take: not checked.
    Command(kQuickFilterCommand);
    QuickText().SetValue("alp");
    Settle();
    EXPECT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(List().GetItemText(1, kMessageColumn), "Alpha 3");
    EXPECT_EQ(QuickCount(), "2 of 4 rows");
    QuickText().SetValue("/(");
    Settle();
    EXPECT_EQ(List().GetItemCount(), 2) << "the filter is as it was";
    EXPECT_NE(QuickText().GetBackgroundColour(), wxNullColour);
    QuickText().SetValue("/^(beta|gamma)");
    Settle();
    EXPECT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(List().GetItemText(0, kMessageColumn), "Beta 2");

    QuickText().SetFocus();
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(&QuickText());
    QuickText().ProcessWindowEvent(escape);
    Settle();
    EXPECT_EQ(QuickText().GetValue(), "");
    EXPECT_EQ(List().GetItemCount(), 4);
    EXPECT_EQ(QuickCount(), "");
}

// A block's first row carries a marker: a click on it folds the block to that row and opens
// it again; Left and Right fold and open the focused row's block; the tool tip tells the
// duration and rows.
TEST_F(AnswersWindow, BlocksFoldFromTheirMarker) {
    Receive(trace([] {
        qt_msg_open(0x20);
        qt_msg(0x21);
        qt_msg(0x21);
        qt_msg_close(0x22);
        qt_msg(0x10);
        qt_msg(0x10);  // the row before it is complete
    }));
    ASSERT_TRUE(WaitFor([&] { return Session().Answers().Taken() == 5; }));
    Settle();
    ASSERT_EQ(List().GetItemCount(), 6);
    ASSERT_EQ(Session().ItemMarks(0), "\u25BE");
    ClickItem(0, 6);  // on the marker
    Settle();
    EXPECT_EQ(List().GetItemCount(), 3);
    EXPECT_EQ(List().SelectedItem(), 0);
    ClickItem(0, 30);  // beside it: a click on the number only selects
    Settle();
    EXPECT_EQ(List().GetItemCount(), 3);
    ListKey(WXK_RIGHT);
    Settle();
    EXPECT_EQ(List().GetItemCount(), 6);
    ListKey(WXK_LEFT);
    Settle();
    EXPECT_EQ(List().GetItemCount(), 3);
    EXPECT_NE(List().itemToolTip(0, kTimeColumn).Find(", 4 rows\nDuration: between"), wxNOT_FOUND);
}

// Ctrl+B bookmarks the selected rows, F2 and Shift+F2 go from one to the next, round the end.
TEST_F(AnswersWindow, BookmarksAndF2) {
    std::vector<std::string> texts;
    for (int i = 0; i < 50; ++i)
        texts.push_back("row " + std::to_string(i));
    AddRows(texts, std::vector<int32_t>(texts.size(), 0));
    for (long item : {5L, 30L}) {
        List().SelectItem(item);
        Command(kToggleBookmarkCommand);
    }
    EXPECT_EQ(Session().RowBookmarks().Rows(), (std::vector<int32_t>{5, 30}));
    List().SelectItem(10);
    Command(kNextBookmarkCommand);
    EXPECT_EQ(List().SelectedItem(), 30);
    Command(kNextBookmarkCommand);
    EXPECT_EQ(List().SelectedItem(), 5);
    Command(kPreviousBookmarkCommand);
    EXPECT_EQ(List().SelectedItem(), 30);
    Command(kToggleBookmarkCommand);
    EXPECT_EQ(Session().RowBookmarks().Rows(), (std::vector<int32_t>{5}));
}

// A new row that matches the stop expression stops auto scroll, is selected and shown, and the
// note says which; the rows after it are received all the same.
TEST_F(AnswersWindow, AStopAtAMatchSelectsTheRowAndSaysSo) {
    ASSERT_TRUE(Session().SetStopExpression("/^msg id 66"));
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        bytes += trace([i] { qt_msg(i == 120 ? 66 : 10); });
    Receive(bytes);
    ASSERT_TRUE(WaitFor([&] { return Session().StoppedRow() >= 0; }));
    Settle();
    EXPECT_EQ(Session().StoppedRow(), 120);
    EXPECT_EQ(List().SelectedItem(), 120);
    EXPECT_FALSE(Session().AutoScroll());
    EXPECT_EQ(Status(kScrollField), "no scroll");
    EXPECT_TRUE(Note().StartsWith("Stopped at row 121: msg id 66")) << Note();
    EXPECT_EQ(Session().Rows().RowCount(), 200);
    // Auto scroll on again: the note goes.
    Command(kToggleScrollCommand);
    EXPECT_EQ(Note(), "");
}

// The statistics window lists each message; a click on a message shows its rows through the
// quick filter bar, a click on a minimum goes to its row.
TEST_F(AnswersWindow, TheStatisticsWindowsClicksShowRows) {
    Receive(trace([] {
        for (int i = 0; i < 6; ++i) {
            qt_msg(0x0102);
            qt_i32(i == 4 ? -7 : i);
            qt_msg(0x0103);
        }
        qt_msg(0x0103);  // the row before it is complete
    }));
    ASSERT_TRUE(WaitFor([&] { return Session().Answers().Taken() == 12; }));
    Command(kStatisticsCommand);
    Settle();
    auto* dialog =
        dynamic_cast<wxQuillscopeStatisticsDlg*>(wxWindow::FindWindowByName("statistics", frame));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->IsShown());
    const std::vector<StatisticsLine>& lines = dialog->Lines();
    ASSERT_EQ(lines.size(), 3u);  // the first message, its argument, the second message
    EXPECT_EQ(lines[1].cells[kStatsMin], "-7");
    // A left click where the user clicks: in the table's item area, on the cell.
    const auto click = [&](long item, int column) {
        wxRect cell;
        ASSERT_TRUE(dialog->Table()->GetSubItemRect(item, column, cell));
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.SetPosition(cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2) -
                          wxPoint(0, dialog->ItemArea()->GetPosition().y));
        event.SetEventObject(dialog->ItemArea());
        dialog->ItemArea()->ProcessWindowEvent(event);
    };
    click(1, kStatsMin);
    EXPECT_EQ(List().SelectedItem(), 8);
    click(2, kStatsMessage);
    Settle();
    EXPECT_TRUE(QuickText().GetValue().StartsWith("/^"));
    EXPECT_EQ(List().GetItemCount(), 7);
    EXPECT_EQ(List().GetItemText(0, kMessageColumn), lines[2].cells[kStatsMessage]);
    dialog->Close();
}

// The window widens to show every column once figures come, and a column widens when its
// texts grow longer (the blocks' count and those still open).
TEST_F(AnswersWindow, TheStatisticsWindowShowsItsColumnsWhole) {
    Receive(trace([] {
        qt_msg_open(0x20);
        qt_msg_close(0x22);
        qt_msg(0x10);
        qt_msg(0x10);  // the row before it is complete
    }));
    ASSERT_TRUE(WaitFor([&] { return Session().Answers().Taken() == 3; }));
    Command(kStatisticsCommand);
    Settle();
    auto* dialog =
        dynamic_cast<wxQuillscopeStatisticsDlg*>(wxWindow::FindWindowByName("statistics", frame));
    ASSERT_NE(dialog, nullptr);
    wxListCtrl& table = *dialog->Table();
    const auto fits = [&](int column) {
        int widest = 0;
        for (long item = 0; item < table.GetItemCount(); ++item)
            widest = std::max(widest, table.GetTextExtent(table.GetItemText(item, column)).x);
        return table.GetColumnWidth(column) >= widest;
    };
    int columns = 0;
    for (int c = 0; c < kStatsColumns; ++c)
        columns += table.GetColumnWidth(c);
    EXPECT_LE(columns, table.GetClientSize().x) << "the window is " << dialog->GetSize().x;
    const int before = table.GetColumnWidth(kStatsDuration);
    std::string bytes;
    for (int i = 0; i < 20; ++i)
        bytes += trace([] {
            qt_msg_open(0x20);
            qt_msg_close(0x22);
        });
    bytes += trace([] {
        qt_msg_open(0x20);
        qt_msg(0x10);
        qt_msg(0x10);
    });
    Receive(bytes);
    // The same messages, with longer figures.
    ASSERT_TRUE(WaitFor([&] { return Session().Answers().Taken() == 46; }));
    dialog->Refresh();
    ASSERT_EQ(table.GetItemCount(), 3);
    EXPECT_NE(table.GetItemText(0, kStatsDuration).Find("open"), wxNOT_FOUND);
    EXPECT_TRUE(fits(kStatsDuration)) << table.GetItemText(0, kStatsDuration);
    EXPECT_GT(table.GetColumnWidth(kStatsDuration), before);
    dialog->Close();
}

}  // namespace
