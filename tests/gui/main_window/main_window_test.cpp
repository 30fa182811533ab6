// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <time.h>
#include <wx/eventfilter.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "config/config_file.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/list/time_text.h"
#include "gui/settings_dialog/wxQuillscopeSettingsDlg.h"
#include "links/link.h"
#include "tests/gui/gui_testing.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/local_time.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using gui_testing::CloseAndWait;
using gui_testing::Config;
using gui_testing::Settle;
using gui_testing::WaitFor;
using testing_support::PtyPair;

// Counts this process's threads: Linux lists one directory per thread in /proc/self/task. The
// entries "." and ".." add 0, so three threads give five entries and the count 3. The result is 0
// if the folder cannot be opened.
int thread_count() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks))
            count += entry->d_name[0] != '.';
        closedir(tasks);
    }
    return count;
}

// The window under test with a configuration in a home folder of its own. A test writes its
// settings first, then calls Start, and from there works through commands, the session and what
// the controls report.
class MainWindow : public WindowFixture {
  protected:
    wxQuillscopeAppFrame& Start() { return StartWindow(); }
    // Call it before Start: the window takes its port from the file as it starts. A later change
    // goes through Config() instead.
    void ConfigurePort(const std::string& port) {
        home.WriteIni("[p.Default]\nPort=" + port + "\nBaud=115200\n");
    }
    wxString ItemText(long item, int column) const { return List().GetItemText(item, column); }
    // Adds rows "row N" with these times, listed unless listed says otherwise.
    void AddRows(const std::vector<int32_t>& times, const std::vector<bool>& listed = {}) {
        // The numbering goes on from the rows already stored: with three rows there, two times
        // give "row 3" and "row 4". The count is read before any row is added, so it stays the
        // same through the loop.
        std::vector<std::string> texts;
        for (size_t i = 0; i < times.size(); ++i)
            texts.push_back("row " + std::to_string(Session().Rows().RowCount() + i));
        // This method hides the fixture's AddRows of the same name, so a test that needs texts of
        // its own names WindowFixture::AddRows in full.
        WindowFixture::AddRows(texts, times, listed);
    }
};

// Starts with no home folder at all. The start makes the folder but no ini file; the file comes
// with the exit, and its first two sections must be Settings and then the project's.
TEST_F(MainWindow, FirstStartUsesTheDefaultsAndExitWritesGeometryAndConfiguration) {
    ASSERT_FALSE(wxDirExists(home.Folder()));
    wxQuillscopeAppFrame& window = Start();
    EXPECT_TRUE(wxDirExists(home.Folder()));
    EXPECT_FALSE(wxFileExists(home.IniPath())) << "nothing is written before the first save";
    EXPECT_EQ(Config().configName, "Default");
    EXPECT_EQ(window.GetTitle(), "Quillscope");
    EXPECT_EQ(window.GetSize(), kFirstWindowSize) << "no stored geometry";
    // Every tool shows: none is left to the toolbar's overflow menu.
    EXPECT_LE(window.GetToolBar()->GetBestSize().x, window.GetToolBar()->GetClientSize().x);
    EXPECT_EQ(window.GetName(), "frame");
    EXPECT_NE(wxWindow::FindWindowByName("toolbar", &window), nullptr);
    EXPECT_NE(wxWindow::FindWindowByName("listCtrl", &window), nullptr);
    EXPECT_NE(wxWindow::FindWindowByName("status_line", &window), nullptr);
    EXPECT_EQ(Status(kLinkField), "No port configured: Settings (Alt+S)");
    EXPECT_EQ(Status(kScrollField), "auto scroll");
    EXPECT_EQ(List().GetItemCount(), 0);
    // Read while the window still exists, for the comparison with the stored geometry after the
    // exit.
    const wxPoint position = window.GetPosition();

    Command(kExitTool);
    // frame turns null once the window is destroyed. Reading the ini file earlier could miss what
    // the exit writes.
    ASSERT_TRUE(WaitFor([&] { return !frame; }));
    const ConfigFile ini(home.IniPath());
    EXPECT_EQ(ini.GetString("Settings", "Frame"),
              wxString::Format("%d %d %d %d", position.x, position.y, kFirstWindowSize.x,
                               kFirstWindowSize.y));
    EXPECT_EQ(ini.GetString("Settings", "Project"), "Default");
    EXPECT_EQ(ini.GetSection(0), "Settings");
    EXPECT_EQ(ini.GetSection(1), "p.Default");
    EXPECT_EQ(ini.GetString("p.Default", "fmtUnsigned"), "1");
}

// The size is set through the window system, which answers later. The first wait makes sure the
// new rectangle has arrived before closing stores it; the second gives the restored window the
// same time.
TEST_F(MainWindow, GeometryIsRestoredOnTheNextStart) {
    Start().SetSize(wxRect(50, 60, 600, 400));
    ASSERT_TRUE(WaitFor([&] { return frame->GetRect() == wxRect(50, 60, 600, 400); }));
    ASSERT_TRUE(CloseAndWait(frame));

    wxQuillscopeAppFrame& again = Start();
    EXPECT_TRUE(WaitFor([&] { return again.GetRect() == wxRect(50, 60, 600, 400); }))
        << again.GetRect().x << " " << again.GetRect().y << " " << again.GetRect().width << " "
        << again.GetRect().height;
}

