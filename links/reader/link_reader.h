// SPDX-License-Identifier: MIT
// The link reader: reads the open link (link.h) on a thread that never waits for its consumer,
// and keeps a lost link coming back.
//
// link_reader_loop is the loop itself, for a thread the caller owns (the desktop viewer's
// reception thread); LinkReader runs it on a thread of its own into a LinkRing (the console).
// The loop blocks in link_read_wait with no time-out: it wakes for bytes, for the loss of the
// link and for link_interrupt (which ends it when stop() holds). After each read it compares
// the adapter's error counters and reports every change (a link that keeps none is asked
// again once a second). When the link is lost it reports
// "Port NAME lost" with the reason, and, with reconnect on, tries link_reopen every
// retry_ms until the name opens again ("Port NAME reopened"); while waiting it sleeps in
// link_sleep, so a lost port costs a few wake-ups a second and nothing else. A link the owner
// closes is never reopened (link.h); the loop then waits for the next link_open. A source that
// can wait (a file, a FIFO: link_can_wait) at its end is reported once, after its last bytes,
// as "Port NAME ended"; the loop then waits for the owner to open or close the link.
//
// Backpressure: LinkReader's ring takes a serial line's or the dongle's reads as they come
// (dropping and reporting what does not fit), but waits for room before it takes a read of a
// source that can wait, so such a source is read only as fast as it is consumed and loses
// nothing. A sink of the caller's may block in Received for the same reason.
//
// Threads: the loop runs on one thread; the sink's calls come from that thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

#include "links/reader/link_event.h"
#include "links/reader/link_ring.h"

struct LinkReaderOptions {
    // Asked each time the link is found lost and before each attempt: may change at any time
    // (the desktop viewer's AutoReconnect setting). Null means always.
    std::function<bool()> reconnect;
    int retry_ms = 250;
    size_t read_size = 64 * 1024;  // bytes asked for per read
};

class LinkReaderSink {
  public:
    virtual ~LinkReaderSink() = default;
    // One read's bytes, as soon as the read returned.
    virtual void Received(const uint8_t* bytes, size_t count) = 0;
    virtual void Event(const LinkEvent& event) = 0;
};

// Runs until stop() is true; stop is tested after every wake-up. To end it from another
// thread, make stop() true and then call link_interrupt().
void link_reader_loop(LinkReaderSink& sink, const LinkReaderOptions& options,
                      const std::function<bool()>& stop);

// The loop on a thread of its own, into a ring: each read's bytes stamped with clock().
class LinkReader {
  public:
    using Clock = int32_t (*)();
    LinkReader(LinkRing& ring, LinkReaderOptions options, Clock clock);
    ~LinkReader();  // Stop
    LinkReader(const LinkReader&) = delete;
    LinkReader& operator=(const LinkReader&) = delete;

    void Start();
    // Ends the loop and waits for the thread; at most one read or retry pause later. Any
    // thread but the reader's; safe to call twice.
    void Stop();

  private:
    class RingSink;
    LinkRing& ring_;
    LinkReaderOptions options_;
    Clock clock_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
