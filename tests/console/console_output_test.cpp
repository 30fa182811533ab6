// SPDX-License-Identifier: MIT
// The console's output when the link reader writes it: never a wait, nothing lost or reordered,
// and the descriptor it shares with the shell left as it was.
#include "console/console_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/pty_pair.h"

namespace {

std::string read_all(int fd) {
    std::string got;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        got.append(buffer, static_cast<size_t>(n));
    return got;
}

// A pipe nobody reads fills: what does not fit stays for the main thread's Flush.
TEST(ConsoleOutput, FlushIfReadyWritesWhatAFullPipeTakesAndLeavesTheRest) {
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const int flags = fcntl(ends[1], F_GETFL);
    std::string sent;
    {
        ConsoleOutput output(ends[1]);
        bool everything = true;
        for (int i = 0; i < 5000 && everything; ++i) {
            const std::string row = "row " + std::to_string(i) + " of a stalled pager\n";
            sent += row;
            output.Append(row, false);
            everything = output.FlushIfReady();
        }
        EXPECT_FALSE(everything) << "the pipe never filled";
        EXPECT_FALSE(output.Failed());
        EXPECT_FALSE(output.FlushIfReady()) << "still full: nothing waits";
        EXPECT_EQ(fcntl(ends[1], F_GETFL), flags) << "the shared descriptor stays blocking";
        fcntl(ends[0], F_SETFL, O_NONBLOCK);
        std::string got = read_all(ends[0]);  // the pager reads again
        ASSERT_TRUE(output.Flush());
        got += read_all(ends[0]);
        EXPECT_TRUE(got == sent) << got.size() << " of " << sent.size() << " bytes";
    }
    close(ends[0]);
    close(ends[1]);
}

TEST(ConsoleOutput, FlushIfReadyWritesToTerminalsAndFiles) {
    testing_support::PtyPair terminal;
    const int slave = terminal.OpenDevice();
    {
        ConsoleOutput output(slave);
        output.Append("on the terminal\n", false);
        EXPECT_TRUE(output.FlushIfReady());
    }
    EXPECT_NE(terminal.Read(1000).find("on the terminal"), std::string::npos);
    close(slave);

    FILE* file = tmpfile();
    ASSERT_NE(file, nullptr);
    {
        ConsoleOutput output(fileno(file));
        output.Append("in the file\n", false);
        EXPECT_TRUE(output.FlushIfReady());
    }
    lseek(fileno(file), 0, SEEK_SET);
    EXPECT_EQ(read_all(fileno(file)), "in the file\n");
    fclose(file);
}

}  // namespace
