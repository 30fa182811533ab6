#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <regex>
#include <string>

#include "core/console_sink.h"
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

}  // namespace
