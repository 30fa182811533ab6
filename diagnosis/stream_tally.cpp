// SPDX-License-Identifier: MIT
#include "diagnosis/stream_tally.h"

#include <algorithm>

#include "core/msglist.h"
#include "core/wire.h"

double StreamTally::BadShare() const {
    const uint64_t judged = Judged();
    return judged == 0 ? 0.0 : static_cast<double>(badBytes) / static_cast<double>(judged);
}

double StreamTally::UnknownShare() const {
    const uint64_t messages = Messages();
    return messages == 0 ? 0.0
                         : static_cast<double>(unknownMessages) / static_cast<double>(messages);
}

StreamTally& StreamTally::operator+=(const StreamTally& other) {
    bytes += other.bytes;
    fieldBytes += other.fieldBytes;
    textBytes += other.textBytes;
    badBytes += other.badBytes;
    knownMessages += other.knownMessages;
    unknownMessages += other.unknownMessages;
    return *this;
}

class StreamAnalyzer::Sink : public DecodeSink {
  public:
    explicit Sink(const MessageTable* table) : table_(table) {}

    StreamTally* tally = nullptr;

    void FieldStart(uint8_t header, int32_t level) override {
        const uint8_t placement = wire::placement_of(header);
        const bool isMessage = wire::type_of(header) == wire::kMessage;
        if (!inStep_ && isMessage && placement != wire::kContinue) inStep_ = true;
        if (placement == wire::kContinue) {
            fieldFits_ = inMessageRow_;
        } else {
            // A close at the outermost level closes nothing: no firmware sends that.
            fieldFits_ = isMessage && !(placement == wire::kClose && level <= 0);
            inMessageRow_ = fieldFits_;
        }
        if (!fieldFits_) inMessageRow_ = false;
        if (wire::type_of(header) == wire::kString) {
            stringBytes_ = 1;
            stringIsText_ = true;
        }
    }

    void ValueOutput(uint8_t header, const uint8_t* payload) override {
        const uint8_t type = wire::type_of(header);
        Count(fieldFits_, 1 + static_cast<uint64_t>(wire::payload_size(type)));
        if (type != wire::kMessage || !fieldFits_ || !inStep_) return;
        const auto id = static_cast<uint16_t>(payload[0] | (payload[1] << 8));
        if (table_ != nullptr && msgfind(*table_, id) != nullptr) {
            ++tally->knownMessages;
        } else {
            ++tally->unknownMessages;
            if (unknown_.empty()) unknown_.assign(65536, 0);
            ++unknown_[id];
        }
    }

    void StringCharacters(const uint8_t* chars, size_t count, bool complete) override {
        for (size_t i = 0; i < count && stringIsText_; ++i)
            stringIsText_ = is_string_character(chars[i]);
        stringBytes_ += count;
        if (stringBytes_ > kLongestString) stringIsText_ = false;
        if (!stringIsText_) {
            // Judged at once: junk need not wait for a zero byte that may never come.
            Count(false, stringBytes_ + (complete ? 1 : 0));
            stringBytes_ = 0;
            inMessageRow_ = false;
            return;
        }
        if (complete) Count(fieldFits_, stringBytes_ + 1);  // and the zero byte
    }

    void PlainCharacters(const uint8_t* chars, size_t count) override {
        for (size_t i = 0; i < count; ++i) {
            if (!inStep_) {
                // Text before the first line feed may be a payload's bytes read as text.
                Count(false, 1);
                inStep_ = chars[i] == '\n';
            } else if (is_text_character(chars[i])) {
                ++tally->textBytes;
            } else {
                ++tally->badBytes;
            }
        }
        inMessageRow_ = false;  // what continues after text continues no message
    }

    std::vector<std::pair<uint16_t, uint64_t>> MostFrequentUnknown(size_t limit) const {
        std::vector<std::pair<uint16_t, uint64_t>> found;
        for (size_t id = 0; id < unknown_.size(); ++id)
            if (unknown_[id] != 0) found.emplace_back(static_cast<uint16_t>(id), unknown_[id]);
        const size_t kept = std::min(limit, found.size());
        std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(kept),
                          found.end(), [](const auto& a, const auto& b) {
                              return a.second != b.second ? a.second > b.second : a.first < b.first;
                          });
        found.resize(kept);
        return found;
    }
    void ForgetUnknownNumbers() { unknown_.clear(); }
    void Reset() {
        inStep_ = inMessageRow_ = fieldFits_ = false;
        stringBytes_ = 0;
        unjudged_ = 0;
    }

  private:
    void Count(bool fits, uint64_t bytes) {
        if (!inStep_) {
            // Before the first row only what is past the allowance is judged, and it is junk:
            // a real stream reaches a row start well within it.
            const uint64_t skipped = std::min(bytes, kAllowance - unjudged_);
            unjudged_ += skipped;
            tally->badBytes += bytes - skipped;
            return;
        }
        (fits ? tally->fieldBytes : tally->badBytes) += bytes;
    }

    static constexpr uint64_t kAllowance = 64;
    static constexpr uint64_t kLongestString = 1024;  // longer than any trace's string

    // Text, or a byte that UTF-8 text may hold (never 0xC0, 0xC1 or 0xF5 to 0xFF).
    static bool is_string_character(uint8_t byte) {
        if (byte < 0x80) return is_text_character(byte);
        return byte != 0xC0 && byte != 0xC1 && byte < 0xF5;
    }

    const MessageTable* table_;
    // A stream joined anywhere starts in the middle of something; its fields are judged from
    // its first row (a message that starts one, or a line feed) on.
    bool inStep_ = false;
    uint64_t unjudged_ = 0;      // bytes before the first row that were not judged
    bool inMessageRow_ = false;  // the current row began with a fitting message field
    bool fieldFits_ = false;     // the field in progress fits
    uint64_t stringBytes_ = 0;   // header and characters of the string in progress
    bool stringIsText_ = true;
    std::vector<uint64_t> unknown_;  // count per message number, allocated at the first
};

StreamAnalyzer::StreamAnalyzer(const MessageTable* table) : sink_(std::make_unique<Sink>(table)) {}

StreamAnalyzer::~StreamAnalyzer() = default;

void StreamAnalyzer::Feed(const uint8_t* bytes, size_t count, StreamTally& tally) {
    tally.bytes += count;
    sink_->tally = &tally;
    decoder_.Decode(bytes, count, *sink_);
    sink_->tally = nullptr;
}

std::vector<std::pair<uint16_t, uint64_t>> StreamAnalyzer::MostFrequentUnknown(size_t limit) const {
    return sink_->MostFrequentUnknown(limit);
}

void StreamAnalyzer::ForgetUnknownNumbers() {
    sink_->ForgetUnknownNumbers();
}

void StreamAnalyzer::Reset() {
    decoder_.Reset();
    sink_->Reset();
}
