// SPDX-License-Identifier: MIT
// Name order as people read device names (internal to links/): digit runs compare by value,
// everything else byte by byte, so ttyUSB2 comes before ttyUSB10 and 1-2 before 1-10.
#pragma once

#include <string_view>

bool natural_less(std::string_view a, std::string_view b);
