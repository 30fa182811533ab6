// SPDX-License-Identifier: MIT
// The viewer under faults, end to end: the serial device going away in the middle of a trace, a
// settings file that cannot be read or is damaged, message headers that are huge, binary or
// endless, a trace longer than the list can show, and a full disk when the settings are saved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/regex.h>
#include <wx/settings.h>
#include <wx/statusbr.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/tinycfg.h"
#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/files/trace_file.h"
#include "gui/model/filters/row_search.h"
#include "gui/session/serial_task.h"
#include "links/link.h"
#include "tests/gui/gui_testing.h"
#include "tests/gui/settings_dialog/settings_dialog_expectation.h"
#include "tests/gui/window_fixture.h"
#include "tests/links/cpu_time.h"
#include "tests/support/as_other_user.h"
#include "tests/support/child_process.h"
#include "tests/support/fake_ft232.h"
#include "tests/support/pty_pair.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_builder.h"

namespace {

using namespace std::chrono_literals;
using gui_testing::CloseAndWait;
using gui_testing::Config;
using gui_testing::ExpectMessageBox;
using gui_testing::NoDialogs;
using gui_testing::Settle;
using gui_testing::WaitFor;
using testing_support::AsOtherUser;
using testing_support::FakeFt232;
using testing_support::PtyPair;
using testing_support::TempDir;
using testing_support::trace;

class Faults : public WindowFixture {
  protected:
    void SetUp() override {
        files.write("messages.h",
                    "#define MSG_TEMP 0x0102 // Temperature\n"
                    "#define MSG_STEP 0x0201 /* Step */\n"
                    "#define MSG_DONGLE 0x0300 /* From the dongle */\n");
    }
    void Start() { StartWindow(); }
    void Close() {
        ASSERT_TRUE(CloseAndWait(frame));
        link_close();
    }
    long ItemCount() const { return List().GetItemCount(); }
    std::string ItemText(long item) const {
        return List().GetItemText(item, kMessageColumn).utf8_string();
    }

