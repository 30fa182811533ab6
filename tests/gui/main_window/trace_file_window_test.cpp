// SPDX-License-Identifier: MIT
// Saving and loading trace files through the main window's commands, with the dialogs answered.
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/filedlg.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "gui/main_window/wxQuillscopeFrame.h"
#include "gui/model/list/display_text.h"
#include "gui/model/rows/row_store.h"
#include "links/link.h"
#include "tests/gui/gui_testing.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/process_memory.h"
#include "tests/support/pty_pair.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_builder.h"

namespace {

using gui_testing::ExpectMessageBox;
using gui_testing::Settle;
using testing_support::PtyPair;
using testing_support::TempDir;
using testing_support::trace;

// Runs the main window's save and load commands with their modal dialogs answered by expectation
// objects, then compares the saved bytes, the row store and the list. wxTEST_DIALOG takes a
// command and the dialogs it must bring up, in order; a missing or an extra one fails the test.
// The viewer remembers the folder last used, so a test's later file dialogs name it through
// InFolder. Where a case needs missing permissions, a full disk or a live link, the test sets
// these up before the command and checks afterwards what the viewer kept.
constexpr long kFileDialogFlags = wxFD_OPEN | wxFD_SAVE | wxFD_OVERWRITE_PROMPT |
                                  wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE | wxFD_CHANGE_DIR;

// The viewer's file dialog: what it offers is checked, then it is answered with a path, or
// cancelled.
class ExpectFileDialog : public wxExpectModalBase<wxFileDialog, ExpectFileDialog> {
  public:
    // With an id other than wxID_OK the path is not used: the dialog is checked and then
    // cancelled.
    ExpectFileDialog(const wxString& message, long style, const wxString& path, int id = wxID_OK)
        : message_(message), style_(style), path_(path), id_(id) {}
    // The folder the dialog should open in: the one last used (none at first).
    ExpectFileDialog InFolder(const wxString& folder) const {
        // Works on a copy, so it can be chained onto the temporary that SaveDialog or OpenDialog
        // returns.
        ExpectFileDialog e(*this);
        e.folder_ = folder;
        return e;
    }

  protected:
    // Called in place of showing the dialog; the returned id is what the viewer gets from
    // ShowModal. The checks are EXPECT and not ASSERT because ASSERT cannot leave a function that
    // returns a value, and the command still needs its answer after a mismatch.
    int OnInvoked(wxFileDialog* dialog) const override {
        EXPECT_EQ(dialog->GetMessage(), message_);
        EXPECT_EQ(dialog->GetWildcard(), "Trace files|*.trace|All files|*");
        EXPECT_EQ(dialog->GetName(), "filedlg");
        // Compared under the mask, so style bits outside it, such as the frame's, do not matter,
        // while a missing or an extra flag among those in the mask fails.
        EXPECT_EQ(dialog->GetWindowStyle() & kFileDialogFlags, style_);
        EXPECT_EQ(dialog->GetDirectory(), folder_);
        // No file name is proposed, neither for saving nor for loading.
        EXPECT_EQ(dialog->GetFilename(), "");
        if (id_ == wxID_OK) {
            dialog->SetPath(path_);
            // The chooser takes a new folder in on its own turn of the event loop.
            EXPECT_TRUE(gui_testing::WaitFor([&] { return dialog->GetPath() == path_; }))
                << "the dialog gives " << dialog->GetPath().utf8_string();
        }
        return id_;
    }
    // The text named in the failure when this dialog was expected and did not come.
    wxString GetDefaultDescription() const override { return "file dialog \"" + message_ + "\""; }