// The position of a short Frame entry is kept while the size is raised to 440 by 225. The same
// minimum holds for a later SetSize, so 100 by 100 gives 440 by 225 as well.
TEST_F(MainWindow, AStoredSizeBelowTheMinimumGivesTheMinimum) {
    home.WriteIni("[Settings]\nFrame=10 20\n");  // width and height read as 0
    wxQuillscopeAppFrame& window = Start();
    EXPECT_EQ(window.GetPosition(), wxPoint(10, 20));
    EXPECT_EQ(window.GetSize(), wxSize(440, 225));
    window.SetSize(100, 100);
    Settle();
    EXPECT_EQ(window.GetSize(), wxSize(440, 225));
}

// A failed open leaves the session paused, so the Pause tool then means "try again". Each try
// either fails with the same text and pause, or opens the link and clears the reason.
TEST_F(MainWindow, APortThatCannotBeOpenedPausesAndTheToolTriesAgain) {
    ConfigurePort("/dev/no-such-tty");
    Start();
    // The field shows the name without its folder: "/dev/no-such-tty" becomes "no-such-tty".
    EXPECT_EQ(Status(kLinkField), "Failed to open port no-such-tty");
    // The system's reason is the field's tool tip; the text stays as it was.
    EXPECT_NE(Session().LinkReason().Find(std::strerror(ENOENT)), wxNOT_FOUND)
        << Session().LinkReason();
    EXPECT_TRUE(Session().Paused());
    EXPECT_TRUE(ShowsResumeImage());
    EXPECT_FALSE(link_isopen());

    Command(kPauseTool);  // resume: fails again
    EXPECT_EQ(Status(kLinkField), "Failed to open port no-such-tty");
    EXPECT_TRUE(Session().Paused());
    EXPECT_TRUE(ShowsResumeImage());
    EXPECT_FALSE(TimeLine().IsShown());

    // The terminal is made only now, and its name goes straight into the running configuration.
    // Resuming opens the port that is configured at that moment, so no restart is needed.
    PtyPair pty;
    Config().Port = pty.device();
    Command(kPauseTool);  // resume: opens now
    EXPECT_EQ(Status(kLinkField), "Listening at " + FieldName(pty) + " : 115200");
    EXPECT_EQ(Session().LinkReason(), "");
    EXPECT_FALSE(Session().Paused());
    EXPECT_TRUE(ShowsPauseImage());
    EXPECT_TRUE(link_isopen());
}

// The Pause tool and the link field follow the session's pause (the clock's part is the
// session's: tests/gui/session/live_trace_test.cpp); the time-line beside the field keeps its
// width as the field's text changes.
TEST_F(MainWindow, PauseClosesTheLinkAndSaysSo) {
    // The terminal must outlive the pause, as the second Pause command opens the same device
    // again.
    PtyPair pty;
    ConfigurePort(pty.device());
    Start().SetSize(900, 500);
    const wxString listening = "Listening at " + FieldName(pty) + " : 115200";
    EXPECT_EQ(Status(kLinkField), listening);
    EXPECT_FALSE(Session().Paused());
    EXPECT_TRUE(ShowsPauseImage());
    EXPECT_TRUE(link_isopen());
    // The width to compare with is taken only when the status bar has its new size; a measurement
    // in the middle of the resize would differ from the later ones for that reason alone.
    ASSERT_TRUE(WaitFor([&] { return frame->GetStatusBar()->GetClientSize().x > 800; }));
    // Asks the status bar for the field's rectangle on each call, so that every comparison uses
    // the present layout.
    const auto timeLineWidth = [&] {
        wxRect field;
        frame->GetStatusBar()->GetFieldRect(kTimeLineField, field);
        return field.width;
    };
    const int width = timeLineWidth();

    Command(kPauseTool);
    EXPECT_TRUE(Session().Paused());
    EXPECT_FALSE(link_isopen());
    EXPECT_TRUE(ShowsResumeImage());
    EXPECT_EQ(Status(kLinkField), "Paused");
    // "Paused" is much shorter than the listening text, so a field sized by its text would have
    // moved the time-line here.
    EXPECT_EQ(timeLineWidth(), width);

    Command(kPauseTool);
    EXPECT_FALSE(Session().Paused());
    EXPECT_TRUE(link_isopen());
    EXPECT_TRUE(ShowsPauseImage());
    EXPECT_EQ(Status(kLinkField), listening);
    EXPECT_EQ(timeLineWidth(), width);
}

// The decode timer as its ticks show it on their way to the window.
class DecodeTimerWatch : public wxEventFilter {
  public:
    // Joins the application's chain of event filters, which see an event before its handlers do. A
    // test makes the watch before Start so that the window's first tick is not missed.
    DecodeTimerWatch() { wxEvtHandler::AddFilter(this); }
    // The chain holds a plain pointer to this object, so it must leave the chain before it goes.
    ~DecodeTimerWatch() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        // The type is checked before the cast, since only a timer event carries a timer, and the
        // id tells the decode timer from others.
        if (event.GetEventType() == wxEVT_TIMER && event.GetId() == kDecodeTimerId) {
            const auto& tick = static_cast<wxTimerEvent&>(event);
            // Borrowed from the window: the pointer is good as long as the window lives.
            timer = &tick.GetTimer();
            ++ticks;
        }
        // Lets the event go on to the window; any other result would end its handling here, and
        // the tick would decode nothing.
        return Event_Skip;
    }
    wxTimer* timer = nullptr;  // the window's, once it has ticked
    int ticks = 0;
};

