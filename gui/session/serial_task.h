// SPDX-License-Identifier: MIT
// The viewer's reception thread: reads the link (links/link.h) as the link reader does
// (links/reader/link_reader.h: blocking reads with no time-out, the loss of the port noticed and
// the port reopened by name every 250 ms once SetAutoReconnect turned that on), stamps each read
// with the reception clock, and queues it for the GUI thread, which takes it in blocks of at most
// 64 bytes. The link events (lost, reopened, bytes lost by the adapter) are queued in their place
// among the reads: Dequeue stops before an event until TakeLinkEvent has taken it.
//
// The queue is the console's ring (links/reader/link_ring.h), of a fixed size: a GUI thread that
// falls behind (a long filter pass, a flood) costs ring space, never memory beyond it. Once the
// ring is full the reads that do not fit are dropped, counted, and reported in their place as
// the event "N bytes lost: reader too slow", which the viewer shows as a row. A source that can
// wait (a file or a FIFO given as the port) is read only as fast as the GUI thread takes it, and
// loses nothing.
//
// SerialTask is a detached wxThread: the toolkit destroys the object when Entry has returned.
// The GUI thread creates it with new, starts it with Launch (Create, Reset, Run), takes packets
// with Dequeue, and ends it with SerialTask::Stop, which sends the toolkit's stop request
// (Delete) and waits until the object is gone. Opening and closing the link stays with the GUI
// thread; the thread only reads, and the link layer's lock keeps a close from overlapping a read.
//
// Threads: Entry runs on the reception thread; Dequeue, TakeLinkEvent, Reset, PauseClock,
// ResumeClock, wallClockBase and Stop on the GUI thread (one thread); ClockTime,
// QueuedPackets, DroppedBytes, SetAutoReconnect and SetLinkEvents on either. The ring holds its
// lock for one push or one take; the clock has a lock of its own, held for one clock operation.
// Nothing throws.
#pragma once

#include <wx/stopwatch.h>
#include <wx/thread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "links/reader/link_event.h"
#include "links/reader/link_ring.h"

constexpr int kTracePacketSize = 64;
// The reception queue's size: as the console's ring, about a second of a 16 MB/s source.
constexpr size_t kReceptionQueueBytes = LinkRing::kDefaultCapacity;

// One received block.
struct TracePacket {
    unsigned char data[kTracePacketSize];
    int32_t length;  // 1 to 64
    int32_t stamp;   // reception clock, ms, when the read that delivered the block returned
};

class SerialTask : public wxThread {
  public:
    // Empty queue of queueBytes, clock started at 0, wallClockBase taken (as Reset). The thread
    // is not yet created.
    explicit SerialTask(size_t queueBytes = kReceptionQueueBytes);
    ~SerialTask() override;

    // Creates the thread with the default stack size, Resets and runs it. Returns false when
    // the thread could not be started; the task then never queues anything, and Stop still
    // disposes of it.
    bool Launch();

    // Copies the oldest packet's bytes into buffer (room for kTracePacketSize bytes), stores its
    // stamp and frees the packet; returns its length. With an empty queue, or when a link event
    // comes first, returns 0 and leaves stamp untouched.
    int Dequeue(unsigned char* buffer, int32_t& stamp);

    // The link event that comes next, once every packet before it has been taken: true with
    // event set ("Port /dev/ttyUSB0 lost" with the reason as its detail, "Port /dev/ttyUSB0
    // reopened", "Link: 12 bytes lost by the adapter (overrun)", "N bytes lost: reader too
    // slow"), false when there is none yet. The GUI thread's tick: Dequeue until 0, then
    // TakeLinkEvent, and again while it gives one.
    bool TakeLinkEvent(LinkEvent& event);
    // The same, with the reception clock's reading when the reader reported the event (for the
    // bytes the full queue dropped: the stamp of the read before them).
    bool TakeLinkEvent(LinkEvent& event, int32_t& stamp);

    // Whether a lost link is reopened by its name. Off until the viewer turns it on (its
    // AutoReconnect setting); while off, a lost link stays as it is until the GUI thread closes
    // or reopens it. Any thread.
    void SetAutoReconnect(bool on) { autoReconnect = on; }