  private:
    wxString message_;
    long style_;
    wxString path_;
    int id_;
    // Stays empty unless InFolder sets it, and is compared even then: without InFolder the dialog
    // must come with no folder at all.
    wxString folder_;
};

// The overwrite prompt flag leaves the question about an existing file to the dialog, for the name
// exactly as it was chosen there.
ExpectFileDialog SaveDialog(const std::string& path, int id = wxID_OK) {
    return ExpectFileDialog("Save file...", wxFD_SAVE | wxFD_OVERWRITE_PROMPT, path, id);
}

ExpectFileDialog OpenDialog(const std::string& path, int id = wxID_OK) {
    return ExpectFileDialog("Open file...", wxFD_OPEN | wxFD_FILE_MUST_EXIST, path, id);
}

// The path stands in brackets on a line of its own, so a box about another file does not match.
ExpectMessageBox FailureBox(const std::string& message, const std::string& path) {
    return ExpectMessageBox(message + "\n[" + path + "]", "Quillscope", wxOK | wxICON_EXCLAMATION,
                            wxOK);
}

// What AddSampleRows gives when saved: 1500 ms becomes 1.500, one levelIndent in front of the text
// becomes level 2, and the line feed inside the third message becomes the byte B6. The literal is
// split after \xB6 because the b that follows is a hex digit and would be read as part of the
// escape.
const std::string kSavedRows =
    "Timestamp,Level,Message\r\n"
    "0.000,1,\"Idle\"\r\n"
    "1.500,2,\"Motor start 3\"\r\n"
    "2.250,1,\"a\xB6"
    "b\"\r\n";

class TraceFilesWindow : public WindowTest {
  protected:
    // Three rows that take different paths through saving: a plain one, one indented by a level,
    // and one with a line feed that must not break its line in the file. The second list holds
    // their times in milliseconds.
    void AddSampleRows() {
        AddRows({"Idle", std::string(levelIndent) + "Motor start 3", "a\nb"}, {0, 1500, 2250});
    }
    // Reads the list's own texts, not the store, as message and time, for example "boot @ 1.000".
    std::vector<std::string> Items() const {
        std::vector<std::string> texts;
        for (long item = 0; item < List().GetItemCount(); ++item) {
            texts.push_back(
                (List().GetItemText(item, 1) + " @ " + List().GetItemText(item, 2)).utf8_string());
        }
        return texts;
    }
    // Names with a leading dot are included, so a forgotten hidden file shows up in a comparison
    // too.
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        // A directory iterator promises no order, and the names are compared with a sorted list.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir dir;
};

// The leading dot of ".hidden" does not count as the start of an extension, so that name gets one,
// while "second.log" stays as it is.
TEST_F(TraceFilesWindow, SavingAddsTraceToANameWithoutExtensionAndKeepsAnother) {
    AddSampleRows();
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"first", "first.trace"},
        {"second.log", "second.log"},
        {"third.trace", "third.trace"},
        {".hidden", ".hidden.trace"},
    };
    wxString folder;  // none at first, then the folder last used
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        // No message box is listed: none of the written names exists yet, so there is nothing to
        // ask about.
        wxTEST_DIALOG(Command(kSaveTraceCommand), SaveDialog(dir.file(c.chosen)).InFolder(folder));
        folder = dir.path().string();
        EXPECT_EQ(TempDir::read(dir.file(c.written)), kSavedRows);
    }
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{".hidden.trace", "first.trace",
                                                         "second.log", "third.trace"}));
    EXPECT_EQ(Session().Rows().RowCount(), 3) << "saving changes nothing in the viewer";
    EXPECT_EQ(List().GetItemCount(), 3);

    // Cancelled: nothing is written.
    wxTEST_DIALOG(Command(kSaveTraceCommand),
                  SaveDialog(dir.file("fourth"), wxID_CANCEL).InFolder(folder));
    // A cancelled dialog that still wrote "fourth.trace" would make this five.
    EXPECT_EQ(FolderEntries().size(), 4u);
}

TEST_F(TraceFilesWindow, ReplacingTheFileWithTheAddedExtensionIsAskedFirst) {
    AddSampleRows();
    // The dialog is answered with "run", which does not exist, so its own prompt has no reason to
    // ask. The clash with this file appears once the viewer has added the extension.
    const std::string existing = dir.write("run.trace", "former content\r\n");
    const auto question = [&](int answer) {
        return ExpectMessageBox(
            "The file already exists. Do you want to replace it?\n[" + existing + "]", "Quillscope",
            wxYES_NO | wxICON_QUESTION, answer);
    };

    // The expectations are used up in this order: the file dialog first, then the question.
    wxTEST_DIALOG(Command(kSaveTraceCommand), SaveDialog(dir.file("run")), question(wxNO));
    EXPECT_EQ(TempDir::read(existing), "former content\r\n");

    const wxString folder = dir.path().string();
    // The save refused before still counts as a use of the folder: this dialog must open there.
    wxTEST_DIALOG(Command(kSaveTraceCommand), SaveDialog(dir.file("run")).InFolder(folder),
                  question(wxYES));
    EXPECT_EQ(TempDir::read(existing), kSavedRows);

    // Chosen with its extension, the name is the dialog's own to ask about.
    dir.write("run.trace", "former content\r\n");
    // No question is listed, so a second one from the viewer about the same name would fail the
    // test.
    wxTEST_DIALOG(Command(kSaveTraceCommand), SaveDialog(existing).InFolder(folder));
    EXPECT_EQ(TempDir::read(existing), kSavedRows);
}

