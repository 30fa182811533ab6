// SPDX-License-Identifier: MIT
#include "diagnosis/baud_search.h"

#include <algorithm>
#include <cstdio>

#include "core/msglist.h"

namespace {

constexpr uint32_t kStandardRates[] = {1200,  2400,  4800,   9600,   14400,  19200, 28800,
                                       38400, 57600, 115200, 230400, 460800, 921600};
// Fewer judged bytes than this score 0 in stream_score, and Judge does not count them as a sign
// that the line is alive.
constexpr uint64_t kMinBytes = 16;
constexpr double kProposable = 0.7;
// Rates that score within this of the best count as scoring alike.
constexpr double kAlike = 0.1;

}  // namespace

// The extra rates follow the standard ones in the order given. Zeros are dropped, and since the
// search runs over the growing list, a rate repeated within extra is also added once.
std::vector<uint32_t> baud_candidates(const std::vector<uint32_t>& extra) {
    std::vector<uint32_t> rates(std::begin(kStandardRates), std::end(kStandardRates));
    for (uint32_t rate : extra)
        if (rate > 0 && std::find(rates.begin(), rates.end(), rate) == rates.end())
            rates.push_back(rate);
    return rates;
}

// Long enough for 150 characters at the given rate, rounded up to a whole millisecond, but kept
// between 400 and 1000 ms. At 9600 baud 157 ms would do, so 400 is used; 2400 baud gets 625; 1200
// baud would need 1250 and is cut to 1000. A rate of 0 gets the shortest window and avoids the
// division.
int listen_window_ms(uint32_t baud) {
    constexpr uint64_t kWindowMs = 400, kLongestMs = 1000;
    constexpr uint64_t kCharacters = 150;  // of 10 bits each
    const uint64_t needed = baud == 0 ? kWindowMs : (kCharacters * 10 * 1000 + baud - 1) / baud;
    return static_cast<int>(std::clamp(needed, kWindowMs, kLongestMs));
}

// The time of 20 characters, rounded up, and at least 5 ms: 167 ms at 1200 baud, 21 at 9600, 5 at
// 115200.
int settle_ms(uint32_t baud) {
    constexpr int kMinimumMs = 5;
    constexpr uint64_t kCharacters = 20;
    const uint64_t needed = baud == 0 ? kMinimumMs : (kCharacters * 10 * 1000 + baud - 1) / baud;
    return static_cast<int>(std::max<uint64_t>(kMinimumMs, needed));
}

// Multiplies the share of the stream that fits by the share free of line errors. A bad share of
// 0.1 and 5 line errors in 100 bytes give 0.9 * 0.95 = 0.855; if half the messages are unknown to
// the table, the factor 0.875 lowers that to about 0.75.
double stream_score(const StreamTally& tally, const PortErrors& errors, const MessageTable* table) {
    if (tally.Judged() < kMinBytes) return 0;
    const double fits = 1.0 - tally.BadShare();
    // Capped at 1 because there can be more line errors than bytes, which would otherwise make the
    // score negative.
    const double taken = 1.0 - std::min(1.0, static_cast<double>(errors.LineErrors()) /
                                                 static_cast<double>(tally.bytes));
    double score = fits * taken;
    // Unknown messages take away a quarter of the score at most, so a table that does not match
    // the target lowers a rate without ruling it out.
    if (table != nullptr && table->First() != nullptr && tally.Messages() > 0)
        score *= 0.75 + 0.25 * (1.0 - tally.UnknownShare());
    return score;
}

// With no rates to try, nothing would ever call Next, so the verdict is reached here and the
// search starts out done. The table is kept as a pointer for the later calls and must outlive the
// search.
BaudSearch::BaudSearch(std::vector<uint32_t> rates, const MessageTable* table)
    : rates_(std::move(rates)), table_(table) {
    if (rates_.empty()) Judge();
}

void BaudSearch::Heard(const Listening& heard) {
    if (Done()) return;
    RateScore rate;
    rate.baud = Rate();
    rate.heard = true;
    // Each window is judged on its own: what one rate made of the line says nothing of the
    // next.
    StreamAnalyzer analyzer(table_);
    analyzer.Feed(heard.bytes.data(), heard.bytes.size(), rate.tally);
    rate.errors = heard.errors;
    rate.score = stream_score(rate.tally, rate.errors, table_);
    result_.rates.push_back(rate);
    Next();
}

// The rate is recorded without being marked as heard, which keeps it out of the choice in Judge
// and makes the report show it as refused.
void BaudSearch::Refused() {
    if (Done()) return;
    RateScore rate;
    rate.baud = Rate();
    result_.rates.push_back(rate);
    Next();
}

