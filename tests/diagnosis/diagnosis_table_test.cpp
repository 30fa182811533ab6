// SPDX-License-Identifier: MIT
// The link doctor and the baud-rate search over a table of lines a real port could see: the
// simulator's trace and plain text sent at one standard rate and read at each, an idle line,
// noise on the wire, stale headers, lost bytes, a target whose clock is a little off. Each line
// goes through the UART model (a pseudo-terminal has no rate and no framing errors). The tests
// print the confusion tables and hold the targets: the right state in 95 % of the cases, the
// right rate in 99 % of the searches, and no false alarm over ten minutes of the simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/msglist.h"
#include "diagnosis/baud_search.h"
#include "diagnosis/link_doctor.h"
#include "sim/trace_generator.h"
#include "tests/support/uart_model.h"

namespace {

using testing_support::UartLine;
using testing_support::UartReceiver;

const std::vector<uint32_t> kRates = baud_candidates();

enum class Stream { kSimulator, kText, kIdle, kNoise };
enum class Headers { kAll, kHalf, kNone };

// The sender's bytes per second: the simulator's default rate, at most half the line's.
double byte_rate(double baud) {
    return std::min(2000.0, 0.5 * baud / 10);
}

// The simulator's trace (or plain text lines) as the target sends it for `seconds`: each event
// when it is due at the average byte rate, back to back within an event.
void send_stream(UartLine& line, Stream stream, double seconds, uint32_t seed) {
    std::mt19937 rng(seed);
    if (stream == Stream::kNoise) {
        // Spikes of 1 to 200 µs at random, about 300 a second.
        std::exponential_distribution<double> gap(300);
        std::uniform_real_distribution<double> width(1e-6, 200e-6);
        for (double t = gap(rng); t < seconds; t += gap(rng))
            line.Glitch(t, width(rng));
        return;
    }
    if (stream == Stream::kIdle) return;
    TraceGenerator generator({seed, false});
    const double rate = byte_rate(line.baud());
    std::string event;
    uint64_t text = 0;
    for (double due = 0; due < seconds;) {
        event.clear();
        if (stream == Stream::kSimulator) {
            generator.Next(event, static_cast<uint32_t>(due * 1000));
        } else {
            event = "dbg: queue depth " + std::to_string(rng() % 100) + ", tick " +
                    std::to_string(text++) + "\r\n";
        }
        line.Send(event, due);
        due += static_cast<double>(event.size()) / rate;
    }
}

// The simulator's header: all of it, every other definition of it, or none.
MessageTable sim_table(Headers headers) {
    MessageTable table;
    if (headers == Headers::kNone) return table;
    std::ifstream in(QUILLSCOPE_SOURCE_DIR "/sim/sim_messages.h");
    std::string line, text;
    for (int defines = 0; std::getline(in, line);) {
        if (line.rfind("#define SIM_", 0) == 0 && headers == Headers::kHalf && defines++ % 2 == 1)
            continue;
        text += line + "\n";
    }
    FILE* file = fmemopen(text.data(), text.size(), "r");
    msgread_stream(table, file);
    std::fclose(file);
    return table;
}

int definitions(const MessageTable& table) {
    int n = 0;
    for (const msgdef* d = table.First(); d != nullptr; d = d->next)
        ++n;
    return n;
}

struct DoctorCase {
    std::string name;
    Stream stream;
    double sent;    // the sender's rate
    uint32_t read;  // the receiver's rate
    Headers headers;
    LinkHealth expected;
    int dropEvery = 0;  // the adapter loses every n-th byte (0: none)
};

const char* kHealthNames[] = {"waiting",     "decoding",     "no-data",
                              "undecodable", "losing-bytes", "no-texts"};

// Runs the doctor over `seconds` of the case's line in reads of 20 ms, judging each second.
// Returns the last state; alarms counts the judgements that named a problem.
LinkHealth diagnose(const DoctorCase& c, double seconds, uint32_t seed, int* alarms = nullptr) {
    UartLine line(c.sent);
    send_stream(line, c.stream, seconds, seed);
    const MessageTable table = sim_table(c.headers);
    LinkDoctor doctor(&table, {"/dev/ttyUSB0", 10}, 0);
    doctor.SetDefinitions(c.headers == Headers::kNone ? 0 : 1, definitions(table));
    UartReceiver receiver(line, c.read, 0);
    uint64_t received = 0;
    for (int ms = 20; ms <= seconds * 1000; ms += 20) {
        testing_support::UartReception got = receiver.ReadUntil(ms / 1000.0);
        PortErrors errors;
        errors.framing = got.framing;
        errors.breaks = got.breaks;
        std::vector<uint8_t> kept;
        for (uint8_t byte : got.bytes) {
            if (c.dropEvery > 0 && ++received % static_cast<uint64_t>(c.dropEvery) == 0)
                ++errors.overrun;
            else
                kept.push_back(byte);
        }
        const auto tick = static_cast<uint32_t>(ms);
        doctor.Received(kept.data(), kept.size(), tick);
        doctor.Errors(errors, tick);
        if (ms % 1000 == 0) {
            doctor.Judge(tick);
            if (alarms != nullptr && link_health_is_problem(doctor.Diagnosis().health)) ++*alarms;
        }
    }
    return doctor.Diagnosis().health;
}

std::vector<DoctorCase> doctor_cases() {
    std::vector<DoctorCase> cases;
    const auto rate = [](double r) { return std::to_string(static_cast<unsigned>(r)); };
    for (uint32_t sent : kRates) {
        for (uint32_t read : kRates) {
            const LinkHealth health =
                sent == read ? LinkHealth::kDecoding : LinkHealth::kUndecodable;
            cases.push_back({"simulator sent at " + rate(sent) + ", read at " + rate(read),
                             Stream::kSimulator, static_cast<double>(sent), read, Headers::kAll,
                             health});
            if (sent == 9600 || sent == 115200 || sent == 921600)
                cases.push_back({"text sent at " + rate(sent) + ", read at " + rate(read),
                                 Stream::kText, static_cast<double>(sent), read, Headers::kAll,
                                 health});
        }
    }
    for (uint32_t read : kRates) {
        cases.push_back({"idle line read at " + rate(read), Stream::kIdle, 115200, read,
                         Headers::kAll, LinkHealth::kNoData});
        cases.push_back({"line noise read at " + rate(read), Stream::kNoise, 115200, read,
                         Headers::kAll, LinkHealth::kUndecodable});
    }
    for (uint32_t baud : {9600u, 115200u, 460800u}) {
        cases.push_back({"half the definitions at " + rate(baud), Stream::kSimulator,
                         static_cast<double>(baud), baud, Headers::kHalf, LinkHealth::kNoTexts});
        for (double clock : {0.98, 1.02})
            cases.push_back({"target clock off by " + std::to_string(clock) + " at " + rate(baud),
                             Stream::kSimulator, baud * clock, baud, Headers::kAll,
                             LinkHealth::kDecoding});
    }
    cases.push_back({"no headers loaded", Stream::kSimulator, 115200, 115200, Headers::kNone,
                     LinkHealth::kNoTexts});
    cases.push_back({"the adapter loses a byte in 500", Stream::kSimulator, 115200, 115200,
                     Headers::kAll, LinkHealth::kLosingBytes, 500});
    cases.push_back({"the adapter loses a byte in 500 at 921600", Stream::kSimulator, 921600,
                     921600, Headers::kAll, LinkHealth::kLosingBytes, 500});
    return cases;
}

void print_confusion(const std::map<std::pair<int, int>, int>& table) {
    std::ostringstream out;
    out << "expected \\ judged";
    for (const char* name : kHealthNames)
        out << "  " << name;
    out << "\n";
    for (int e = 0; e < 6; ++e) {
        int row = 0;
        for (int g = 0; g < 6; ++g)
            row += table.count({e, g}) ? table.at({e, g}) : 0;
        if (row == 0) continue;
        char label[32];
        std::snprintf(label, sizeof label, "%-17s", kHealthNames[e]);
        out << label;
        for (int g = 0; g < 6; ++g) {
            char cell[32];
            std::snprintf(cell, sizeof cell, "  %*d",
                          static_cast<int>(std::string(kHealthNames[g]).size()),
                          table.count({e, g}) ? table.at({e, g}) : 0);
            out << cell;
        }
        out << "\n";
    }
    std::cout << out.str();
}

TEST(DiagnosisTable, NamesTheRightStateInNineteenCasesOfTwenty) {
    std::map<std::pair<int, int>, int> confusion;
    int right = 0, total = 0;
    for (const DoctorCase& c : doctor_cases()) {
        const double seconds = c.stream == Stream::kIdle ? 12 : 6;
        const LinkHealth got = diagnose(c, seconds, 7);
        ++confusion[{static_cast<int>(c.expected), static_cast<int>(got)}];
        ++total;
        if (got == c.expected)
            ++right;
        else
            std::cout << "judged " << kHealthNames[static_cast<int>(got)] << ": " << c.name << "\n";
    }
    print_confusion(confusion);
    std::cout << right << " of " << total << " cases right\n";
    EXPECT_GE(right * 100, total * 95);
}

TEST(DiagnosisTable, TenMinutesOfTheSimulatorRaiseNoAlarm) {
    for (const double sent : {115200.0, 230769.0}) {  // the second: an FT232R's 230400
        SCOPED_TRACE(sent);
        int alarms = 0;
        const DoctorCase c{"simulator",   Stream::kSimulator,
                           sent,          sent > 200000 ? 230400u : 115200u,
                           Headers::kAll, LinkHealth::kDecoding};
        EXPECT_EQ(diagnose(c, 600, 3, &alarms), LinkHealth::kDecoding);
        EXPECT_EQ(alarms, 0);
    }
}

// The search's view of the line: each window read by a receiver at its rate, one after another
// in time, the way a port switched from rate to rate hears the target.
class ModelListener : public RateListener {
  public:
    ModelListener(const UartLine& line, double at) : line_(line), at_(at) {}
    ListenResult Listen(uint32_t baud, int settle_ms, int window_ms, Listening& heard,
                        std::string&) override {
        UartReceiver receiver(line_, baud, at_);
        at_ += settle_ms / 1000.0;
        receiver.ReadUntil(at_);
        at_ += window_ms / 1000.0;
        const auto got = receiver.ReadUntil(at_);
        heard.bytes = got.bytes;
        heard.errors.framing = got.framing;
        heard.errors.breaks = got.breaks;
        return ListenResult::kHeard;
    }

