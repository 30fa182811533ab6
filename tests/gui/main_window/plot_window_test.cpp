// SPDX-License-Identifier: MIT
// The plot below the list in the main window: a series chosen from the list's pop-up menu, the
// point under the pointer, a click that selects its row, the export of a series, and the plot
// following Clear, the exclusive option and the configuration. Rows come through the window's
// session as received bytes, with stamps the test chooses.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/list/time_text.h"
#include "gui/settings_dialog/wxQuillscopeSettingsDlg.h"
#include "links/link.h"
#include "tests/gui/gui_testing.h"
#include "tests/gui/settings_dialog/settings_dialog_expectation.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/fake_ft232.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_builder.h"

namespace {

using gui_testing::Config;
using gui_testing::Settle;
using gui_testing::WaitFor;
using testing_support::TempDir;
using testing_support::trace;

constexpr const char* kSensor = "Sensor reading: channel, raw, celsius";

// The export's file dialog: what it offers is checked, then it is answered with a path.
class ExpectExportDialog : public wxExpectModalBase<wxFileDialog, ExpectExportDialog> {
  public:
    explicit ExpectExportDialog(const wxString& path) : path_(path) {}

  protected:
    int OnInvoked(wxFileDialog* dialog) const override {
        EXPECT_EQ(dialog->GetMessage(), "Export plot as CSV...");
        EXPECT_EQ(dialog->GetWildcard(), "CSV files|*.csv|All files|*");
        EXPECT_TRUE(dialog->HasFdFlag(wxFD_SAVE));
        EXPECT_TRUE(dialog->HasFdFlag(wxFD_OVERWRITE_PROMPT));
        dialog->SetPath(path_);
        EXPECT_TRUE(WaitFor([&] { return dialog->GetPath() == path_; }));
        return wxID_OK;
    }
    wxString GetDefaultDescription() const override { return "the export's file dialog"; }

  private:
    wxString path_;
};

class PlotWindow : public WindowFixture {
  protected:
    void SetUp() override {
        files.write("messages.h",
                    "#define SENSOR 0x0010 /* Sensor reading: channel, raw, celsius */\n"
                    "#define BEAT 0x0012 // Heartbeat & uptime (ms)\n");
    }
    void Start(const std::string& moreSettings = "") {
        home.WriteIni("[p.Default]\nPort=" + port + "\nMsgFiles=" + files.file("messages.h") +
                      "\n" + moreSettings);
        StartWindow();
    }
    // What the target sends, decoded into the window's rows as its pump does, in packets
    // stamped 100 ms apart.
    void Receive(const std::string& bytes) {
        Session().DecodeReceived(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                 stamp);
        stamp += 100;
    }
    // Ten sensor readings (channel i % 4, raw 10 i, 20 + i / 2 degrees), with a text row
    // after the third. Rows 0 to 10; the readings are rows 0, 1, 2 and 4 to 10.
    void ReceiveReadings() {
        for (int i = 0; i < 10; ++i) {
            Receive(trace([i] {
                qt_msg(0x0010);
                qt_u8(static_cast<uint8_t>(i % 4));
                qt_i16(static_cast<int16_t>(10 * i));
                qt_float(20 + 0.5f * static_cast<float>(i));
                if (i == 2) qt_text("dbg: calibrated\r\n");
            }));
        }
    }
    // Waits until the plot's first series has count points and the panel has painted them.
    bool WaitForPoints(size_t count) {
        return WaitFor([&] {
            const Plot& plot = Session().PlotData();
            if (plot.SeriesCount() == 0 || plot.Series(0).size() != count) return false;
            PlotPane().Refresh(false);
            PlotPane().Update();
            return !PlotPane().Picture().empty;
        });
    }
    // Where the panel drew point index of series 0.
    wxPoint PointPosition(size_t index) const {
        const PlotPicture& picture = PlotPane().Picture();
        const PlotPicture::SeriesPart& part = picture.series.at(0);
        const double value = Session().PlotData().Series(0).Value(index);
        int column = 0;
        while (part.columns.first[static_cast<size_t>(column) + 1] <= index)
            ++column;
        const double y = picture.bottom - 1 -
                         (value - part.scale.min) / (part.scale.max - part.scale.min) *
                             (picture.bottom - picture.top - 1);
        return {picture.left + column, static_cast<int>(std::lround(y))};
    }
    void Mouse(wxEventType type, wxPoint at) {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.SetEventObject(&PlotPane());
        PlotPane().ProcessWindowEvent(event);
    }

