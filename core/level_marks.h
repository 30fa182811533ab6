// SPDX-License-Identifier: MIT
// How both viewers show a nesting level in front of a row or line: one marker per level, at
// most kMaxShownLevel of them; a deeper level then shows the levels beyond as "[+N] " after
// them, so a row at level 500 shows 32 markers and "[+468] ". The decoder still counts every
// level; only what is shown is bounded, so that line noise, which nests at random, cannot make
// each row cost memory in proportion to its depth.
//
// Plain function, any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Deeper than any nesting that firmware writes on purpose, and more markers than an eye can
// count: 32 of them take 640 pixels of the trace list at the default font (a third of a full-HD
// screen), 128 bytes of each row and 96 of each console line.
inline constexpr int32_t kMaxShownLevel = 32;

// Appends the marks of level to out: marker min(level, kMaxShownLevel) times, then the levels
// beyond as "[+N] ". Nothing for a level of 0 or below.
void append_level_marks(std::string& out, int32_t level, std::string_view marker);
