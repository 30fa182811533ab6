// SPDX-License-Identifier: MIT
#include "console/console_sink.h"

#include <cassert>
#include <cstdio>

#include "core/level_marks.h"
#include "core/trace_line.h"
#include "core/value_format.h"
#include "core/wall_time.h"
#include "core/wire.h"

namespace {

// "%3ld.%03ld: " without printf, which would dominate the console's decoding time.
void append_seconds(std::string& out, uint32_t elapsed) {
    // The seconds are right-aligned in three columns: one or two digits get spaces before them.
    if (elapsed < 100000) out.append(elapsed < 10000 ? 2 : 1, ' ');
    trace_line::AppendTime(elapsed, out);
    out += ": ";
}

// Starts a new console line (time and level marks) or continues the current one.
void print_continuance(std::string& out, uint8_t header, bool* unrecognized, int32_t level,
                       LineClock& clock, TimeStyle style, TickSource tick) {
    assert(unrecognized != NULL);
    if (continues_line(header, *unrecognized)) {
        out += ' ';
        return;
    }
    clock.Start(tick());
    out += '\n';
    if (style == TimeStyle::kWall && clock.WallKnown()) {
        append_iso8601_utc(clock.WallAt(clock.LastTick()), out);
        out += ": ";
    } else {
        append_seconds(out, style == TimeStyle::kDelta ? clock.Delta() : clock.Relative());
    }
    *unrecognized = false;
    append_level_marks(out, level, " - ");
}

}  // namespace

void ConsoleSink::FieldStart(uint8_t header, int32_t level) {
    print_continuance(out_, header, &unrecognized_, level, clock_, style_, tick_);
}

void ConsoleSink::ValueOutput(uint8_t header, const uint8_t* payload) {
    format_console_value(wire::type_of(header), payload, table_, out_);
}

void ConsoleSink::StringCharacters(const uint8_t* chars, size_t count, bool) {
    out_.append(reinterpret_cast<const char*>(chars), count);
}

void ConsoleSink::PlainCharacters(const uint8_t* chars, size_t count) {
    if (!unrecognized_) {
        out_ += '\n';
        unrecognized_ = true;
    }
    out_.append(reinterpret_cast<const char*>(chars), count);
}

void ConsoleSink::ReservedHeader(uint8_t header) {
    out_ += static_cast<char>(header);
}