    // The items of the pop-up menu that a right-click opens on window at (its coordinates),
    // as "text | help", with "-" for a separator, "(off)" after a disabled item and the items
    // of a submenu indented below it, as they read on the screen.
    std::vector<std::string> PopupAt(wxWindow& window, wxPoint at) {
        std::vector<std::string> items;
        bool opened = false;
        if (!watching) {
            // Bound once: an Unbind on a window that later handles nested events trips the
            // toolkit's event table clean-up.
            watching = true;
            auto watch = [this](wxMenuEvent& event) {
                wxMenu* menu = event.GetMenu();
                if (menu == nullptr || shown == nullptr || *opened_) return;
                *opened_ = true;
                for (const wxMenuItem* item : menu->GetMenuItems()) {
                    if (item->IsSeparator()) {
                        shown->push_back("-");
                        continue;
                    }
                    shown->push_back(
                        (item->GetItemLabel() + " | " + item->GetHelp()).utf8_string() +
                        (item->IsEnabled() ? "" : " (off)"));
                    if (wxMenu* sub = item->GetSubMenu()) {
                        for (const wxMenuItem* inner : sub->GetMenuItems())
                            shown->push_back("  " + inner->GetItemLabelText().utf8_string());
                    }
                }
                frame->CallAfter([menu] { gtk_menu_popdown(GTK_MENU(menu->m_menu)); });
            };
            frame->Bind(wxEVT_MENU_OPEN, watch);
            PlotPane().Bind(wxEVT_MENU_OPEN, watch);
        }
        shown = &items;
        opened_ = &opened;
        wxMouseEvent press(wxEVT_RIGHT_DOWN);
        press.SetPosition(at);
        press.SetEventObject(&window);
        window.ProcessWindowEvent(press);
        shown = nullptr;
        EXPECT_TRUE(opened);
        return items;
    }
    std::vector<std::string> ListPopupOnItem(long item) {
        VirtualListCtrl& list = List();
        // A right-click stops auto scroll, so later rows may lie below the view.
        list.EnsureVisible(item);
        Settle();
        wxRect rect;
        EXPECT_TRUE(list.GetItemRect(item, rect));
        wxWindow* area = list.ItemArea();
        const wxPoint at = area->ScreenToClient(
            list.ClientToScreen(wxPoint(list.GetClientSize().x / 2, rect.y + rect.height / 2)));
        return PopupAt(*area, at);
    }

    TempDir files;
    std::string port = "/nonexistent";
    int32_t stamp = 5000;
    bool watching = false;
    std::vector<std::string>* shown = nullptr;
    bool* opened_ = nullptr;
};

TEST_F(PlotWindow, TheListsPopupPlotsANumericArgumentOfTheRowsMessage) {
    Start();
    EXPECT_FALSE(PlotPane().IsShown()) << "hidden until asked for";
    ReceiveReadings();
    Settle();

    const std::vector<std::string> items = ListPopupOnItem(4);  // the fourth reading
    const std::vector<std::string> tail(items.end() - 7, items.end());
    const std::string plot = std::string("  Plot '") + kSensor;
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "-",
                        "Plot | Plot an argument of this message",
                        plot + "' argument 1 (3)",
                        plot + "' argument 2 (30)",
                        plot + "' argument 3 (21.5)",
                        "Show plot\tCtrl+P | Show the plot below the list",
                        "Show row details\tCtrl+D | Show the whole selected row and its decoded "
                        "fields below the list",
                    }));
    // A text row has no arguments to plot.
    EXPECT_EQ(ListPopupOnItem(3).at(items.size() - 7 + 1),
              "Plot | Plot an argument of this message (off)");

    // Choosing the third argument (the menu was dismissed: the command as the item sends it).
    ListPopupOnItem(4);
    Command(kPlotArgumentCommand + 2);
    ASSERT_TRUE(PlotPane().IsShown());
    ASSERT_TRUE(WaitForPoints(10));
    EXPECT_EQ(Session().PlotData().Label(0), std::string("'") + kSensor + "' argument 3");
    EXPECT_EQ(Session().PlotData().Series(0).Value(9), 24.5);
    EXPECT_EQ(Config().pltSeries, "0x0010:3");
    EXPECT_TRUE(Config().pltShown);

    // New rows become new points at the next tick; the same argument again adds nothing.
    Receive(trace([] {
        qt_msg(0x0010);
        qt_u8(0);
        qt_i16(0);
        qt_float(-3);
    }));
    ASSERT_TRUE(WaitForPoints(11));
    ListPopupOnItem(4);
    Command(kPlotArgumentCommand + 2);
    EXPECT_EQ(Session().PlotData().SeriesCount(), 1u);

    // A message text is shown as it stands, an & included.
    Receive(trace([] {
        qt_msg(0x0012);
        qt_u32(4000000000u);
    }));
    Settle();
    EXPECT_EQ(ListPopupOnItem(12).at(items.size() - 5),
              "  Plot 'Heartbeat & uptime (ms)' argument 1 (ee6b2800)");  // hexadecimal, as the
                                                                          // list shows it
}