// The calling thread's permission checks as another user. Leaving root this way drops the
// capabilities that let root write anywhere; they come back with root.
class FileSystemUser {
  public:
    // setfsuid returns the former id whether or not the change worked, so it reports no failure; a
    // caller that depends on the change checks Current() afterwards.
    explicit FileSystemUser(uid_t user) : previous_(static_cast<uid_t>(::setfsuid(user))) {}
    ~FileSystemUser() { ::setfsuid(previous_); }
    // A copy would set the former id back a second time, at the end of its own scope.
    FileSystemUser(const FileSystemUser&) = delete;
    FileSystemUser& operator=(const FileSystemUser&) = delete;

    // An invalid id changes nothing and tells the current one.
    static uid_t Current() { return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))); }

  private:
    uid_t previous_;
};

// Root passes every permission check: its tests check as nobody.
uid_t UnprivilegedUser() {
    // A process may always take its own effective id, so without root the switch is a harmless
    // no-op and the tests still run.
    return ::geteuid() == 0 ? 65534 : ::geteuid();
}

TEST_F(TraceFilesWindow, AFailedSaveShowsTheBoxAndLeavesTheFormerFile) {
    AddSampleRows();

    const std::string existing = dir.write("locked/keep.trace", "former content\r\n");
    const std::string locked = dir.file("locked");
    // Others must be able to pass through the temporary folder, or the save would fail there and
    // not at the locked one.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    // Without write permission on the folder, names in it can be looked up but not added, renamed
    // or removed, even by its owner.
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    {
        // The block ends before the next chmod on purpose: changing a mode requires owning the
        // folder by the file system id, which nobody does not.
        FileSystemUser checks(UnprivilegedUser());
        // Without this check a switch that did not happen would let root save, and the failure
        // would point at the viewer.
        ASSERT_EQ(FileSystemUser::Current(), UnprivilegedUser());
        wxTEST_DIALOG(Command(kSaveTraceCommand), SaveDialog(existing),
                      FailureBox("Failed to write the trace file", existing));
    }
    // Entries can be deleted again once the folder is writable.
    ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);
    EXPECT_EQ(TempDir::read(existing), "former content\r\n");
    // Counts the entries of the folder: the former file alone.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(locked),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left";
    EXPECT_EQ(Session().Rows().RowCount(), 3);
    EXPECT_EQ(List().GetItemCount(), 3);
}

TEST_F(TraceFilesWindow, AFullDiskShowsTheBoxAndLeavesTheFormerFileWhole) {
    // A row saves as 52 bytes, 40 of them the message, so the trace needs about 104 kB, far more
    // than the few bytes of the file it would replace.
    for (int i = 0; i < 2000; ++i)
        AddRows({"a row that the full disk has no room for"}, {i});
    testing_support::SmallDisk disk(128 * 1024, dir.file("disk"));
    // Where such a disk cannot be mounted the test is skipped with the reason, not failed.
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason() << " (viewer_tests has a file size limit)";
    const std::string existing = disk.File("keep.trace");
    // The unnamed stream closes at the end of this statement, so the content is on the disk before
    // Fill takes the remaining room.
    std::ofstream(existing, std::ios::binary) << "former content\r\n";
    ASSERT_TRUE(disk.Fill());

    wxTEST_DIALOG(Command(kSaveTraceCommand), SaveDialog(existing),
                  FailureBox("Failed to write the trace file", existing));
    EXPECT_EQ(TempDir::read(existing), "former content\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.Folder()),
                            std::filesystem::directory_iterator()),
              2)
        << "the former file and the filler: no temporary file is left";
    EXPECT_EQ(Session().Rows().RowCount(), 2000) << "the trace stays";
}

