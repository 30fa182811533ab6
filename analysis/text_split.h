// SPDX-License-Identifier: MIT
// Rows known only by their text (the lines of a .trace file, plain text from the target) taken
// apart into a message and its arguments, so that two runs compare them as they compare
// decoded rows: "Begin transaction 5" is the message "Begin transaction" with the argument "5".
//
// With the message texts known (the firmware's headers), a row's message is the longest of them
// that begins the row, followed by a space or the row's end. Without them, or when none fits,
// it is the words before the first word that is a decimal number ("-12", "21.574390"); a number
// in hexadecimal, as the viewers show unsigned values by default, then stays part of the
// message. The arguments are the words after the message, as strings (a tolerance still holds
// for those that are numbers).
//
// One thread at a time; Split is const and may be called from any thread once filled.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "analysis/trace_row.h"

namespace analysis {

class TextSplitter {
  public:
    void AddMessageText(std::string_view text);

    // name: a prefix of text; args: the words after it, each pointing into text.
    void Split(std::string_view text, std::string_view& name, std::vector<Argument>& args) const;

  private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::unordered_set<std::string, Hash, std::equal_to<>> texts_;
};

}  // namespace analysis