TEST_F(MainWindow, TheTimerDecodesEverythingQueued) {
    PtyPair pty;
    ConfigurePort(pty.device());
    DecodeTimerWatch timer;
    Start();
    // Without the event loop running no tick comes: the packets stay queued...
    pty.Write(std::string(500, 'x'));
    // Sleeps instead of calling WaitFor, which would run the event loop and let the timer empty
    // the queue before the test has seen it filled. The five seconds bound the wait if no byte
    // arrives.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (Session().QueuedPackets() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    ASSERT_GT(Session().QueuedPackets(), 0u);
    // ...until the loop runs the timer, which takes them all into one text row.
    EXPECT_TRUE(WaitFor([&] {
        // All three parts are needed: the 500 bytes may arrive in several pieces, so the queue can
        // be empty for a moment while the row is still shorter. There is no line end among them,
        // hence one row.
        return Session().QueuedPackets() == 0 && Session().Rows().RowCount() == 1 &&
               Session().Rows().rowText.text(0).size() == 500;
    }));
    EXPECT_EQ(Session().Rows().rowText.text(0), std::string(500, 'x'));
    EXPECT_EQ(List().GetItemCount(), 1);
}

// The decode timer ticks only while something can change: once a second at most while the
// link is listening and quiet, not at all while paused; the next bytes wake it.
TEST_F(MainWindow, TheDecodeTimerSleepsWhilePausedAndIdleAndBytesWakeIt) {
    PtyPair pty;
    ConfigurePort(pty.device());
    DecodeTimerWatch timer;
    Start();
    // One finished row shows that reception works, and the wait also goes on until the watch has
    // caught a tick, as the checks below need its timer.
    pty.Write("first\n");
    ASSERT_TRUE(WaitFor([&] { return List().GetItemCount() == 1 && timer.timer != nullptr; }));
    Settle();
    EXPECT_TRUE(timer.timer->IsRunning()) << "listening: the link is judged once a second";
    // An upper bound, not an exact interval: the timer may still be at a shorter one soon after
    // the bytes.
    EXPECT_LE(timer.timer->GetInterval(), kQuietTickMs);

    Command(kPauseTool);
    Settle();
    EXPECT_FALSE(timer.timer->IsRunning()) << "paused and idle: no tick";
    Command(kPauseTool);
    // Checked with no wait: the resuming command itself starts the timer again.
    EXPECT_TRUE(timer.timer->IsRunning());
    // These bytes arrive after the timer was stopped and started, so the second row shows that
    // decoding really goes on.
    pty.Write("second\n");
    EXPECT_TRUE(WaitFor([&] { return List().GetItemCount() == 2; }));
}

// Alt+L's window part; what Clear does to the trace is the session's.
TEST_F(MainWindow, ClearEmptiesTheListAndHidesTheTimeLine) {
    Start();
    // Noted rather than assumed, because no port is configured here; Clear must leave the pause as
    // it finds it.
    const bool paused = Session().Paused();
    AddRows({0, 10, 20});
    // Shown by hand, so that there is something for Clear to hide.
    TimeLine().Show();
    Command(kClearTool);
    EXPECT_EQ(Session().Rows().RowCount(), 0);
    EXPECT_EQ(List().GetItemCount(), 0);
    EXPECT_FALSE(TimeLine().IsShown());
    EXPECT_EQ(Status(kScrollField), "auto scroll");
    EXPECT_EQ(Session().Paused(), paused);
}

TEST_F(MainWindow, ItemsShowRowNumbersBytesAsTextAndTimes) {
    Start();
    // Rows hold bytes, not characters. Those that form UTF-8 are read as such, C3 A9 giving é; a
    // stray byte is read as Windows-1252, BB giving » and 80 giving €. The time 61005 is in
    // milliseconds: 1 minute, 1 second and 5 thousandths.
    WindowFixture::AddRows({" \xBB  Temperature 21", "caf\xC3\xA9 \x80"}, {0, 61005});
    EXPECT_EQ(ItemText(0, 0), "1");
    EXPECT_EQ(ItemText(0, 1), L" \u00BB  Temperature 21");
    EXPECT_EQ(ItemText(0, 2), "0.000");
    EXPECT_EQ(ItemText(1, 0), "2");
    EXPECT_EQ(ItemText(1, 1), L"caf\u00E9 \u20AC");
    EXPECT_EQ(ItemText(1, 2), "1:01.005");

    // Colours come from the filters whenever the control asks.
    SetFilter(Config().filters[1], true, "temperature", wxColour(0, 0, 128));
    // The row was added before the filter was set and is not added again. "temperature" finds
    // "Temperature", so case does not count, and the dark background brings white text.
    EXPECT_EQ(List().GetItemBackgroundColour(0), wxColour(0, 0, 128));
    EXPECT_EQ(List().GetItemTextColour(0), *wxWHITE);
    // An invalid colour is how a row without a matching filter says that the control's own
    // background applies.
    EXPECT_FALSE(List().GetItemBackgroundColour(1).IsOk());
    SetStartupFilters(Config());
}

// The time commands act on the selected item, and the list shows the session's times (the
// session's own tests hold what each base gives).
TEST_F(MainWindow, TheTimeCommandsTakeTheSelectedItemAndTheListShowsTheSessionsTimes) {
    Start();
    AddRows({0, 1500, 3000});
    // The row at 1500 ms becomes the origin. Each time is shown less that offset, so the row at 0
    // reads 0 - 1500, or -1.500, and the selected one 0.000.
    List().SelectItem(1);
    Command(kTimeOriginCommand);
    EXPECT_EQ(ItemText(0, 2), "-1.500");
    EXPECT_EQ(ItemText(1, 2), "0.000");

    Command(kAbsoluteTimeCommand);
    // Absolute time uses the same subtraction with a negative offset: 1500 - (-base) is base +
    // 1500, the wall clock time of the row.
    const int32_t base = Session().ClockWallBase();
    EXPECT_EQ(List().items.timeOffsets.Last(), -base);
    EXPECT_EQ(ItemText(1, 2), TimeText(base + 1500));

    // Lets 20 ms pass, so that a wall base taken anew by Clear can differ from the one noted
    // above. That is why the last check asks the session again instead of using base. Absolute
    // time stays on across Clear.
    WaitFor([] { return false; }, 20ms);
    Command(kClearTool);
    EXPECT_EQ(List().items.timeOffsets, Session().RowTimeOffsets());
    EXPECT_EQ(List().items.timeOffsets.Last(), -Session().ClockWallBase());
}

