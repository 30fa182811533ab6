// SPDX-License-Identifier: MIT
#include "console/diagnose.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "console/exit_codes.h"
#include "console/link_state.h"
#include "console/signals.h"
#include "core/tick.h"
#include "diagnosis/latency_timer.h"
#include "diagnosis/link_probe.h"
#include "links/link.h"

namespace {

// Also stands in for a zero or negative --seconds.
constexpr double kDiagnoseSeconds = 5;

}  // namespace

std::string latency_note(const CommandLine& args) {
    // Returns before the latency timer is read, since args.port is looked up only for a link that
    // is neither dongle nor capture.
    if (args.isDongle || args.isCapture) return {};
    return latency_timer_note(read_latency_timer(args.port));
}

int run_diagnose(const CommandLine& args, const MessageTable& table, int files, int definitions) {
    const double seconds = args.seconds > 0 ? args.seconds : kDiagnoseSeconds;
    const auto durationMs = static_cast<uint32_t>(std::llround(seconds * 1000));
    // Rounded up to whole seconds and at least 1: a run of 2.5 s gives 3, one of 0.2 s gives 1.
    const int idle = std::max(1, static_cast<int>(std::ceil(seconds)));
    const uint32_t start = tick_count_ms();
    ConsoleLinkState state(&table, {args.port, idle}, start);
    LinkDoctor& doctor = state.Doctor();
    doctor.SetDefinitions(files, definitions);
    LinkCounterWatch counters;
    PortErrors grown;
    doctor.SetCountersKept(counters.Poll(grown));
    const std::string note = latency_note(args);
    if (!note.empty()) doctor.SetNotes({note});

    // The unsigned difference from start keeps the run's length right even when the tick count
    // wraps past zero.
    std::vector<unsigned char> buffer(4096);
    // Each read waits about a millisecond for bytes: the loop sleeps in it.
    for (uint32_t now = start; now - start < durationMs && !stop_requested();
         now = tick_count_ms()) {
        const int got = link_read(buffer.data(), static_cast<int>(buffer.size()));
        // Taken again because the read may have waited; the bytes and the judging below use the
        // time after it.
        now = tick_count_ms();
        // A negative result counts as no bytes, so a failed read does not end the run.
        doctor.Received(buffer.data(), static_cast<size_t>(std::max(got, 0)), now);
        if (state.DueInMs(now) == 0) {
            // Polled before judging, so the verdict takes in the errors counted up to now.
            counters.Poll(grown);
            doctor.Errors(grown, now);
            state.Judge(now);
        }
    }
    const uint32_t end = tick_count_ms();
    // The run rarely ends just when a judgement is due, so the last errors are fetched and the
    // doctor judges once more; the report and exit code rest on that state.
    counters.Poll(grown);
    doctor.Errors(grown, end);
    doctor.Judge(end);
    std::fputs(doctor.Report().c_str(), stdout);
    std::fflush(stdout);
    return link_state_exit_code(doctor.Diagnosis().health);
}

BaudSearchResult search_baud_rate(const CommandLine& args, const MessageTable& table) {
    std::vector<uint32_t> extra;
    // A baud of zero or less adds no candidate.
    if (args.baud > 0) extra.push_back(static_cast<uint32_t>(args.baud));
    // The callback lets a stop signal reach the search while it listens.
    LinkRateListener listener(args.port, [] { return stop_requested(); });
    return find_baud(listener, baud_candidates(extra), &table);
}

int find_baud_exit_code(const BaudSearchResult& result) {
    switch (result.verdict) {
        case BaudVerdict::kFound:
        case BaudVerdict::kAnyRate:
            return kExitOk;
        case BaudVerdict::kSilent:
            return kExitNoData;
        case BaudVerdict::kNoneDecodes:
            return kExitUndecodable;
        case BaudVerdict::kFailed:
            // Leaves the switch for the general error code below, which a value outside the listed
            // verdicts would get too.
            break;
    }
    return kExitError;
}
