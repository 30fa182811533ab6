// SPDX-License-Identifier: MIT
// The console viewer with captures and the options of test rigs: recording, replay, the end
// conditions with their exit codes, the output forms, the port list.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_writer.h"
#include "console/options.h"
#include "sim/sequence_check.h"
#include "sim/trace_generator.h"
#include "tests/support/child_process.h"
#include "tests/support/pty_pair.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_builder.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::PtyPair;
using testing_support::TempDir;
using testing_support::trace;

// The text behind each // is what the viewer prints for that id, followed by the arguments: id 1
// with the byte 1 shows as "tick 1".
const char kMessages[] =
    "#define TICK 1 // tick\n#define BOOT 2 // boot complete\n#define ASSERT 3 // ASSERT failed\n";

// Gives each test its own folder, which is also the child's working folder, so relative names such
// as run.qscap and messages.h mean files in there.
class ConsoleCapture : public ::testing::Test {
  protected:
    ConsoleCapture() { dir.write("messages.h", kMessages); }
    ~ConsoleCapture() override { ::close(devnull); }

    std::unique_ptr<ChildProcess> Start(std::vector<std::string> args) {
        // The program comes first, as argv[0]; the caller's arguments keep their order behind it.
        args.insert(args.begin(), QUILLSCOPE_CONSOLE);
        return std::make_unique<ChildProcess>(args, dir.path().string(), devnull);
    }
    // Runs the viewer to its end; returns its exit code.
    int Run(std::vector<std::string> args, std::unique_ptr<ChildProcess>& child) {
        // The child is handed back so that the caller can read its output after the exit. A child
        // from an earlier Run is dropped here, so check its output before the next call.
        child = Start(std::move(args));
        return child->Wait(20s);
    }

    // A capture of five rows, 500 ms apart, made with messages.h: tick 1, boot complete, tick 2,
    // ASSERT failed 42, tick 3.
    std::string FiveRows() {
        const std::string path = dir.file("five.qscap");
        capture::CaptureFile file;
        std::string reason;
        // EXPECT and not ASSERT: gtest's fatal checks return without a value, which a function
        // returning a string cannot do.
        EXPECT_TRUE(file.Begin(path, reason)) << reason;
        // The header's text goes into the capture itself, which is why the tests can replay it
        // without naming a message file.
        file.Definitions({0, {{"messages.h", kMessages}}}, reason);
        // Ties stamp 1000 to the wall time 2025-12-21T13:05:10.000Z, in milliseconds. The row with
        // stamp 1500 is therefore expected at 13:05:10.500.
        file.WallClock({1766322310000, 1000, 0}, reason);
        const std::string rows[] = {
            trace([] {
                qt_msg(1);
                qt_u8(1);
            }),
            trace([] { qt_msg(2); }),
            trace([] {
                qt_msg(1);
                qt_u8(2);
            }),
            trace([] {
                qt_msg(3);
                qt_i32(42);
            }),
            trace([] {
                qt_msg(1);
                qt_u8(3);
            }),
        };
        // Starts at 1000 and not at 0, to show that times count from the first row: the last stamp
        // is 3000 and prints as 2.000.
        uint32_t stamp = 1000;
        for (const std::string& row : rows) {
            // One packet per row, so that each row carries its own stamp.
            file.Packet(stamp, reinterpret_cast<const uint8_t*>(row.data()), row.size(), reason);
            stamp += 500;
        }
        EXPECT_TRUE(file.Commit(reason)) << reason;
        return path;
    }

    TempDir dir;
    int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
};

std::vector<std::string> folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The text form's lines of FiveRows, the first n of them, each ended. No keyboard is taken
// (standard input is /dev/null), so no banner stands before them.
std::string five_lines(int n) {
    const char* lines[] = {"  0.000: tick 1\n", "  0.500: boot complete\n", "  1.000: tick 2\n",
                           "  1.500: ASSERT failed 42\n", "  2.000: tick 3\n"};
    std::string out = "\n";
    for (int i = 0; i < n; ++i)
        out += lines[i];
    return out;
}