TEST_F(MainWindow, ScrollLockTogglesAutoScroll) {
    Start();
    // The command switches both the session's state and the field's text, and a second one brings
    // both back.
    Command(kToggleScrollCommand);
    EXPECT_FALSE(Session().AutoScroll());
    EXPECT_EQ(Status(kScrollField), "no scroll");
    Command(kToggleScrollCommand);
    EXPECT_TRUE(Session().AutoScroll());
    EXPECT_EQ(Status(kScrollField), "auto scroll");
}

// The table cannot be listed, so it is asked for each key with each set of modifiers: 95 printable
// characters, 24 function keys and 18 others make 137 keys, times 8 sets. A binding on a key
// outside these would go unnoticed.
TEST_F(MainWindow, TheAcceleratorTableHoldsExactlyTheWindowsBindings) {
    Start();
    const wxAcceleratorTable* table = frame->GetAcceleratorTable();
    ASSERT_TRUE(table != nullptr && table->IsOk());
    std::vector<int> keys;
    for (int key = ' '; key <= '~'; ++key)
        keys.push_back(key);
    for (int key = WXK_F1; key <= WXK_F24; ++key)
        keys.push_back(key);
    for (int key : {WXK_SCROLL, WXK_ESCAPE, WXK_RETURN, WXK_TAB, WXK_BACK, WXK_DELETE, WXK_INSERT,
                    WXK_HOME, WXK_END, WXK_PAGEUP, WXK_PAGEDOWN, WXK_LEFT, WXK_RIGHT, WXK_UP,
                    WXK_DOWN, WXK_PAUSE, WXK_NUMLOCK, WXK_CAPITAL})
        keys.push_back(key);
    std::vector<std::string> found;
    // The bits of modifiers stand for Ctrl (1), Alt (2) and Shift (4), so 5 is Ctrl+Shift and 0 is
    // the bare key.
    for (int modifiers = 0; modifiers < 8; ++modifiers) {
        for (int key : keys) {
            wxKeyEvent event(wxEVT_KEY_DOWN);
            event.m_keyCode = key;
            event.SetControlDown((modifiers & 1) != 0);
            event.SetAltDown((modifiers & 2) != 0);
            event.SetShiftDown((modifiers & 4) != 0);
            const int command = table->GetCommand(event);
            // The answer is -1 where the table has no entry. Both cases of a letter are asked, and
            // the expected list has the capital alone, so a lower-case entry would show up as an
            // extra.
            if (command == -1) continue;
            std::string name = (modifiers & 1) ? "Ctrl+" : "";
            name += (modifiers & 2) ? "Alt+" : "";
            name += (modifiers & 4) ? "Shift+" : "";
            // Only the special keys that are bound have a name here. Another one would be cut down
            // to a single character, which still makes the lists differ, though under an odd name.
            name += key == WXK_F3       ? std::string("F3")
                    : key == WXK_F2     ? std::string("F2")
                    : key == WXK_SCROLL ? std::string("ScrollLock")
                                        : std::string(1, static_cast<char>(key));
            found.push_back(name + "=" + std::to_string(command));
        }
    }
    // In the order in which the loops find them: bare keys, Ctrl, Alt, Shift, then Ctrl+Shift,
    // each by key code. A new binding has to be entered at its place in that order.
    const std::vector<std::string> expected = {
        "F2=402",     "F3=103",     "ScrollLock=107", "Ctrl+B=401",       "Ctrl+D=118",
        "Ctrl+F=102", "Ctrl+G=104", "Ctrl+L=400",     "Ctrl+O=100",       "Ctrl+P=110",
        "Ctrl+S=101", "Ctrl+T=408", "Alt+L=1002",     "Alt+P=1001",       "Alt+R=1004",
        "Alt+S=1003", "Alt+X=1000", "Shift+F2=403",   "Ctrl+Shift+O=109", "Ctrl+Shift+S=108",
    };
    EXPECT_EQ(found, expected);
}

