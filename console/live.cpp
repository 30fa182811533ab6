// SPDX-License-Identifier: MIT
#include "console/live.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "console/loss_notices.h"
#include "console/signals.h"
#include "core/tick.h"
#include "core/wall_time.h"
#include "diagnosis/link_probe.h"
#include "links/link.h"
#include "links/reader/link_reader.h"
#include "links/reader/link_ring.h"

namespace {

int32_t reader_clock() {
    return static_cast<int32_t>(tick_count_ms());
}

// Each read of the link, on the main thread from the ring, or on the reader's thread while the
// main thread waits (the ring hands it over: one wake-up per read at a low rate, not two).
class LiveReads : public LinkRing::DirectConsumer {
  public:
    LiveReads(TraceRun& s, uint32_t start, LinkDoctor& doctor)
        : s_(s), start_(start), doctor_(doctor) {}

    // The read's rows to the output, and its bytes to the recording. mayWait: whether the
    // output may be written to as a large block gathers (the main thread only).
    void Decode(const uint8_t* bytes, size_t count, int32_t stamp, bool mayWait) {
        const auto tick = static_cast<uint32_t>(stamp);
        if (s_.Timed() && tick - start_ >= s_.LimitMs()) {
            s_.stop = Stop::kTimeUp;
            return;
        }
        if (first_ || tick - offsetTick_ >= kOffsetCheckMs) {
            // The wall-clock time of the read, from the clock reading it got; the time zone's
            // offset again now and then, for a change of summer time.
            const int64_t wall = wall_clock_ms() - (tick_count_ms() - tick);
            const int32_t offset = utc_offset_seconds(wall);
            s_.printer.SetWallClock(wall, tick, offset);
            if (first_ && s_.recording.Active())
                s_.recording.recorder().WallClock({wall, tick, offset});
            first_ = false;
            offsetTick_ = tick;
        }
        doctor_.Received(bytes, count, tick);
        s_.DecodeRead(bytes, count, tick, tick);
        s_.Emit(mayWait);
    }

    // On the reader's thread, which must not wait: the rows are written only when the output
    // takes them at once. The main thread is woken when it has something to do: a stop, the
    // rest of the output, or a row that the quiet line completes (its time-out is armed then).
    bool Take(const uint8_t* bytes, size_t count, int32_t stamp) override {
        if (!s_.Running()) return true;
        const bool pending = s_.printer.RowPending();
        Decode(bytes, count, stamp, false);
        // A failed recording or log is said by the main thread, which is woken for it.
        if (s_.recording.HasNewFailure() || s_.output.LogError() != 0) return true;
        if (!s_.Running() || !s_.output.FlushIfReady()) return true;
        return !pending && s_.printer.RowPending();
    }

  private:
    static constexpr uint32_t kOffsetCheckMs = 60000;
    TraceRun& s_;
    const uint32_t start_;
    LinkDoctor& doctor_;
    bool first_ = true;
    uint32_t offsetTick_ = 0;
};

// The name of an event's kind in machine-readable output.
const char* event_name(LinkEventKind kind) {
    switch (kind) {
        case LinkEventKind::kLost:
            return "lost";
        case LinkEventKind::kReopened:
            return "reopened";
        case LinkEventKind::kAdapterLoss:
            return "adapter-loss";
        case LinkEventKind::kReaderTooSlow:
            return "reader-too-slow";
        case LinkEventKind::kEnded:
            return "ended";
    }
    return "link";
}

// What the link doctor reads each second besides the bytes: the port's counters, and what the
// reader's ring holds and dropped, which tell of the line now while the bytes handed over are
// behind (a slow output).
struct LinkWatch {
    const LinkRing& ring;
    LinkCounterWatch counters;
    uint64_t dropped = 0;  // the ring's dropped bytes already told
};

// The link doctor's second: the counters read, the link judged, a change said.
void judge_link(TraceRun& s, ConsoleLinkState& link, LinkWatch& watch, uint32_t now) {
    if (link.DueInMs(now) > 0) return;
    // A lost port has no counters to read, and its silence is the loss's, said already.
    if (link_lost()) {
        link.Doctor().Restart(now);
        return;
    }
    PortErrors grown;
    watch.counters.Poll(grown);
    const uint64_t dropped = watch.ring.DroppedBytes();
    grown.readerLost = dropped - watch.dropped;
    watch.dropped = dropped;
    link.Doctor().Errors(grown, now);
    if (watch.ring.UsedBytes() > 0) link.Doctor().Heard(now);
    if (!link.Judge(now)) return;
    // As the link's other messages: in JSON Lines an event object, its detail the state's name.
    s.ShowEvent("link-state", link.Diagnosis().text, link_health_name(link.Diagnosis().health),
                now);
}

}  // namespace

