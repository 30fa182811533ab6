// SPDX-License-Identifier: MIT
#include "gui/model/files/flight_recorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/capture_index.h"
#include "config/config_file.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;

// Exercises how recordings are named, tidied, configured and written. RecordingName builds a file
// name from a start time and a port, IsRecordingName recognises that form, and the tidying test
// shows that a capture named otherwise is left alone. RecordingOptionsFrom turns the settings file
// into a folder and a byte limit, which SetOptions hands to a FlightRecorder before Begin. Each
// Begin is closed by Finish, and Path is read in between to learn which file was chosen.
TEST(FlightRecorder, ATraceIsNamedByItsStartAndItsPort) {
    std::tm when{};
    // tm_year counts from 1900 and tm_mon from 0, so month 11 is December.
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 21;
    when.tm_hour = 13;
    when.tm_min = 5;
    when.tm_sec = 9;
    struct Case {
        const char* port;
        const char* name;
    };
    // The /dev/ prefix goes, and so do the folders of a by-id path, while pts/3 keeps its folder
    // as pts-3. Other unfit bytes become one underscore each: after the 3 of "COM 3 ö" come a
    // space and the two UTF-8 bytes of ö, hence three. If nothing is left, the name says "port".
    const Case cases[] = {
        {"/dev/ttyUSB0", "2026-12-21_13-05-09_ttyUSB0.qscap"},
        {"dongle2", "2026-12-21_13-05-09_dongle2.qscap"},
        {"/dev/pts/3", "2026-12-21_13-05-09_pts-3.qscap"},
        {"/dev/serial/by-id/usb-FTDI_Dual:RS232-if00",
         "2026-12-21_13-05-09_usb-FTDI_Dual_RS232-if00.qscap"},
        {"COM 3 ö", "2026-12-21_13-05-09_COM_3___.qscap"},
        {"", "2026-12-21_13-05-09_port.qscap"},
        {"/dev/", "2026-12-21_13-05-09_port.qscap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(RecordingName(when, c.port), c.name);
        EXPECT_TRUE(IsRecordingName(c.name));
    }
    // Near misses: another extension, a space between date and time, and the index file that lies
    // beside a capture.
    for (const char* other :
         {"run.qscap", "2026-12-21_13-05-09_x.trace", "2026-12-21 13-05-09_x.qscap",
          "2026-12-21_13-05-09_x.qscap.qsidx", "notes.txt"})
        EXPECT_FALSE(IsRecordingName(other)) << other;
    // The number that tells two recordings of one second apart must not hide the file from
    // tidying.
    EXPECT_TRUE(IsRecordingName("2026-12-21_13-05-09_ttyUSB0-2.qscap"));
}

TEST(FlightRecorder, TidyingRemovesTheOldestRecordingsUntilTheRestFitAndNothingElse) {
    TempDir dir;
    const std::string folder = dir.path().string();
    const std::string kib(1024, 'x');
    dir.write("2026-01-01_00-00-00_ttyUSB0.qscap", kib);
    dir.write("2026-01-01_00-00-00_ttyUSB0.qscap.qsidx", kib);  // goes with its capture
    dir.write("2026-01-02_00-00-00_ttyUSB0.qscap", kib);
    dir.write("2026-01-03_00-00-00_ttyUSB0.qscap", kib);
    dir.write("2026-01-04_00-00-00_ttyUSB0.qscap", kib);
    dir.write("my notes.qscap", kib + kib + kib);  // the user's own: never counted or touched
    // The oldest but one is still being written by another viewer.
    capture::CaptureRecorder other;
    std::string reason;
    // The plain file written above makes way so that the recorder creates this name itself.
    std::filesystem::remove(dir.file("2026-01-02_00-00-00_ttyUSB0.qscap"));
    ASSERT_TRUE(other.Begin(dir.file("2026-01-02_00-00-00_ttyUSB0.qscap"), reason)) << reason;
    const std::string current = dir.file("2026-01-04_00-00-00_ttyUSB0.qscap");

    // Three files go but the result is 2, as the index file removed with its capture is not
    // counted. The capture still being written stays although it is older than the one of January
    // 3rd.
    EXPECT_EQ(TidyRecordings(folder, 2 * 1024, current), 2u);
    EXPECT_EQ(TempDir::names(folder),
              (std::vector<std::string>{"2026-01-02_00-00-00_ttyUSB0.qscap",
                                        "2026-01-04_00-00-00_ttyUSB0.qscap", "my notes.qscap"}));
    // With 1 MiB allowed everything fits, so nothing is removed.
    EXPECT_EQ(TidyRecordings(folder, 1u << 20, current), 0u);
    other.Finish(reason);
}

TEST(FlightRecorder, TheFolderAndTheAmountComeFromTheSettingsFile) {
    TempDir dir;
    const char* state = std::getenv("XDG_STATE_HOME");
    // A copy is taken because setenv may invalidate what getenv returned; later the pointer is
    // only compared with null.
    const std::string saved = state != nullptr ? state : "";
    setenv("XDG_STATE_HOME", dir.file("state").c_str(), 1);
    ConfigFile file(wxString::FromUTF8(dir.write("q.ini", "[Settings]\n")));
    RecordingOptions options = RecordingOptionsFrom(file);
    EXPECT_EQ(options.folder, dir.file("state") + "/wxQuillscope/captures");
    // Without RecordKeepGiB the limit is 10 GiB. The shift is done in 64 bits, as the value does
    // not fit in 32.
    EXPECT_EQ(options.keepBytes, uint64_t{10} << 30);
    setenv("XDG_STATE_HOME", "relative/state", 1);  // counts as unset
    EXPECT_EQ(RecordingOptionsFrom(file).folder,
              std::string(std::getenv("HOME")) + "/.local/state/wxQuillscope/captures");

    ConfigFile set(wxString::FromUTF8(
        dir.write("r.ini", "[Settings]\nRecordFolder=/srv/traces\nRecordKeepGiB=2\n")));
    options = RecordingOptionsFrom(set);
    EXPECT_EQ(options.folder, "/srv/traces");
    EXPECT_EQ(options.keepBytes, uint64_t{2} << 30);
    // Zero switches recording off altogether.
    ConfigFile off(wxString::FromUTF8(dir.write("s.ini", "[Settings]\nRecordKeepGiB=0\n")));
    FlightRecorder recorder;
    recorder.SetOptions(RecordingOptionsFrom(off));
    EXPECT_FALSE(recorder.Enabled());
    // A variable that was unset is removed again; setting it to the empty copy would leave it
    // defined for later tests.
    if (state != nullptr)
        setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
}

TEST(FlightRecorder, TwoTracesOfOneSecondGetTwoFilesAndTheFolderIsMadePrivate) {
    TempDir dir;
    FlightRecorder recorder;
    // Neither level of this path exists yet, so both must be created on the way.
    recorder.SetOptions({dir.file("deep/captures"), 1u << 30});
    FlightRecorder::Start start;
    start.port = "/dev/ttyACM0";
    std::string reason;
    ASSERT_TRUE(recorder.Begin(start, reason)) << reason;
    const std::string first = recorder.Path();
    ASSERT_TRUE(recorder.Finish(1, reason)) << reason;
    ASSERT_TRUE(recorder.Begin(start, reason)) << reason;
    const std::string second = recorder.Path();
    ASSERT_TRUE(recorder.Finish(2, reason)) << reason;
    // Most often both began within one second: the second then has "-2".
    EXPECT_NE(first, second);
    EXPECT_TRUE(IsRecordingName(std::filesystem::path(second).filename().string())) << second;
    // owner_all is 0700. Comparing after the mask also demands that group and others have no
    // rights, so a folder made with 0755 would fail.
    EXPECT_EQ(std::filesystem::status(dir.file("deep/captures")).permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

}  // namespace