TEST_F(TraceFilesWindow, GarbageAndA100MegabyteLineLoadEveryValidRow) {
    const std::string path = dir.file("damaged.trace");
    {
        // The inner block closes the file, and so flushes it, before the viewer opens it.
        std::ofstream out(path, std::ios::binary);
        out << "Timestamp,Level,Message\r\n1.000,1,\"first\"\r\n";
        // One mebibyte of scattered but repeatable bytes, written a hundred times below, so the
        // large file needs no large buffer here.
        std::string garbage(1 << 20, '\0');
        for (size_t i = 0; i < garbage.size(); ++i)
            garbage[i] = static_cast<char>((i * 2654435761u) >> 11);
        out << "x";  // a line that is no row: the bytes up to the next line end cost nothing
        for (int i = 0; i < 100; ++i)
            out << garbage;
        // The line feed ends the garbage's last line; what follows on the new line is a valid row
        // of level 2 with an unusually long message.
        out << "\n2.000,2,\"";
        const std::string message(1 << 20, 'm');
        for (int i = 0; i < 100; ++i)
            out << message;
        out << "\"\r\n3.000,1,\"last\"\r\n";
    }
    wxTEST_DIALOG(Command(kLoadTraceCommand), OpenDialog(path));
    // Read off the window's thread, the file takes the trace's place once it is complete.
    ASSERT_TRUE(gui_testing::WaitFor([&] { return !Session().CommandsRunning(); },
                                     std::chrono::minutes(2)));
    // The garbage holds line ends of its own: a few of its lines pass for rows too.
    const RowStore& rows = Session().Rows();
    // How many lines of the garbage pass for rows is left open, so the checks go by position: the
    // first row, the last, and the one before the last.
    ASSERT_GE(rows.RowCount(), 3);
    EXPECT_EQ(rows.rowText.text(0), "first");
    EXPECT_EQ(rows.rowTime[0], 1000);
    const int32_t last = rows.RowCount() - 1;
    EXPECT_EQ(rows.rowText.text(static_cast<size_t>(last)), "last");
    // EXPECT_TRUE on a comparison, since EXPECT_EQ would print both texts of 100 MB on a mismatch.
    // Level 2 puts one levelIndent in front.
    EXPECT_TRUE(rows.rowText.text(static_cast<size_t>(last) - 1) ==
                std::string(levelIndent) + std::string(100u << 20, 'm'))
        << "the 100 MB message, whole";
    EXPECT_EQ(List().GetItemCount(), rows.RowCount());
}

TEST_F(TraceFilesWindow, ATraceFileBombLoadsWithinBoundedMemory) {
    // Each 12-byte line asks for 100 000 levels of indentation.
    std::string bomb;
    // The lines come without a heading line, which loading does not need. Spelled out at even one
    // byte a level, 1000 rows of 100 000 levels would take 100 MB, well over the limit checked at
    // the end.
    for (int i = 0; i < 1000; ++i)
        bomb += "1,100000,m\r\n";
    const std::string path = dir.write("bomb.trace", bomb);
    // The resident memory before the load is taken off the peak, so what the process already held
    // does not count.
    const long before = status_kib("VmRSS:");
    // Done directly before the load; otherwise the peak of an earlier, larger test in the same
    // process would be measured.
    reset_peak_memory();
    wxTEST_DIALOG(Command(kLoadTraceCommand), OpenDialog(path));
    const double peakMiB = static_cast<double>(status_kib("VmHWM:") - before) / 1024.0;
    RecordProperty("peak_kib", static_cast<int>(peakMiB * 1024));
    const RowStore& rows = Session().Rows();
    ASSERT_EQ(rows.RowCount(), 1000);
    std::string indents;
    AppendLevelIndent(indents, kMaxShownLevel);
    // The number in brackets stands for the levels that are not drawn: 100000 - 99967 leaves 33.
    EXPECT_EQ(rows.rowText.text(999), indents + "[+99967] m");
    EXPECT_EQ(List().GetItemCount(), 1000);
    // The rows take 140 kB, in the store's first 4 MiB block.
    EXPECT_LT(peakMiB, 32.0);
}

