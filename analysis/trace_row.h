// SPDX-License-Identifier: MIT
// One complete trace row as the analysis pieces take it: what a viewer knows of a row once the
// next one has begun (or the line fell quiet, or the trace ended). Each viewer fills it from its
// own rows (the console from its row records, the desktop viewer from its decoding pump), so the
// same blocks, statistics, checks and comparisons serve both.
//
// A TraceRow only points at its texts and arguments; they stay the caller's and need to live
// only for the call that takes the row. Plain value types and pure functions; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/typed_value.h"

namespace analysis {

// How the row's first field placed it: a row that opens a nesting level, one that closes it,
// or any other (a new row, a continuation that found nothing to continue, plain text).
enum class RowPlacement : uint8_t { kOther, kOpen, kClose };

// One argument: a typed value as the target sent it, with a string's characters (type 11) or a
// message number's text (type 12) beside it. A word of a row known only by its text (a .trace
// line) is a string argument.
struct Argument {
    TypedValue value;
    std::string_view chars;
};

struct TraceRow {
    uint64_t number = 0;  // the row's number in its trace, from 1
    int64_t timeMs = 0;   // reception time in ms, on one clock for the whole trace
    bool isText = false;  // plain characters from the target, not a message
    // The nesting level the row stands at (0 outermost); ignored for plain text, whose level
    // says nothing about the nesting.
    int32_t level = 0;
    RowPlacement placement = RowPlacement::kOther;
    bool hasId = false;  // the row starts with a message number
    uint16_t id = 0;
    // What the row is an instance of: the message's text ("msg id N" without one), the words
    // of a text row before its numbers, or the whole text of a plain text row.
    std::string_view name;
    std::span<const Argument> args;  // the fields after the message number, in order
    std::string_view text;           // the row as the viewer shows it
};

// How reals are read: IEEE by default, or fixed point 16:16 and 32:32 as a viewer may be set.
// Type 8 is always fixed point 8:8.
struct ValueReading {
    bool real32Fixed = false;
    bool real64Fixed = false;
};

// The number an argument stands for: integers exactly, reals as read, a string when it is a
// whole decimal number ("-12", "21.5", "1e3"). False for message numbers, other strings and
// values that are not finite (infinities and not-a-numbers have no place in a mean).
bool argument_number(const Argument& arg, const ValueReading& reading, long double& out);

}  // namespace analysis