TEST_F(MainWindow, ToolsLabelsTooltipsAndSeparators) {
    Start();
    wxToolBarBase* tools = frame->GetToolBar();
    struct ToolCase {
        int id;
        const char* label;
        const char* tooltip;
    };
    const ToolCase cases[] = {
        {kExitTool, "Exit", "(Alt+X) Close the viewer program"},
        {kPauseTool, "Pause", "(Alt + P) Pause/resume reception of the trace data"},
        {kClearTool, "Clear", "(Alt+L) Clear the list holding the trace strings"},
        {wxID_SEPARATOR, "", ""},
        {kSettingsTool, "Settings", "(Alt+S) Configuration and preferences"},
        {wxID_SEPARATOR, "", ""},
        {kRunTool, "Run Tool",
         "(Alt+R) Run the tool that is configured in the settings, and optionally clear the "
         "list"},
        {wxID_SEPARATOR, "", ""},
        {kAutoScrollTool, "Auto scroll", "(Scroll Lock) Follow the newest rows as they arrive"},
    };
    // An assertion, because the loop below fetches tools by position and uses them unchecked.
    ASSERT_EQ(tools->GetToolsCount(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const wxToolBarToolBase* tool = tools->GetToolByPos(static_cast<int>(i));
        SCOPED_TRACE(cases[i].label);
        // A separator has no label or tool tip to compare, so its position is all that is checked.
        if (cases[i].id == wxID_SEPARATOR) {
            EXPECT_TRUE(tool->IsSeparator());
            continue;
        }
        EXPECT_EQ(tool->GetId(), cases[i].id);
        EXPECT_EQ(tool->GetLabel(), cases[i].label);
        EXPECT_EQ(tool->GetShortHelp(), cases[i].tooltip);
        EXPECT_EQ(tool->GetLongHelp(), "");
        // Every tool has a bitmap of the same size, which keeps the buttons even.
        EXPECT_EQ(tool->GetNormalBitmap().GetSize(), wxSize(72, 24));
    }
}

TEST_F(MainWindow, ColumnsStatusFieldsAndTheHiddenTimeLineFollowTheWindow) {
    Start();
    VirtualListCtrl& list = List();
    ASSERT_EQ(list.GetColumnCount(), 3);
    const char* headers[] = {"Row", "Message", "Time (s)"};
    const wxListColumnFormat formats[] = {wxLIST_FORMAT_RIGHT, wxLIST_FORMAT_LEFT,
                                          wxLIST_FORMAT_RIGHT};
    for (int column = 0; column < 3; ++column) {
        wxListItem item;
        // GetColumn fills in just the parts named in the mask; without it the text and alignment
        // would not be read.
        item.SetMask(wxLIST_MASK_TEXT | wxLIST_MASK_FORMAT);
        list.GetColumn(column, item);
        EXPECT_EQ(item.GetText(), headers[column]);
        EXPECT_EQ(item.GetAlign(), formats[column]);
    }
    EXPECT_EQ(list.GetToolTipText(), "Right-click for a pop-up menu");
    // The time-line, the link state and the scroll state, each in a field of its own.
    wxStatusBar& bar = *frame->GetStatusBar();
    EXPECT_EQ(bar.GetFieldsCount(), 3);
    // A negative width means that the field shares the space left by the fixed ones, so the
    // time-line grows and shrinks with the window.
    EXPECT_EQ(bar.GetStatusWidth(kTimeLineField), -1);
    EXPECT_GE(bar.GetStatusWidth(kScrollField), 80);

    wxPanel& timeLine = TimeLine();
    EXPECT_FALSE(timeLine.IsShown());
    EXPECT_EQ(timeLine.GetName(), "panel");
    EXPECT_EQ(timeLine.GetParent(), frame->GetStatusBar());
    EXPECT_EQ(timeLine.GetBackgroundColour(), *wxBLACK);
    EXPECT_EQ(timeLine.GetToolTipText(), "Trace time-line. Click to scroll to that position.");

    // From wide to the minimum size, so that each step makes the layout give up space.
    for (const wxSize size : {wxSize(800, 400), wxSize(500, 300), wxSize(440, 225)}) {
        SCOPED_TRACE(size.x);
        frame->SetSize(size);
        // The layout follows a resize in later events, so the three conditions are polled
        // together: the bar spans the window, the columns fill the rows' area exactly, and the
        // time-line fills its field less one pixel on each side. A field of 200 by 20 gives a
        // panel of 198 by 18.
        EXPECT_TRUE(WaitFor([&] {
            wxRect field;
            bar.GetFieldRect(kTimeLineField, field);
            return bar.GetClientSize().x == frame->GetClientSize().x &&
                   list.GetColumnWidth(0) + list.GetColumnWidth(1) + list.GetColumnWidth(2) ==
                       list.ItemArea()->GetClientSize().x &&
                   timeLine.GetRect() == field.Deflate(1);
        }));
        EXPECT_GE(timeLine.GetSize().y, kTimeLineMinHeight);
        EXPECT_GE(timeLine.GetSize().x, bar.GetClientSize().x / 4);
        wxRect link, scroll;
        ASSERT_TRUE(bar.GetFieldRect(kLinkField, link));
        ASSERT_TRUE(bar.GetFieldRect(kScrollField, scroll));
        EXPECT_FALSE(link.Intersects(timeLine.GetRect()));
        // The size grip is taken as a square of about the bar's height at the right end, so that
        // much of the field is not counted as room for the text.
        EXPECT_GE(scroll.width - (bar.GetClientSize().y - 2), bar.GetTextExtent("auto scroll").x)
            << "the text fits beside the size grip";
        // "No port configured: Settings (Alt+S)" fits a window of the first start's size; in
        // narrower ones the time-line keeps its third of the bar.
        if (size.x >= 800) {
            EXPECT_GE(link.width, bar.GetTextExtent(Status(kLinkField)).x);
        }
    }
}

TEST_F(MainWindow, ClosingStopsTheThreadClosesTheLinkAndStoresTheGeometry) {
    PtyPair pty;
    ConfigurePort(pty.device());
    Start().SetSize(wxRect(30, 40, 520, 330));
    ASSERT_TRUE(WaitFor([&] { return frame->GetRect() == wxRect(30, 40, 520, 330); }));
    EXPECT_TRUE(link_isopen());
    // Counted with the window running, so that the toolkit's own threads are in both counts and
    // the difference after closing is the reception thread alone.
    const int threadsRunning = thread_count();

    // Waits until the window is gone; the link, the thread and the file are all checked after that
    // point.
    ASSERT_TRUE(CloseAndWait(frame));  // the close box
    EXPECT_FALSE(link_isopen());
    EXPECT_EQ(thread_count(), threadsRunning - 1) << "the reception thread has ended";
    const ConfigFile ini(home.IniPath());
    EXPECT_EQ(ini.GetString("Settings", "Frame"), "30 40 520 330");
    EXPECT_EQ(ini.GetString("p.Default", "Port"), pty.device());
}

// The pop-up menu blocks in the toolkit until it is dismissed: the test looks at it when it
// opens, then closes it.
class PopupMenu : public MainWindow {
  protected:
    // What one right-click brought: opened stays false if no menu came, and a separator is listed
    // as "-".
    struct Shown {
        bool opened = false;
        std::vector<std::string> items;  // text | help
    };

    // Presses the right button at y (list coordinates, in the middle of the row width).
    Shown RightClickAt(int y) {
        Shown shown;
        // Bound once and never unbound: an Unbind on a window that later handles nested
        // events trips the toolkit's event table clean-up.
        if (!watching) {
            // The handler finds the present click's record through current, so one binding serves
            // all clicks of a test.
            watching = true;
            frame->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
                wxMenu* menu = event.GetMenu();
                // Takes the first menu of a click and no more: later openings during the same
                // click, or one with no click under way, are passed over.
                if (menu == nullptr || current == nullptr || current->opened) return;
                current->opened = true;
                for (const wxMenuItem* item : menu->GetMenuItems()) {
                    current->items.push_back(
                        item->IsSeparator()
                            ? std::string("-")
                            : (item->GetItemLabel() + " | " + item->GetHelp()).utf8_string());
                }
                // Closing is put off until the menu is up and its own loop runs. That loop handles
                // the pending call, the menu goes down, and the blocked right-click handler can
                // return.
                frame->CallAfter([menu] { gtk_menu_popdown(GTK_MENU(menu->m_menu)); });
            });
        }
        // Points at a local variable, so it is set just around the event and cleared before the
        // function returns.
        current = &shown;
        VirtualListCtrl& list = List();
        wxWindow* area = list.ItemArea();
        // The list and the area that holds its rows have separate origins, so y goes from list
        // coordinates to the screen and from there into the area's.
        const wxPoint at =
            area->ScreenToClient(list.ClientToScreen(wxPoint(list.GetClientSize().x / 2, y)));
        wxMouseEvent press(wxEVT_RIGHT_DOWN);
        press.SetPosition(at);
        press.SetEventObject(area);
        // Handled at once, not queued: it returns after the menu has closed, and by then shown has
        // been filled in.
        area->ProcessWindowEvent(press);
        current = nullptr;
        return shown;
    }

    bool watching = false;
    Shown* current = nullptr;
};

