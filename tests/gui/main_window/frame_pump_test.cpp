// SPDX-License-Identifier: MIT
// The main window's decoding pump and message files: boxes while the message files load, the
// time-line following live data from a pseudo-terminal, the list hearing of each batch once, and
// the simulated target's trace decoded, nested and coloured in the window. What the rows hold
// is the session's (tests/gui/session/).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/weakref.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/msglist.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/session/serial_task.h"
#include "links/link.h"
#include "tests/gui/gui_testing.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_builder.h"

namespace {

using namespace std::chrono_literals;
using gui_testing::Config;
using gui_testing::ExpectMessageBox;
using gui_testing::NoDialogs;
using gui_testing::Settle;
using gui_testing::WaitFor;
using testing_support::ChildProcess;
using testing_support::PtyPair;
using testing_support::TempDir;
using testing_support::trace;

// The tests write an ini file and message files, start the window and compare what its list
// control shows with what was sent. Bytes written to a terminal are queued as packets, decoded on
// the window's ticks into the row store, and listed from there if the filters let them through.
// Ticks need the event loop, so most checks follow a WaitFor, and a test that wants packets to
// stay queued must avoid it. Settings in the ini file count from the start, while changes to the
// shared configuration are made on the running window, with a reload where message files are
// concerned.
constexpr long kLoadBox = wxOK | wxICON_EXCLAMATION;

class PumpWindowTest : public WindowFixture {
  protected:
    void Start() { StartWindow(); }
    long ItemCount() const { return List().GetItemCount(); }
    std::string ItemText(long item, int column = 1) const {
        return List().GetItemText(item, column).utf8_string();
    }
    // The index of the first listed item from `from` on whose message is text, or -1.
    long FindItem(const std::string& text, long from = 0) const {
        for (long item = from; item < ItemCount(); ++item) {
            if (ItemText(item) == text) return item;
        }
        return -1;
    }
    long FindItemStartingWith(const std::string& text, long from = 0) const {
        for (long item = from; item < ItemCount(); ++item) {
            if (ItemText(item).rfind(text, 0) == 0) return item;
        }
        return -1;
    }
};

using MessageFileBoxes = PumpWindowTest;

// One box for all the problems of the load, once the window shows.
TEST_F(MessageFileBoxes, TheProblemsShowOneExclamationBoxOverTheNewWindow) {
    TempDir files;
    files.write("good.h", "#define MSG_TEMP 0x0102 // Temperature\n");
    files.write("empty.h", "/* no definitions */\n");
    files.write("list.txt", "# headers\n\nempty.h\n");
    const std::string list = files.file("list.txt");
    const std::string missing = files.file("missing.h");
    const std::string good = files.file("good.h");
    home.WriteIni("[p.Default]\nMsgFiles=" + list + " " + missing + " " + good + " " + good + "\n");

    wxTEST_DIALOG(Start(), ExpectMessageBox("3 problems in the message files:\n\n"
                                            "No (new) trace definitions found in include file "
                                            "\"empty.h\".\n\n"
                                            "Failed to open the input file: No such file or "
                                            "directory\n[" +
                                                missing +
                                                "]\n\n"
                                                "No (new) trace definitions found in include "
                                                "file \"" +
                                                good + "\".",
                                            "Quillscope", kLoadBox, wxOK));
    ASSERT_TRUE(frame);
    EXPECT_STREQ(msgfind(Session().Messages(), 0x0102), "Temperature");
}

// The window on a pseudo-terminal that the test writes the target's bytes to.
class LiveWindow : public PumpWindowTest {
  protected:
    void SetUp() override {
        files.write("messages.h",
                    "#define MSG_TEMP 0x0102 // Temperature\n"
                    "#define MSG_BEGIN 0x0200 /* Begin */\n"
                    "#define MSG_STEP 0x0201 /* Step */\n"
                    "#define MSG_END 0x0202 /* End */\n"
                    "#define MSG_ERROR 0x0300 /* Error count */\n");
    }
    void StartOnPty(const std::string& moreSettings = "") {
        home.WriteIni("[p.Default]\nPort=" + pty.device() +
                      "\nBaud=115200\nMsgFiles=" + files.file("messages.h") + "\n" + moreSettings);
        NoDialogs none;
        Start();
        ASSERT_TRUE(link_isopen());
    }
    // Waits until the row store holds rows rows and the queue is empty.
    bool WaitForRows(int32_t rows) {
        return WaitFor(
            [&] { return Session().Rows().RowCount() >= rows && Session().QueuedPackets() == 0; });
    }

