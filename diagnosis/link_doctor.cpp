// SPDX-License-Identifier: MIT
#include "diagnosis/link_doctor.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Sorts what arrives into sixty one-second buckets and judges the link from the newest of them.
// Received and Errors write to the bucket of their tick; Judge sums buckets into a window,
// Classify picks the state with the previous one in mind, and Describe words it before the new
// diagnosis replaces the old. Report prints the stored diagnosis, so its shares are those of the
// last Judge, not of the moment it is called.
constexpr uint64_t kMinBytes = 64;  // bytes received, and bytes judged, a judgement needs
constexpr int kShortWindow = 5;     // seconds the shares are normally taken over

// Thresholds that enter a state, and the lower ones that keep it.
struct Threshold {
    double enter;
    double stay;
    // With kBadShare, a share of 0.15 does not enter the state (below 0.25) but keeps it once
    // entered (above 0.12).
    bool Holds(double value, bool inState) const { return value >= (inState ? stay : enter); }
};
constexpr Threshold kLineErrorShare{0.05, 0.02};
constexpr Threshold kBadShare{0.25, 0.12};
constexpr Threshold kUnknownShare{0.10, 0.05};
constexpr uint64_t kMinMessages = 8;

// Capped at 1 because errors are counted apart from bytes and may outnumber them; an empty whole
// gives 0 instead of a division by zero.
double share(uint64_t part, uint64_t whole) {
    if (whole == 0) return 0.0;
    return part >= whole ? 1.0 : static_cast<double>(part) / static_cast<double>(whole);
}

// "71 %"; a share that is there but rounds to nothing shows as "1 %", never "0 %".
std::string percent(double value) {
    long n = std::lround(value * 100);
    if (n == 0 && value > 0) n = 1;
    return std::to_string(n) + " %";
}

std::string plural(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string message_number(uint16_t id) {
    // Room for "0x", four digits and the terminating zero, seven characters; a 16-bit id never
    // needs more.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", id);
    return text;
}

}  // namespace

const char* link_health_name(LinkHealth health) {
    switch (health) {
        case LinkHealth::kWaiting:
            return "waiting";
        case LinkHealth::kDecoding:
            return "decoding";
        case LinkHealth::kNoData:
            return "no-data";
        case LinkHealth::kUndecodable:
            return "undecodable";
        case LinkHealth::kLosingBytes:
            return "losing-bytes";
        case LinkHealth::kNoTexts:
            return "no-texts";
    }
    return "waiting";
}

LinkDoctor::LinkDoctor(const MessageTable* table, DoctorSetup setup, uint32_t start)
    : table_(table), setup_(std::move(setup)), analyzer_(table), start_(start) {
    diagnosis_.text = Describe(diagnosis_);
}

LinkDoctor::Bucket& LinkDoctor::At(uint32_t tick) {
    // The unsigned difference holds when the tick counter wraps: start 0xFFFFFF00 and tick
    // 0x00000800 are 2304 ms apart, which is second 2.
    const int64_t second = static_cast<uint32_t>(tick - start_) / 1000;
    Bucket& bucket = buckets_[static_cast<size_t>(second % kBuckets)];
    // Buckets expire only when their slot is needed again: second 65 lands in slot 5, finds second
    // 5 there and clears it before anything is added.
    if (bucket.second != second) bucket = Bucket{second, {}, {}};
    return bucket;
}

void LinkDoctor::Received(const uint8_t* bytes, size_t count, uint32_t tick) {
    if (count == 0) return;
    analyzer_.Feed(bytes, count, At(tick).tally);
    Heard(tick);
}

void LinkDoctor::Heard(uint32_t tick) {
    // The signed difference keeps lastByte_ from moving back, also across a wrap. After
    // Heard(5000), bytes handed over with the stamp 4200 give -800 and leave it alone.
    if (received_ && static_cast<int32_t>(tick - lastByte_) <= 0) return;
    received_ = true;
    lastByte_ = tick;
}

void LinkDoctor::Errors(const PortErrors& errors, uint32_t tick) {
    // Errors alone do not make the line count as heard: neither received_ nor lastByte_ changes
    // here.
    At(tick).errors += errors;
}

void LinkDoctor::SetDefinitions(int files, int definitions) {
    files_ = files;
    definitions_ = definitions;
    // Only the message counts go; the byte counts in the buckets stay, so the judgement of whether
    // the bytes decode keeps its window. The stored diagnosis changes at the next Judge.
    analyzer_.ForgetUnknownNumbers();
    for (Bucket& bucket : buckets_)
        bucket.tally.knownMessages = bucket.tally.unknownMessages = 0;
}