TEST_F(PlotWindow, ThePointerReadsOutTheNearestPointAndAClickSelectsItsRow) {
    Start("pltShown=1\npltSeries=0x0010:2\n");
    ReceiveReadings();
    ASSERT_TRUE(WaitForPoints(10));
    // The list shows its end; the point of row 1 (the second reading) lies before it.
    const wxPoint at = PointPosition(1);
    Mouse(wxEVT_MOTION, at + wxPoint(2, -3));
    PlotPane().Update();
    const PlotPicture& picture = PlotPane().Picture();
    ASSERT_TRUE(picture.hover.has_value());
    EXPECT_EQ(picture.hover->index, 1u);
    bool readOut = false;
    for (const PlotText& text : picture.texts)
        readOut |= text.text == "10 at " + TimeText(100) + ", row 2";
    EXPECT_TRUE(readOut);

    VirtualListCtrl& list = List();
    list.EnsureVisible(10);
    Mouse(wxEVT_LEFT_DOWN, at);
    Mouse(wxEVT_LEFT_UP, at);
    EXPECT_EQ(list.SelectedItem(), -1) << "not before the time of a double click has passed";
    EXPECT_TRUE(WaitFor([&] { return list.SelectedItem() == 1; }));
    EXPECT_LE(list.GetTopItem(), 1);
    EXPECT_FALSE(Session().AutoScroll());

    // A press that moves is a drag: it pans and selects nothing.
    const TimeSpan before = Session().PlotData().view.Span();
    Mouse(wxEVT_LEFT_DOWN, PointPosition(5));
    Mouse(wxEVT_MOTION, PointPosition(5) + wxPoint(40, 0));
    Mouse(wxEVT_LEFT_UP, PointPosition(5) + wxPoint(40, 0));
    EXPECT_EQ(list.SelectedItem(), 1);
    EXPECT_LT(Session().PlotData().view.Span().start, before.start);

    // End, with the plot focused as a click leaves it: the list's last row, and auto scroll.
    wxKeyEvent end(wxEVT_KEY_DOWN);
    end.m_keyCode = WXK_END;
    end.SetEventObject(&PlotPane());
    PlotPane().ProcessWindowEvent(end);
    EXPECT_EQ(list.SelectedItem(), 10);
    EXPECT_TRUE(Session().AutoScroll());

    // A double click shows everything again, leaves the list alone and goes on following the
    // new points.
    Mouse(wxEVT_LEFT_DOWN, at);
    Mouse(wxEVT_LEFT_UP, at);
    Mouse(wxEVT_LEFT_DOWN, at);
    Mouse(wxEVT_LEFT_DCLICK, at);
    Mouse(wxEVT_LEFT_UP, at);
    EXPECT_TRUE(Session().PlotData().view.Fitted());
    WaitFor([] { return false; },
            std::chrono::milliseconds(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC) + 200));
    EXPECT_EQ(list.SelectedItem(), 10) << "the list did not move";
    EXPECT_TRUE(Session().AutoScroll());
    stamp += 5000;
    Receive(trace([] {
        qt_msg(0x0010);
        qt_u8(1);
        qt_i16(7);
    }));
    ASSERT_EQ(Session().PlotData().Series(0).size(), 11u);
    EXPECT_TRUE(Session().PlotData().view.Fitted());
    EXPECT_GT(Session().PlotData().view.Span().end, Session().PlotData().Series(0).Time(10));
}

// Along the rows, the points lie a row apart whatever their times; the choice is kept with the
// configuration.
TEST_F(PlotWindow, TheRowAxisKeepsItsPlaceInTheConfiguration) {
    Start("pltShown=1\npltSeries=0x0010:2\n");
    ReceiveReadings();
    ASSERT_TRUE(WaitForPoints(10));
    const std::vector<std::string> items = PopupAt(PlotPane(), PointPosition(3));
    EXPECT_NE(std::find(items.begin(), items.end(),
                        "Rows along the axis | Place the points by their rows instead of their "
                        "times, so that points of one millisecond stand apart"),
              items.end());
    wxCommandEvent choose(wxEVT_MENU, PlotPanel::kRowAxisCommand);
    PlotPane().ProcessWindowEvent(choose);
    EXPECT_EQ(Session().PlotData().Axis(), PlotAxis::kRow);
    EXPECT_TRUE(Config().pltRowAxis);
    // The readings are rows 0 to 2 and 4 to 10: the view spans the rows.
    const TimeSpan span = Session().PlotData().view.Span();
    EXPECT_LT(span.start, 0);
    EXPECT_GT(span.end, 10);
    EXPECT_LT(span.end, 11);
}