// The filters match what the list shows of a row, as far as it shows it; Find and Save take
// the whole row.
TEST_F(TraceFilesWindow, AVeryLongRowIsShownAndFilteredCutButSearchedAndSavedWhole) {
    const std::string body(24u << 20, 'x');  // 24 MB, its end beyond what is shown
    // The middle row has its "needle" beyond the cut, the last one has it in full view, which
    // tells shown text from whole text in each check below.
    AddRows({"short", body + "needle", "needle"}, {0, 1, 2});
    ConfigRecord& config = gui_testing::Config();
    // The pattern is tied to the end of the text. The whole middle row would match it; the cut one
    // ends in an ellipsis and does not.
    ASSERT_TRUE(SetFilter(config.filters[0], true, "needle$", *wxRED));

    const long before = status_kib("VmRSS:");
    reset_peak_memory();
    // Refresh only asks for painting; Settle lets it happen, so its memory is part of the peak.
    List().Refresh();
    Settle();
    const wxString shown = List().GetItemText(1, 1);
    const double peakMiB = static_cast<double>(status_kib("VmHWM:") - before) / 1024.0;
    RecordProperty("peak_kib", static_cast<int>(peakMiB * 1024));
    EXPECT_TRUE(shown == wxString(std::string(kMaxShownCharacters, 'x')) + L"\u2026")
        << shown.length() << " characters shown";
    // The row has 24 MiB of x alone, so a single full copy made for showing it would exceed this.
    EXPECT_LT(peakMiB, 24.0) << "showing the row costs less than the row";
    EXPECT_FALSE(List().GetItemBackgroundColour(1).IsOk()) << "the filter sees what is shown";
    EXPECT_EQ(List().GetItemBackgroundColour(2), *wxRED);

    wxTEST_DIALOG(Command(kFindCommand),
                  wxExpectModal<wxTextEntryDialog>("needle").Caption("Search", "Find"));
    // A search in the shown texts would have gone past this row and selected the last one.
    EXPECT_EQ(List().SelectedItem(), 1);

    const std::string path = dir.file("long.trace");
    wxTEST_DIALOG(Command(kSaveTraceCommand), SaveDialog(path));
    EXPECT_TRUE(TempDir::read(path) ==
                "Timestamp,Level,Message\r\n0.000,1,\"short\"\r\n0.001,1,\"" + body +
                    "needle\"\r\n0.002,1,\"needle\"\r\n")
        << "the file holds the whole row";
    SetStartupFilters(config);
}

TEST_F(TraceFilesWindow, LoadingReplacesTheRowsAndLaterRowsFollowThem) {
    AddRows({"received before", "also before"}, {5, 6});
    // Gives the load a selection to clear, which is checked below.
    List().SelectItem(1);
    const std::string file = dir.write("in.trace",
                                       "Timestamp,Level,Message\r\n"
                                       "1.000,1,\"boot\"\r\n"
                                       "abc,1,\"not a row\"\r\n"
                                       "2.5,2,\"Motor start 3\"\r\n"
                                       "-0.250,1,\"early, with a comma\"\r\n");

    wxTEST_DIALOG(Command(kLoadTraceCommand), OpenDialog(file));
    // The line starting with "abc" is left out without a message, "2.5" is shown as 2.500, and the
    // comma inside the quotes stays in the message. The negative time is kept as it is, although
    // it lies before the row above.
    const std::vector<std::string> loaded = {"boot @ 1.000", " \u00BB  Motor start 3 @ 2.500",
                                             "early, with a comma @ -0.250"};
    EXPECT_EQ(Items(), loaded);
    EXPECT_EQ(Session().Rows().RowCount(), 3);
    EXPECT_EQ(List().SelectedItem(), -1);

    // Cancelled: the trace stays.
    wxTEST_DIALOG(Command(kLoadTraceCommand),
                  OpenDialog(file, wxID_CANCEL).InFolder(dir.path().string()));
    EXPECT_EQ(Items(), loaded);
}

// Rows the link delivers after a load, decoded by the window's pump.
using TraceFilesLive = TraceFilesWindow;

