// SPDX-License-Identifier: MIT
// The text of the list's time column: a difference of row times in milliseconds, shown as
// seconds ("12.345"), minutes ("1:02.345") or hours ("1:02:03.456", hours wrapping at 24), with
// a leading "-" for a negative difference.
//
// Plain function, any thread.
#pragma once

#include <cstdint>
#include <string>

std::string TimeText(int32_t milliseconds);
