// SPDX-License-Identifier: MIT
// The link doctor: says, about once a second, what state the link is in and why nothing
// decodes when nothing does, from the bytes received and the port's error counts.
//
// States, in the order they are tested:
//   no data       no byte for idleSeconds ("No data for 10 s on PORT — is the target
//                 running and its TX wired to the adapter's RX?");
//   undecodable   the receiver reports framing, parity or break errors for 5 % of the bytes or
//                 more, or a quarter of the bytes form no field and no text (stream_tally.h):
//                 "Bytes arrive but do not decode (71 % framing errors): the baud rate is
//                 probably wrong";
//   losing bytes  bytes lost by the adapter or by the reader within the last minute;
//   no texts      a tenth of the message numbers or more have no text in the table, with the
//                 most frequent of them: "38 % of messages have no text (0x0102 ×812, 0x0107
//                 ×90): the headers may be stale — loaded 3 files, 120 definitions";
//   decoding      none of these.
// Before the first byte, and while too few bytes have come to judge (64 received and 64 judged,
// looked for over up to the last minute), the state is "waiting"; a judgement made stands while
// too few bytes come to judge again. A state once entered is left only when its figure falls
// clearly below the threshold that entered it (to about half), so a figure near a threshold
// does not make the state flicker.
//
// The shares are taken over the last 5 seconds, or further back when those hold too few
// bytes; the most frequent unknown numbers are counted since the start or the last change
// of the definitions. Ticks are milliseconds of one clock (the reception clock), modulo 2^32.
//
// One thread at a time; nothing blocks, nothing throws.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnosis/port_errors.h"
#include "diagnosis/stream_tally.h"

class MessageTable;

enum class LinkHealth : uint8_t {
    kWaiting,      // nothing, or too little, received yet to judge
    kDecoding,     // receiving and decoding
    kNoData,       // the port is open and the line idle
    kUndecodable,  // bytes arrive but do not decode
    kLosingBytes,  // bytes are lost on the way
    kNoTexts,      // messages arrive without texts
};

// The state's keyword, for machine-readable output: "waiting", "decoding", "no-data",
// "undecodable", "losing-bytes", "no-texts".
const char* link_health_name(LinkHealth health);

// True for the states that need the user's attention.
constexpr bool link_health_is_problem(LinkHealth health) {
    return health != LinkHealth::kWaiting && health != LinkHealth::kDecoding;
}

struct DoctorSetup {
    std::string port;      // the port as the user named it
    int idleSeconds = 10;  // quiet seconds before "no data"
};

// One judgement and the figures behind it.
struct LinkDiagnosis {
    LinkHealth health = LinkHealth::kWaiting;
    std::string text;       // one sentence, as the viewers show it
    int windowSeconds = 0;  // the seconds the shares were taken over (the current one begun)
    uint32_t windowMs = 0;  // how long those seconds have lasted so far
    StreamTally window;
    PortErrors windowErrors;
    PortErrors lastMinute;  // lost bytes are counted over the last minute
    uint32_t quietMs = 0;   // since the last byte (or the start)
};

class LinkDoctor {
  public:
    // table (null: none loaded) must outlive the doctor; one refilled in place is read from
    // then on (tell the doctor with SetDefinitions). start is the tick the port opened.
    LinkDoctor(const MessageTable* table, DoctorSetup setup, uint32_t start);

    // A read's bytes, received at tick.
    void Received(const uint8_t* bytes, size_t count, uint32_t tick);
    // Bytes were received by tick that the owner hands over later (they wait in its buffer
    // while its output is held up): the line is not quiet, whatever the stamps of the bytes
    // handed over so far say.
    void Heard(uint32_t tick);
    // The growth of the port's counters (or the reader's losses) noticed at tick.
    void Errors(const PortErrors& errors, uint32_t tick);
    // Whether the port keeps error counters at all (a serial driver does, a pseudo-terminal
    // does not); only the report's wording depends on it.
    void SetCountersKept(bool kept) { countersKept_ = kept; }
    // The definitions were (re)loaded: files read and definitions in the table. Message
    // counts made with the former table are forgotten.
    void SetDefinitions(int files, int definitions);
    // Lines the report ends with (the adapter's latency timer, for example).
    void SetNotes(std::vector<std::string> notes) { notes_ = std::move(notes); }

    // Judges the link at tick, about once a second; true when the state changed.
    bool Judge(uint32_t tick);
    const LinkDiagnosis& Diagnosis() const { return diagnosis_; }

    // The last judgement with its figures, one line each (for --diagnose and the details
    // box); ends with a line end.
    std::string Report() const;

    // Forgets everything received: as if the port had just opened at tick.
    void Restart(uint32_t tick);

  private:
    static constexpr int kBuckets = 60;  // one per second: the last minute
    struct Bucket {
        int64_t second = -1;  // seconds since start_; -1 for none
        StreamTally tally;
        PortErrors errors;
    };
    Bucket& At(uint32_t tick);
    LinkHealth Classify(const LinkDiagnosis& d) const;
    std::string Describe(const LinkDiagnosis& d) const;

    const MessageTable* table_;
    DoctorSetup setup_;
    StreamAnalyzer analyzer_;
    uint32_t start_;
    std::array<Bucket, kBuckets> buckets_{};
    bool received_ = false;
    uint32_t lastByte_ = 0;
    bool countersKept_ = true;
    int files_ = 0;
    int definitions_ = 0;
    std::vector<std::string> notes_;
    LinkDiagnosis diagnosis_;
};