void run_live(TraceRun& s, const std::vector<capture::DefinitionFile>& files,
              ConsoleLinkState& link) {
    const uint32_t start = tick_count_ms();
    LiveReads reads(s, start, link.Doctor());
    LossNotices notices;
    std::vector<LinkEvent> shown;
    const auto show_notices = [&] {
        for (const LinkEvent& notice : shown) {
            if (notice.kind == LinkEventKind::kLost) s.portLost = true;
            s.ShowEvent(event_name(notice.kind), notice.text, notice.detail, tick_count_ms());
            if (notice.kind == LinkEventKind::kLost && !s.args.reconnect) s.stop = Stop::kPortLost;
        }
        shown.clear();
    };
    LinkRing ring(LinkRing::kDefaultCapacity, &reads);
    LinkWatch watch{ring, {}, 0};
    {
        PortErrors grown;
        link.Doctor().SetCountersKept(watch.counters.Poll(grown));
    }
    LinkReaderOptions options;
    const bool reconnect = s.args.reconnect;
    options.reconnect = [reconnect] { return reconnect; };
    LinkReader reader(ring, options, reader_clock);
    {
        const SignalsHeldForThreads held;  // the handlers run on this thread only
        reader.Start();
    }

    const bool timed = s.Timed();
    const uint32_t limit = s.LimitMs();
    if (s.recording.Active()) s.recording.recorder().Definitions({start, files});
    std::vector<uint8_t> bytes;
    LinkEvent event;
    int32_t stamp = 0;
    // While reads keep coming the ring is never empty: the keyboard is looked at every few.
    constexpr unsigned kReadsPerKeyCheck = 16;
    for (unsigned items = 1; s.Running(); ++items) {
        if (items % kReadsPerKeyCheck == 0) {
            s.CheckEscape();
            const uint32_t now = tick_count_ms();
            judge_link(s, link, watch, now);
            notices.Due(now, shown);
            show_notices();
        }
        switch (ring.Pop(bytes, stamp, event)) {
            case LinkRing::Item::kBytes:
                reads.Decode(bytes.data(), bytes.size(), stamp, true);
                continue;
            case LinkRing::Item::kEvent:
                // A file or FIFO given as the port was read to its end: the trace is complete.
                if (event.kind == LinkEventKind::kEnded) {
                    s.stop = Stop::kEnded;
                    continue;
                }
                // (The doctor counts the reader's losses from the ring itself, as they happen.)
                // Events carry no stamp of their own (the last bytes' is long past after a loss):
                // they happen now.
                if (event.kind == LinkEventKind::kReopened) {
                    link.Doctor().Restart(tick_count_ms());
                    watch.counters = LinkCounterWatch{};
                }
                notices.Add(event, tick_count_ms(), shown);
                show_notices();
                continue;
            case LinkRing::Item::kNone:
                break;
        }
        // The link fell quiet: show everything, then sleep until something happens.
        const uint32_t now = tick_count_ms();
        judge_link(s, link, watch, now);
        notices.Due(now, shown);
        show_notices();
        if (s.printer.RowPending() && now - s.printer.LastTick() >= TracePrinter::kQuietMs) {
            s.printer.Quiet();
            if (!s.Emit()) break;
        }
        if (!s.output.Flush()) {
            s.stop = Stop::kOutputClosed;
            break;
        }
        s.CheckWriters();
        if (timed && now - start >= limit) {
            s.stop = Stop::kTimeUp;
            break;
        }
        s.CheckEscape();
        if (!s.Running() || !ring.PrepareWait()) continue;
        int timeout = -1;
        const auto sooner = [&timeout](int ms) {
            if (ms >= 0) timeout = timeout < 0 ? ms : std::min(timeout, ms);
        };
        if (s.printer.RowPending())
            timeout = static_cast<int>(TracePrinter::kQuietMs - (now - s.printer.LastTick()));
        if (timed) sooner(static_cast<int>(limit - (now - start)));
        // The doctor's next second and the loss notices' totals come as their time comes.
        sooner(link.DueInMs(now));
        sooner(notices.DueInMs(now));
        s.WaitForWork(ring.ReadyFd(), timeout);
        ring.EndWait();  // from here on the reads are the main thread's again
        s.CheckEscape();
    }
    reader.Stop();
    notices.Flush(shown);
    show_notices();
    // The trace ended at its time limit, with the row that ended it, or now.
    if (s.stop == Stop::kTimeUp)
        s.endTick = start + limit;
    else if (s.printer.Ended() != TraceEnd::kNone)
        s.endTick = s.printer.LastTick();
    else
        s.endTick = tick_count_ms();
    s.endStamp = s.endTick;
}