  private:
    const UartLine& line_;
    double at_;
};

TEST(BaudSearchTable, FindsTheRateInNinetyNineSearchesOfAHundred) {
    const MessageTable table = sim_table(Headers::kAll);
    int right = 0, total = 0;
    for (uint32_t sent : kRates) {
        EXPECT_LE(listen_window_ms(sent), 1000);  // at most a second of stream at the right rate
        for (const Stream stream : {Stream::kSimulator, Stream::kText}) {
            for (uint32_t seed = 1; seed <= 8; ++seed) {
                // The target's clock within 1.5 % of its rate, the search begun anywhere.
                std::mt19937 rng(seed * 1000 + sent);
                const double clock = std::uniform_real_distribution<double>(0.985, 1.015)(rng);
                UartLine line(sent * clock);
                send_stream(line, stream, 30, seed);
                ModelListener listener(line, std::uniform_real_distribution<double>(0, 10)(rng));
                const BaudSearchResult result = find_baud(listener, kRates, &table);
                ++total;
                if (result.verdict == BaudVerdict::kFound && result.baud == sent) {
                    ++right;
                } else {
                    std::cout << (stream == Stream::kText ? "text" : "simulator") << " at " << sent
                              << ", seed " << seed << ":\n"
                              << baud_search_report(result);
                }
            }
        }
    }
    std::cout << right << " of " << total << " searches found the rate\n";
    EXPECT_GE(right * 100, total * 99);
}

TEST(BaudSearchTable, AQuietOrNoisyLineProposesNoRate) {
    const MessageTable table = sim_table(Headers::kAll);
    for (const Stream stream : {Stream::kIdle, Stream::kNoise}) {
        UartLine line(115200);
        send_stream(line, stream, 30, 5);
        ModelListener listener(line, 0);
        const BaudSearchResult result = find_baud(listener, kRates, &table);
        EXPECT_EQ(result.verdict,
                  stream == Stream::kIdle ? BaudVerdict::kSilent : BaudVerdict::kNoneDecodes)
            << baud_search_report(result);
    }
}

}  // namespace
