// SPDX-License-Identifier: MIT
#include "console/live.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "core/tick.h"
#include "core/wall_time.h"
#include "links/reader/link_reader.h"
#include "links/reader/link_ring.h"

namespace {

int32_t reader_clock() {
    return static_cast<int32_t>(tick_count_ms());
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
                if (first) {
                    // The wall-clock time of the first read, from the clock reading it got.
                    const int64_t wall = wall_clock_ms() - (tick_count_ms() - tick);
                    s.printer.SetWallClock(wall, tick);
                    if (s.recording.Active())
                        s.recording.recorder().WallClock({wall, tick, utc_offset_seconds(wall)});
                    first = false;
                }
                if (s.recording.Active())
                    s.recording.recorder().Packet(tick, bytes.data(), bytes.size());
                s.printer.Decode(bytes.data(), bytes.size(), tick);
                s.Emit();
                continue;
            }
            case LinkRing::Item::kEvent:
                // A file or FIFO given as the port was read to its end: the trace is complete.
                if (event.kind == LinkEventKind::kEnded) {
                    s.stop = Stop::kEnded;
                    continue;
                }
                // What was printed before the event comes first. On a terminal that it shares
                // with the trace, whose rows end when the next one begins, it takes a line as
                // a row does: the open line ends before it, the next row ends its own.
                s.output.Flush();
                if (!s.output.AtLineStart() && s.output.SharesTerminalWith(STDERR_FILENO))
                    std::fprintf(stderr, "\n%s", event.text.c_str());
                else
                    std::fprintf(stderr, "%s\n", event.text.c_str());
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
        s.recording.CheckFailure();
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
        s.WaitForWork(ring.ReadyFd(), timeout);
        s.CheckEscape();
    }
    reader.Stop();
}
