/*
 * Turns decoder calls into console text that collects in one string until the owner clears it. A
 * field's start first settles the layout, a new stamped line or a space, and its value or
 * characters are then appended. One flag, shared with the plain characters, tells whether a field
 * may still join the current line.
 */
#include "core/console_sink.h"

#include <cassert>
#include <charconv>
#include <cstdio>

#include "core/value_format.h"
#include "core/wire.h"

namespace {

// Starts a new console line (time and level marks) or continues the current one.
void print_continuance(std::string& out, uint8_t header, bool* unrecognized, int32_t level,
                       uint32_t& origin, TickSource tick) {
    assert(unrecognized != NULL);
    // After plain characters even a continuing field gets a stamped line.
    if (wire::placement_of(header) == wire::kContinue && !*unrecognized) {
        out += ' ';
        return;
    }
    uint32_t now = tick();
    if (origin == 0) origin = now;
    // Unsigned, so a wrap of the tick count does no harm: from 0xFFFFFF00 to 0x100 is 512 ms.
    const uint32_t elapsed = now - origin;
    char stamp[32];
    int n = std::snprintf(stamp, sizeof stamp, "\n%3ld.%03ld: ", static_cast<long>(elapsed / 1000),
                          static_cast<long>(elapsed % 1000));
    out.append(stamp, n);
    *unrecognized = false;
    for (int32_t i = 0; i < level; ++i) out += " - ";
}

}  // namespace

void ConsoleSink::FieldStart(uint8_t header, int32_t level) {
    print_continuance(out_, header, &unrecognized, level, lineOrigin, tick_);
}

void ConsoleSink::ValueOutput(uint8_t header, const uint8_t* payload) {
    format_console_value(wire::type_of(header), payload, table_, out_);
}

void ConsoleSink::StringCharacters(const uint8_t* chars, size_t count, bool) {
    out_.append(reinterpret_cast<const char*>(chars), count);
}

void ConsoleSink::PlainCharacters(const uint8_t* chars, size_t count) {
    if (!unrecognized) {
        out_ += '\n';
        unrecognized = true;
    }
    out_.append(reinterpret_cast<const char*>(chars), count);
}

void ConsoleSink::ReservedHeader(uint8_t header) { out_ += static_cast<char>(header); }
