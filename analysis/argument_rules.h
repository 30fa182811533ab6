// SPDX-License-Identifier: MIT
// How two runs' arguments of one message are held to be the same: by type and value, unless a
// rule of the command line lets them differ.
//   --ignore-args 'Heartbeat*'          no argument of these messages counts
//   --ignore-args 'Heartbeat*:1'        the first argument does not count
//   --tolerance 'Sensor reading*:3=0.5' the third argument may differ by up to 0.5
//   --tolerance 'Sensor reading*:*=2%'  every argument may differ by up to 2 % of the first
//                                       run's value
// Messages are named by patterns (glob.h); arguments are counted from 1, after the message
// number. A tolerance holds for numbers (argument_number); other arguments must be equal. Two
// arguments of different types differ, however close their values. Of several rules for one
// argument, an ignore wins, then the first tolerance given.
//
// One thread at a time (the rules of each message are worked out once and kept).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/trace_row.h"

namespace analysis {

struct ArgumentRule {
    bool ignore = false;    // otherwise a tolerance
    std::string messages;   // pattern
    uint32_t position = 0;  // from 1; 0 for every argument
    double amount = 0;      // the tolerance
    bool relative = false;  // amount is a percentage of the first run's value
};

// The values of --ignore-args and --tolerance; false with the reason in error.
bool parse_ignore_args(std::string_view text, ArgumentRule& out, std::string& error);
bool parse_tolerance(std::string_view text, ArgumentRule& out, std::string& error);

class ArgumentComparer {
  public:
    ArgumentComparer(std::vector<ArgumentRule> rules, ValueReading reading);

    // Whether the arguments of two rows of one message (message: its index, for the rules
    // kept per message; name: its text) are the same under the rules. differing, when given,
    // receives the positions (from 0) that differ, an argument only one row has included.
    bool Same(uint32_t message, std::string_view name, std::span<const Argument> a,
              std::span<const Argument> b, std::vector<size_t>* differing = nullptr);

    bool HasRules() const { return !rules_.empty(); }

  private:
    bool SameArgument(const std::vector<uint32_t>& rules, size_t position, const Argument& a,
                      const Argument& b) const;
    const std::vector<uint32_t>& RulesOf(uint32_t message, std::string_view name);

    std::vector<ArgumentRule> rules_;
    ValueReading reading_;
    std::vector<std::vector<uint32_t>> byMessage_;  // the rules whose pattern matches
    std::vector<uint8_t> known_;                    // byMessage_[i] is worked out
};

}  // namespace analysis
