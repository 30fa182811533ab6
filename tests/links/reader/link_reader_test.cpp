// SPDX-License-Identifier: MIT
// The reader, its ring and its events: nothing lost while the consumer stalls, overflow counted
// and reported in place, a lost port reopened by name, adapter losses as texts.
#include "links/reader/link_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "links/link.h"
#include "links/reader/link_ring.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using testing_support::PtyPair;
using testing_support::TempDir;

int32_t zero_clock() {
    return 0;
}

// Everything the ring holds, bytes and event texts in order.
struct Drained {
    std::string bytes;
    std::vector<std::string> events;
};

// Pops until want bytes and events came or the deadline passed, waiting on the ring's
// descriptor as the console does.
Drained drain(LinkRing& ring, size_t want_bytes, size_t want_events) {
    Drained got;
    std::vector<uint8_t> bytes;
    LinkEvent event;
    int32_t stamp = 0;
    const auto until = std::chrono::steady_clock::now() + 10s;
    while ((got.bytes.size() < want_bytes || got.events.size() < want_events) &&
           std::chrono::steady_clock::now() < until) {
        switch (ring.Pop(bytes, stamp, event)) {
            case LinkRing::Item::kBytes:
                got.bytes.append(bytes.begin(), bytes.end());
                break;
            case LinkRing::Item::kEvent:
                got.events.push_back(event.text);
                break;
            case LinkRing::Item::kNone:
                if (ring.PrepareWait()) {
                    pollfd ready{ring.ReadyFd(), POLLIN, 0};
                    poll(&ready, 1, 100);
                }
                break;
        }
    }
    return got;
}

TEST(LinkRing, OverflowDropsWholeReadsCountsThemAndSaysSoInPlace) {
    LinkRing ring(64);  // room for 56 bytes of data and one 8-byte header
    const std::string a(20, 'a'), b(40, 'b'), c(30, 'c'), d(8, 'd');
    auto push = [&](const std::string& s) {
        return ring.PushBytes(reinterpret_cast<const uint8_t*>(s.data()), s.size(), 7);
    };
    EXPECT_TRUE(push(a));
    EXPECT_FALSE(push(b));  // 28 + 48 > 64
    EXPECT_FALSE(push(c));
    ring.PushEvent(link_lost_event("p", ""));
    EXPECT_EQ(ring.DroppedBytes(), 70u);
    const Drained first = drain(ring, 20, 2);
    EXPECT_EQ(first.bytes, a);
    EXPECT_EQ(first.events,
              (std::vector<std::string>{"70 bytes lost: reader too slow", "Port p lost"}));
    // Room again: a read that wraps round the end of the storage comes out whole.
    EXPECT_TRUE(push(b));
    EXPECT_TRUE(push(d));
    EXPECT_EQ(drain(ring, 48, 0).bytes, b + d);
    EXPECT_EQ(ring.UsedBytes(), 0u);
}

TEST(LinkRing, AProducerThatWaitsForRoomWakesWhenHalfTheRingIsFreeOrWhenCancelled) {
    LinkRing ring(100);
    const std::string read(22, 'r');  // 30 bytes with its header: three fit
    auto push = [&] {
        return ring.PushBytes(reinterpret_cast<const uint8_t*>(read.data()), read.size(), 0);
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(push());
    EXPECT_TRUE(ring.WaitForRoom(2)) << "what fits does not wait";
    std::atomic<bool> returned{false};
    std::thread producer([&] {
        EXPECT_TRUE(ring.WaitForRoom(read.size()));
        returned = true;
    });
    std::vector<uint8_t> bytes;
    LinkEvent event;
    int32_t stamp = 0;
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned);
    ASSERT_EQ(ring.Pop(bytes, stamp, event), LinkRing::Item::kBytes);  // 60 of 100 used
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(returned) << "room for one read, but the ring is more than half full";
    ASSERT_EQ(ring.Pop(bytes, stamp, event), LinkRing::Item::kBytes);
    producer.join();
    EXPECT_TRUE(returned);

    ASSERT_TRUE(push());
    ASSERT_TRUE(push());
    std::thread cancelled([&] { EXPECT_FALSE(ring.WaitForRoom(read.size())); });
    std::this_thread::sleep_for(20ms);
    ring.CancelWaits();
    cancelled.join();
    EXPECT_FALSE(ring.WaitForRoom(1)) << "cancelled for good";
    ring.CancelWaits(false);
    EXPECT_TRUE(ring.WaitForRoom(1));
}

// A consumer that records what it was handed directly, and on which thread.
struct Direct : LinkRing::DirectConsumer {
    bool Take(const uint8_t* bytes, size_t count, int32_t) override {
        taken.append(reinterpret_cast<const char*>(bytes), count);
        thread = std::this_thread::get_id();
        if (hold) {
            holding = true;
            std::this_thread::sleep_for(100ms);
        }
        return look;
    }
    std::string taken;
    std::thread::id thread;
    bool look = false;
    bool hold = false;
    std::atomic<bool> holding{false};
};

