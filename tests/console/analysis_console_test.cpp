// SPDX-License-Identifier: MIT
// The console's answers from a trace: --stats, the timing checks of --expect and --expect-rate
// (live and replayed, with their verdicts and exit codes), and `quillscope compare` over pairs
// of captures with known differences.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "capture/capture_format.h"
#include "capture/capture_writer.h"
#include "tests/support/child_process.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace_builder.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::PtyPair;
using testing_support::TempDir;
using testing_support::trace;

// Used twice: written to disk as messages.h for runs that name the header, and embedded in every
// capture so that a replay knows the texts. The checks and expected reports quote these texts, so
// a change here must be carried through to them.
const char kMessages[] =
    "#define REQ 1 // Request\n#define REPLY 2 // Reply\n#define BEGIN 3 // Begin transaction\n"
    "#define STEP 4 // Step\n#define END 5 // End transaction\n#define HB 6 // Heartbeat\n"
    "#define SENSOR 7 // Sensor reading\n";

// The numbers must stay equal to those in kMessages: packets are built from these ids, while the
// checks find the rows by the texts defined there.
enum : uint16_t { kReq = 1, kReply = 2, kBegin = 3, kStep = 4, kEnd = 5, kBeat = 6, kSensor = 7 };

// One packet of a capture: its stamp and bytes.
struct Packet {
    // In milliseconds. Reports count time from the first row, so in a capture that starts at 1000
    // the stamp 1107 is shown as 0.107 s.
    uint32_t stamp;
    // Built with trace(), or with message() for a message without arguments. The live test also
    // joins several such strings into one write.
    std::string bytes;
};

std::string message(uint16_t id) {
    return trace([id] { qt_msg(id); });
}

// Gives each test its own directory and two helpers: Capture writes a finished capture there, and
// Run starts the console with that directory as its working directory, so files can be named
// without a path.
class ConsoleAnalysis : public ::testing::Test {
  protected:
    ConsoleAnalysis() { dir.write("messages.h", kMessages); }
    ~ConsoleAnalysis() override { ::close(devnull); }

    // A capture of the packets, made with messages.h; with an end record when end is not 0.
    std::string Capture(const std::string& name, const std::vector<Packet>& packets,
                        uint32_t end = 0) {
        // A second capture of the same name in one test would land on the same path, so tests that
        // loop over cases put a counter into the name.
        const std::string path = dir.file(name);
        capture::CaptureFile file;
        std::string reason;
        EXPECT_TRUE(file.Begin(path, reason)) << reason;
        // Because the header travels inside the capture, the tests can replay it with no header on
        // the command line and still match on texts such as Request.
        file.Definitions({0, {{"messages.h", kMessages}}}, reason);
        file.WallClock({1766322310000, 1000, 0}, reason);
        // Packets go in as given, with no sorting here, so a caller that builds them out of time
        // order has to sort them first.
        for (const Packet& p : packets)
            file.Packet(p.stamp, reinterpret_cast<const uint8_t*>(p.bytes.data()), p.bytes.size(),
                        reason);
        // The end record lets a trace last longer than its last packet, which decides whether an
        // unanswered request has waited too long. As 0 stands for none, an end at stamp 0 cannot
        // be asked for.
        if (end != 0) {
            std::string record;
            capture::AppendEnd(end, record);
            file.Write(record, reason);
        }
        // A failure is recorded but does not stop the test, so the path is returned even then and
        // the run that follows is likely to fail as well.
        EXPECT_TRUE(file.Commit(reason)) << reason;
        return path;
    }

    // Returns the exit code and leaves the process in child for its output. Each call replaces the
    // previous process, so output needed after the next run must be copied first.
    int Run(std::vector<std::string> args, std::unique_ptr<ChildProcess>& child) {
        args.insert(args.begin(), QUILLSCOPE_CONSOLE);
        // The null device serves as the child's input, so a run that reads its keyboard meets end
        // of file at once instead of waiting for keys.
        child = std::make_unique<ChildProcess>(args, dir.path().string(), devnull);
        return child->Wait(30s);
    }

