// SPDX-License-Identifier: MIT
#include "analysis/message_index.h"

namespace analysis {


// An index is the key's position in keys_, which only grows, so indexes stay valid. Duplicates are
// not checked here: Find looks first and records the new index in its map.
uint32_t MessageIndex::Add(MessageKey key) {
    const auto index = static_cast<uint32_t>(keys_.size());
    keys_.push_back(std::move(key));
    return index;
}

uint32_t MessageIndex::Find(const TraceRow& row) {
    if (row.hasId && !row.isText) {
        if (byId_.size() <= row.id) byId_.resize(row.id + 1u, kNone);
        uint32_t& last = byId_[row.id];
        // The usual case: the text equals the last one under this number, so nothing is hashed and
        // no string is built.
        if (last != kNone && keys_[last].name == row.name) return last;
        ByName& names = byIdName_[row.id];
        const auto found = names.find(row.name);
        // Storing the index in last lets following rows with this text take the short way again.
        if (found != names.end()) return last = found->second;
        const uint32_t index = Add({false, true, row.id, std::string(row.name)});
        names.emplace(std::string(row.name), index);
        return last = index;
    }
    ByName& names = row.isText ? texts_ : unnamed_;
    const auto found = names.find(row.name);
    if (found != names.end()) return found->second;
    const uint32_t index = Add({row.isText, false, 0, std::string(row.name)});
    names.emplace(std::string(row.name), index);
    return index;
}

uint32_t MessageIndex::Lookup(const MessageKey& key) const {
    const ByName* names = nullptr;
    // Chooses the map by the same test as Find, so isText outweighs hasId, but adds nothing.
    if (key.hasId && !key.isText) {
        const auto byName = byIdName_.find(key.id);
        if (byName == byIdName_.end()) return kNone;
        names = &byName->second;
    } else {
        names = key.isText ? &texts_ : &unnamed_;
    }
    const auto found = names->find(std::string_view(key.name));
    return found == names->end() ? kNone : found->second;
}

}  // namespace analysis
