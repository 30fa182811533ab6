// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/console_sink.h"
#include "core/decoder.h"
#include "core/msglist.h"
#include "sim/sequence_check.h"
#include "sim/trace_generator.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace {

uint32_t zero_tick() {
    return 1;
}

struct Decoded {
    std::string text;
    int32_t level;
};

Decoded decode(const std::string& bytes) {
    MessageTable table;
    EXPECT_GT(msgread(table, QUILLSCOPE_SOURCE_DIR "/sim/sim_messages.h"), 20);
    Decoder decoder(kConsoleRules);
    ConsoleSink sink(table, zero_tick);
    decoder.Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), sink);
    return {sink.Text(), decoder.nestLevel};
}

std::string generate(GeneratorOptions options, int events) {
    TraceGenerator generator(options);
    std::string bytes;
    for (int i = 0; i < events; ++i)
        generator.Next(bytes, static_cast<uint32_t>(i * 10));
    return bytes;
}

TEST(Simulator, EveryMessageIsInTheShippedHeaderAndBlocksClose) {
    const Decoded d = decode(generate({}, 3000));
    EXPECT_EQ(d.text.find("msg id"), std::string::npos);
    EXPECT_EQ(d.level, 0);
    for (const char* expected : {"System boot, firmware v2.4.1", "Sensor reading", "dbg: idle",
                                 " - Step", "Error: ", "User command", "Begin transaction"}) {
        EXPECT_NE(d.text.find(expected), std::string::npos) << expected;
    }
}

TEST(Simulator, SameSeedSameTraceOtherSeedOtherTrace) {
    EXPECT_EQ(generate({7, false}, 500), generate({7, false}, 500));
    EXPECT_NE(generate({7, false}, 500), generate({8, false}, 500));
}

TEST(Simulator, NumberedRowsCountUpWithoutGaps) {
    TraceGenerator generator({3, true});
    std::string bytes;
    for (int i = 0; i < 2000; ++i)
        generator.Next(bytes, 0);
    const std::string text = decode(bytes).text;

    std::regex number(R"((?:Seq |#)(\d+) )");
    uint64_t expected = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
         it != std::sregex_iterator(); ++it) {
        ASSERT_EQ(std::stoull((*it)[1]), expected);
        ++expected;
    }
    EXPECT_EQ(expected, generator.rows());

    // The checker the soak benchmarks use agrees, and sees one row dropped from the output.
    SequenceCheck whole;
    whole.Scan(text);
    EXPECT_TRUE(whole.Intact(generator.rows()));
    const size_t row = text.find("Seq 1000 ");
    ASSERT_NE(row, std::string::npos);
    std::string dropped = text;
    dropped.erase(text.rfind('\n', row) + 1, text.find('\n', row) - text.rfind('\n', row));
    SequenceCheck partial;
    partial.Scan(dropped);
    EXPECT_EQ(partial.Lost(generator.rows()), 1u);
    EXPECT_EQ(partial.disordered(), 0u);
}

TEST(Simulator, ProgramWritesTheGeneratedTraceToAFile) {
    testing_support::TempDir dir;
    const std::string capture = dir.file("capture.bin");
    const std::string command = std::string(QUILLSCOPE_SIM) + " -q -r 0 -n 200 -s 5 " + capture +
                                " > " + dir.file("stdout.txt");
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(testing_support::TempDir::read(dir.file("stdout.txt")), capture + "\n");

    TraceGenerator generator({5, false});
    std::string expected;
    while (generator.rows() < 200)
        generator.Next(expected, 0);
    // Uptime values differ; the row count and the sequence of message headers do not.
    const std::string written = testing_support::TempDir::read(capture);
    EXPECT_EQ(decode(written).text.size() > 0, true);
    std::regex stamp(R"(Heartbeat, uptime \(ms\) \d+)");
    EXPECT_EQ(std::regex_replace(decode(written).text, stamp, "H"),
              std::regex_replace(decode(expected).text, stamp, "H"));
}

// The simulator ends only once its reader has taken every byte: closing its pseudo-terminal
// any earlier would hang the reader up and throw away what the kernel still held.
TEST(Simulator, ReaderOfThePseudoTerminalGetsEveryRowBeforeTheSimulatorEnds) {
    constexpr int kRows = 200000;
    const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        testing_support::ChildProcess sim(
            {QUILLSCOPE_SIM, "-q", "--numbered", "-r", "0", "-n", std::to_string(kRows)}, "",
            devnull);
        ASSERT_TRUE(sim.WaitForStdout("\n"));
        const std::string device = sim.out().substr(0, sim.out().find('\n'));
        const int fd = open(device.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::string bytes;
        char buffer[4096];
        for (;;) {  // until the hang-up: read gives 0 or EIO
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            bytes.append(buffer, static_cast<size_t>(n));
        }
        close(fd);
        EXPECT_EQ(sim.Wait(), 0);
        SequenceCheck check;
        check.Scan(decode(bytes).text);
        EXPECT_EQ(check.Lost(kRows), 0u);
        EXPECT_TRUE(check.Intact(kRows));
    }
    close(devnull);
}