TEST_F(PopupMenu, ItemsHelpTextsAndTheItemUnderThePointerGetsSelected) {
    Start();
    AddRows({0, 1, 2, 3, 4, 5, 6, 7});
    // The rows need their layout before GetItemRect can tell where they are.
    Settle();
    VirtualListCtrl& list = List();
    wxRect third;
    ASSERT_TRUE(list.GetItemRect(2, third));

    // The middle of the row, because a click on a row's edge leaves the selection alone.
    const Shown shown = RightClickAt(third.y + third.height / 2);
    ASSERT_TRUE(shown.opened);
    const std::vector<std::string> expected = {
        "Load trace file... | Load an existing trace file in the viewer",
        "Save trace file... | Save the current traces in a file",
        "Open capture...\tCtrl+Shift+O | Decode a capture of received bytes again",
        "Save capture...\tCtrl+Shift+S | Save the received bytes and their message definitions "
        "in a capture file",
        "-",
        "Find...\tCtrl+F | Search for text",
        "Find next\tF3 | Find the next matching entry",
        "Goto row...\tCtrl+G | Go to a row number",
        "-",
        "Set time origin (show relative time) | Make time of other traces relative to this "
        "trace",
        "Show absolute time | Show the real time (wall clock time) of the trace messages",
        "-",
        "Auto scroll (Scroll Lock) | Follow the newest rows as they arrive",
        "-",
        "Quick filter\tCtrl+L | Show only the rows holding a text, or matching /expression",
        "Toggle bookmark\tCtrl+B | Bookmark the selected rows, or take their bookmarks away",
        "Next bookmark\tF2 | Go to the next bookmarked row",
        "Previous bookmark\tShift+F2 | Go to the previous bookmarked row",
        "-",
        "Statistics...\tCtrl+T | Counts, rates, argument ranges and block durations of each "
        "message",
        "Stop at a match... | Stop auto scroll at the first new row that matches an expression",
        "-",
        "Plot | Plot an argument of this message",
        "Show plot\tCtrl+P | Show the plot below the list",
        "Show row details\tCtrl+D | Show the whole selected row and its decoded fields below the "
        "list",
    };
    EXPECT_EQ(shown.items, expected);
    EXPECT_EQ(list.SelectedItem(), 2);
    // The mask asks for two flags, so the result is compared with both; a plain truth test would
    // pass with one of them set.
    EXPECT_TRUE(list.GetItemState(2, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED) ==
                (wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED));

    // Another item: the old one loses selection and focus.
    wxRect fifth;
    ASSERT_TRUE(list.GetItemRect(4, fifth));
    // Two pixels below the row's top edge are enough to count as inside it.
    ASSERT_TRUE(RightClickAt(fifth.y + 2).opened);
    EXPECT_EQ(list.SelectedItem(), 4);
    EXPECT_EQ(list.GetItemState(2, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED), 0);
    // The search starts before the first item, so finding 4 means that no earlier item is still
    // selected.
    EXPECT_EQ(list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 4);
}

