// SPDX-License-Identifier: MIT
// The messages of a trace, each given a small number once: rows of one message (the same
// number and text, or the same text for rows known only by their text) share an index, so that
// per-message facts (counts, which patterns match) are looked up in a table instead of being
// worked out for every row.
//
// A row with a message number costs one comparison of its text with the last text seen for that
// number; other rows one hash lookup. The index grows with the number of distinct messages.
//
// One thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analysis/trace_row.h"

namespace analysis {

struct MessageKey {
    bool isText = false;
    bool hasId = false;
    uint16_t id = 0;
    std::string name;
    bool operator==(const MessageKey&) const = default;
};

class MessageIndex {
  public:

    // The index of the row's message (isText, hasId, id and name), added when it is new.
    uint32_t Find(const TraceRow& row);
    // The index of a message, or kNone when it has not been seen.
    uint32_t Lookup(const MessageKey& key) const;
    static constexpr uint32_t kNone = UINT32_MAX;

    const MessageKey& operator[](uint32_t index) const { return keys_[index]; }
    size_t size() const { return keys_.size(); }

  private:
    uint32_t Add(MessageKey key);

    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    using ByName = std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>>;

    std::vector<MessageKey> keys_;
    // The index last given to each message number; a number whose text changed (the message
    // files were read again) has more than one, found through byIdName_.
    std::vector<uint32_t> byId_;  // grown to the highest number seen
    std::unordered_map<uint16_t, ByName> byIdName_;
    ByName texts_;    // rows of plain text, by their name
    ByName unnamed_;  // message rows without a message number, by their name
};

}  // namespace analysis
