// SPDX-License-Identifier: MIT
// The passive baud-rate search: listens at each candidate rate for a short window, scores how
// well the bytes decode, and proposes the best rate. Nothing is ever sent to the target; the
// listener only changes the port's rate and reads.
//
// A rate's score runs from 0 to 1: the share of the bytes judged that form fitting fields or
// text (stream_tally.h), times the share of bytes the receiver took without a framing, parity
// or break error, and, when a message table is loaded and messages came, weighted a little by
// the share of message numbers with a text (three quarters for none known). A window needs 16
// bytes for a score at all. The best rate is proposed when it scores 0.7 or more. When three
// rates or more score about as well as the best, the port ignores the rate (a USB CDC device,
// a pseudo-terminal) and any rate works.
//
// find_baud runs on the caller's thread and takes as long as the windows together (about 6 s
// for the standard rates).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diagnosis/port_errors.h"
#include "diagnosis/stream_tally.h"

class MessageTable;

// What one window at one rate brought.
struct Listening {
    std::vector<uint8_t> bytes;
    PortErrors errors;  // the growth of the port's counters during the window
};

enum class ListenResult {
    kHeard,    // the window was listened to (with or without bytes)
    kRefused,  // the port does not take this rate; the search goes on
    kFailed,   // the port is gone, or the search was cancelled: the search ends
};

// How the search reaches the port. Listen sets the port's rate to baud, discards whatever
// arrives for settle_ms (and what the port had received before), then collects what arrives
// for window_ms. failure says why for kRefused and kFailed.
class RateListener {
  public:
    virtual ~RateListener() = default;
    virtual ListenResult Listen(uint32_t baud, int settle_ms, int window_ms, Listening& heard,
                                std::string& failure) = 0;
};

struct RateScore {
    uint32_t baud = 0;
    bool heard = false;  // false when the port refused the rate
    StreamTally tally;
    PortErrors errors;
    double score = 0;
};

enum class BaudVerdict {
    kFound,        // baud decodes best, with score
    kSilent,       // too few bytes at every rate to judge
    kNoneDecodes,  // bytes came, but no rate decodes them well
    kAnyRate,      // the port decodes the same at every rate: it takes no line rate
    kFailed,       // the port failed (text says why)
};

struct BaudSearchResult {
    BaudVerdict verdict = BaudVerdict::kSilent;
    uint32_t baud = 0;             // the best rate (kFound, kNoneDecodes, kAnyRate); 0 when none
    double score = 0;              // its score
    std::vector<RateScore> rates;  // in the order listened to
    std::string text;              // one sentence, as the viewers show it
};

// The rates to try: 1200, 2400, 4800, 9600, 14400, 19200, 28800, 38400, 57600, 115200,
// 230400, 460800, 921600, then each of extra (the rates used before) not among them.
std::vector<uint32_t> baud_candidates(const std::vector<uint32_t>& extra = {});

// How long to listen at baud: 400 ms, or long enough for 150 characters at slow rates, but
// never more than a second.
int listen_window_ms(uint32_t baud);
// How long to let the receiver settle at baud before listening: 20 characters, at least 5 ms.
// A receiver switched to a rate in the middle of a burst of characters mistakes a data bit for
// a start bit and can stay out of step until the line next falls idle; what it reads meanwhile
// says nothing of the rate.
int settle_ms(uint32_t baud);

// The score of what a window brought; table may be null (none loaded).
double stream_score(const StreamTally& tally, const PortErrors& errors, const MessageTable* table);

// The search in steps, for an owner that listens by itself (the desktop viewer, whose reception
// thread keeps reading while the rate changes): it says which rate to listen at and for how
// long, and takes what each window brought; once the last rate is heard it judges. table (may
// be null) gives the message texts and must outlive the search.
class BaudSearch {
  public:
    BaudSearch(std::vector<uint32_t> rates, const MessageTable* table);

    bool Done() const { return done_; }
    // The rate to listen at now, with its settling time and window (while not Done).
    uint32_t Rate() const { return rates_[next_]; }
    int SettleMs() const { return settle_ms(Rate()); }
    int WindowMs() const { return listen_window_ms(Rate()); }
    // Rates done so far, and all of them: the search's progress.
    size_t RatesDone() const { return next_; }
    size_t RateCount() const { return rates_.size(); }

    // What the window at Rate() brought; the search moves on to the next rate.
    void Heard(const Listening& heard);
    // The port does not take Rate(); the search moves on.
    void Refused();
    // The port failed, or the owner gave up (why says which): the search ends.
    void Failed(const std::string& why);

    // The result, once Done.
    const BaudSearchResult& Result() const { return result_; }

  private:
    void Next();
    void Judge();

    std::vector<uint32_t> rates_;
    const MessageTable* table_;
    size_t next_ = 0;
    bool done_ = false;
    BaudSearchResult result_;
};

// Listens at each rate in turn through the listener and judges (BaudSearch).
BaudSearchResult find_baud(RateListener& listener, const std::vector<uint32_t>& rates,
                           const MessageTable* table);

// One line per rate ("  115200  0.98  812 bytes, 0 line errors"), then the result's text.
std::string baud_search_report(const BaudSearchResult& result);
