// SPDX-License-Identifier: MIT
#include "console/live.h"

#include <algorithm>
#include <string>

#include "core/tick.h"
#include "core/wall_time.h"
#include "links/reader/link_reader.h"
#include "links/reader/link_ring.h"

namespace {

int32_t reader_clock() {
    return static_cast<int32_t>(tick_count_ms());
}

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

void handle_event(TraceRun& s, const LinkEvent& event) {
    const uint32_t now = tick_count_ms();
    switch (event.kind) {
        case LinkEventKind::kEnded:
            // A file or FIFO given as the port was read to its end: the trace is complete.
            s.stop = Stop::kEnded;
            return;
        case LinkEventKind::kReaderTooSlow: {
            const std::string notice = s.losses.Add(event.bytes, now);
            if (!notice.empty()) s.ShowEvent(event_name(event.kind), notice, "", now);
            return;
        }
        case LinkEventKind::kLost:
            s.portLost = true;
            s.ShowEvent(event_name(event.kind), event.text, event.detail, now);
            if (!s.args.reconnect) s.stop = Stop::kPortLost;
            return;
        case LinkEventKind::kReopened:
        case LinkEventKind::kAdapterLoss:
            s.ShowEvent(event_name(event.kind), event.text, event.detail, now);
            return;
    }
}

}  // namespace

void run_live(TraceRun& s, const std::vector<capture::DefinitionFile>& files) {
    LinkRing ring;
    LinkReaderOptions options;
    const bool reconnect = s.args.reconnect;
    options.reconnect = [reconnect] { return reconnect; };
    LinkReader reader(ring, options, reader_clock);
    reader.Start();

    const uint32_t start = tick_count_ms();
    const bool timed = s.Timed();
    const uint32_t limit = s.LimitMs();
    if (s.recording.Active()) s.recording.recorder().Definitions({start, files});
    std::vector<uint8_t> bytes;
    LinkEvent event;
    int32_t stamp = 0;
    bool first = true;
    uint32_t offsetTick = 0;
    constexpr uint32_t kOffsetCheckMs = 60000;
    // While reads keep coming the ring is never empty: the keyboard is looked at every few.
    constexpr unsigned kReadsPerKeyCheck = 16;
    for (unsigned items = 1; s.Running(); ++items) {
        if (items % kReadsPerKeyCheck == 0) s.CheckEscape();
        switch (ring.Pop(bytes, stamp, event)) {
            case LinkRing::Item::kBytes: {
                const auto tick = static_cast<uint32_t>(stamp);
                if (timed && tick - start >= limit) {
                    s.stop = Stop::kTimeUp;
                    continue;
                }
                if (first || tick - offsetTick >= kOffsetCheckMs) {
                    // The wall-clock time of the read, from the clock reading it got; the time
                    // zone's offset again now and then, for a change of summer time.
                    const int64_t wall = wall_clock_ms() - (tick_count_ms() - tick);
                    const int32_t offset = utc_offset_seconds(wall);
                    s.printer.SetWallClock(wall, tick, offset);
                    if (first && s.recording.Active())
                        s.recording.recorder().WallClock({wall, tick, offset});
                    first = false;
                    offsetTick = tick;
                }
                if (s.recording.Active())
                    s.recording.recorder().Packet(tick, bytes.data(), bytes.size());
                s.printer.Decode(bytes.data(), bytes.size(), tick);
                s.Emit();
                continue;
            }
            case LinkRing::Item::kEvent:
                handle_event(s, event);
                continue;
            case LinkRing::Item::kNone:
                break;
        }
        // The link fell quiet: show everything, then sleep until something happens.
        const uint32_t now = tick_count_ms();
        if (s.printer.RowPending() && now - s.printer.LastTick() >= TracePrinter::kQuietMs) {
            s.printer.Quiet();
            if (!s.Emit()) break;
        }
        if (!s.output.Flush()) {
            s.stop = Stop::kOutputClosed;
            break;
        }
        s.CheckWriters();
        if (const std::string notice = s.losses.Due(now); !notice.empty())
            s.ShowEvent(event_name(LinkEventKind::kReaderTooSlow), notice, "", now);
        if (timed && now - start >= limit) {
            s.stop = Stop::kTimeUp;
            break;
        }
        s.CheckEscape();
        if (!s.Running() || !ring.PrepareWait()) continue;
        int timeout = -1;
        if (s.printer.RowPending())
            timeout = static_cast<int>(TracePrinter::kQuietMs - (now - s.printer.LastTick()));
        if (timed) {
            const auto left = static_cast<int>(limit - (now - start));
            timeout = timeout < 0 ? left : std::min(timeout, left);
        }
        if (const int notice = s.losses.WaitMs(now); notice >= 0)
            timeout = timeout < 0 ? notice : std::min(timeout, notice);
        s.WaitForWork(ring.ReadyFd(), timeout);
        s.CheckEscape();
    }
    reader.Stop();
    if (const std::string rest = s.losses.Rest(); !rest.empty())
        s.ShowEvent(event_name(LinkEventKind::kReaderTooSlow), rest, "", tick_count_ms());
}