void LinkDoctor::Restart(uint32_t tick) {
    start_ = tick;
    buckets_.fill(Bucket{});
    analyzer_.Reset();
    analyzer_.ForgetUnknownNumbers();
    // Must be false before Describe runs below, or the waiting text would claim that bytes are
    // being received. The definitions' counts, the notes and countersKept_ outlive a restart.
    received_ = false;
    diagnosis_ = LinkDiagnosis{};
    diagnosis_.text = Describe(diagnosis_);
}

bool LinkDoctor::Judge(uint32_t tick) {
    LinkDiagnosis d;
    const int64_t now = static_cast<uint32_t>(tick - start_) / 1000;
    // tick must not lie before the last byte heard: the unsigned difference would become huge and
    // read as a silent line.
    d.quietMs = received_ ? tick - lastByte_ : tick - start_;
    // Runs from the current second backwards over at most kBuckets seconds, so each slot is
    // visited once. It goes on after the window is full because lastMinute needs the whole minute.
    for (int64_t second = now; second >= 0 && second > now - kBuckets; --second) {
        const Bucket& bucket = buckets_[static_cast<size_t>(second % kBuckets)];
        const bool held = bucket.second == second;
        if (held) d.lastMinute += bucket.errors;
        // The shares: the last few seconds, or as far back as it takes to have enough bytes.
        if (d.windowSeconds >= kShortWindow && d.window.bytes >= kMinBytes) continue;
        // Seconds without a bucket count too, since silence is part of the window. At a steady 10
        // bytes a second, five seconds hold only 50 bytes, so the window grows to seven, with 70.
        ++d.windowSeconds;
        if (!held) continue;
        d.window += bucket.tally;
        d.windowErrors += bucket.errors;
    }
    const uint32_t elapsed = tick - start_;
    // Measured from the start of the oldest second in the window: at 12300 ms with five seconds
    // taken, that is second 8, so 12300 - 8000 = 4300 ms.
    d.windowMs = elapsed - static_cast<uint32_t>(now - d.windowSeconds + 1) * 1000u;
    // The order matters: Describe switches on d.health, and Classify reads the previous state from
    // diagnosis_, which is therefore replaced last.
    d.health = Classify(d);
    d.text = Describe(d);
    const bool changed = d.health != diagnosis_.health;
    diagnosis_ = std::move(d);
    return changed;
}

LinkHealth LinkDoctor::Classify(const LinkDiagnosis& d) const {
    const LinkHealth current = diagnosis_.health;
    // Tested before received_, so a port that never brought a byte goes from waiting to no data
    // once idleSeconds have passed since the start.
    if (d.quietMs >= static_cast<uint32_t>(setup_.idleSeconds) * 1000u) return LinkHealth::kNoData;
    if (!received_) return LinkHealth::kWaiting;
    const bool enough = d.window.bytes >= kMinBytes && d.window.Judged() >= kMinBytes;
    const bool wasUndecodable = current == LinkHealth::kUndecodable;
    // Line errors need only enough bytes received, not enough judged. With 100 bytes in the
    // window, 5 errors enter the state and 2 keep it.
    if ((d.window.bytes >= kMinBytes &&
         kLineErrorShare.Holds(share(d.windowErrors.LineErrors(), d.window.bytes),
                               wasUndecodable)) ||
        (enough && kBadShare.Holds(d.window.BadShare(), wasUndecodable)))
        return LinkHealth::kUndecodable;
    // One lost byte is enough, with no lower threshold for staying: the state holds until the loss
    // is out of the last minute. It needs no minimum of bytes either, so it comes before the test
    // of enough.
    if (d.lastMinute.Lost() > 0) return LinkHealth::kLosingBytes;
    if (!enough) {
        // Too little to judge: a judgement made before stands.
        const bool judged = current == LinkHealth::kDecoding || current == LinkHealth::kNoTexts ||
                            current == LinkHealth::kUndecodable;
        // No data and losing bytes say nothing about decoding, so a few bytes after either lead to
        // waiting.
        return judged ? current : LinkHealth::kWaiting;
    }
    if (d.window.Messages() >= kMinMessages &&
        kUnknownShare.Holds(d.window.UnknownShare(), current == LinkHealth::kNoTexts))
        return LinkHealth::kNoTexts;
    return LinkHealth::kDecoding;
}