// A file opened while the port is live: reception pauses and says so, the time-line shows the
// file's rows, and after Resume the link's rows follow a note, their times never going back.
TEST_F(TraceFilesLive, RowsFromTheLinkFollowTheLoadedOnesAfterResumeAndTimesNeverGoBack) {
    PtyPair pty;
    // Set before the resume, which is when the link is opened.
    gui_testing::Config().Port = pty.device();
    Command(kPauseTool);  // started without a port: paused until this resume
    ASSERT_TRUE(link_isopen());
    // The text has no line feed, so its row stays open for more text when the file is loaded.
    pty.Write(trace([] { qt_text("open text row"); }));
    ASSERT_TRUE(gui_testing::WaitFor([&] { return List().GetItemCount() == 1; }));

    // Both times come from the file; the last, 8.111, is the one that later rows must not fall
    // behind.
    const std::string file = dir.write("in.trace", "1.000,1,\"boot\"\r\n8.111,2,\"step\"\r\n");
    wxTEST_DIALOG(Command(kLoadTraceCommand), OpenDialog(file));
    ASSERT_EQ(List().GetItemCount(), 2);
    EXPECT_TRUE(Session().Paused());
    EXPECT_FALSE(link_isopen());
    EXPECT_EQ(Status(), "Paused: in.trace opened");
    EXPECT_TRUE(ShowsResumeImage());
    EXPECT_TRUE(TimeLine().IsShown()) << "the time-line shows the file's rows";

    Command(kPauseTool);
    ASSERT_TRUE(link_isopen());
    pty.Write(trace([] { qt_text("after\n"); }));
    // Two rows of the file, the note, and the row from the link.
    ASSERT_TRUE(gui_testing::WaitFor([&] { return List().GetItemCount() == 4; }));
    EXPECT_EQ(List().GetItemText(0, 1), "boot");
    EXPECT_EQ(List().GetItemText(1, 1), L" \u00BB  step");
    EXPECT_TRUE(List().GetItemText(2, 1).StartsWith(L"\u25C6 Live trace from "));
    EXPECT_EQ(List().GetItemText(3, 1), "after")
        << "a row of its own, not the text row open before";
    // The first column counts from 1, so item 3 shows "4".
    EXPECT_EQ(List().GetItemText(3, 0), "4");
    const RowStore& rows = Session().Rows();
    for (int32_t row = 1; row < rows.RowCount(); ++row)
        EXPECT_GE(rows.rowTime[static_cast<size_t>(row)],
                  rows.rowTime[static_cast<size_t>(row) - 1])
            << "row " << row;

    // Saved and loaded back: the times still never go back.
    const std::string saved = dir.file("saved.trace");
    wxTEST_DIALOG(Command(kSaveTraceCommand), SaveDialog(saved).InFolder(dir.path().string()));
    // Read with a reader and a store of the test's own, so the window keeps its trace.
    TraceFileReader reader;
    RowStore back;
    ASSERT_TRUE(reader.Open(saved));
    reader.ReadInto(back, {});
    // The note is saved as a row like the others.
    ASSERT_EQ(back.RowCount(), 4);
    for (int32_t row = 1; row < back.RowCount(); ++row)
        EXPECT_GE(back.rowTime[static_cast<size_t>(row)],
                  back.rowTime[static_cast<size_t>(row) - 1]);
}

TEST_F(TraceFilesLive, RowsAfterAnEmptyMessageTextArePaintedSavedAndLoadedBack) {
    // A message's text comes from the comment after its define: MSG_X has an empty one, so id 18
    // gives a row with no text.
    gui_testing::Config().MsgFiles =
        dir.write("messages.h", "#define MSG_X 18 /**/\n#define MSG_TEMP 0x0102 // Temperature\n");
    // The setting was changed with the window already running, so the files have to be read again
    // before messages arrive.
    Session().ReloadMessageFiles();
    PtyPair pty;
    gui_testing::Config().Port = pty.device();
    Command(kPauseTool);
    ASSERT_TRUE(link_isopen());
    // An empty text stored right before other rows' bytes: a toolkit assertion while painting
    // fails the test.
    pty.Write(trace([] {
        qt_msg(18);
        qt_msg(0x0102);
        // The value joins the row of the message before it, as "Temperature 5"; six calls
        // therefore make five rows.
        qt_i32(5);
        qt_msg(18);
        qt_msg(18);
        qt_text("after");
    }));
    ASSERT_TRUE(gui_testing::WaitFor([&] { return List().GetItemCount() == 5; }));
    // Lets the list paint the empty rows, which is where the assertion would be raised.
    Settle();
    const std::vector<std::string> shown = {"", "Temperature 5", "", "", "after"};
    const auto messages = [&] {
        std::vector<std::string> texts;
        for (long item = 0; item < List().GetItemCount(); ++item)
            texts.push_back(List().GetItemText(item, 1).utf8_string());
        return texts;
    };
    EXPECT_EQ(messages(), shown);

    const std::string saved = dir.file("empty.trace");
    wxTEST_DIALOG(Command(kSaveTraceCommand), SaveDialog(saved));
    // The times depend on when the rows arrived, so each line is cut after its first comma.
    // getline takes away the line feed but leaves the carriage return: "Timestamp,Level,Message\r"
    // becomes "Level,Message\r", and the line feed is put back.
    std::string fields;  // the level and message of each line
    std::istringstream lines(TempDir::read(saved));
    for (std::string line; std::getline(lines, line);)
        fields += line.substr(line.find(',') + 1) + "\n";
    EXPECT_EQ(fields,
              "Level,Message\r\n1,\"\"\r\n1,\"Temperature 5\"\r\n1,\"\"\r\n1,\"\"\r\n"
              "1,\"after\"\r\n");

    wxTEST_DIALOG(Command(kLoadTraceCommand), OpenDialog(saved).InFolder(dir.path().string()));
    ASSERT_EQ(List().GetItemCount(), 5);
    // The loaded rows are painted as well, since they are stored by another path than the received
    // ones.
    Settle();
    EXPECT_EQ(messages(), shown);
}