// Ends the search at once, leaving the remaining rates untried; the rates recorded so far stay in
// the result.
void BaudSearch::Failed(const std::string& why) {
    if (Done()) return;
    RateScore rate;
    rate.baud = Rate();
    result_.rates.push_back(rate);
    result_.verdict = BaudVerdict::kFailed;
    result_.text = "The search for the baud rate stopped: " + why;
    // Set directly instead of through Next, which after the last rate would call Judge and
    // overwrite this verdict.
    done_ = true;
}

// Must follow the recording of each rate, since after the last one it calls Judge, which looks
// only at what result_.rates holds by then.
void BaudSearch::Next() {
    if (++next_ == rates_.size()) Judge();
}

void BaudSearch::Judge() {
    done_ = true;
    BaudSearchResult& result = result_;
    char text[160];
    const RateScore* best = nullptr;
    bool anyBytes = false;
    for (const RateScore& rate : result.rates) {
        anyBytes = anyBytes || rate.tally.Judged() >= kMinBytes;
        // The strict comparison lets the earliest of equal scores win, so the order of the rates
        // decides ties. A heard rate with score 0 can still be best, which is why anyBytes is
        // tracked separately.
        if (rate.heard && (best == nullptr || rate.score > best->score)) best = &rate;
    }
    // Covers an empty list, a port that refused every rate, and rates that were heard but brought
    // too few bytes.
    if (best == nullptr || !anyBytes) {
        result.verdict = BaudVerdict::kSilent;
        result.text =
            "No bytes at any rate: is the target running and its TX wired to the adapter's RX?";
        return;
    }
    // Filled in even when the verdict turns out to be kNoneDecodes, so a caller must look at the
    // verdict before using the rate.
    result.baud = best->baud;
    result.score = best->score;
    // Counts the best rate itself too. With a best of 0.95, a rate at 0.86 counts; with a best of
    // 0.75 the limit is 0.70, not 0.65, as a rate must also be proposable by itself.
    const auto alike =
        std::count_if(result.rates.begin(), result.rates.end(), [&](const RateScore& r) {
            return r.heard && r.score >= kProposable && r.score >= best->score - kAlike;
        });
    if (best->score < kProposable) {
        result.verdict = BaudVerdict::kNoneDecodes;
        std::snprintf(text, sizeof text,
                      "No rate decodes the bytes: the best, %u baud, scores %.2f; is the line "
                      "8N1, and is it the trace's?",
                      static_cast<unsigned>(best->baud), best->score);
    } else if (alike >= 3) {
        // Takes the best and at least two more rates. Two alike, say 0.95 and 0.90, still end in
        // kFound with the better one.
        result.verdict = BaudVerdict::kAnyRate;
        std::snprintf(text, sizeof text,
                      "The bytes decode alike at every rate: the port takes no line rate (a USB "
                      "CDC device or a pseudo-terminal), so any rate works");
    } else {
        result.verdict = BaudVerdict::kFound;
        std::snprintf(text, sizeof text, "Best rate: %u baud (score %.2f)",
                      static_cast<unsigned>(best->baud), best->score);
    }
    result.text = text;
}

// Each pass must end in Heard, Refused or Failed, because only these move the search on; a listen
// result that called none of them would repeat the same rate forever.
BaudSearchResult find_baud(RateListener& listener, const std::vector<uint32_t>& rates,
                           const MessageTable* table) {
    BaudSearch search(rates, table);
    while (!search.Done()) {
        const uint32_t baud = search.Rate();
        // Made anew for each rate, so that no bytes or errors of the previous rate carry over.
        Listening heard;
        std::string failure;
        switch (listener.Listen(baud, settle_ms(baud), listen_window_ms(baud), heard, failure)) {
            case ListenResult::kHeard:
                search.Heard(heard);
                break;
            case ListenResult::kRefused:
                search.Refused();
                break;
            case ListenResult::kFailed:
                search.Failed(failure);
                break;
        }
    }
    return search.Result();
}

// Lists the rates in the order they were tried and closes with the verdict's text. After a failure
// the untried rates do not appear, and the failed one reads as refused, since it was never marked
// as heard.
std::string baud_search_report(const BaudSearchResult& result) {
    std::string out;
    char line[160];
    for (const RateScore& rate : result.rates) {
        if (!rate.heard) {
            std::snprintf(line, sizeof line, "%8u  refused by the port\n",
                          static_cast<unsigned>(rate.baud));
        } else {
            std::snprintf(line, sizeof line, "%8u  %.2f  %llu bytes, %llu line errors\n",
                          static_cast<unsigned>(rate.baud), rate.score,
                          static_cast<unsigned long long>(rate.tally.bytes),
                          static_cast<unsigned long long>(rate.errors.LineErrors()));
        }
        out += line;
    }
    return out + result.text + "\n";
}
