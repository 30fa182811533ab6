// SPDX-License-Identifier: MIT
// The buffer between a link reader and its consumer: each read's bytes with the one clock
// reading taken for that read, and the reader's events, in the order they happened.
//
// The ring has a fixed size (16 MiB by default, allocated once; pages are only touched as they
// fill). A stalled consumer costs ring space, never bytes, until the ring is full; from then on
// whole reads are dropped, counted, and reported in place as a "N bytes lost: reader too slow"
// event (one per run of drops). Events themselves are never dropped. A producer whose source
// can wait (a file, a FIFO) waits for room instead (WaitForRoom), so nothing is ever dropped.
//
// Waiting: the consumer blocks in poll on ReadyFd together with whatever else it waits for
// (its keyboard); PrepareWait arms it, and the next push makes it readable. Nothing polls.
//
// Direct hand-over: a consumer may also take reads on the producer's thread while its own
// thread waits (a DirectConsumer). From PrepareWait until EndWait, a read that finds the ring
// empty goes to the DirectConsumer at once instead of into the ring, and the consumer's thread
// sleeps on: a trickle of reads costs one wake-up each (the reader's) instead of two.
//
// Threads: one producer thread (PushBytes, PushEvent, WaitForRoom; DirectConsumer::Take) and
// one consumer thread (Pop, PrepareWait, EndWait); the counters and CancelWaits may be used
// from any thread. One short lock per call.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "links/reader/link_event.h"
#include "links/wake_fd.h"

class LinkRing {
  public:
    static constexpr size_t kDefaultCapacity = size_t{16} << 20;

    // What the consumer does with a read on the producer's thread.
    class DirectConsumer {
      public:
        virtual ~DirectConsumer() = default;
        // One read's bytes with their stamp, in their turn among the ring's items; called on
        // the producer's thread while the consumer's thread waits, never at the same time as
        // the consumer's own work. Must not block: a producer held up here reads nothing, and
        // a serial line cannot wait. Returns true when the consumer's thread must look now
        // (ReadyFd then becomes readable).
        virtual bool Take(const uint8_t* bytes, size_t count, int32_t stamp) = 0;
    };

    // consumer: null for none, else it must outlive the ring's use.
    explicit LinkRing(size_t capacity = kDefaultCapacity, DirectConsumer* consumer = nullptr);

    // Appends one read's bytes with its stamp, or hands them to the DirectConsumer (see
    // PrepareWait). Returns false when they did not fit: they are dropped and counted.
    bool PushBytes(const uint8_t* bytes, size_t count, int32_t stamp);
    // Returns once count bytes fit; when they do not yet, waits until the consumer has emptied
    // the ring to half (or wholly, for a read larger than half), so a producer that waits
    // wakes once per half ring rather than once per Pop. False (at once, and from then on)
    // after CancelWaits.
    bool WaitForRoom(size_t count);
    // Ends a WaitForRoom in progress and makes the later ones return false at once; with false,
    // lets them wait again. Any thread.
    void CancelWaits(bool cancelled = true);
    void PushEvent(LinkEvent event);

    enum class Item { kNone, kBytes, kEvent };
    // Takes the oldest item: a read's bytes (into bytes, replacing its content) with its
    // stamp, or an event. kNone when the ring is empty.
    Item Pop(std::vector<uint8_t>& bytes, int32_t& stamp, LinkEvent& event);

    // True when nothing is waiting: ReadyFd becomes readable at the next push, and the
    // consumer may block on it. False when Pop has something now. With a DirectConsumer, a
    // true result also hands the next reads to it until EndWait.
    bool PrepareWait();
    // The consumer's thread is back from its wait (whatever woke it): returns once a Take in
    // progress has returned; none starts until the next PrepareWait. Call it before touching
    // what Take touches.
    void EndWait();
    int ReadyFd() const { return ready_.Fd(); }

    uint64_t DroppedBytes() const;
    // Bytes of the ring in use (headers included).
    size_t UsedBytes() const;

  private:
    struct PendingEvent {
        uint64_t position;  // reads pushed before it
        LinkEvent event;
    };
    void Write(const void* bytes, size_t count);
    void Read(void* bytes, size_t count);
    void Notify();
    bool Fits(size_t count) const;

    const size_t capacity_;
    std::unique_ptr<uint8_t[]> storage_;
    mutable std::mutex lock_;
    size_t head_ = 0;  // next byte to read
    size_t used_ = 0;
    uint64_t pushed_ = 0;  // reads stored
    uint64_t popped_ = 0;
    uint64_t dropped_ = 0;
    std::deque<PendingEvent> events_;
    bool waiting_ = false;  // the consumer waits for ReadyFd
    WakeFd ready_;
    bool producer_waiting_ = false;
    bool waits_cancelled_ = false;
    std::condition_variable room_;  // the producer's wait for room (under lock_)
    DirectConsumer* const direct_;
    bool idle_ = false;              // from PrepareWait to EndWait: reads may go to direct_
    bool taking_ = false;            // direct_->Take runs
    std::condition_variable taken_;  // taking_ turned false (under lock_)
};
