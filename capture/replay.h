// SPDX-License-Identifier: MIT
// Replaying a capture: the one way both viewers decode a capture again. A Replay walks the
// records in order and hands on each packet with its stamp and its wall-clock time, and each
// note row of the desktop viewer (checkpoints it passes over); it keeps
// the message texts in force (the capture's own definitions, read into the caller's table as
// each definitions record comes, or the caller's table left as it is), and the wall clock of
// the recording machine. It neither decodes nor waits: the caller decodes each packet as it
// likes, at once (the desktop viewer, the console at full speed) or paced by ReplayPace
// (the console's --pace).
//
// Plain classes; each object belongs to one thread at a time. Nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "capture/capture_format.h"
#include "core/msglist.h"

namespace capture {

// One step of a replay. Only the members of its type are meaningful.
struct ReplayItem {
    RecordType type = RecordType::kPacket;
    // kPacket: the reception stamp (ms) of the read; kDefinitions: when the files took effect;
    // kWallClock: the stamp its time belongs to; kEnd: when the recorded trace ended; kNote: when
    // the viewer made its row.
    uint32_t stamp = 0;
    // kPacket: the read's bytes; kNote: the row's text; kBookmarks: the record's body
    // (capture::ReadBookmarks). Valid until the next Next.
    std::string_view bytes;
    bool wallKnown = false;  // kPacket: the capture gave a wall clock before it
    int64_t wallMs = 0;      // kPacket: its wall-clock time, ms since 1970 UTC
    // kDefinitions: the files as the capture holds them; the caller may move them away.
    Definitions* definitions = nullptr;
    const WallClock* wall = nullptr;  // kWallClock
    uint64_t rows = 0;                // kStop: the rows the recording run had shown
};

class Replay {
  public:
    // Replays what reader reads (the replay owns it). With table non-null the capture's
    // definitions are in force: each definitions record replaces table's content (read as
    // capture::read_definitions reads them, reports through report) before Next returns it.
    // With table null the caller's own texts stay in force and definitions records are only
    // handed on (for a recorder that copies them). table must outlive the replay.
    Replay(std::unique_ptr<CaptureReader> reader, MessageTable* table, msgreport report = {});

    // A replay of the capture file at path, or null with the reason as
    // capture::OpenCaptureFile gives it.
    static std::unique_ptr<Replay> Open(const std::string& path, MessageTable* table,
                                        std::string& reason, msgreport report = {});

    enum class Result { kItem, kEnd, kError };
    // The next item. kEnd after the last whole record; kError when the file is no capture or
    // is damaged (Error() says why, as CaptureReader::Error does); items before stay valid.
    Result Next(ReplayItem& item);
    const std::string& Error() const { return reader_->Error(); }
    // Bytes of the capture read so far (for a progress report against its size).
    uint64_t Offset() const { return reader_->Offset(); }

    // Whether the capture's definitions are in force (a table was given).
    bool OwnDefinitions() const { return table_ != nullptr; }

    // Why a record was left out, empty while none was: a wall-clock record whose time lies
    // outside the years 1970 to 9999 (wall_clock_in_range) is not the replay's wall clock
    // ("Wall-clock time outside the years 1970 to 9999 at byte N"); the packets
    // after it are replayed without one. The first such record's.
    const std::string& Notice() const { return notice_; }

    // The last wall clock record taken, once one came.
    bool WallKnown() const { return wallKnown_; }
    const WallClock& Wall() const { return wall_; }
    // The wall-clock time of a stamp within 24 days of the wall clock's own, ms since 1970 UTC
    // (wrapping, never overflowing, for times no calendar holds). Only once WallKnown.
    int64_t WallAt(uint32_t stamp) const;

  private:
    std::unique_ptr<CaptureReader> reader_;
    MessageTable* table_;
    msgreport report_;
    Record record_;
    bool wallKnown_ = false;
    WallClock wall_;
    std::string notice_;
};

// The recorded pace of a replay, kept on a millisecond clock of the caller's: the first packet
// is due at once, every later one as long after it as the capture says.
class ReplayPace {
  public:
    // How many ms to wait before handing on the packet stamped stamp, now being the caller's
    // clock (0: it is due). The first call sets the start.
    uint32_t WaitMs(uint32_t stamp, uint32_t now);

  private:
    bool started_ = false;
    uint32_t firstStamp_ = 0;
    uint32_t start_ = 0;
};

}  // namespace capture