TEST(LinkRing, WhileTheConsumerWaitsAReadThatFindsTheRingEmptyIsHandedOverDirectly) {
    Direct direct;
    LinkRing ring(1024, &direct);
    auto push = [&](const char* text) {
        return ring.PushBytes(reinterpret_cast<const uint8_t*>(text), std::strlen(text), 0);
    };
    auto readable = [&] {
        pollfd ready{ring.ReadyFd(), POLLIN, 0};
        return poll(&ready, 1, 0) == 1;
    };
    ASSERT_TRUE(push("queued"));  // the consumer is busy: into the ring
    EXPECT_FALSE(ring.PrepareWait());
    EXPECT_EQ(drain(ring, 6, 0).bytes, "queued");
    EXPECT_TRUE(direct.taken.empty());

    ASSERT_TRUE(ring.PrepareWait());
    std::thread producer([&] { push("direct"); });
    producer.join();
    EXPECT_EQ(direct.taken, "direct");
    EXPECT_NE(direct.thread, std::this_thread::get_id());
    EXPECT_FALSE(readable()) << "the consumer's thread sleeps on";
    EXPECT_EQ(ring.UsedBytes(), 0u);

    direct.look = true;  // the consumer asks to be woken
    ASSERT_TRUE(push(", then look"));
    EXPECT_TRUE(readable());
    direct.look = false;

    // An event is queued; what comes after it keeps its place behind it.
    ring.PushEvent(link_lost_event("p", ""));
    ASSERT_TRUE(push("after"));
    ring.EndWait();
    const Drained rest = drain(ring, 5, 1);
    EXPECT_EQ(rest.events, std::vector<std::string>{"Port p lost"});
    EXPECT_EQ(rest.bytes, "after");
    EXPECT_EQ(direct.taken, "direct, then look");

    // The consumer's thread back from its wait waits for a hand-over in progress to end.
    ASSERT_TRUE(ring.PrepareWait());
    direct.hold = true;
    std::thread slow([&] { push("!"); });
    while (!direct.holding)
        std::this_thread::yield();
    const auto begin = std::chrono::steady_clock::now();
    ring.EndWait();
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 50ms);
    slow.join();
    ASSERT_TRUE(push("ring"));
    EXPECT_EQ(drain(ring, 4, 0).bytes, "ring") << "no hand-over after EndWait";
}

TEST(LinkEvents, AdapterCountersThatGrowBecomeOneTextEach) {
    TtyErrorCounts before;
    before.overrun = 3;
    before.framing = 9;
    TtyErrorCounts after = before;
    EXPECT_TRUE(adapter_loss_events(before, after).empty());
    after.overrun = 15;
    after.buffer_overrun = 1;
    after.parity = 2;
    after.framing = 4;  // went down: the driver reset it
    std::vector<std::string> texts;
    for (const LinkEvent& e : adapter_loss_events(before, after))
        texts.push_back(e.text);
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Link: 12 bytes lost by the adapter (overrun)",
                                        "Link: 1 byte lost by the adapter (buffer overrun)",
                                        "Link: 2 bytes lost by the adapter (parity error)"}));
}

class Reader : public ::testing::Test {
  protected:
    void TearDown() override {
        reader.Stop();
        link_close();
    }
    LinkRing ring;
    LinkReader reader{ring, LinkReaderOptions{}, zero_clock};
};

// The consumer takes nothing until 4 MB have gone through the pseudo-terminal, far more than
// the kernel buffers: every byte is in the ring, in order.
TEST_F(Reader, AStalledConsumerLosesNothing) {
    PtyPair pty;
    ASSERT_EQ(link_open(pty.device().c_str(), 115200), LinkStatus::kOk);
    reader.Start();
    std::string sent;
    for (int i = 0; sent.size() < (4u << 20); ++i)
        sent += "row " + std::to_string(i) + "\n";
    pty.Write(sent);
    const Drained got = drain(ring, sent.size(), 0);
    EXPECT_EQ(got.bytes.size(), sent.size());
    EXPECT_TRUE(got.bytes == sent);
    EXPECT_EQ(ring.DroppedBytes(), 0u);
}