TEST_F(PopupMenu, ARowRightClickedStopsAutoScrollSoThatItStaysInView) {
    Start();
    AddRows({0, 1, 2, 3});
    Settle();
    VirtualListCtrl& list = List();
    ASSERT_TRUE(Session().AutoScroll());
    // Four rows do not reach the bottom of the list, so the pointer is over no row and following
    // the newest ones can go on.
    ASSERT_TRUE(RightClickAt(list.GetClientSize().y - 2).opened);  // below the rows
    EXPECT_TRUE(Session().AutoScroll());

    wxRect second;
    ASSERT_TRUE(list.GetItemRect(1, second));
    ASSERT_TRUE(RightClickAt(second.y + second.height / 2).opened);
    EXPECT_FALSE(Session().AutoScroll());
    // The field and the note must both tell the user, as auto scroll was not turned off by its own
    // command.
    EXPECT_EQ(Status(kScrollField), "no scroll");
    EXPECT_EQ(Note(), "End resumes auto scroll");
}

TEST_F(PopupMenu, OnARowsEdgeOrBelowTheRowsTheSelectionStays) {
    Start();
    AddRows({0, 1, 2, 3});
    Settle();
    VirtualListCtrl& list = List();
    list.SelectItem(1);
    wxRect third;
    ASSERT_TRUE(list.GetItemRect(2, third));
    // The row's first and last pixel lines and a spot below all rows. A row at 40 with height 20
    // covers 40 to 59, hence the minus one. None of the three may move the selection from item 1
    // to item 2.
    for (int y : {third.y, third.y + third.height - 1, list.GetClientSize().y - 2}) {
        SCOPED_TRACE(y);
        ASSERT_TRUE(RightClickAt(y).opened);
        EXPECT_EQ(list.SelectedItem(), 1);
    }
}