    TempDir files;
};

// The reception thread delivers live data here: the suite also runs under ThreadSanitizer.
using PortFaults = Faults;

TEST_F(PortFaults, ADeviceThatGoesAwayLosesNoRowCostsNoProcessorTimeAndANewPortTakesOver) {
    // The trace dongle plugged in afterwards, with the bytes its target sends.
    FakeFt232 dongle({{"tracedongle", false, trace([] {
                           qt_msg(0x0300);
                           qt_u8(9);
                       })}});
    PtyPair board;
    home.WriteIni("[p.Default]\nPort=" + board.device() +
                  "\nBaud=115200\nMsgFiles=" + files.file("messages.h") + "\n");
    {
        NoDialogs none;
        Start();
    }
    ASSERT_TRUE(link_isopen());
    board.Write(trace([] {
        qt_msg(0x0102);
        qt_i32(21);
        qt_msg(0x0201);
        qt_text("dbg: last words\r\n");
    }));
    ASSERT_TRUE(WaitFor([&] { return ItemCount() == 3; }));
    const std::string name = FieldName(board);
    board.Unplug();

    // The loss is a row of its own; the viewer tries the port again. The field keeps the name
    // of the terminal that went.
    const std::string lost = "Port " + board.device() + " lost";
    ASSERT_TRUE(WaitFor([&] { return ItemCount() == 4; }));
    EXPECT_EQ(ItemText(3), std::string(kLinkEventMarker) + lost);
    EXPECT_EQ(Status(kLinkField), "Lost, reconnecting: " + name);
    // A second of a port that is gone: both threads wait instead of spinning.
    const double cpuBefore = testing_support::process_cpu_ms();
    const auto start = std::chrono::steady_clock::now();
    WaitFor([] { return false; }, 1s);
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpuMs = testing_support::process_cpu_ms() - cpuBefore;
    EXPECT_LT(cpuMs, wallMs / 2) << cpuMs << " ms of processor time in " << wallMs << " ms";
    RecordProperty("cpu_percent_while_gone", static_cast<int>(100 * cpuMs / wallMs));
    const std::vector<std::string> before = {"Temperature 21", "Step", "dbg: last words",
                                             std::string(kLinkEventMarker) + lost};
    ASSERT_EQ(ItemCount(), 4);
    for (long item = 0; item < 4; ++item)
        EXPECT_EQ(ItemText(item), before[static_cast<size_t>(item)]);

    // Pause, choose the dongle in the settings, resume on it.
    Command(kPauseTool);
    ASSERT_TRUE(Session().Paused());
    EXPECT_FALSE(link_isopen());
    EXPECT_EQ(Status(kLinkField), "Paused");
    wxTEST_DIALOG(Command(kSettingsTool),
                  wxExpectModal<wxQuillscopeSettingsDlg>(
                      wxID_OK, [](wxQuillscopeSettingsDlg& d) { PickPort(d, "dongle"); }));
    EXPECT_EQ(Config().Port, "dongle");
    EXPECT_TRUE(Session().Paused());
    EXPECT_FALSE(link_isopen()) << "a paused viewer stays off the port";
    Command(kPauseTool);
    ASSERT_FALSE(Session().Paused());
    EXPECT_EQ(Status(kLinkField), "Listening at dongle : 115200");
    ASSERT_TRUE(WaitFor([&] { return ItemCount() == 5; })) << ItemCount();
    EXPECT_EQ(ItemText(4), "From the dongle 9");
    for (long item = 0; item < 4; ++item)
        EXPECT_EQ(ItemText(item), before[static_cast<size_t>(item)]);
    Close();  // before the fake dongle goes
    EXPECT_NE(home.ReadIni().find("Port=dongle\r\n"), std::string::npos);
}

class Reconnect : public Faults {
  protected:
    void Start(bool autoReconnect) {
        home.WriteIni("[p.Default]\nPort=" + board.device() +
                      "\nBaud=115200\nMsgFiles=" + files.file("messages.h") +
                      "\nAutoReconnect=" + (autoReconnect ? "1" : "0") + "\n");
        NoDialogs none;
        StartWindow();
    }
    void Send(int32_t temperature) {
        board.Write(trace([&] {
            qt_msg(0x0102);
            qt_i32(temperature);
        }));
    }
    std::vector<std::string> Items() const {
        std::vector<std::string> items;
        for (long item = 0; item < ItemCount(); ++item)
            items.push_back(ItemText(item));
        return items;
    }
    // Waits until the list holds exactly these rows.
    ::testing::AssertionResult Shows(const std::vector<std::string>& expected) {
        if (WaitFor([&] { return Items() == expected; })) return ::testing::AssertionSuccess();
        std::string shown;
        for (const std::string& item : Items())
            shown += "\n  " + item;
        return ::testing::AssertionFailure() << "the list shows:" << shown;
    }
    // The tool tip the status bar gives with the pointer over the link field.
    wxString LinkFieldTip() const {
        wxStatusBar* bar = frame->GetStatusBar();
        wxRect field;
        bar->GetFieldRect(kLinkField, field);
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(field.GetPosition() + wxPoint(2, 2));
        motion.SetEventObject(bar);
        bar->HandleWindowEvent(motion);
        return bar->GetToolTipText();
    }