// A consumer that takes nothing until a megabyte has been read, through a ring of 16 KiB: a
// file or a FIFO waits for it and loses nothing, then ends once; a terminal cannot wait, so
// the reader drops what does not fit and says how much.
TEST(ReaderBackpressure, SourcesThatCanWaitLoseNothingAndEndOnceATerminalReportsItsLoss) {
    enum class Source { kFile, kFifo, kTerminal };
    for (const Source source : {Source::kFile, Source::kFifo, Source::kTerminal}) {
        SCOPED_TRACE(static_cast<int>(source));
        std::string sent;
        for (int i = 0; sent.size() < (1u << 20); ++i)
            sent += "row " + std::to_string(i) + "\n";
        TempDir dir;
        PtyPair pty;
        std::string port = source == Source::kTerminal ? pty.device() : dir.file("source");
        if (source == Source::kFile) dir.write("source", sent);
        if (source == Source::kFifo) {
            ASSERT_EQ(mkfifo(port.c_str(), 0600), 0);
        }
        ASSERT_EQ(link_open(port.c_str(), 115200), LinkStatus::kOk);
        LinkRing ring(16 << 10);
        LinkReaderOptions options;
        options.read_size = 4096;
        LinkReader reader(ring, options, zero_clock);
        reader.Start();
        std::thread writer([&] {
            if (source == Source::kTerminal) pty.Write(sent);
            if (source != Source::kFifo) return;
            const int fd = ::open(port.c_str(), O_WRONLY | O_CLOEXEC);
            for (size_t at = 0; fd >= 0 && at < sent.size();) {
                const ssize_t n = ::write(fd, sent.data() + at, sent.size() - at);
                if (n <= 0) break;
                at += static_cast<size_t>(n);
            }
            if (fd >= 0) ::close(fd);
        });
        if (source == Source::kTerminal) writer.join();  // all of it went past the stalled ring
        std::this_thread::sleep_for(100ms);
        if (source == Source::kTerminal) {
            // What the reader kept, and what it could not keep said in place; the last
            // bytes the terminal buffered may still be on their way.
            Drained got;
            std::vector<uint8_t> bytes;
            LinkEvent event;
            int32_t stamp = 0;
            uint64_t reported = 0;
            const auto until = std::chrono::steady_clock::now() + 10s;
            while (got.bytes.size() + reported < sent.size() &&
                   std::chrono::steady_clock::now() < until) {
                const LinkRing::Item item = ring.Pop(bytes, stamp, event);
                if (item == LinkRing::Item::kNone) std::this_thread::sleep_for(5ms);
                if (item == LinkRing::Item::kBytes) got.bytes.append(bytes.begin(), bytes.end());
                if (item == LinkRing::Item::kEvent) {
                    EXPECT_EQ(event.kind, LinkEventKind::kReaderTooSlow) << event.text;
                    reported += event.bytes;
                }
            }
            EXPECT_GT(reported, 0u);
            EXPECT_EQ(reported, ring.DroppedBytes());
            EXPECT_EQ(got.bytes.size() + reported, sent.size());
        } else {
            const Drained got = drain(ring, sent.size(), 1);
            writer.join();
            EXPECT_TRUE(got.bytes == sent) << got.bytes.size() << " of " << sent.size();
            EXPECT_EQ(got.events, std::vector<std::string>{"Port " + port + " ended"});
            EXPECT_EQ(ring.DroppedBytes(), 0u);
            EXPECT_TRUE(link_ended());
            EXPECT_FALSE(link_lost());
            std::this_thread::sleep_for(50ms);
            std::vector<uint8_t> bytes;
            LinkEvent event;
            int32_t stamp = 0;
            EXPECT_EQ(ring.Pop(bytes, stamp, event), LinkRing::Item::kNone) << "said once";
        }
        if (writer.joinable()) writer.join();
        reader.Stop();
        link_close();
    }
}

TEST_F(Reader, ALostPortIsReportedAndReopenedByItsName) {
    PtyPair adapter;
    const std::string& port = adapter.device();
    ASSERT_EQ(link_open(port.c_str(), 115200), LinkStatus::kOk);
    reader.Start();
    adapter.Write("before");
    EXPECT_EQ(drain(ring, 6, 0).bytes, "before");
    adapter.Unplug();
    const Drained lost = drain(ring, 0, 1);
    ASSERT_EQ(lost.events, std::vector<std::string>{"Port " + port + " lost"});
    EXPECT_TRUE(link_lost());
    EXPECT_EQ(link_failure().status, LinkStatus::kGone);

    adapter.Plug();
    EXPECT_EQ(drain(ring, 0, 1).events, std::vector<std::string>{"Port " + port + " reopened"});
    adapter.Write("after");
    EXPECT_EQ(drain(ring, 5, 0).bytes, "after");
}

TEST_F(Reader, APortItsOwnerClosesIsNeverReopened) {
    PtyPair pty;
    ASSERT_EQ(link_open(pty.device().c_str(), 115200), LinkStatus::kOk);
    reader.Start();
    pty.Unplug();
    EXPECT_EQ(drain(ring, 0, 1).events.size(), 1u);
    link_close();  // the owner lets go (Pause): the reader must stay off the port
    EXPECT_FALSE(link_lost());
    EXPECT_EQ(link_reopen(), LinkStatus::kFailed);
    EXPECT_FALSE(link_isopen());
}

}  // namespace