TEST_F(TraceFilesWindow, WithExclusiveOnLoadingListsMatchingRowsAndSavingWritesAll) {
    ConfigRecord& config = gui_testing::Config();
    // In this mode the list holds just the rows that a filter matches, while the store keeps all
    // of them.
    config.fltExclusive = true;
    ASSERT_TRUE(SetFilter(config.filters[0], true, "^match", *wxRED));
    std::string content = "Timestamp,Level,Message\r\n";
    for (int row = 0; row < 300; ++row) {
        // Written the way the viewer saves, with three decimals and quotes, so the saved file can
        // be compared byte for byte. Row 3 gives 3.000,1,"match 3".
        content += std::to_string(row) + ".000,1,\"" + (row % 3 == 0 ? "match" : "other") + " " +
                   std::to_string(row) + "\"\r\n";
    }
    const std::string file = dir.write("many.trace", content);

    wxTEST_DIALOG(Command(kLoadTraceCommand), OpenDialog(file));
    EXPECT_EQ(Session().Rows().RowCount(), 300);
    // Rows 0, 3, 6 and so on up to 297 match, which makes 100; the last item, 99, is therefore row
    // 297.
    ASSERT_EQ(List().GetItemCount(), 100);
    EXPECT_EQ(List().GetItemText(99, 1), "match 297");
    Settle();
    EXPECT_EQ(List().GetTopItem(), 0) << "loading does not scroll";

    wxTEST_DIALOG(Command(kSaveTraceCommand),
                  SaveDialog(dir.file("again.trace")).InFolder(dir.path().string()));
    // The 200 rows the list leaves out are in the file too.
    EXPECT_EQ(TempDir::read(dir.file("again.trace")), content);

    config.fltExclusive = false;
    SetStartupFilters(config);
}

TEST_F(TraceFilesWindow, AFileThatCannotBeOpenedKeepsTheTraceAndAReadErrorIsShown) {
    AddSampleRows();
    const std::string unreadable = dir.write("unreadable.trace", "1.000,1,\"row\"\r\n");
    // Write permission alone: the file's owner cannot read it either.
    ASSERT_EQ(::chmod(unreadable.c_str(), 0200), 0);
    // The folder itself must be passable for the other user, so that the refusal comes from the
    // file.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    // Devices and pipes too: such a file never ends, or keeps the viewer waiting for a writer.
    const std::string pipe = dir.file("pipe.trace");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    for (const std::string& path : {dir.path().string(), unreadable, std::string("/dev/null"),
                                    std::string("/dev/zero"), pipe}) {
        SCOPED_TRACE(path);
        // Lives for one round, so root is back before the read error is tried below.
        FileSystemUser checks(UnprivilegedUser());
        // No message box is listed, so one from the viewer would fail the test. The dialog must
        // come without a folder each time: a file that did not open does not change the folder
        // last used.
        wxTEST_DIALOG(Command(kLoadTraceCommand), OpenDialog(path));
        EXPECT_EQ(Session().Rows().RowCount(), 3);
        EXPECT_EQ(List().GetItemCount(), 3);
    }

    // It opens, but reading its first page fails: the trace is gone by then.
    wxTEST_DIALOG(Command(kLoadTraceCommand), OpenDialog("/proc/self/mem"),
                  FailureBox("Failed to read the trace file", "/proc/self/mem"));
    // Nothing is mapped at address 0, where reading begins, so the read gives an error and not an
    // end of file, and no row is added.
    EXPECT_EQ(Session().Rows().RowCount(), 0);
    EXPECT_EQ(List().GetItemCount(), 0);
}

}  // namespace