    TempDir dir;
    // Opened before the constructor's body runs and kept for the whole test, since every Run hands
    // this same descriptor to its child.
    int devnull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
};

// The report after the trace: what follows the last row's line.
std::string report_of(const std::string& out) {
    // Both searches include the line break before the heading, so a heading at the very start of
    // the output is not found. A missing heading gives npos, the largest size_t, so the minimum
    // picks whichever heading is present, or the earlier of the two.
    const size_t at = out.find("\nTiming checks:");
    const size_t stats = out.find("\nStatistics:");
    const size_t from = std::min(at, stats);
    // The + 1 drops the line break that was matched, so the report starts with its heading. With
    // neither heading the result is empty.
    return from == std::string::npos ? "" : out.substr(from + 1);
}

TEST_F(ConsoleAnalysis, TimingChecksOfAReplayAtTheirBoundaries) {
    struct Case {
        const char* name;
        std::vector<std::string> check;
        std::vector<Packet> packets;
        uint32_t end;  // the capture's end record, 0 for none
        int exitCode;
    };
    // Pairs on either side of each limit: "within 5ms" still accepts 5 and fails at 6, while "<
    // 50ms" accepts 49 and fails at 50. A request without a reply passes if the trace ends at
    // 1005, because its time has not yet run out, and fails at 1006.
    const Case cases[] = {
        {"a reply exactly 5 ms after",
         {"--expect", "Request -> Reply within 5ms"},
         {{1000, message(kReq)}, {1005, message(kReply)}},
         0,
         0},
        {"5 ms + 1",
         {"--expect", "Request -> Reply within 5ms"},
         {{1000, message(kReq)}, {1006, message(kReply)}},
         0,
         3},
        {"the trace ends 5 ms after the request",
         {"--expect", "Request -> Reply within 5ms"},
         {{1000, message(kReq)}},
         1005,
         0},
        {"it ends 6 ms after: no reply came",
         {"--expect", "Request -> Reply within 5ms"},
         {{1000, message(kReq)}},
         1006,
         3},
        {"a block of 49 ms",
         {"--expect", "Begin* .. End* < 50ms"},
         {{1000, trace([] { qt_msg_open(kBegin); })}, {1049, trace([] { qt_msg_close(kEnd); })}},
         0,
         0},
        {"a block of 50 ms",
         {"--expect", "Begin* .. End* < 50ms"},
         {{1000, trace([] { qt_msg_open(kBegin); })}, {1050, trace([] { qt_msg_close(kEnd); })}},
         0,
         3},
        {"ten heartbeats a second",
         {"--expect-rate", "Heartbeat 8..12/s"},
         [] {
             // Stamps 1000 to 3000 in steps of 100, both ends included: 21 beats, a steady ten a
             // second inside 8..12.
             std::vector<Packet> v;
             for (uint32_t ms = 0; ms <= 2000; ms += 100)
                 v.push_back({1000 + ms, message(kBeat)});
             return v;
         }(),
         0,
         0},
        {"heartbeats that stop",
         {"--expect-rate", "Heartbeat 8..12/s"},
         [] {
             // Ten beats, the last at 1900. The end record at 4000 then adds 2.1 s of silence, and
             // it is this silence that must break the lower bound, as the beats themselves keep
             // the right pace.
             std::vector<Packet> v;
             for (uint32_t ms = 0; ms < 1000; ms += 100)
                 v.push_back({1000 + ms, message(kBeat)});
             return v;
         }(),
         4000,
         3},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Capture("case" + std::to_string(n++) + ".qscap", c.packets, c.end);
        std::vector<std::string> args = c.check;
        args.push_back(path);
        std::unique_ptr<ChildProcess> child;
        // Exit code 3 means that a check failed; 0 means that all of them held.
        EXPECT_EQ(Run(args, child), c.exitCode) << child->out() << child->err();
        const std::string report = report_of(child->out());
        // rfind with position 0 can match only at the start, so this asks whether the report
        // begins with the heading and an indented verdict.
        EXPECT_EQ(report.rfind("Timing checks:\n  ", 0), 0u) << child->out();
        EXPECT_NE(report.find(c.exitCode == 0 ? "  pass  " : "  FAIL  "), std::string::npos);
    }
}

