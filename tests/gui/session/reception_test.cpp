// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gui/session/serial_task.h"
#include "links/link.h"
#include "tests/links/cpu_time.h"
#include "tests/support/local_time.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::PtyPair;

struct Taken {
    std::string bytes;
    std::vector<TracePacket> packets;
};

int32_t ms_since(Clock::time_point start) {
    return static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

template <typename Condition>
bool wait_for(Condition condition, std::chrono::milliseconds deadline = 5s) {
    const Clock::time_point end = Clock::now() + deadline;
    while (!condition()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class Reception : public ::testing::Test {
  protected:
    void SetUp() override {
        task = new SerialTask;
        ASSERT_TRUE(task->Launch());
    }
    void TearDown() override {
        SerialTask::Stop(task);
        link_close();
    }

    void OpenLink() { ASSERT_EQ(link_open(pty.device().c_str(), 115200), LinkStatus::kOk); }

    // Dequeues as the GUI's timer does until count bytes are in or the deadline passes.
    Taken Take(size_t count) {
        Taken taken;
        wait_for([&] {
            TracePacket packet{};
            while ((packet.length = task->Dequeue(packet.data, packet.stamp)) > 0) {
                taken.bytes.append(reinterpret_cast<const char*>(packet.data),
                                   static_cast<size_t>(packet.length));
                taken.packets.push_back(packet);
            }
            return taken.bytes.size() >= count;
        });
        return taken;
    }

    PtyPair pty;
    SerialTask* task = nullptr;
};

TEST_F(Reception, BlocksOfAtMost64BytesStampedByTheClockAndNeverMergedWithLaterBytes) {
    OpenLink();
    std::string first;
    for (int i = 0; i < 100; ++i)
        first += static_cast<char>(i);
    const int32_t before = task->ClockTime();
    pty.Write(first);
    const Taken a = Take(100);
    const int32_t after = task->ClockTime();
    ASSERT_EQ(a.bytes, first);
    EXPECT_GE(a.packets.size(), 2u);
    int32_t previous = before;
    for (const TracePacket& p : a.packets) {
        EXPECT_GE(p.length, 1);
        EXPECT_LE(p.length, kTracePacketSize);
        EXPECT_GE(p.stamp, previous);
        EXPECT_LE(p.stamp, after);
        previous = p.stamp;
    }

    pty.Write("later");
    const Taken b = Take(5);
    EXPECT_EQ(b.bytes, "later") << "the later bytes come in packets of their own";
}

TEST_F(Reception, EmptyQueueGivesNothingAndLeavesTheStampAlone) {
    unsigned char buffer[kTracePacketSize];
    int32_t stamp = -12345;
    EXPECT_EQ(task->Dequeue(buffer, stamp), 0);
    EXPECT_EQ(stamp, -12345);
    OpenLink();
    EXPECT_EQ(task->Dequeue(buffer, stamp), 0);
    EXPECT_EQ(stamp, -12345);
}

TEST_F(Reception, ResetDropsWaitingPacketsRestartsTheClockAndTakesTheTimeOfDay) {
    OpenLink();
    pty.Write("dropped");
    ASSERT_TRUE(wait_for([&] { return task->QueuedPackets() > 0; }));
    ASSERT_TRUE(wait_for([&] { return task->ClockTime() >= 150; }));

    const int32_t dayBefore = testing_support::local_ms_of_day();
    const Clock::time_point resetAt = Clock::now();
    task->Reset();
    const int32_t dayAfter = testing_support::local_ms_of_day();
    EXPECT_EQ(task->QueuedPackets(), 0u);
    if (dayAfter >= dayBefore) {  // not across midnight
        EXPECT_GE(task->wallClockBase(), dayBefore);
        EXPECT_LE(task->wallClockBase(), dayAfter);
    }

    pty.Write("kept");
    const Taken taken = Take(4);
    ASSERT_EQ(taken.bytes, "kept") << "nothing of the dropped packets is delivered";
    // A clock that had not restarted would read at least 150 more.
    EXPECT_GE(taken.packets.front().stamp, 0);
    EXPECT_LE(taken.packets.front().stamp, ms_since(resetAt) + 1);
}

TEST_F(Reception, PausedTimeIsLeftOutOfLaterStamps) {
    OpenLink();
    ASSERT_TRUE(wait_for([&] { return task->ClockTime() >= 20; }));
    // Pausing as the window does: the link goes first, then the clock.
    link_close();
    task->PauseClock();
    const int32_t frozen = task->ClockTime();
    task->PauseClock();  // nested: keeps the first reading
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(task->ClockTime(), frozen);

    OpenLink();
    task->ResumeClock();  // once is enough, however often it was paused
    const Clock::time_point resumedAt = Clock::now();
    pty.Write("after");
    const Taken taken = Take(5);
    ASSERT_EQ(taken.bytes, "after");
    EXPECT_TRUE(wait_for([&] { return task->ClockTime() > frozen + 10; })) << "running again";
    EXPECT_GE(taken.packets.front().stamp, frozen);
    EXPECT_LE(taken.packets.front().stamp, frozen + ms_since(resumedAt) + 1)
        << "the 300 ms of the pause are not counted";

    // Resuming a running clock changes nothing.
    const int32_t running = task->ClockTime();
    const Clock::time_point at = Clock::now();
    task->ResumeClock();
    const int32_t later = task->ClockTime();
    EXPECT_GE(later, running);
    EXPECT_LE(later, running + ms_since(at) + 1);
}

TEST_F(Reception, NoLinkOpenCostsAlmostNoProcessorTime) {
    const double cpuStart = testing_support::process_cpu_ms();
    const Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(500ms);
    const double cpu = testing_support::process_cpu_ms() - cpuStart;
    const double wall = ms_since(start);
    EXPECT_LT(cpu, wall / 4) << "a loop polling a closed link without yielding takes a core";
}

// Stop must end the loop whatever the link does; a loop stuck in a read would hang here.
TEST(ReceptionStop, EndsTheThreadWithOrWithoutALinkAndFreesWaitingPackets) {
    enum class Link { none, silent, waitingPackets };
    const char* const names[] = {"no link", "silent link", "packets waiting"};
    for (Link link : {Link::none, Link::silent, Link::waitingPackets}) {
        SCOPED_TRACE(names[static_cast<int>(link)]);
        PtyPair pty;
        SerialTask* task = new SerialTask;
        ASSERT_TRUE(task->Launch());
        if (link != Link::none) {
            ASSERT_EQ(link_open(pty.device().c_str(), 115200), LinkStatus::kOk);
        }
        if (link == Link::waitingPackets) {
            pty.Write(std::string(1000, 'w'));
            ASSERT_TRUE(wait_for([&] { return task->QueuedPackets() > 0; }));
        }
        const Clock::time_point start = Clock::now();
        SerialTask::Stop(task);
        EXPECT_EQ(task, nullptr);
        EXPECT_LT(ms_since(start), 1000) << "the stop request waits for one read at most";
        link_close();
    }
}

TEST(ReceptionStop, ATaskThatNeverRanIsDisposedOf) {
    SerialTask* task = new SerialTask;
    SerialTask::Stop(task);
    EXPECT_EQ(task, nullptr);
    SerialTask::Stop(task);  // null: nothing to do
}

TEST_F(Reception, CounterPatternArrivesCompleteAndInOrder) {
    OpenLink();
    constexpr size_t kTotal = 300000;
    std::thread target([&] {
        std::string bytes(kTotal, '\0');
        for (size_t i = 0; i < kTotal; ++i)
            bytes[i] = static_cast<char>(i % 251);
        pty.Write(bytes);
    });
    const Taken taken = Take(kTotal);
    target.join();
    ASSERT_EQ(taken.bytes.size(), kTotal);
    for (size_t i = 0; i < kTotal; ++i) {
        ASSERT_EQ(static_cast<unsigned char>(taken.bytes[i]), i % 251) << "at byte " << i;
    }
    for (const TracePacket& p : taken.packets) {
        ASSERT_LE(p.length, kTracePacketSize);
    }
}

// What the GUI thread does to the task and the link while data streams in (pauses, resets,
// reopening, taking), for ThreadSanitizer to watch.
TEST_F(Reception, PausesResetsAndReopenedLinksWhileDataStreams) {
    OpenLink();
    // The target must never block: while the link is closed nobody drains the terminal.
    fcntl(pty.master(), F_SETFL, fcntl(pty.master(), F_GETFL) | O_NONBLOCK);
    std::atomic<bool> stop{false};
    std::thread target([&] {
        const std::string block(200, 's');
        while (!stop) {
            if (::write(pty.master(), block.data(), block.size()) <= 0) {
                pollfd room{pty.master(), POLLOUT, 0};
                poll(&room, 1, 5);
            }
        }
    });
    long bytes = 0;
    for (int round = 0; round < 30; ++round) {
        const Clock::time_point end = Clock::now() + 5ms;
        while (Clock::now() < end) {
            unsigned char buffer[kTracePacketSize];
            int32_t stamp = -1;
            const int n = task->Dequeue(buffer, stamp);
            ASSERT_GE(n, 0);
            ASSERT_LE(n, kTracePacketSize);
            if (n > 0) {
                EXPECT_GE(stamp, 0);
            }
            bytes += n;
        }
        link_close();
        task->PauseClock();
        OpenLink();
        task->ResumeClock();
        if (round % 3 == 0) task->Reset();
    }
    stop = true;
    target.join();
    EXPECT_GT(bytes, 0);
}

// With reconnect and link events on: "lost" and "reopened" come in their place among the
// packets, and the rows after the replug follow them.
TEST_F(Reception, ALostPortIsReopenedAndItsEventsComeBetweenThePackets) {
    task->SetLinkEvents(true);
    task->SetAutoReconnect(true);
    PtyPair adapter;
    const std::string& port = adapter.device();
    ASSERT_EQ(link_open(port.c_str(), 115200), LinkStatus::kOk);
    adapter.Write("before");
    // A step of the GUI's tick: packets until an event stands in the way, then the event.
    std::string seen;
    auto tick = [&] {
        unsigned char buffer[kTracePacketSize];
        int32_t stamp = 0;
        for (int n; (n = task->Dequeue(buffer, stamp)) > 0;)
            seen.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
        LinkEvent event;
        while (task->TakeLinkEvent(event)) {
            seen += "[" + event.text + "]";
            for (int n; (n = task->Dequeue(buffer, stamp)) > 0;)
                seen.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
        }
    };
    EXPECT_TRUE(wait_for([&] {
        tick();
        return seen == "before";
    })) << seen;
    adapter.Unplug();
    const std::string lost = "before[Port " + port + " lost]";
    EXPECT_TRUE(wait_for([&] {
        tick();
        return seen == lost;
    })) << seen;
    adapter.Plug();
    const std::string reopened = lost + "[Port " + port + " reopened]";
    EXPECT_TRUE(wait_for([&] {
        tick();
        return seen == reopened;
    })) << seen;
    adapter.Write("after");
    EXPECT_TRUE(wait_for([&] {
        tick();
        return seen == reopened + "after";
    })) << seen;
    link_close();
}

// A GUI thread that takes nothing until a megabyte has been read, through a queue of 16 KiB: a
// FIFO waits for it and loses nothing; a terminal cannot wait, so the reads that do not fit are
// dropped and said in their place, with the count of their bytes, and later bytes come as ever.
TEST(ReceptionQueue, ItIsBoundedATerminalsLossIsSaidInPlaceAndAFifoLosesNothing) {
    enum class Source { kFifo, kTerminal };
    for (const Source source : {Source::kFifo, Source::kTerminal}) {
        SCOPED_TRACE(source == Source::kFifo ? "FIFO" : "terminal");
        std::string sent;
        for (int i = 0; sent.size() < (1u << 20); ++i)
            sent += "row " + std::to_string(i) + "\n";
        testing_support::TempDir dir;
        PtyPair pty;
        const std::string port = source == Source::kTerminal ? pty.device() : dir.file("source");
        if (source == Source::kFifo) {
            ASSERT_EQ(mkfifo(port.c_str(), 0600), 0);
        }
        SerialTask* task = new SerialTask(16 << 10);
        task->SetLinkEvents(true);
        ASSERT_TRUE(task->Launch());
        ASSERT_EQ(link_open(port.c_str(), 115200), LinkStatus::kOk);
        std::thread writer([&] {
            if (source == Source::kTerminal)
                pty.Write(sent);
            else
                std::ofstream(port, std::ios::binary) << sent;  // waits for the reader
        });
        if (source == Source::kTerminal) writer.join();  // all of it went past the full queue
        std::this_thread::sleep_for(100ms);

        // Taken as the tick takes it: packets, then the event that stands before the next one.
        std::string kept;
        uint64_t reported = 0;
        std::vector<std::string> events;
        const auto take = [&] {
            unsigned char buffer[kTracePacketSize];
            int32_t stamp = 0;
            for (int n; (n = task->Dequeue(buffer, stamp)) > 0;)
                kept.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
            LinkEvent event;
            while (task->TakeLinkEvent(event)) {
                events.push_back(event.text);
                if (event.kind == LinkEventKind::kReaderTooSlow) {
                    EXPECT_EQ(event.text,
                              std::to_string(event.bytes) + " bytes lost: reader too slow");
                    reported += event.bytes;
                }
                for (int n; (n = task->Dequeue(buffer, stamp)) > 0;)
                    kept.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
            }
        };
        EXPECT_TRUE(wait_for(
            [&] {
                take();
                return kept.size() + reported == sent.size();
            },
            10s))
            << kept.size() << " + " << reported << " of " << sent.size();
        if (writer.joinable()) writer.join();
        if (source == Source::kTerminal) {
            EXPECT_GT(reported, 0u);
            EXPECT_EQ(reported, task->DroppedBytes());
            EXPECT_FALSE(events.empty());
            // What was kept is the stream's beginning, then whole reads of it, in order.
            EXPECT_TRUE(sent.compare(0, 1000, kept, 0, 1000) == 0);
            pty.Write("after");
            EXPECT_TRUE(wait_for([&] {
                take();
                return kept.size() >= 5 && kept.compare(kept.size() - 5, 5, "after") == 0;
            }));
        } else {
            EXPECT_TRUE(kept == sent) << kept.size() << " of " << sent.size();
            EXPECT_EQ(task->DroppedBytes(), 0u);
            // The reader finds the end only after the last bytes, which may be taken first.
            EXPECT_TRUE(wait_for([&] {
                take();
                return !events.empty();
            }));
            EXPECT_EQ(events, std::vector<std::string>{"Port " + port + " ended"});
        }
        EXPECT_EQ(task->QueuedPackets(), 0u);
        SerialTask::Stop(task);
        link_close();
    }
}

}  // namespace
