// SPDX-License-Identifier: MIT
// The patterns that name messages on the command line ('Heartbeat*', 'Sensor reading*'): shell
// wildcards over a message's whole text. "*" stands for any run of characters, "?" for one
// character, and a backslash takes the next character as it stands. Letter case counts, as it
// does in the firmware's headers.
//
// Pure function; any thread.
#pragma once

#include <string_view>

namespace analysis {

bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace analysis