// The state letter of a process in /proc (R, S, D, Z, ...); 0 once it is gone.
char process_state(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return 0;
    return line[line.rfind(')') + 2];
}

bool gone(pid_t pid) {
    const char state = process_state(pid);
    return state == 0 || state == 'Z';
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// With --keep-open the port outlives the count: the reader has every row and no hang-up until
// the simulator is told to stop.
TEST(Simulator, KeepOpenHoldsThePortAfterTheCountUntilASignal) {
    constexpr int kRows = 50;
    const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    testing_support::ChildProcess sim(
        {QUILLSCOPE_SIM, "--numbered", "-r", "0", "-n", std::to_string(kRows), "--keep-open"}, "",
        devnull);
    ASSERT_TRUE(sim.WaitForStdout("\n"));
    const std::string device = sim.out().substr(0, sim.out().find('\n'));
    const int fd = open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::string bytes;
    const auto read_what_came = [&] {
        char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<size_t>(n));
    };
    const auto holding = [&] {
        return sim.err().find("keeping the port open") != std::string::npos;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!holding() && std::chrono::steady_clock::now() < until) {
        read_what_came();
        sim.WaitForOutput([&](const std::string&) { return holding(); },
                          std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(holding()) << sim.err();
    // The last event may take the count a few rows further: the simulator says how far.
    std::smatch sent;
    ASSERT_TRUE(std::regex_search(sim.err(), sent, std::regex(R"(, (\d+) rows;)")));
    const uint64_t rows = std::stoull(sent[1]);
    EXPECT_GE(rows, static_cast<uint64_t>(kRows));
    // The last bytes may still be on their way between the two ends of the terminal.
    const auto intact = [&] {
        SequenceCheck check;
        check.Scan(decode(bytes).text);
        return check.Intact(rows);
    };
    for (pollfd more{fd, POLLIN, 0}; !intact() && poll(&more, 1, 1000) > 0;)
        read_what_came();
    EXPECT_TRUE(intact());
    pollfd hangup{fd, 0, 0};
    EXPECT_EQ(poll(&hangup, 1, 0), 0) << "the port went away after the count";
    EXPECT_FALSE(gone(sim.pid()));

    kill(sim.pid(), SIGTERM);
    EXPECT_EQ(sim.Wait(std::chrono::seconds(1)), 128 + SIGTERM);
    close(fd);
    close(devnull);
}

// Whatever its port does, a blocked simulator ends at once on each stop signal: on a
// pseudo-terminal nobody reads, while it waits for a reader to take its last rows, and on a
// FIFO whose reader never reads.
TEST(Simulator, EndsOnEveryStopSignalWhileNobodyReads) {
    struct {
        const char* what;
        std::vector<std::string> options;
        bool fifo;
        int signal;
    } const cases[] = {
        {"pseudo-terminal full", {"-r", "0"}, false, SIGTERM},
        {"waiting for a reader of its last rows", {"-r", "0", "-n", "10"}, false, SIGINT},
        {"FIFO full", {"-r", "0"}, true, SIGHUP},
    };
    const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        std::vector<std::string> args = {QUILLSCOPE_SIM, "-q"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        int reader = -1;
        if (c.fifo) {
            ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
            reader = open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            args.push_back(dir.file("fifo"));
        }
        testing_support::ChildProcess sim(args, "", devnull);
        ASSERT_TRUE(sim.WaitForStdout("\n"));
        // Asleep: at full speed it can only be waiting for its port.
        ASSERT_TRUE(
            wait_until([&] { return process_state(sim.pid()) == 'S'; }, std::chrono::seconds(10)));
        kill(sim.pid(), c.signal);
        EXPECT_EQ(sim.Wait(std::chrono::seconds(1)), 128 + c.signal);
        if (reader >= 0) close(reader);
    }
    close(devnull);
}

// The processes a process has started (not their own children).
std::vector<pid_t> children_of(pid_t pid) {
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                       "/children");
    std::vector<pid_t> children;
    for (pid_t child; list >> child;)
        children.push_back(child);
    return children;
}

// scripts/run's watching: a SIGTERM to the script ends the viewer and the simulator with it.
TEST(Simulator, WatchingScriptEndedBySignalLeavesNoProcessBehind) {
    const int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    testing_support::ChildProcess script(
        {"/bin/bash", "-c",
         "source scripts/lib/simulated_target.sh && watch_simulated_target \"$0\" console",
         QUILLSCOPE_BUILD_DIR},
        QUILLSCOPE_SOURCE_DIR, devnull);
    ASSERT_TRUE(script.WaitForStdout("System boot")) << script.err();
    const std::vector<pid_t> children = children_of(script.pid());
    EXPECT_EQ(children.size(), 2u);  // the simulator and the console viewer
    kill(script.pid(), SIGTERM);
    EXPECT_EQ(script.Wait(std::chrono::seconds(1)), 128 + SIGTERM) << script.err();
    for (pid_t child : children) {
        EXPECT_TRUE(wait_until([&] { return gone(child); }, std::chrono::seconds(1))) << child;
        if (!gone(child)) kill(child, SIGKILL);  // not left running by a failed test either
    }
    close(devnull);
}

}  // namespace