    TempDir files;
    PtyPair pty;
};

TEST_F(LiveWindow, WhilePausedQueuedPacketsAreDecodedButTheTimeLineStaysHidden) {
    StartOnPty();
    // Without the event loop no tick comes, so the packets stay queued until after the pause.
    pty.Write(trace([] {
        qt_msg(0x0102);
        qt_i32(5);
    }));
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (Session().QueuedPackets() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    ASSERT_GT(Session().QueuedPackets(), 0u);
    Command(kPauseTool);
    ASSERT_TRUE(Session().Paused());

    ASSERT_TRUE(WaitFor([&] { return ItemCount() == 1; }));
    EXPECT_EQ(ItemText(0), "Temperature 5");
    // Five idle ticks and more would have shown it if not paused.
    WaitFor([] { return false; }, 400ms);
    EXPECT_FALSE(TimeLine().IsShown());

    Command(kPauseTool);
    ASSERT_FALSE(Session().Paused());
    EXPECT_TRUE(WaitFor([&] { return TimeLine().IsShown(); }));
}

// The stop at a match comes while the decode timer's batch gathers the list's calls: the
// stopped row is selected and in the middle of the view when the batch ends, not the last row.
TEST_F(LiveWindow, AStopInABatchSelectsTheRowInTheMiddleOfTheList) {
    StartOnPty();
    ASSERT_TRUE(Session().SetStopExpression("/^Error count"));
    std::string bytes;
    for (int row = 0; row < 400; ++row)
        bytes += trace([row] {
            qt_msg(row == 150 ? 0x0300 : 0x0102);
            qt_i32(row);
        });
    bytes += trace([] { qt_msg(0x0102); });  // the row before it is complete
    pty.Write(bytes);
    ASSERT_TRUE(WaitForRows(401));
    ASSERT_TRUE(WaitFor([&] { return Session().StoppedRow() == 150 && ItemCount() == 401; }));
    Settle();
    EXPECT_EQ(List().SelectedItem(), 150);
    const long top = List().GetTopItem();
    const long page = List().GetCountPerPage();
    ASSERT_GT(page, 2);
    EXPECT_LE(std::labs(150 - (top + page / 2)), 1) << "top " << top << ", page " << page;
}

using ListBatch = PumpWindowTest;

TEST_F(ListBatch, TellsTheListItsLastCountAndScrollWhenItEnds) {
    {
        NoDialogs none;
        Start();
    }
    std::vector<std::string> texts;
    std::vector<int32_t> times;
    for (int32_t row = 0; row < 300; ++row) {
        texts.push_back("row " + std::to_string(row));
        times.push_back(row);
    }
    AddRows(texts, times);
    VirtualListCtrl& list = List();
    list.SetItemCount(0);  // the rows are there; the control is yet to hear of them
    TraceListView view(list);
    {
        TraceListView::Batch batch(view);
        view.SetItemCount(150);
        view.MakeVisible(149);
        view.SetItemCount(300);
        view.MakeVisible(299);
        view.RepaintItem(5);
        EXPECT_EQ(list.GetItemCount(), 0) << "nothing reaches the control during the batch";
    }
    EXPECT_EQ(list.GetItemCount(), 300);
    Settle();
    EXPECT_GE(list.GetTopItem() + list.GetCountPerPage(), 299) << "the last item is in view";
    EXPECT_GT(list.GetTopItem(), 200);

    // Emptying drops what was gathered before it.
    {
        TraceListView::Batch batch(view);
        view.SetItemCount(400);
        view.DeleteAllItems();
        EXPECT_EQ(list.GetItemCount(), 0);
    }
    EXPECT_EQ(list.GetItemCount(), 0);
    // Outside a batch every call acts at once.
    view.SetItemCount(20);
    EXPECT_EQ(list.GetItemCount(), 20);
}

// The simulated target itself, on its own pseudo-terminal, with its header configured.
using SimulatedTarget = PumpWindowTest;

TEST_F(SimulatedTarget, ItsTraceShowsDecodedNestedAndColoured) {
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    ChildProcess sim({QUILLSCOPE_SIM, "--quiet", "--seed", "7", "--rate", "20000"}, "", nothing);
    close(nothing);
    ASSERT_TRUE(sim.WaitForOutput([](const std::string& out) {
        return out.find('\n') != std::string::npos;
    })) << sim.err();
    // The window reaches the simulator's terminal by a name of the test's own, which goes
    // before the simulator does: the window, still reconnecting then, never reopens the
    // terminal's number once another test has it.
    TempDir names;
    const std::string port = names.file("ttySim");
    std::filesystem::create_symlink(sim.out().substr(0, sim.out().find('\n')), port);
    home.WriteIni("[p.Default]\nPort=" + port +
                  "\nBaud=115200\nMsgFiles=" + QUILLSCOPE_SIM_MESSAGES +
                  "\nfltEnabled1=1\nfltExpr1=error\nfltColour1=rgb(255,0,0)\n"
                  "fltEnabled2=1\nfltExpr2=Begin transaction|End transaction\n"
                  "fltColour2=rgb(128,192,255)\n");
    {
        NoDialogs none;
        Start();
    }
    ASSERT_TRUE(link_isopen());

    // The boot messages come first.
    ASSERT_TRUE(WaitFor([&] { return ItemCount() >= 6; })) << ItemCount();
    EXPECT_EQ(ItemText(0), "System boot, firmware v2.4.1");
    EXPECT_EQ(ItemText(0, 2), "0.000");
    EXPECT_EQ(ItemText(1), "Reset cause power-on");
    EXPECT_EQ(ItemText(2), "Core clock (Hz) a037a00");
    EXPECT_EQ(ItemText(3).rfind("Heap free (bytes) ", 0), 0u) << ItemText(3);
    EXPECT_EQ(ItemText(4), "dbg: peripherals initialised");
    EXPECT_EQ(ItemText(5), "Scheduler started, tasks: 4");
    EXPECT_FALSE(List().GetItemBackgroundColour(0).IsOk());

    // A transaction: its steps one level in, coloured where they begin and end.
    long begin = -1;
    long step = -1;
    ASSERT_TRUE(WaitFor([&] {
        begin = FindItemStartingWith("Begin transaction ");
        step = begin < 0 ? -1 : FindItem(" \u00BB  Step 1", begin);
        return step == begin + 1 &&
               FindItemStartingWith(" \u00BB  End transaction, status ", step) > 0;
    })) << ItemCount();
    EXPECT_EQ(List().GetItemBackgroundColour(begin), wxColour(0x80, 0xc0, 0xff));
    EXPECT_EQ(List().GetItemTextColour(begin), *wxBLACK);
    EXPECT_FALSE(List().GetItemBackgroundColour(step).IsOk());
    const long endItem = FindItemStartingWith(" \u00BB  End transaction, status ", step);
    EXPECT_EQ(List().GetItemBackgroundColour(endItem), wxColour(0x80, 0xc0, 0xff));

    // Sooner or later an error, in red with white text.
    long error = -1;
    long searched = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            error = FindItemStartingWith("Error: ", searched);
            searched = ItemCount();
            return error >= 0;
        },
        20s));
    EXPECT_EQ(List().GetItemBackgroundColour(error), *wxRED);
    EXPECT_EQ(List().GetItemTextColour(error), *wxWHITE);
    EXPECT_TRUE(TimeLine().IsShown());
    EXPECT_EQ(Session().Rows().ListedCount(), Session().Rows().RowCount());
}

}  // namespace