TEST_F(MainWindow, SelectionIsTrackedThroughTheControlsEvents) {
    Start();
    AddRows({0, 1, 2, 3, 4});
    VirtualListCtrl& list = List();
    EXPECT_EQ(list.SelectedItem(), -1);
    // As a click or a key selects: the control's own state change and event.
    list.SetItemState(3, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    Settle();
    // Compares the list's own record with the control's state, as the change came through the
    // control and not through SelectItem.
    EXPECT_EQ(list.SelectedItem(), list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
    // The other direction: SelectItem must change the control's state too and take the selection
    // from item 3.
    list.SelectItem(0);
    EXPECT_EQ(list.SelectedItem(), 0);
    EXPECT_EQ(list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 0);
    // Fewer items or none: the selection goes with them.
    TraceListView(list).DeleteAllItems();
    EXPECT_EQ(list.SelectedItem(), -1);
}

}  // namespace

// The keys themselves, through the X server's test extension, as a user presses them. The
// pointer decides where the keys go, so these tests run alone (not beside other GUI tests).
class RealKeys : public MainWindow {
  protected:
    // Presses key with modifiers over the window; true when condition then holds.
    bool Press(int key, int modifiers, const std::function<bool()>& condition) {
        // Done before every key, since the one before may have moved the focus or the pointer may
        // have been elsewhere.
        FocusTheList();
        keyboard.Char(key, modifiers);
        return WaitFor(condition, 2s);
    }
    // The pointer over the list and the keyboard focus in it, as a user's click leaves them.
    void FocusTheList() {
        const wxRect area = List().GetScreenRect();
        // The pointer is moved for real on the screen. Settle lets the window handle the events
        // this causes before the focus is set, so that they cannot undo it.
        keyboard.MouseMove(area.GetPosition() + wxPoint(area.width / 2, area.height / 2));
        Settle();
        List().SetFocus();
        Settle();
    }

    // Sends keys and pointer moves to the display, not to a window, so whatever lies under the
    // pointer gets them.
    wxUIActionSimulator keyboard;
};

TEST_F(RealKeys, ScrollLockAltLAndAltXReachTheirCommands) {
    Start();
    // Another window above this one would be under the pointer and take the keys.
    frame->Raise();
    ASSERT_TRUE(Press(WXK_SCROLL, wxMOD_NONE, [&] { return Status(kScrollField) == "no scroll"; }));
    AddRows({0, 1, 2});
    ASSERT_TRUE(Press('L', wxMOD_ALT, [&] { return Session().Rows().RowCount() == 0; }));
    // Comes last because it closes the window; the condition is that frame has turned null.
    ASSERT_TRUE(Press('X', wxMOD_ALT, [&] { return !frame; }));
}

// The list has the keys as soon as the window shows, and after a box shown at start-up, without
// any click: Ctrl+A selects every row, Alt+P pauses.
TEST_F(RealKeys, TheListHasTheKeysRightAfterTheStartAndAfterAStartUpBox) {
    // Serves both rounds. The header is never written, so naming it in the configuration is what
    // brings the box in the second round.
    testing_support::TempDir dir;
    for (const bool box : {false, true}) {
        SCOPED_TRACE(box ? "after a box" : "at the start");
        const std::string missing = dir.file("missing.h");
        PtyPair pty;
        home.WriteIni("[p.Default]\nPort=" + pty.device() + "\nBaud=115200\n" +
                      (box ? "MsgFiles=" + missing + "\n" : ""));
        if (box) {
            wxTEST_DIALOG(Start(), gui_testing::ExpectMessageBox(
                                       "Failed to open the input file: No such file or "
                                       "directory\n[" +
                                           missing + "]",
                                       "Quillscope", wxOK | wxICON_EXCLAMATION, wxOK));
        } else {
            Start();
        }
        AddRows({0, 1, 2});
        // Only the pointer over the list: the X server gives the keys to the window under it.
        const wxRect area = List().GetScreenRect();
        // FocusTheList is not used here: its SetFocus would give the list the very focus that this
        // test wants to find there already.
        keyboard.MouseMove(area.GetPosition() + wxPoint(area.width / 2, area.height / 2));
        Settle();
        keyboard.Char('A', wxMOD_CONTROL);
        EXPECT_TRUE(WaitFor([&] { return List().Selection().Count() == 3; }, 2s)) << "Ctrl+A";
        // Compared with the state just before the key, so either direction counts as the command
        // having run.
        const bool paused = Session().Paused();
        keyboard.Char('P', wxMOD_ALT);
        EXPECT_TRUE(WaitFor([&] { return Session().Paused() != paused; }, 2s)) << "Alt+P";
        // Each round needs a window of its own, so this one has to be gone before the next Start.
        ASSERT_TRUE(CloseAndWait(frame));
    }
}

// A dialog that only notes that it was shown, and is cancelled.
template <typename Dialog>
class Shown : public wxExpectModalBase<Dialog, Shown<Dialog>> {
  public:
    // The flag belongs to the test and must outlive the box; it is held by reference, which is
    // also what lets the const OnInvoked set it.
    explicit Shown(bool& shown) : shown_(shown) {}

  protected:
    int OnInvoked(Dialog*) const override {
        shown_ = true;
        // Cancelling means that no row is sought, no file is written and no setting is changed
        // before the next key.
        return wxID_CANCEL;
    }

  private:
    bool& shown_;
};

TEST_F(RealKeys, KeysReachTheirCommandsRightAfterATool) {
    PtyPair pty;
    ConfigurePort(pty.device());
    Start();
    frame->Raise();
    AddRows({0, 1, 2});
    testing_support::TempDir dir;
    // The configured tool creates this file, which is how the test learns that Alt+R has run it.
    const std::string ran = dir.file("ran");
    Config().Tool = "touch " + ran;
    // Alt+R with the window's focus where a user's click left it; once the tool has ended the
    // key goes in with nothing in between that would give the window its focus back.
    const auto pressAfterTool = [&](int key, int modifiers, const std::function<bool()>& done) {
        FocusTheList();
        // Removes the mark of the run before; otherwise the wait below would end at once without a
        // new run.
        std::filesystem::remove(ran);
        keyboard.Char('R', wxMOD_ALT);
        if (!WaitFor([&] { return std::filesystem::exists(ran); }, 5s)) {
            ADD_FAILURE() << "Alt+R ran no tool";
            return false;
        }
        // The file can appear while the tool is still running, so its end gets time to reach the
        // window. The focus is deliberately not set again before the next key.
        Settle();
        keyboard.Char(key, modifiers);
        return WaitFor(done, 2s);
    };

    // The tool ends with reception on: Alt+P pauses it.
    EXPECT_TRUE(pressAfterTool('P', wxMOD_ALT, [&] { return Session().Paused(); })) << "Alt+P";
    // Set by the expected dialog when it opens and polled by the wait. It goes back to false
    // before each further key, or that key would pass on the dialog before it.
    bool shown = false;
    wxTEST_DIALOG(EXPECT_TRUE(pressAfterTool('G', wxMOD_CONTROL, [&] { return shown; }))
                      << "Ctrl+G",
                  Shown<TypedNumberDialog>(shown));
    shown = false;
    wxTEST_DIALOG(EXPECT_TRUE(pressAfterTool('S', wxMOD_CONTROL, [&] { return shown; }))
                      << "Ctrl+S",
                  Shown<wxFileDialog>(shown));
    shown = false;
    wxTEST_DIALOG(EXPECT_TRUE(pressAfterTool('S', wxMOD_ALT, [&] { return shown; })) << "Alt+S",
                  Shown<wxQuillscopeSettingsDlg>(shown));
}

TEST_F(MainWindow, TheListScrollsToTheLastOfAsManyItemsAsPositionsCount) {
    Start();
    VirtualListCtrl& list = List();
    // Items are counted in 32-bit positions, so INT32_MAX is the most there can be, and the last
    // index is one less.
    EXPECT_EQ(list.MaxItemCount(), INT32_MAX);
    TraceListView view(list);
    // Starts with a text that the notice does not give, so that the empty string below proves the
    // notice was called and had no limit to report.
    std::string limit = "not told";
    view.SetLimitNotice(
        [&limit](int32_t listed, long shown) { limit = ListLimitText(listed, shown); });
    view.SetItemCount(INT32_MAX);
    EXPECT_EQ(list.GetItemCount(), INT32_MAX);
    EXPECT_EQ(limit, "");
    view.MakeVisible(INT32_MAX - 1);
    Settle();
    // The last item stands on the last full line: with 10 lines to a page the top item would be
    // 2147483637. The row column counts from 1, so index 2147483646 shows 2147483647.
    EXPECT_EQ(list.GetTopItem() + list.GetCountPerPage(), INT32_MAX);
    EXPECT_EQ(list.GetItemText(INT32_MAX - 1, kRowColumn), "2147483647");
    // The session holds no rows behind these items, so the list is emptied before the window goes.
    view.SetItemCount(0);
}