    PtyPair board;
    const std::string lost = "Port " + board.device() + " lost";
    const std::string reopened = "Port " + board.device() + " reopened";
    // The list's rows of those link events.
    const std::string lostRow = std::string(kLinkEventMarker) + lost;
    const std::string reopenedRow = std::string(kLinkEventMarker) + reopened;
    // The field's text while listening, with the terminal the port leads to now.
    wxString Listening() const { return "Listening at " + FieldName(board) + " : 115200"; }
};

// The reception thread delivers live data here: the suite also runs under ThreadSanitizer.
TEST_F(Reconnect, AReplugedPortIsReopenedByNameWithEveryRowBeforeAndAfter) {
    Start(true);
    ASSERT_EQ(Status(), Listening());
    Send(21);
    ASSERT_TRUE(Shows({"Temperature 21"}));

    const std::string name = FieldName(board);
    board.Unplug();
    ASSERT_TRUE(Shows({"Temperature 21", lostRow}));
    EXPECT_EQ(Status(), "Lost, reconnecting: " + name);
    EXPECT_FALSE(Session().Paused());
    // The port's full name and why it went, as the system says it: the field's tool tip.
    EXPECT_FALSE(Session().LinkReason().empty());
    EXPECT_EQ(LinkFieldTip(), "Port: " + board.device() + "\n" + Session().LinkReason());

    board.Plug();
    ASSERT_TRUE(Shows({"Temperature 21", lostRow, reopenedRow}));
    EXPECT_EQ(Status(), Listening());
    EXPECT_EQ(Session().LinkReason(), "");
    Send(22);
    ASSERT_TRUE(Shows({"Temperature 21", lostRow, reopenedRow, "Temperature 22"}));
    // The link's rows follow their neighbours in time and are saved as link events.
    const RowStore& rows = Session().Rows();
    EXPECT_TRUE(std::is_sorted(rows.rowTime.begin(), rows.rowTime.end()));
    ASSERT_TRUE(SaveTraceFile(files.file("replug.trace"), rows));
    RowStore loaded;
    TraceFileReader reader;
    ASSERT_TRUE(reader.Open(files.file("replug.trace")));
    ASSERT_EQ(reader.ReadInto(loaded, {}).rowsAdded, 4);
    EXPECT_EQ(loaded.rowText.text(1), lost);
    EXPECT_EQ(loaded.rowText.text(2), reopened);
    EXPECT_EQ(std::vector<int32_t>(loaded.linkEvents.begin(), loaded.linkEvents.end()),
              (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(List().GetItemTextColour(1), wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    EXPECT_FALSE(List().GetItemTextColour(0).IsOk());

    // Pause lets go of the port, and nothing reopens it behind the user's back.
    board.Unplug();
    ASSERT_TRUE(Shows({"Temperature 21", lostRow, reopenedRow, "Temperature 22", lostRow}));
    Command(kPauseTool);
    EXPECT_FALSE(link_isopen());
    board.Plug();
    Command(kPauseTool);
    EXPECT_EQ(Status(), Listening());
    Send(23);
    ASSERT_TRUE(Shows(
        {"Temperature 21", lostRow, reopenedRow, "Temperature 22", lostRow, "Temperature 23"}));
}

TEST_F(Reconnect, WithoutAutoReconnectALostPortPausesAndResumeOpensItAgain) {
    Start(false);
    Send(21);
    ASSERT_TRUE(Shows({"Temperature 21"}));
    const std::string name = FieldName(board);
    board.Unplug();
    ASSERT_TRUE(Shows({"Temperature 21", lostRow}));
    EXPECT_EQ(Status(), "Lost: " + name);
    EXPECT_TRUE(Session().Paused());
    EXPECT_TRUE(ShowsResumeImage());
    EXPECT_FALSE(link_isopen()) << "the port is released";

    board.Plug();
    Command(kPauseTool);
    EXPECT_EQ(Status(), Listening());
    Send(22);
    ASSERT_TRUE(Shows({"Temperature 21", lostRow, "Temperature 22"}));
    // The port opened by the user is watched as the first one was.
    board.Unplug();
    ASSERT_TRUE(Shows({"Temperature 21", lostRow, "Temperature 22", lostRow}));
    EXPECT_TRUE(Session().Paused());
}

using SettingsFileFaults = Faults;

TEST_F(SettingsFileFaults, TheViewerStartsWithWhatItCanReadAndSavingKeepsTheOtherSections) {
    const std::string settings = "[Settings]\r\nFrame=40 50 700 500\r\nProject=Board\r\n";
    const std::string other = "[p.Other]\r\nPort=/dev/ttyACM0\r\nBaud=9600\r\nTool=make flash\r\n";
    const std::string board =
        "[p.Board]\r\nPort=/dev/quillscope-absent\r\nBaud=57600\r\nfltEnabled1=1\r\n"
        "fltExpr1=error\r\n";
    const std::string longTool = "Tool=" + std::string(10'000, 't') + "\r\n";
    const std::string longFrame =
        "[Settings]\r\nFrame=" + std::string(10'000, '7') + "\r\nProject=Board\r\n";
    const std::string ini = home.IniPath();
    namespace fs = std::filesystem;

    const struct {
        const char* what;
        bool otherUser;  // reads and saves as a user that root's file permissions keep out
        std::function<void()> damage;
        const char* config;      // the configuration the viewer starts with
        const char* expression;  // of filter 1
        size_t toolLength;       // of the Tool read
        std::function<void()> checkSaved;
    } cases[] = {
        {"unreadable", true,
         [&] {
             home.WriteIni(settings + other + board);
             fs::permissions(home.Folder(), fs::perms(0755));
             fs::permissions(fs::path(home.Folder()).parent_path(), fs::perms(0755));
             fs::permissions(ini, fs::perms::none);
         },
         "Default", "", 0,
         [&] {
             fs::permissions(ini, fs::perms(0600));
             EXPECT_EQ(home.ReadIni(), settings + other + board);
         }},
        {"a folder", false,
         [&] {
             fs::remove(ini);
             fs::create_directory(ini);
             std::ofstream(ini + "/inside") << "kept";
         },
         "Default", "", 0,
         [&] {
             EXPECT_TRUE(fs::is_directory(ini));
             EXPECT_EQ(TempDir::read(ini + "/inside"), "kept");
             fs::remove_all(ini);
         }},
        // Neither ends nor may be waited for: read as no file, never replaced.
        {"/dev/zero through a link", false,
         [&] {
             fs::remove(ini);
             fs::create_symlink("/dev/zero", ini);
         },
         "Default", "", 0,
         [&] {
             EXPECT_TRUE(fs::is_symlink(ini));
             EXPECT_EQ(fs::read_symlink(ini), "/dev/zero");
             fs::remove(ini);
         }},
        {"a pipe", false,
         [&] {
             fs::remove(ini);
             ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0);
         },
         "Default", "", 0,
         [&] {
             EXPECT_TRUE(fs::is_fifo(ini));
             fs::remove(ini);
         }},
        {"cut in the middle of the last line", false,
         [&] { home.WriteIni(settings + other + board.substr(0, board.size() - 4)); }, "Board",
         "err", 0,
         [&] {
             const std::string saved = home.ReadIni();
             EXPECT_NE(saved.find(other), std::string::npos) << saved;
             EXPECT_NE(saved.find("[p.Board]\r\nPort=/dev/quillscope-absent\r\nBaud=57600\r\n"),
                       std::string::npos)
                 << saved;
             EXPECT_NE(saved.find("fltExpr1=err\r\n"), std::string::npos) << saved;
         }},
        {"cut in the middle of a section header", false,
         [&] { home.WriteIni(settings + other + "[p.Boa"); }, "Default", "", 0,
         [&] {
             const std::string saved = home.ReadIni();
             EXPECT_EQ(saved.find(settings.substr(0, 10)), 0u) << saved;
             EXPECT_NE(saved.find(other + "[p.Boa\r\n"), std::string::npos) << saved;
         }},
        {"a line of 10,000 characters", false,
         [&] { home.WriteIni(settings + other + board + longTool); }, "Board", "error", 506,
         [&] {
             const std::string saved = home.ReadIni();
             EXPECT_NE(saved.find(longTool), std::string::npos) << "the long line, whole";
             EXPECT_NE(saved.find(other), std::string::npos) << saved.substr(0, 300);
         }},
        {"a Frame from a monitor no longer there", false,
         [&] { home.WriteIni("[Settings]\r\nFrame=-5000 -5000 300 200\r\n" + other); }, "Default",
         "", 0, [&] { EXPECT_NE(home.ReadIni().find(other), std::string::npos); }},
        {"a Frame of 10,000 digits", false, [&] { home.WriteIni(longFrame + other + board); },
         "Board", "error", 0,
         [&] {
             const std::string saved = home.ReadIni();
             EXPECT_NE(saved.find(other + board), std::string::npos) << saved.substr(0, 300);
             // The window's own geometry replaces what it could not use.
             const wxString frameText = ConfigFile(ini).GetString("Settings", "Frame");
             EXPECT_TRUE(wxRegEx("^-?[0-9]+ -?[0-9]+ [0-9]+ [0-9]+$").Matches(frameText))
                 << frameText;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage();
        {
            std::optional<AsOtherUser> user;
            if (c.otherUser) user.emplace();
            NoDialogs none;
            Start();
            ASSERT_TRUE(frame);
            EXPECT_EQ(Config().configName, c.config);
            EXPECT_EQ(Config().filters[0].expression, c.expression);
            EXPECT_EQ(Config().Tool.length(), c.toolLength);
            // On the screen, at a size it can show.
            const wxRect shown = frame->GetScreenRect();
            EXPECT_TRUE(wxRect(0, 0, 1280, 1024).Intersects(shown)) << shown.x << "," << shown.y;
            EXPECT_GT(shown.width, 100);
            EXPECT_LE(shown.width, 1280);
            Close();
        }
        c.checkSaved();
    }
}

TEST_F(Faults, HugeBinaryAndEndlessHeadersShowTheirBoxesAndTheTraceStillDecodes) {
    // 50 MB of definitions, every number many times over; 50 MB of binary bytes; /dev/zero as
    // a header (through a link named .h) and as a list file (a name without extension); a pipe.
    const std::string big = files.file("big.h");
    const std::string binary = files.file("binary.h");
    const std::string zero = files.file("zero.h");
    const std::string pipe = files.file("pipe.h");
    {
        std::ofstream out(big, std::ios::binary);
        char line[80];
        for (size_t written = 0, n = 0; written < (50u << 20); ++n) {
            const int length = std::snprintf(
                line, sizeof line, "#define M_%zu 0x%zX /* Big %zu */\n", n, n % 65536, n % 65536);
            out.write(line, length);
            written += static_cast<size_t>(length);
        }
        std::ofstream bytes(binary, std::ios::binary);
        std::string block(1 << 20, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 2654435761u) >> 13);
        for (int i = 0; i < 50; ++i)
            bytes.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    PtyPair pty;
    home.WriteIni("[p.Default]\nPort=" + pty.device() + "\nBaud=115200\nMsgFiles=" + big +
                  " /dev/zero " + binary + " " + zero + " " + pipe + "\n");

    constexpr long kBox = wxOK | wxICON_EXCLAMATION;
    const std::string notAFile = "The name is a device or a pipe, not a file";
    wxTEST_DIALOG(
        Start(),
        ExpectMessageBox("4 problems in the message files:\n\n"
                         "Failed to open the list file: " +
                             notAFile + "\n[/dev/zero]\n\n" +
                             "No (new) trace definitions found in include "
                             "file \"" +
                             binary + "\".\n\n" + "Failed to open the input file: " + notAFile +
                             "\n[" + zero + "]\n\n" + "Failed to open the input file: " + notAFile +
                             "\n[" + pipe + "]",
                         "Quillscope", kBox, wxOK));
    ASSERT_TRUE(frame);
    ASSERT_TRUE(link_isopen());
    pty.Write(trace([] {
        qt_msg(0x1234);
        qt_msg(0xFFFF);
    }));
    ASSERT_TRUE(WaitFor([&] { return ItemCount() == 2; }));
    EXPECT_EQ(ItemText(0), "Big 4660");
    EXPECT_EQ(ItemText(1), "Big 65535");
}

TEST_F(Faults, ATraceLongerThanTheListCanShowIsKeptWholeAndTheStatusBarSaysSo) {
    PtyPair pty;
    home.WriteIni("[p.Default]\nPort=" + pty.device() +
                  "\nBaud=115200\nMsgFiles=" + files.file("messages.h") + "\n");
    {
        NoDialogs none;
        Start();
    }
    // The control's own limit lies at 93 million rows: a small one in its place.
    List().SetItemLimit(20);
    // Room in the status bar for the link state, whatever the port's name, and the note.
    frame->SetSize(2000, 400);
    EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 3);
    for (int i = 0; i < 50; ++i)
        pty.Write(trace([] {
            qt_msg(0x0102);
            qt_i32(7);
        }));
    ASSERT_TRUE(WaitFor([&] { return Session().Rows().RowCount() == 50; }));
    Settle();
    EXPECT_EQ(Session().Rows().ListedCount(), 50) << "every row is kept and listed";
    EXPECT_EQ(ItemCount(), 20);
    const wxString notice = "Showing the first 20 of 50 rows (all are kept)";
    EXPECT_EQ(Note(), notice);
    ASSERT_EQ(frame->GetStatusBar()->GetFieldsCount(), 4);
    EXPECT_EQ(Status(kNoteField), notice);
    EXPECT_EQ(Status(kScrollField), "auto scroll");
    wxRect field;
    ASSERT_TRUE(frame->GetStatusBar()->GetFieldRect(kNoteField, field));
    EXPECT_GE(field.width, frame->GetStatusBar()->GetTextExtent(notice).x) << "the text fits";

    // The list still works on what it shows: the last item scrolled to, found and selected.
    EXPECT_GE(List().GetTopItem() + List().GetCountPerPage(), 19);
    EXPECT_EQ(ItemText(19), "Temperature 7");
    Regex expression;
    ASSERT_TRUE(expression.Compile("temperature"));
    const SearchResult found = SearchListedRows(Session().Rows(), expression, 18, ItemCount());
    EXPECT_EQ(found.outcome, SearchOutcome::kFound);
    EXPECT_EQ(found.position, 19);
    // Saving keeps every row, the ones beyond the list too.
    ASSERT_TRUE(SaveTraceFile(files.file("all.trace"), Session().Rows()));
    RowStore loaded;
    TraceFileReader reader;
    ASSERT_TRUE(reader.Open(files.file("all.trace")));
    EXPECT_EQ(reader.ReadInto(loaded, {}).rowsAdded, 50);

    // In a narrow window the time-line keeps about a third of the bar.
    frame->SetSize(440, 300);
    Settle();
    ASSERT_TRUE(frame->GetStatusBar()->GetFieldRect(kTimeLineField, field));
    EXPECT_GE(field.width, frame->GetStatusBar()->GetClientSize().x / 4);
    EXPECT_EQ(TimeLine().GetSize().x, field.width - 2);

    // A higher limit shows more; a clear takes the notice away.
    List().SetItemLimit(30);
    pty.Write(trace([] { qt_msg(0x0201); }));
    ASSERT_TRUE(WaitFor([&] { return ItemCount() == 30; }));
    EXPECT_EQ(Status(kNoteField), "Showing the first 30 of 51 rows (all are kept)");
    Command(kClearTool);
    EXPECT_EQ(Note(), "");
    EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 3);
    EXPECT_EQ(Status(kScrollField), "auto scroll");
}

// Paths in another encoding than UTF-8 (a hand-edited Latin-1 file, a device link named so):
// the viewer opens them as they are written, and its save on exit writes them back byte for
// byte, beside a value that is valid UTF-8.
TEST_F(SettingsFileFaults, PathsInAnotherEncodingOpenAndKeepTheirBytes) {
    PtyPair pty;
    const std::string port = files.file("tty-\xE9\xFF");
    std::filesystem::create_symlink(pty.device(), port);
    const std::string header = files.file("m\xE9ssages.h");
    std::filesystem::copy_file(files.file("messages.h"), header);
    const std::string section = "[p.Board]\r\nPort=" + port +
                                "\r\nBaud=115200\r\nMsgFiles=" + header +
                                "\r\nTool=caf\xE9 \xC3\xA9t\xC3\xA9\r\n";
    home.WriteIni("[Settings]\r\nProject=Board\r\n" + section);
    {
        NoDialogs none;
        Start();
    }
    EXPECT_TRUE(link_isopen());
    pty.Write(trace([] { qt_msg(0x0201); }));
    ASSERT_TRUE(WaitFor([&] { return ItemCount() == 1; }));
    EXPECT_EQ(ItemText(0), "Step");
    frame->SetSize(640, 480);  // a change that the close saves
    Close();
    EXPECT_NE(home.ReadIni().find(section), std::string::npos) << home.ReadIni();
}

// Another viewer stopped in the middle of its save holds the settings folder's lock for good:
// closing waits a few seconds, saves without the lock and says so.
TEST_F(SettingsFileFaults, ASettingsLockHeldForGoodIsWaitedForABoundedTime) {
    home.WriteIni("[Settings]\r\nFrame=40 50 700 500\r\n");
    {
        NoDialogs none;
        Start();
    }
    // flock(1) takes the lock the viewers take, then becomes the shell, which stops itself.
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    testing_support::ChildProcess holder(
        {"/usr/bin/flock", "-F", home.Folder(), "/bin/sh", "-c", "echo locked; kill -STOP $$"}, "",
        nothing);
    ::close(nothing);
    ASSERT_TRUE(holder.WaitForStdout("locked\n"));
    frame->SetSize(640, 480);
    wxTEST_DIALOG(Close(),
                  ExpectMessageBox(std::string(tinycfg_lock_busy) + "\n[" + home.IniPath() +
                                       "]\nThe settings were saved without it; that "
                                       "program may replace them when it saves.",
                                   "Quillscope", wxOK | wxICON_EXCLAMATION, wxOK));
    EXPECT_NE(home.ReadIni().find("Frame=40 50 640 480\r\n"), std::string::npos) << home.ReadIni();
}

TEST_F(Faults, AFullDiskWhenTheViewerClosesLeavesTheSettingsFileWhole) {
    testing_support::SmallDisk disk(64 * 1024, home.Folder());
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason() << " (config_tests has a file size limit)";
    const std::string ini =
        "[Settings]\r\nFrame=40 50 700 500\r\nProject=Board\r\n"
        "[p.Board]\r\nPort=/dev/quillscope-absent\r\nBaud=57600\r\n"
        "[p.Other]\r\nPort=/dev/ttyACM0\r\n";
    home.WriteIni(ini);
    ASSERT_TRUE(disk.Fill());
    {
        NoDialogs none;
        Start();
    }
    frame->SetSize(800, 600);  // a change that the close saves
    Close();
    EXPECT_EQ(home.ReadIni(), ini);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(home.Folder()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".filler", "wxQuillscope.ini"}));
}

}  // namespace