std::string LinkDoctor::Describe(const LinkDiagnosis& d) const {
    const std::string& port = setup_.port;
    switch (d.health) {
        case LinkHealth::kWaiting:
            return received_ ? "Receiving on " + port + ", too little yet to judge"
                             : "Waiting for data on " + port;
        case LinkHealth::kDecoding:
            return "Receiving and decoding on " + port;
        case LinkHealth::kNoData:
            return "No data for " + std::to_string(d.quietMs / 1000) + " s on " + port +
                   " — is the target running and its TX wired to the adapter's RX?";
        case LinkHealth::kUndecodable: {
            std::string why;
            const auto add = [&why](const std::string& part) {
                why += (why.empty() ? "" : ", ") + part;
            };
            const PortErrors& e = d.windowErrors;
            if (e.framing + e.breaks > 0)
                add(percent(share(e.framing + e.breaks, d.window.bytes)) + " framing errors");
            if (e.parity > 0) add(percent(share(e.parity, d.window.bytes)) + " parity errors");
            // The first condition keeps the parentheses from being empty; the second leaves out a
            // share too small to have kept the state, so 71 % framing errors with 5 % bad bytes
            // names only the framing errors.
            if (why.empty() || d.window.BadShare() >= kBadShare.stay)
                add(percent(d.window.BadShare()) + " of the bytes form no field or text");
            return "Bytes arrive but do not decode (" + why + "): the baud rate is probably wrong";
        }
        case LinkHealth::kLosingBytes: {
            const PortErrors& e = d.lastMinute;
            std::string who;
            if (e.overrun > 0) who = std::to_string(e.overrun) + " by the adapter";
            if (e.readerLost > 0)
                who += (who.empty() ? "" : ", ") + std::to_string(e.readerLost) + " by the reader";
            return plural(e.Lost(), "byte", "bytes") + " lost in the last minute (" + who + ")";
        }
        case LinkHealth::kNoTexts: {
            std::string text = percent(d.window.UnknownShare()) + " of messages have no text (";
            bool first = true;
            // These counts run since the start or the last change of definitions, so they can
            // exceed the messages in the window that the percentage covers.
            for (const auto& [id, count] : analyzer_.MostFrequentUnknown(3)) {
                text += (first ? "" : ", ") + message_number(id) + " ×" + std::to_string(count);
                first = false;
            }
            text += "): ";
            if (definitions_ == 0) return text + "no message definitions are loaded";
            return text + "the headers may be stale — loaded " +
                   plural(static_cast<uint64_t>(files_), "file", "files") + ", " +
                   plural(static_cast<uint64_t>(definitions_), "definition", "definitions");
        }
    }
    return {};
}

std::string LinkDoctor::Report() const {
    const LinkDiagnosis& d = diagnosis_;
    const StreamTally& w = d.window;
    std::string out = "Port: " + setup_.port + "\n";
    out += "State: " + d.text + "\n";
    char rate[96];
    // windowMs is 0 until the first Judge, hence the guard against dividing by it.
    std::snprintf(rate, sizeof rate, " in the last %.1f s (%.0f bytes/s)", d.windowMs / 1000.0,
                  d.windowMs > 0 ? static_cast<double>(w.bytes) * 1000.0 / d.windowMs : 0.0);
    out += "Received: " + plural(w.bytes, "byte", "bytes") + rate;
    if (w.Judged() > 0)
        out += ": " + percent(share(w.fieldBytes, w.Judged())) + " in fields, " +
               percent(share(w.textBytes, w.Judged())) + " text, " + percent(w.BadShare()) +
               " neither";
    out += "\n";
    // Without counters the errors would stand at zero and look like a line without errors, so the
    // report says they are not counted.
    if (countersKept_) {
        const PortErrors& e = d.windowErrors;
        out += "Receiver errors: " + std::to_string(e.framing) + " framing, " +
               std::to_string(e.parity) + " parity, " + plural(e.breaks, "break", "breaks") + "\n";
    } else {
        out += "Receiver errors: not counted by this port\n";
    }
    out += "Lost in the last minute: " + std::to_string(d.lastMinute.overrun) +
           " by the adapter, " + std::to_string(d.lastMinute.readerLost) + " by the reader\n";
    out += "Messages: " + std::to_string(w.knownMessages) + " with a text, " +
           std::to_string(w.unknownMessages) + " without";
    const auto unknown = analyzer_.MostFrequentUnknown(5);
    if (!unknown.empty()) {
        out += " (most frequent without: ";
        for (size_t i = 0; i < unknown.size(); ++i)
            out += (i > 0 ? ", " : "") + message_number(unknown[i].first) + " ×" +
                   std::to_string(unknown[i].second);
        out += ")";
    }
    out += "\n";
    out += "Definitions: " + plural(static_cast<uint64_t>(files_), "file", "files") + ", " +
           plural(static_cast<uint64_t>(definitions_), "definition", "definitions") + "\n";
    char quiet[64];
    std::snprintf(quiet, sizeof quiet, "%.1f s ago", d.quietMs / 1000.0);
    out += std::string(received_ ? "Last byte: " : "No byte yet; port open ") + quiet + "\n";
    for (const std::string& note : notes_)
        out += note + "\n";
    return out;
}
