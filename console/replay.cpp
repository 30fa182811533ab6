// SPDX-License-Identifier: MIT
#include "console/replay.h"

#include "console/diagnostics.h"
#include "core/tick.h"

// Pulls records one at a time into a reused item and drives the run with them until a stop reason
// is set or the printer ends the trace. Packets go to DecodeRead and then Emit; other records set
// the wall clock, the recorded end or the row to stop at, or are skipped. All stamps become ticks
// through one shared base, and the end tick and stamp are settled after the loop, by what ended
// it.
void run_replay(TraceRun& s, capture::Replay& replay) {
    const bool timed = s.Timed();
    const uint32_t limit = s.LimitMs();
    bool based = false;
    uint32_t base = 0;
    // The first stamp converted, a wall clock's or a packet's, becomes the base and gives tick 1;
    // with base 5000, stamp 5250 gives 251. The subtraction is unsigned, so stamps may wrap past
    // zero: base 4294967295 and stamp 4 give 6.
    const auto tick_of = [&](uint32_t stamp) {
        if (!based) {
            base = stamp;
            based = true;
        }
        return stamp - base + 1;
    };
    bool started = false;
    uint32_t firstTick = 0;
    // The end the capture recorded, else its last packet.
    bool endRecorded = false;
    uint32_t endStamp = 0;
    capture::ReplayPace pace;
    capture::ReplayItem item;
    bool noticed = false;
    constexpr unsigned kPacketsPerKeyCheck = 256;
    for (unsigned packets = 1; s.Running(); ++packets) {
        if (packets % kPacketsPerKeyCheck == 0) s.CheckEscape();
        const capture::Replay::Result result = replay.Next(item);
        if (!noticed && !replay.Notice().empty()) {
            noticed = true;
            s.output.Flush();
            print_path_error("The capture's wall clock was left out", s.args.port, replay.Notice());
        }
        if (result == capture::Replay::Result::kEnd) {
            s.stop = Stop::kEnded;
            break;
        }
        if (result == capture::Replay::Result::kError) {
            s.output.Flush();
            print_path_error("Failed to read the capture", s.args.port, replay.Error());
            s.stop = Stop::kError;
            break;
        }
        switch (item.type) {
            case capture::RecordType::kDefinitions:
                if (replay.OwnDefinitions() && s.recording.Active())
                    s.recording.recorder().Definitions(*item.definitions);
                break;
            case capture::RecordType::kWallClock:
                s.printer.SetWallClock(item.wall->unixMs, tick_of(item.stamp),
                                       item.wall->utcOffsetSeconds);
                if (s.recording.Active()) s.recording.recorder().WallClock(*item.wall);
                break;
            case capture::RecordType::kEnd:
                // The loop goes on after this record; the flag keeps later packets from moving the
                // end stamp.
                endRecorded = true;
                endStamp = item.stamp;
                break;
            case capture::RecordType::kStop:
                // The run that recorded the capture ended by itself in the next packet.
                s.printer.EndAfterRows(item.rows);
                if (s.printer.AtRecordedEnd()) s.stop = Stop::kEnded;
                break;
            case capture::RecordType::kCheckpoint:
            case capture::RecordType::kBookmarks:
            case capture::RecordType::kNote:  // the desktop viewer's own rows: not the target's
                break;
            case capture::RecordType::kPacket: {
                const uint32_t tick = tick_of(item.stamp);
                if (!started) {
                    started = true;
                    firstTick = tick;
                }
                // The limit runs in capture time from the first packet. With a first tick of 1 and
                // a limit of 2000, a packet at tick 2001 is not decoded.
                if (timed && tick - firstTick >= limit) {
                    s.stop = Stop::kTimeUp;
                    break;
                }
                if (!endRecorded) endStamp = item.stamp;
                if (s.args.pace) {
                    // A pause of the recording is a quiet line here too: rows end before it.
                    if (s.printer.RowPending() &&
                        tick - s.printer.LastTick() >= TracePrinter::kQuietMs) {
                        s.printer.Quiet();
                        if (!s.Emit()) break;
                    }
                    // The wait is worked out anew each round, so an early return from WaitForWork
                    // only costs another round. Flushing first shows the finished rows before the
                    // pause. The break leaves only this inner loop, hence the second Running test
                    // before decoding.
                    for (uint32_t wait; (wait = pace.WaitMs(tick, tick_count_ms())) > 0;) {
                        if (!s.output.Flush()) s.stop = Stop::kOutputClosed;
                        s.CheckWriters();
                        s.CheckEscape();
                        if (!s.Running()) break;
                        s.WaitForWork(-1, static_cast<int>(wait));
                    }
                    if (!s.Running()) break;
                }
                s.DecodeRead(reinterpret_cast<const uint8_t*>(item.bytes.data()), item.bytes.size(),
                             tick, item.stamp);
                s.Emit();
                break;
            }
        }
    }
    // Where the live run would have ended: its recorded end when the capture ran out, else
    // the time limit, the row that ended the trace (the run's, where its stop record said),
    // or the last packet.
    s.endTick = tick_of(endStamp);
    if (s.stop == Stop::kTimeUp) s.endTick = firstTick + limit;
    if ((s.stop != Stop::kEnded && s.printer.Ended() != TraceEnd::kNone) ||
        s.printer.AtRecordedEnd())
        s.endTick = s.printer.LastTick();
    // Undoes tick_of: with base 5000, end tick 251 gives stamp 5250.
    s.endStamp = s.endTick - 1 + base;
}