TEST_F(PlotWindow, ExportWritesEverySeriesToAFileNamedCsv) {
    Start("pltShown=1\npltSeries=0x0010:3 0x0010:2\n");
    ReceiveReadings();
    ASSERT_TRUE(WaitForPoints(10));
    const std::vector<std::string> items = PopupAt(PlotPane(), PointPosition(3));
    EXPECT_EQ(items.front(),
              "Export plot as CSV... | Save the time and row of every point and the value of each "
              "series in a file");

    TempDir out;
    wxTEST_DIALOG(
        {
            wxCommandEvent choose(wxEVT_MENU, PlotPanel::kExportCommand);
            PlotPane().ProcessWindowEvent(choose);
        },
        ExpectExportDialog(out.file("celsius")));
    std::string expected = std::string("Time (ms),Row,\"'") + kSensor + "' argument 3\",\"'" +
                           kSensor + "' argument 2\"\n";
    const char* const lines[] = {"0,1,20,0",     "100,2,20.5,10", "200,3,21,20", "300,5,21.5,30",
                                 "400,6,22,40",  "500,7,22.5,50", "600,8,23,60", "700,9,23.5,70",
                                 "800,10,24,80", "900,11,24.5,90"};
    for (const char* line : lines)
        expected += std::string(line) + "\n";
    EXPECT_EQ(TempDir::read(out.file("celsius.csv")), expected) << "the name gets .csv";
}

TEST_F(PlotWindow, ClearEmptiesThePlotAndTheConfigurationKeepsIt) {
    Start("pltShown=1\npltHeight=150\npltSeries=0x0010:3 0x0012:1\npltSharedScale=1\n");
    EXPECT_TRUE(PlotPane().IsShown());
    EXPECT_EQ(PlotPane().GetSize().y, 150);
    ASSERT_EQ(Session().PlotData().SeriesCount(), 2u);
    EXPECT_EQ(Session().PlotData().Label(1), "'Heartbeat & uptime (ms)' argument 1");
    EXPECT_TRUE(Session().PlotData().sharedScale);
    ReceiveReadings();
    ASSERT_TRUE(WaitForPoints(10));

    Command(kClearTool);
    EXPECT_EQ(Session().PlotData().Series(0).size(), 0u);
    PlotPane().Update();
    EXPECT_TRUE(PlotPane().Picture().empty);
    stamp = 0;
    ReceiveReadings();
    ASSERT_TRUE(WaitForPoints(10)) << "new rows after the clear";
    EXPECT_EQ(Session().PlotData().Series(0).Time(0), 0);

    Command(kShowPlotCommand);  // Ctrl+P
    EXPECT_FALSE(PlotPane().IsShown());
    ASSERT_TRUE(gui_testing::CloseAndWait(frame));
    const ConfigFile ini(home.IniPath());
    EXPECT_EQ(ini.GetString("p.Default", "pltShown"), "0");
    EXPECT_EQ(ini.GetString("p.Default", "pltHeight"), "150");
    EXPECT_EQ(ini.GetString("p.Default", "pltSeries"), "0x0010:3 0x0012:1");
    EXPECT_EQ(ini.GetString("p.Default", "pltSharedScale"), "1");
}

TEST_F(PlotWindow, RowsTheExclusiveOptionHidesAreNoPoints) {
    // The settings dialog stores OK only with a port it lists.
    testing_support::FakeFt232 dongle{
        std::vector<testing_support::FakeFt232Device>{{"tracedongle"}}};
    port = "dongle";
    Start(
        "pltShown=1\npltSeries=0x0010:2\nfltEnabled1=1\nfltExpr1=celsius [02] \nfltExclusive=1\n");
    ReceiveReadings();
    // Channels 0 and 2: the readings 0, 2, 4, 6 and 8.
    ASSERT_TRUE(WaitForPoints(5));
    auto values = [&] {
        const PlotSeries& series = Session().PlotData().Series(0);
        std::vector<double> v;
        for (size_t i = 0; i < series.size(); ++i)
            v.push_back(series.Value(i));
        return v;
    };
    EXPECT_EQ(values(), (std::vector<double>{0, 20, 40, 60, 80}));

    // The option turned off lists every row again, and every reading is a point.
    wxTEST_DIALOG(Command(kSettingsTool),
                  wxExpectModal<wxQuillscopeSettingsDlg>(wxID_OK, [](wxQuillscopeSettingsDlg& d) {
                      auto* exclusive = dynamic_cast<wxCheckBox*>(
                          wxWindow::FindWindowByLabel("E&xclusive (hide unmatched lines)", &d));
                      ASSERT_NE(exclusive, nullptr);
                      exclusive->SetValue(false);
                  }));
    ASSERT_FALSE(Config().fltExclusive);
    ASSERT_TRUE(WaitForPoints(10));
    EXPECT_EQ(values(), (std::vector<double>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90}));
}

}  // namespace