TEST_F(ConsoleAnalysis, AViolationsReportNamesItsRows) {
    // The first request is answered after 2 ms, the second after 7 ms, and the third not at all in
    // the 100 ms up to the end record: 2 of 3 violate, and 2 ms is the longest wait met. The
    // blocks from Reply to Request last 1100 - 1002 = 98 ms and 1300 - 1107 = 193 ms.
    const std::string path = Capture("late.qscap",
                                     {{1000, message(kReq)},
                                      {1002, message(kReply)},
                                      {1100, message(kReq)},
                                      {1107, message(kReply)},
                                      {1300, message(kReq)}},
                                     1400);
    std::unique_ptr<ChildProcess> child;
    EXPECT_EQ(
        Run({"--expect", "Request -> Reply within 5ms", "--expect", "Reply .. Request < 1s", path},
            child),
        3);
    // One failed check is enough for exit code 3 although the other passes. Only the first
    // violation is shown with its rows; the unanswered request in row 5 appears in the count
    // alone.
    EXPECT_EQ(report_of(child->out()),
              "Timing checks:\n"
              "  FAIL  Request -> Reply within 5ms: 2 of 3 rows not answered in time, the longest "
              "wait met 2 ms\n"
              "          row 3 at 0.100 s: Request\n"
              "          answered after 7 ms by\n"
              "          row 4 at 0.107 s: Reply\n"
              "  pass  Reply .. Request < 1s: 2 blocks, the longest 193 ms\n");

    EXPECT_EQ(Run({"--format", "jsonl", "--expect", "Request -> Reply within 5ms", path}, child),
              3);
    const std::string out = child->out();
    // Nothing is undecided here: the last request's limit passes at 1305, well before the end at
    // 1400.
    EXPECT_NE(out.find("{\"expect\":{\"check\":\"Request -> Reply within 5ms\",\"pass\":false,"
                       "\"checked\":3,\"violations\":2,\"undecided\":0,\"longest_ms\":2,"
                       "\"first\":{\"violation\":\"late\",\"row\":{\"row\":3,\"t\":0.100,"
                       "\"text\":\"Request\"},\"other\":{\"row\":4,\"t\":0.107,\"text\":\"Reply\"},"
                       "\"ms\":7}}}\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(Run({"--format", "csv", "--expect", "Request -> Reply within 5ms", path}, child), 3);
    EXPECT_EQ(child->out().find("Timing"), std::string::npos);  // CSV holds the rows alone
    // In CSV mode the verdict moves to the error stream, so a program that reads the rows never
    // meets a line that is not a row.
    EXPECT_NE(child->err().find("FAIL  Request -> Reply within 5ms"), std::string::npos);
}

TEST_F(ConsoleAnalysis, ATimingCheckNeedsEveryHeader) {
    // Without its texts a check would match "msg id" rows: the run ends before the trace.
    const std::string path = Capture("req.qscap", {{1000, message(kReq)}});
    std::unique_ptr<ChildProcess> child;
    EXPECT_EQ(Run({"--expect", "Request -> Reply within 5ms", path, "missing.h"}, child), 1);
    EXPECT_NE(child->err().find("Every header must load"), std::string::npos) << child->err();
    // An empty output shows that the run stopped before it printed even one row.
    EXPECT_EQ(child->out(), "");
    EXPECT_EQ(Run({"--stats", path, "missing.h"}, child), 0);  // statistics are no oracle
}

TEST_F(ConsoleAnalysis, StatisticsAtTheEnd) {
    std::vector<Packet> packets;
    for (int i = 0; i < 4; ++i) {
        // Gives -5, 5, 15 and 25: a negative minimum to prove the sign survives, and a mean of 40
        // / 4 = 10.
        const auto raw = static_cast<int16_t>(10 * i - 5);
        packets.push_back({1000 + 250u * i, trace([raw] {
                               qt_msg(kSensor);
                               qt_i16(raw);
                           })});
    }
    packets.push_back({1100, trace([] { qt_msg_open(kBegin); })});
    packets.push_back({1103, trace([] { qt_msg_close(kEnd); })});
    // The block at 1100 and 1103 was appended last but belongs after the first reading. Sorting
    // makes it rows 2 and 3 and the last reading row 6, as the expected report says. No two stamps
    // are equal, so the order is fully determined.
    std::sort(packets.begin(), packets.end(),
              [](const Packet& a, const Packet& b) { return a.stamp < b.stamp; });
    const std::string path = Capture("stats.qscap", packets);
    std::unique_ptr<ChildProcess> child;
    EXPECT_EQ(Run({"--stats", path}, child), 0);
    // Rates are counts over the whole span: 4 / 0.750 s = 5.33 and 1 / 0.750 s = 1.33. The trace
    // is shorter than 10 s, and the 10 s column shows the same figures.
    EXPECT_EQ(report_of(child->out()),
              "Statistics: 6 rows in 0.750 s\n"
              "    count   rate/s   10 s/s    first     last  message\n"
              "        4     5.33     5.33    0.000    0.750  Sensor reading\n"
              "              arg 1 i16: min -5 (row 1), max 25 (row 6), mean 10, last 25\n"
              "        1     1.33     1.33    0.100    0.100  Begin transaction\n"
              "              blocks: 1 closed, 0 open; ms min 3, median 3, p99 3, max 3\n"
              "        1     1.33     1.33    0.103    0.103  End transaction\n");
    EXPECT_EQ(Run({"--stats", "--format", "jsonl", path}, child), 0);
    EXPECT_NE(child->out().find(
                  "{\"stats\":{\"id\":7,\"name\":\"Sensor reading\",\"count\":4,\"rate\":"
                  "5.333333333333333,\"rate10s\":5.333333333333333,\"first\":0.000,\"firstRow\":1,"
                  "\"last\":0.750,\"lastRow\":6,\"args\":[{\"arg\":1,\"type\":\"i16\",\"count\":4,"
                  "\"min\":-5,\"minRow\":1,\"max\":25,\"maxRow\":6,\"mean\":10,\"last\":25}]}}\n"),
              std::string::npos)
        << child->out();
}

// The live run and the replay of its recording: the same rows, report and exit code.
TEST_F(ConsoleAnalysis, AReplayGivesTheLiveRunsVerdictByteForByte) {
    PtyPair link;
    // Shared by both runs, since their reports can only be equal if the same checks are given in
    // the same order.
    const std::vector<std::string> checks = {"--stats",
                                             "--expect",
                                             "Request -> Reply within 30ms",
                                             "--expect",
                                             "Begin* .. End* < 40ms",
                                             "--expect-rate",
                                             "Heartbeat 8..12/s"};
    std::vector<std::string> args = checks;
    // The recording has a relative name, so it lands in the child's working directory, where the
    // replay below finds it under the same name.
    args.insert(args.end(), {"--seconds", "2.5", "--record", "live.qscap", link.device(), "115200",
                             "messages.h"});
    // Started by hand instead of through Run, which would give it the null device as input and
    // wait for its end before the test could send anything.
    args.insert(args.begin(), QUILLSCOPE_CONSOLE);
    // A terminal handed over as the keyboard: the viewer takes it, and its banner says the
    // port is open.
    PtyPair keyboard(false);
    const int keys = keyboard.OpenDevice();
    ChildProcess live(args, dir.path().string(), keys);
    ::close(keys);
    const std::string banner = "Trace started, press Escape to abort\n";
    // An assertion that stops the test: nothing may be written to the link until the port is open,
    // or the first messages might not reach the trace.
    ASSERT_TRUE(live.WaitForStdout(banner)) << live.err();
    // Heartbeats every 100 ms, a request answered late now and then, blocks, and at the end a
    // request that nothing answers before the time runs out.
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step < 20; ++step) {
        // Each step is timed from the common start, so small delays do not add up over the 20
        // steps.
        std::this_thread::sleep_until(start + step * 100ms);
        std::string bytes = message(kBeat);
        // The reply follows one step later, about 100 ms against a limit of 30, which leaves ample
        // room for an uneven scheduler. Blocks likewise stay open for about 100 ms against a limit
        // of 40.
        if (step % 4 == 1) bytes += message(kReq);
        if (step % 4 == 2) bytes += message(kReply);
        if (step % 5 == 0) bytes += trace([] { qt_msg_open(kBegin); });
        if (step % 5 == 1) bytes += trace([] { qt_msg_close(kEnd); });
        link.Write(bytes);
    }
    // Sent about 1.9 s into a run of 2.5 s, so its 30 ms run out long before the trace ends. Step
    // 19 leaves no earlier request open.
    link.Write(message(kReq));
    ASSERT_EQ(live.Wait(20s), 3) << live.err();
    const std::string report = report_of(live.out());
    EXPECT_NE(report.find("FAIL  Request -> Reply within 30ms"), std::string::npos) << report;
    EXPECT_NE(report.find("no Reply within 30 ms"), std::string::npos) << report;

    std::unique_ptr<ChildProcess> replay;
    std::vector<std::string> again = checks;
    again.push_back("live.qscap");
    EXPECT_EQ(Run(again, replay), 3);
    // The live output starts with the banner, which a replay does not print, so it is cut off
    // before the comparison.
    EXPECT_EQ(replay->out(), live.out().substr(banner.size()));
}

// Rows of a run for compare: a heartbeat, a sensor reading and a transaction of two steps in
// each round, 10 ms apart.
std::vector<Packet> run_rows(int rounds) {
    std::vector<Packet> rows;
    uint32_t stamp = 1000;
    const auto add = [&](std::string bytes) {
        rows.push_back({stamp, std::move(bytes)});
        stamp += 10;
    };
    for (int r = 0; r < rounds; ++r) {
        // The round number makes each heartbeat unlike the others, which gives a comparison firm
        // points to line the runs up by.
        add(trace([r] {
            qt_msg(kBeat);
            qt_u32(static_cast<uint32_t>(r));
        }));
        add(trace([r] {
            qt_msg(kSensor);
            // Readings repeat every seven rounds, from 20 to 26.
            qt_float(20.0f + static_cast<float>(r % 7));
        }));
        add(trace([r] {
            qt_msg_open(kBegin);
            qt_u16(static_cast<uint16_t>(r));
        }));
        for (int s = 1; s <= 2; ++s)
            add(trace([s] {
                qt_msg(kStep);
                qt_u8(static_cast<uint8_t>(s));
            }));
        add(trace([] {
            qt_msg_close(kEnd);
            qt_str("ok");
        }));
    }
    return rows;
}

TEST_F(ConsoleAnalysis, CompareReportsKnownDifferencesWithTheirExitCodes) {
    const std::vector<Packet> base = run_rows(300);  // 1800 rows
    const std::string a = Capture("a.qscap", base);
    struct Case {
        const char* name;
        std::function<void(std::vector<Packet>&)> change;
        std::vector<std::string> options;
        int exitCode;
        std::vector<std::string> shows;  // lines or parts the report holds
    };
    const auto sensor_by = [](float by) {
        return [by](std::vector<Packet>& rows) {
            // Index 601 is 6 * 100 + 1, the sensor row of round 100, reported as row 602. Its
            // value is 20 + 100 % 7 = 22, so a change of 0.25 stays inside the tolerance of 0.5
            // and 0.75, giving 22.75, does not.
            rows[601].bytes = trace([by] {
                qt_msg(kSensor);
                qt_float(20.0f + 100 % 7 + by);
            });
        };
    };
    // Exit code 0 means the same within the tolerances, 1 means different. In the removed block,
    // index 1200 is the heartbeat of round 200, hence row 1201 and c8 in hexadecimal. The swap
    // exchanges only the bytes, so the stamps stay in order.
    const Case cases[] = {
        {"the same run",
         [](std::vector<Packet>&) {},
         {},
         0,
         {"1800 same, 0 changed, 0 missing, 0 added, 0 moved: the runs are the same within the "
          "tolerances"}},
        {"one message inserted",
         [](std::vector<Packet>& rows) {
             // The new row becomes row 901 of B and takes the stamp of the row it precedes, so no
             // time shifts and the insertion is the only difference. The hunk opens at 898, three
             // rows of context earlier.
             rows.insert(rows.begin() + 900, {rows[900].stamp, message(kReq)});
         },
         {},
         1,
         {"@@ A 898 B 898 @@\n", "\n+             901  Request\n", "1 added"}},
        {"a block of 100 removed",
         [](std::vector<Packet>& rows) { rows.erase(rows.begin() + 1200, rows.begin() + 1300); },
         {},
         1,
         {"\n-    1201          Heartbeat c8\n", "100 missing, 0 added"}},
        {"two messages swapped",
         [](std::vector<Packet>& rows) { std::swap(rows[300].bytes, rows[301].bytes); },
         {},
         1,
         {"(moved to B ", "(moved from A ", "1 moved"}},
        {"a value changed inside its tolerance",
         sensor_by(0.25f),
         {"--tolerance", "Sensor*:1=0.5"},
         0,
         {"0 changed"}},
        {"a value changed outside its tolerance",
         sensor_by(0.75f),
         {"--tolerance", "Sensor*:1=0.5"},
         1,
         {"\n~     602     602  Sensor reading {22.000000 -> 22.750000}\n", "1 changed"}},
        {"a value changed, its argument ignored",
         sensor_by(0.75f),
         {"--ignore-args", "Sensor*"},
         0,
         {"0 changed"}},
        {"a duration grown past the time tolerance",
         [](std::vector<Packet>& rows) {
             // Index 905 is 6 * 150 + 5, the End of round 150. Moving it and all later rows by 40
             // ms stretches that one block from 30 to 70 ms and leaves the others at 30. No row
             // changes, so only the time tolerance can make the runs differ.
             for (size_t i = 905; i < rows.size(); ++i)  // one End 40 ms late, the rest after
                 rows[i].stamp += 40;
         },
         {"--time-tolerance", "10ms"},
         1,
         {"  A 30 / 30 / 30, B 30 / 30 / 70 (0 / 0 / +40)  Begin transaction  (beyond the "
          "tolerance)\n",
          "0 changed, 0 missing, 0 added, 0 moved: the runs differ"}},
        {"the same duration, reported only",
         [](std::vector<Packet>& rows) {
             // The same shift without --time-tolerance: the durations are still printed, but they
             // do not affect the exit code.
             for (size_t i = 905; i < rows.size(); ++i)
                 rows[i].stamp += 40;
         },
         {},
         0,
         {"B 30 / 30 / 70 (0 / 0 / +40)  Begin transaction\n"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case changes a fresh copy, so the differences of one never carry into the next and
        // run A stays valid for all.
        std::vector<Packet> rows = base;
        c.change(rows);
        const std::string b = Capture("b" + std::to_string(n++) + ".qscap", rows);
        std::vector<std::string> args = {"compare"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {a, b});
        std::unique_ptr<ChildProcess> child;
        EXPECT_EQ(Run(args, child), c.exitCode) << child->err();
        // Runs that differ are a result, not an error, so the error stream stays empty even with
        // exit code 1.
        EXPECT_EQ(child->err(), "");
        for (const std::string& part : c.shows)
            EXPECT_NE(child->out().find(part), std::string::npos) << part << "\n" << child->out();
    }
}

TEST_F(ConsoleAnalysis, CompareInJsonLinesAndByText) {
    std::vector<Packet> rows = run_rows(50);
    const std::string a = Capture("a.qscap", rows);
    // Run A is already written, so only B gets the extra row. Index 100 is row 101, and its stamp
    // of 2000 lies 1.000 s after the first row.
    rows.insert(rows.begin() + 100, {rows[100].stamp, message(kReq)});
    const std::string b = Capture("b.qscap", rows);
    std::unique_ptr<ChildProcess> child;
    EXPECT_EQ(Run({"compare", "--format", "jsonl", a, b}, child), 1);
    const std::string out = child->out();
    EXPECT_EQ(out.rfind("{\"kind\":\"runs\",\"a\":", 0), 0u) << out;
    EXPECT_NE(
        out.find("\n{\"kind\":\"added\",\"b\":{\"row\":101,\"t\":1.000,\"text\":\"Request\"}}\n"),
        std::string::npos)
        << out;
    EXPECT_NE(out.find("\"added\":1,\"moved\":0,\"differs\":true}\n"), std::string::npos);

    // A capture and the .trace file of the same rows (the console's CSV) are the same run.
    EXPECT_EQ(Run({"--format", "trace", a}, child), 0);
    // The output has to be saved before the next Run, which replaces the child that holds it.
    dir.write("a.trace", child->out());
    // The block durations must also survive the way through the text file, so the three figures
    // for each run are checked as well as the exit code.
    EXPECT_EQ(Run({"compare", a, dir.file("a.trace")}, child), 0) << child->out();
    EXPECT_NE(
        child->out().find("  A 30 / 30 / 30, B 30 / 30 / 30 (0 / 0 / 0)  Begin transaction\n"),
        std::string::npos)
        << child->out();
    EXPECT_EQ(Run({"compare", dir.file("a.trace"), b}, child), 1);
    EXPECT_NE(child->out().find("\n+             101  Request\n"), std::string::npos)
        << child->out();
}

TEST_F(ConsoleAnalysis, CompareErrorsGiveExitCodeTwo) {
    // Two rounds are enough, as each case below must fail before anything is compared.
    const std::string a = Capture("a.qscap", run_rows(2));
    struct Case {
        std::vector<std::string> args;
        // A part to look for in the error output, not all of it, so messages can go on with
        // details that are not fixed here.
        std::string err;
    };
    const Case cases[] = {
        {{"compare", a}, "ERROR: compare needs two runs, A and B\n"},
        {{"compare", "--tolerance", "Sensor", a, a},
         "ERROR: --tolerance: 'Sensor' is no tolerance"},
        {{"compare", "--format", "xml", a, a}, "ERROR: --format takes text or jsonl\n"},
        {{"compare", a, dir.file("missing.qscap")},
         "ERROR: Failed to read the run [" + dir.file("missing.qscap") + ": "},
        {{"compare", a, a, dir.file("missing.h")}, "Failed to read include file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::unique_ptr<ChildProcess> child;
        // Code 2 keeps a comparison that could not be made apart from one that found differences,
        // which gives 1.
        EXPECT_EQ(Run(c.args, child), 2);
        EXPECT_NE(child->err().find(c.err), std::string::npos) << child->err();
        EXPECT_EQ(child->out(), "");
    }
    std::unique_ptr<ChildProcess> child;
    EXPECT_EQ(Run({"compare", "--help"}, child), 0);
    // Help that was asked for goes to the normal output with exit code 0, unlike the errors above,
    // which leave that output empty.
    EXPECT_EQ(child->out().rfind("Usage: quillscope compare [options] A B", 0), 0u);
}

}  // namespace