TEST_F(ConsoleCapture, EndConditionsAndTheirExitCodes) {
    const std::string five = FiveRows();
    struct Case {
        std::vector<std::string> options;
        int exitCode;
        int lines;  // of the five printed
    };
    // The first row that matches ends the run: 3 for --fail-on, 0 for --pass-on. A run that ends
    // without a match gives 2 if it waited for a --pass-on row, otherwise 0. For "(tick|boot)
    // [2c]", "tick 1" does not match but "boot c" does, hence two rows and code 3.
    const Case cases[] = {
        {{}, 0, 5},
        {{"--fail-on", "assert"}, 3, 4},  // letter case ignored, the row printed
        {{"--pass-on", "BOOT COMPLETE"}, 0, 2},
        {{"--fail-on", "ASSERT|HardFault", "--pass-on", "tick 3"}, 3, 4},
        {{"--pass-on", "tick 2", "--fail-on", "ASSERT"}, 0, 3},
        {{"--pass-on", "^boot", "--pass-on", "never"}, 0, 2},  // repeatable, anchored
        {{"--fail-on", "(tick|boot) [2c]"}, 3, 2},             // extended expressions
        {{"--pass-on", "never"}, 2, 5},  // ran out without the row it waits for
        {{"--rows", "2"}, 0, 2},
        {{"-n", "2", "--pass-on", "never"}, 2, 2},
        {{"--seconds", "1.2"}, 0, 3},  // the capture's own time: rows before 1.2 s
        {{"-s", "1.2", "--pass-on", "ASSERT"}, 2, 3},
        {{"--rows", "10", "--fail-on", "nothing"}, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        std::vector<std::string> args = c.options;
        args.push_back(five);
        std::unique_ptr<ChildProcess> child;
        EXPECT_EQ(Run(args, child), c.exitCode) << child->err();
        EXPECT_EQ(child->out(), five_lines(c.lines));
        EXPECT_EQ(child->err(), "");
    }
}

// Options are taken wherever they stand, "--" ends them; a file the capture's reader or
// writer cannot use says so, with exit code 1.
TEST_F(ConsoleCapture, OptionsAnywhereAndFilesThatCannotBeUsed) {
    const std::string five = FiveRows();
    std::unique_ptr<ChildProcess> child;
    EXPECT_EQ(Run({five, "-n", "2"}, child), 0) << child->err();
    EXPECT_EQ(child->out(), five_lines(2));
    EXPECT_EQ(Run({"--rows", "3", five, "--", "-n"}, child), 0);
    EXPECT_EQ(child->out(), "\n  0.000: msg id 1 1\n  0.500: msg id 2\n  1.000: msg id 1 2\n");
    EXPECT_EQ(child->err(),
              "ERROR: Failed to open the input file [-n]\n"
              "Failed to read include file \"-n\" (No such file or directory).\n"
              "Note: decoding with the message files on the command line, not with those kept in "
              "the capture.\n");

    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {{"--fail-on", "(", five}, "ERROR: Invalid regular expression [(]\n"},
        {{"--record", dir.file("no/such/folder/x.qscap"), five},
         "ERROR: Failed to write the capture file [" + dir.file("no/such/folder/x.qscap") +
             ": Cannot create a file in the folder: No such file or directory]\n"},
        {{"--log", dir.file("no/such/folder/x.log"), five},
         "ERROR: Failed to open the log [" + dir.file("no/such/folder/x.log") +
             ": No such file or directory]\n"},
        {{"--record", "/dev/null", five},
         "ERROR: Failed to write the capture file [/dev/null: The name is a device or a pipe, "
         "not a file]\n"},
        {{"--record", dir.path().string(), five},
         "ERROR: Failed to write the capture file [" + dir.path().string() +
             ": The name is a folder]\n"},
        {{"--record", "fifo", five},
         "ERROR: Failed to write the capture file [fifo: The name is a device or a pipe, not a "
         "file]\n"},
        {{"--log", "/dev/null", five},
         "ERROR: Failed to open the log [/dev/null: The name is a device or a pipe, not a "
         "file]\n"},
        {{dir.write("broken.qscap", std::string("\x89QSCAP\r\n\x02\x00\x00\x00", 12))},
         "ERROR: Failed to read the capture [" + dir.file("broken.qscap") +
             ": Unsupported capture version 2]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(Run(c.args, child), 1);
        EXPECT_EQ(child->out(), "");
        EXPECT_EQ(child->err(), c.err);
    }
    struct stat info {};
    EXPECT_TRUE(stat(dir.file("fifo").c_str(), &info) == 0 && S_ISFIFO(info.st_mode));
}

TEST_F(ConsoleCapture, OutputFormsOfTheSameRows) {
    const std::string five = FiveRows();
    std::unique_ptr<ChildProcess> child;
    EXPECT_EQ(Run({"--format", "jsonl", "--rows", "2", five}, child), 0);
    EXPECT_EQ(child->out(),
              "{\"t\":0.000,\"wall\":\"2025-12-21T13:05:10.000Z\",\"level\":1,\"id\":1,\"name\":"
              "\"tick\",\"args\":[{\"type\":\"u8\",\"value\":1}],\"text\":\"tick 1\"}\n"
              "{\"t\":0.500,\"wall\":\"2025-12-21T13:05:10.500Z\",\"level\":1,\"id\":2,\"name\":"
              "\"boot complete\",\"args\":[],\"text\":\"boot complete\"}\n");
    EXPECT_EQ(child->err(), "");  // the output holds rows only
    EXPECT_EQ(Run({"-f", "trace", "--fail-on", "assert", five}, child), 3);
    EXPECT_EQ(child->out(),
              "Timestamp,Level,Message\r\n0.000,1,\"tick 1\"\r\n0.500,1,\"boot complete\"\r\n"
              "1.000,1,\"tick 2\"\r\n1.500,1,\"ASSERT failed 42\"\r\n");
    EXPECT_EQ(Run({"-f", "csv", "-n", "2", five}, child), 0);
    EXPECT_EQ(child->out(),
              "t,wall,level,text\r\n0.000,2025-12-21T13:05:10.000Z,1,tick 1\r\n"
              "0.500,2025-12-21T13:05:10.500Z,1,boot complete\r\n");
    EXPECT_EQ(Run({"--timestamps", "delta", five}, child), 0);
    EXPECT_EQ(child->out(),
              "\n  0.000: tick 1\n  0.500: boot complete\n  0.500: tick 2\n"
              "  0.500: ASSERT failed 42\n  0.500: tick 3\n");
    EXPECT_EQ(Run({"-t", "wall", "-n", "2", five}, child), 0);
    EXPECT_EQ(child->out(),
              "\n2025-12-21T13:05:10.000Z: tick 1\n2025-12-21T13:05:10.500Z: boot complete\n");
    // The recording machine's time of day: the capture says it was at UTC.
    EXPECT_EQ(Run({"-t", "local", "-n", "2", five}, child), 0);
    EXPECT_EQ(child->out(), "\n13:05:10.000: tick 1\n13:05:10.500: boot complete\n");
    EXPECT_EQ(Run({"--hex", "--decimal", five}, child), 0);
    EXPECT_EQ(child->out(),
              "  0.000: cc 01 00 d1 01                                   |.....|\n"
              "  0.500: cc 02 00                                         |...|\n"
              "  1.000: cc 01 00 d1 02                                   |.....|\n"
              "  1.500: cc 03 00 d4 2a 00 00 00                          |....*...|\n"
              "  2.000: cc 01 00 d1 03                                   |.....|\n");
}

TEST_F(ConsoleCapture, ReplayAtTheRecordedPace) {
    const std::string five = FiveRows();
    // Start and not Run, because the output has to be looked at while the child is still
    // replaying.
    std::unique_ptr<ChildProcess> child = Start({"--pace", five});
    // The second row comes 0.5 s into the capture, the last one a second and a half later: when
    // the second shows, the last cannot have come yet.
    ASSERT_TRUE(child->WaitForStdout("boot complete"));
    EXPECT_EQ(child->out().find("tick 3"), std::string::npos);
    EXPECT_EQ(child->Wait(), 0);
    EXPECT_EQ(child->out(), five_lines(5));
}

// The simulator's numbered trace through the live viewer, recorded, then replayed.
TEST_F(ConsoleCapture, ReplayGivesTheRowsOfTheLiveRunByteForByte) {
    PtyPair link;
    const std::string sim = QUILLSCOPE_SOURCE_DIR "/sim/sim_messages.h";
    auto live = Start({"--record", "run.qscap", link.device(), "115200", sim});
    TraceGenerator generator({5, true});
    std::string bytes;
    for (uint32_t ms = 0; bytes.size() < (1u << 20); ms += 2)
        generator.Next(bytes, ms);
    // In pieces with pauses, so that the reads differ in size and the rows in time.
    std::thread writer([&] {
        for (size_t at = 0; at < bytes.size(); at += 50000) {
            link.Write(std::string_view(bytes).substr(at, 50000));
            std::this_thread::sleep_for(20ms);
        }
    });
    SequenceCheck seen;
    const bool all = live->WaitForOutput(
        [&](const std::string& out) {
            seen = SequenceCheck();
            seen.Scan(out);
            return seen.rows() >= generator.rows();
        },
        60s);
    writer.join();
    ASSERT_TRUE(all) << seen.rows() << " of " << generator.rows();
    ::kill(live->pid(), SIGTERM);
    EXPECT_EQ(live->Wait(), 128 + SIGTERM);
    EXPECT_EQ(live->Signal(), SIGTERM);
    EXPECT_TRUE(seen.Intact(generator.rows()))
        << seen.rows() << " rows, " << seen.skipped() << " skipped, " << seen.disordered()
        << " out of order, " << seen.unnumbered() << " without a number";

    std::unique_ptr<ChildProcess> replay;
    EXPECT_EQ(Run({"run.qscap"}, replay), 0) << replay->err();
    EXPECT_EQ(replay->err(), "");
    EXPECT_TRUE(replay->out() == live->out())
        << replay->out().size() << " bytes replayed, " << live->out().size() << " live";
}

// A run that ended by itself mid-read: its capture keeps the whole read, and a replay of it,
// with no end condition of its own, stops at the row the run stopped at.
TEST_F(ConsoleCapture, AReplayEndsWhereTheRecordedRunEndedByItself) {
    // Five rows in one read of a file given as the port.
    dir.write("five.bin", trace([] {
                  qt_msg(1);
                  qt_u8(1);
                  qt_msg(2);
                  qt_msg(1);
                  qt_u8(2);
                  qt_msg(3);
                  qt_i32(42);
                  qt_msg(1);
                  qt_u8(3);
              }));
    struct Case {
        std::vector<std::string> options;  // of the live run; the replay takes its form
        int exitCode;
        int lines;  // of the output, a header line included
    };
    const Case cases[] = {
        {{"-n", "9"}, 0, 6},  // ran out: nothing to stop at
        {{"-n", "2"}, 0, 3},
        {{"--fail-on", "ASSERT"}, 3, 5},
        {{"--pass-on", "boot"}, 0, 3},
        {{"-f", "jsonl", "--rows", "3"}, 0, 3},
        {{"-f", "csv", "--fail-on", "tick 2"}, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--record", "run.qscap", "./five.bin", "115200", "messages.h"});
        std::unique_ptr<ChildProcess> live;
        ASSERT_EQ(Run(args, live), c.exitCode) << live->err();
        EXPECT_EQ(std::count(live->out().begin(), live->out().end(), '\n'), c.lines);
        std::vector<std::string> form;
        if (c.options[0] == "-f") form = {"-f", c.options[1]};
        form.push_back("run.qscap");
        std::unique_ptr<ChildProcess> replay;
        EXPECT_EQ(Run(form, replay), 0) << replay->err();
        EXPECT_EQ(replay->err(), "");
        EXPECT_EQ(replay->out(), live->out());
        // With the run's own options the replay ends as the run did, exit code included.
        args = c.options;
        args.push_back("run.qscap");
        EXPECT_EQ(Run(args, replay), c.exitCode);
        EXPECT_EQ(replay->out(), live->out());
    }
    // The read is kept whole: the bytes after the stop are in the capture.
    std::unique_ptr<ChildProcess> hex;
    EXPECT_EQ(Run({"--hex", "run.qscap"}, hex), 0);
    EXPECT_NE(hex->out().find("cc 01 00 d1 03"), std::string::npos) << hex->out();

    // A comparison takes the rows the run showed: the first two, as a run of two rows has.
    dir.write("two.bin", trace([] {
                  qt_msg(1);
                  qt_u8(1);
                  qt_msg(2);
              }));
    std::unique_ptr<ChildProcess> child;
    ASSERT_EQ(Run({"--record", "two.qscap", "./two.bin", "115200", "messages.h"}, child), 0);
    ASSERT_EQ(
        Run({"-n", "2", "--record", "run.qscap", "./five.bin", "115200", "messages.h"}, child), 0);
    EXPECT_EQ(Run({"compare", "two.qscap", "run.qscap"}, child), 0) << child->out();
}

TEST_F(ConsoleCapture, ACaptureKeepsItsTextsAfterTheHeaderChanged) {
    PtyPair link;
    dir.write("tracemsg", "listed.h\n");
    dir.write("listed.h", "#define EXTRA 9 // from the list file\n");
    auto live = Start({"--record", "run.qscap", link.device(), "115200", "messages.h"});
    link.Write(trace([] {
        qt_msg(2);
        qt_msg(9);
        qt_msg(3);
        qt_i32(7);
    }));
    ASSERT_TRUE(live->WaitForStdout("ASSERT failed 7"));
    ::kill(live->pid(), SIGINT);
    EXPECT_EQ(live->Wait(), 128 + SIGINT);
    const std::string texts =
        "\n  0.000: boot complete\n  0.000: from the list file\n  0.000: ASSERT failed 7\n";

    dir.write("messages.h", "#define BOOT 2 // BOOT DONE\n");
    std::remove(dir.file("listed.h").c_str());
    std::unique_ptr<ChildProcess> replay;
    EXPECT_EQ(Run({"run.qscap"}, replay), 0);
    EXPECT_EQ(replay->out(), texts);
    EXPECT_EQ(replay->err(), "");
    // Headers given on the command line win, and the viewer says so.
    EXPECT_EQ(Run({"run.qscap", "messages.h"}, replay), 0);
    EXPECT_EQ(replay->out(), "\n  0.000: BOOT DONE\n  0.000: msg id 9\n  0.000: msg id 3 7\n");
    EXPECT_EQ(replay->err(),
              "Note: decoding with the message files on the command line, not with those kept in "
              "the capture.\n");
}

TEST_F(ConsoleCapture, ARecordingThatCannotBeWrittenKeepsTheFormerFileAndTheTrace) {
    const std::string path = dir.write("run.qscap", "the former file");
    PtyPair link;
    std::unique_ptr<ChildProcess> live;
    {
        // The child keeps the limit: its writes fail as on a full disk.
        testing_support::FileSizeLimit limit(64 << 10);
        live = Start({"--record", path, link.device(), "115200", "messages.h"});
    }
    const std::string row = trace([] {
        qt_msg(1);
        qt_u8(1);
    });
    std::string many;
    while (many.size() < (1u << 20))
        many += row;
    link.Write(many);
    link.Write(trace([] { qt_msg(3); }));
    EXPECT_TRUE(live->WaitForOutput(
        [](const std::string& out) { return out.find("ASSERT failed") != std::string::npos; },
        30s));
    ::kill(live->pid(), SIGTERM);
    EXPECT_EQ(live->Wait(), 128 + SIGTERM);
    EXPECT_EQ(live->err(), "ERROR: Failed to write the capture file [" + path +
                               ": Cannot write the file: File too large]\n");
    EXPECT_EQ(TempDir::read(path), "the former file");
}

// A recording is evidence: killed with -9 halfway, the viewer leaves the capture under its
// own name, readable up to its last whole record, and no hidden file; a capture cut inside a
// record shows every row before the cut, then says why it stops.
TEST_F(ConsoleCapture, ARecordingKilledHalfwayReadsUpToItsLastRecord) {
    PtyPair link;
    auto live = Start({"--record", "run.qscap", link.device(), "115200", "messages.h"});
    for (uint8_t n = 1; n <= 5; ++n) {
        link.Write(trace([n] {
            qt_msg(1);
            qt_u8(n);
        }));
        std::this_thread::sleep_for(150ms);  // rows of their own
    }
    ASSERT_TRUE(live->WaitForStdout("tick 5"));
    std::this_thread::sleep_for(1500ms);  // the recorder's interval has passed
    ::kill(live->pid(), SIGKILL);
    live->Wait();
    EXPECT_EQ(folder_entries(dir.path().string()),
              (std::vector<std::string>{"messages.h", "run.qscap"}));
    std::unique_ptr<ChildProcess> replay;
    EXPECT_EQ(Run({"run.qscap"}, replay), 0) << replay->err();
    EXPECT_EQ(std::count(replay->out().begin(), replay->out().end(), '\n'), 6) << replay->out();
    EXPECT_NE(replay->out().find("tick 5\n"), std::string::npos);

    std::string bytes = TempDir::read(dir.file("run.qscap"));
    bytes.resize(bytes.size() - 2);  // inside the last packet
    const std::string cut = dir.write("cut.qscap", bytes);
    EXPECT_EQ(Run({"cut.qscap"}, replay), 1);
    EXPECT_NE(replay->out().find("tick 4\n"), std::string::npos) << replay->out();
    EXPECT_EQ(replay->out().find("tick 5"), std::string::npos);
    EXPECT_EQ(replay->err(),
              "ERROR: Failed to read the capture [cut.qscap: The capture ends inside a record]\n");
}

// An oracle that runs without its texts would pass or fail on "msg id" rows: with --fail-on,
// --pass-on or --strict a header that cannot be read, or that adds nothing, ends the run before
// the trace; without them the trace starts as it always did.
TEST_F(ConsoleCapture, AnOracleWithoutItsHeaderEndsBeforeTheTrace) {
    dir.write("empty.h", "// no definitions\n");
    dir.write("trace.bin", trace([] { qt_msg(3); }));
    const struct {
        std::vector<std::string> options;
        const char* header;
        int exitCode;
        const char* reason;
    } cases[] = {
        {{"--fail-on", "ASSERT"},
         "ids_typo.h",
         1,
         "ERROR: Failed to open the input file [ids_typo.h]\n"
         "Failed to read include file \"ids_typo.h\" (No such file or directory).\n"},
        {{"--pass-on", "boot"},
         "empty.h",
         1,
         "No trace definitions found in include file \"empty.h\".\n"},
        {{"--strict"},
         "ids_typo.h",
         1,
         "ERROR: Failed to open the input file [ids_typo.h]\n"
         "Failed to read include file \"ids_typo.h\" (No such file or directory).\n"},
        {{},
         "ids_typo.h",
         0,
         "ERROR: Failed to open the input file [ids_typo.h]\n"
         "Failed to read include file \"ids_typo.h\" (No such file or directory).\n"},
        {{"--fail-on", "ASSERT"}, "messages.h", 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"./trace.bin", "115200", c.header, "messages.h"});
        std::unique_ptr<ChildProcess> child;
        EXPECT_EQ(Run(args, child), c.exitCode) << child->err();
        if (c.exitCode == 1) {
            EXPECT_EQ(child->err(), std::string(c.reason) +
                                        "ERROR: Every header must load with --strict, --fail-on, "
                                        "--pass-on and the timing checks; the trace did not "
                                        "start\n");
            EXPECT_EQ(child->out(), "");
        } else {
            EXPECT_EQ(child->err(), c.reason);
            EXPECT_NE(child->out().find("ASSERT failed"), std::string::npos);
        }
    }
}

// The end conditions match a row, whose line end is none of its text, so an anchored pattern
// matches a text row that ended with CR LF; a header named twice is read once.
TEST_F(ConsoleCapture, OraclesMatchTheRowWithoutItsLineEnd) {
    dir.write("trace.bin", trace([] { qt_text("dbg: idle\r\n"); }));
    dir.write("tracemsg", "messages.h\n");
    std::unique_ptr<ChildProcess> child;
    EXPECT_EQ(Run({"--pass-on", "idle$", "./trace.bin", "115200", "messages.h"}, child), 0);
    EXPECT_EQ(child->out(), "\ndbg: idle\n");
    EXPECT_EQ(child->err(), "");  // messages.h read once: no "No trace definitions found"
    EXPECT_EQ(Run({"--pass-on", "idle.$", "./trace.bin", "115200", "messages.h"}, child), 2);
}

// --log: the output as shown, appended run after run.
TEST_F(ConsoleCapture, TheLogTakesTheOutputAsShownRunAfterRun) {
    const std::string five = FiveRows();
    std::unique_ptr<ChildProcess> child;
    EXPECT_EQ(Run({"--log", "run.log", "-n", "2", five}, child), 0) << child->err();
    EXPECT_EQ(Run({five, "--log", "run.log", "-n", "1", "-f", "csv"}, child), 0) << child->err();
    EXPECT_EQ(TempDir::read(dir.file("run.log")),
              five_lines(2) + "t,wall,level,text\r\n0.000,2025-12-21T13:05:10.000Z,1,tick 1\r\n");
}

TEST_F(ConsoleCapture, TimeLimitOnALiveLink) {
    PtyPair link;
    for (const auto& [options, code] :
         {std::pair{std::vector<std::string>{"-s", "0.3"}, 0},
          std::pair{std::vector<std::string>{"-s", "0.3", "--pass-on", "x"}, 2}}) {
        std::vector<std::string> args = options;
        args.insert(args.end(), {link.device(), "115200", "messages.h"});
        std::unique_ptr<ChildProcess> child;
        EXPECT_EQ(Run(args, child), code);
        EXPECT_EQ(child->out(), "");
    }
}

// The ports differ between machines, so only the form is checked: a name, a tab and a description,
// neither of them empty.
TEST_F(ConsoleCapture, ListShowsEachPortWithADescription) {
    std::unique_ptr<ChildProcess> child;
    EXPECT_EQ(Run({"--list"}, child), 0);
    size_t lines = 0;
    // Walks through the lines that end in a newline; the condition sets end, and the next line
    // starts one behind it.
    for (size_t at = 0, end; (end = child->out().find('\n', at)) != std::string::npos;
         at = end + 1, ++lines) {
        const std::string line = child->out().substr(at, end - at);
        const size_t tab = line.find('\t');
        EXPECT_TRUE(tab != std::string::npos && tab > 0 && tab + 1 < line.size()) << line;
    }
    // No ports at all is accepted. Otherwise the output must end in a newline, as the loop above
    // does not see an unfinished last line.
    EXPECT_EQ(child->out().empty() || child->out().back() == '\n', true);
}

}  // namespace