    // Whether link events are queued for TakeLinkEvent. Off until the viewer turns it on: while
    // off they are dropped, and Dequeue never stops before one. Any thread.
    void SetLinkEvents(bool on) { linkEventsOn = on; }

    // The wake-up of an idle GUI thread: notice is called on the reception thread when it has
    // queued bytes or an event (or dropped bytes for want of room) while the notice was armed,
    // once per ArmArrivalNotice, so that a GUI thread with nothing to do needs no timer to hear
    // of the next bytes. Set before Launch; it must not block.
    void SetArrivalNotice(std::function<void()> notice) { arrivalNotice = std::move(notice); }
    // Arms the notice for the next bytes or event; false, with the notice not armed, when
    // something is queued already (the GUI thread then has work now). GUI thread.
    bool ArmArrivalNotice();

    // Drops every queued packet (the link events keep their turn, now first), then starts the
    // clock at 0 (running, also when it was paused) and takes the wall-clock time of that
    // moment (wallClockStart, wallClockBase).
    void Reset();

    // The clock in milliseconds; the frozen reading while paused.
    int32_t ClockTime() const;
    // Freezes the clock; only the first of nested pauses takes the reading.
    void PauseClock();
    // Restarts a frozen clock one millisecond past its frozen reading, however often it was
    // paused, so that no read after the pause shares a stamp with one before it (the wall
    // clock is anchored anew from there on). A running clock is left alone. True when the
    // clock was frozen.
    bool ResumeClock();

    // The wall-clock time of the last Reset (ms since 1970 UTC), and the local time of day
    // then (ms since midnight).
    int64_t wallClockStart() const { return wallClockStart_; }
    int32_t wallClockBase() const { return wallClockBase_; }

    // Packets waiting to be taken.
    size_t QueuedPackets() const;
    // Bytes the full queue has dropped since the task was made.
    uint64_t DroppedBytes() const { return TextQueue.DroppedBytes(); }

    // The stop request: asks the loop to stop (Delete) and returns once Entry has returned, the
    // object has been destroyed and the thread has ended, at most about one link read later. task
    // becomes null; a null task is left alone. A task whose thread was never created is deleted
    // here.
    static void Stop(SerialTask*& task);

  protected:
    ExitCode Entry() override;

  private:
    class QueueSink;
    struct TakenEvent {
        LinkEvent event;
        int32_t stamp;  // reception clock
    };
    // Takes the ring's next item into the read being handed out or the events taken; false when
    // the ring is empty.
    bool TakeFromRing();
    static size_t PacketsOf(size_t bytes) {
        return (bytes + kTracePacketSize - 1) / kTracePacketSize;
    }

    LinkRing TextQueue;     // each read with its stamp, and the reader's events, oldest first
    const size_t readSize;  // at most a quarter of the queue
    // The stamps of the events the reader pushed, in the order it pushed them (the ring's own
    // loss reports have none). Filled by the reception thread, taken by the GUI thread.
    std::mutex eventStampLock;
    std::deque<int32_t> eventStamps;
    std::atomic<int64_t> packetsQueued{0};  // packets in the ring and in the read being taken
    // GUI thread only: the read whose packets are being handed out, and the events taken from
    // the ring that wait for TakeLinkEvent.
    std::vector<uint8_t> taking;
    size_t takenBytes = 0;
    int32_t takingStamp = 0;
    std::deque<TakenEvent> takenEvents;
    std::atomic<bool> autoReconnect{false};
    std::atomic<bool> linkEventsOn{false};
    // Something was queued: the armed notice goes, once (reception thread).
    void NoticeArrival();
    std::function<void()> arrivalNotice;
    std::atomic<bool> arrivalArmed{false};

    mutable wxCriticalSection clockLock;
    wxStopWatch clock;
    int pauseCount = 0;
    int64_t wallClockStart_ = 0;
    int32_t wallClockBase_ = 0;

    bool created = false;  // Create succeeded: the toolkit owns the object from then on
    bool entered = false;  // Entry has begun (reception thread only)

    // Posted when the thread has ended; shared with Stop because the object is gone by then.
    std::shared_ptr<wxSemaphore> destroyed;
};