namespace {

// Wall-clock records beyond any calendar (a damaged or hand-made capture) are left out with the
// reason before any time is worked out from them, and the rows are all shown, in the time of
// the line clock; under UBSan nothing overflows.
TEST_F(ConsoleCapture, AWallClockOutsideTheYears1970To9999IsLeftOutAndTheRowsShown) {
    for (const int64_t unixMs : {std::numeric_limits<int64_t>::max(), int64_t{1} << 62, int64_t{-1},
                                 std::numeric_limits<int64_t>::min()}) {
        SCOPED_TRACE(unixMs);
        std::string bytes;
        capture::AppendFileHeader(bytes);
        capture::AppendDefinitions({0, {{"messages.h", kMessages}}}, bytes);
        const size_t at = bytes.size();
        capture::AppendWallClock({unixMs, 1000, 50400}, bytes);
        const std::string row = trace([] { qt_msg(2); });
        capture::AppendPacket(1000, reinterpret_cast<const uint8_t*>(row.data()), row.size(),
                              bytes);
        const std::string path = dir.write("extreme.qscap", bytes);
        // The text form with its wall-clock column; JSON Lines, whose rows carry a wall field.
        const struct {
            std::vector<std::string> options;
            const char* row;
        } forms[] = {{{"--timestamps", "wall"}, "  0.000: boot complete"},
                     {{"--format", "jsonl"}, "{\"t\":0.000,\"level\":1"}};
        for (const auto& form : forms) {
            SCOPED_TRACE(form.options[1]);
            std::unique_ptr<ChildProcess> child;
            std::vector<std::string> args = form.options;
            args.push_back(path);
            EXPECT_EQ(Run(args, child), 0);
            EXPECT_NE(child->out().find(form.row), std::string::npos) << child->out();
            const std::string notice = "ERROR: The capture's wall clock was left out [" + path +
                                       ": Wall-clock time outside the years 1970 to 9999 at "
                                       "byte " +
                                       std::to_string(at) + "]\n";
            EXPECT_NE(child->err().find(notice), std::string::npos) << child->err();
            EXPECT_EQ(child->err().find("runtime error"), std::string::npos) << child->err();
        }
    }
}

}  // namespace
