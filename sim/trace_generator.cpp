// SPDX-License-Identifier: MIT
#include "sim/trace_generator.h"

#include <cmath>
#include <cstdio>

namespace {
// Turns each call of Next into the bytes of one event, appended to the caller's string. Next
// points current at that string, then runs a boot step or a weighted random event; the event
// methods start each row with Row or Text and add a message's arguments right after its Row. The
// qt_ calls write through current, which all generators share, so one Next has to finish before
// another starts.
std::string* current;
}  // namespace

// The firmware header writes through this hook into the event being built.
#define QUILLTRACE_PUT(byte) current->push_back(static_cast<char>(byte))
#include "firmware/quilltrace.h"
#include "sim/sim_messages.h"

TraceGenerator::TraceGenerator(GeneratorOptions options) : options_(options), rng_(options.seed) {}

// Writes only the head of a message. In numbered mode the sequence message takes the placement,
// and qt_msg_cont puts the real message behind it in the same row. The count goes up last, so the
// first row is number 0.
void TraceGenerator::Row(int placement, uint16_t id) {
    if (options_.numbered) {
        qt_field_message(placement, SIM_SEQUENCE);
        qt_i32(static_cast<int32_t>(rows_));  // signed: both viewers show it in decimal
        qt_msg_cont(id);
    } else {
        qt_field_message(placement, id);
    }
    ++rows_;
}

void TraceGenerator::Text(const char* line) {
    if (options_.numbered) {
        // Room for the longest number: '#', 20 digits, a space and the terminating zero make 23.
        char number[24];
        std::snprintf(number, sizeof number, "#%llu ", static_cast<unsigned long long>(rows_));
        qt_text(number);
    }
    qt_text(line);
    ++rows_;
}

void TraceGenerator::Boot() {
    // Steps 0 to 4 have their own case; step 5 takes the default and leaves 6, at which Next stops
    // calling Boot.
    switch (bootStep_++) {
        case 0:
            Row(QT_NEW_ROW, SIM_BOOT);
            qt_str("v2.4.1");
            break;
        case 1:
            Row(QT_NEW_ROW, SIM_RESET_CAUSE);
            qt_str("power-on");
            break;
        case 2:
            Row(QT_NEW_ROW, SIM_CLOCK);
            qt_u32(168000000u);
            break;
        case 3:
            Row(QT_NEW_ROW, SIM_HEAP);
            qt_u32(65536u - rng_() % 4096u);
            break;
        case 4:
            Text("dbg: peripherals initialised\r\n");
            break;
        default:
            Row(QT_NEW_ROW, SIM_TASKS_STARTED);
            qt_u8(4);
            break;
    }
}

void TraceGenerator::Sensor() {
    const uint8_t channel = static_cast<uint8_t>(rng_() % 4);
    // One turn of the sine takes about 63 seconds of uptime, and the channel shifts its phase.
    // With the noise the value stays between 17 and 26.
    const double celsius = 21.0 + 4.0 * std::sin(uptime_ / 10000.0 + channel) +
                           static_cast<double>(rng_() % 100) / 100.0;
    Row(QT_NEW_ROW, SIM_SENSOR);
    qt_u8(channel);
    // The offset lets the raw value change sign at 18.75: 17.0 gives 1088 - 1200 = -112, 25.0
    // gives 1600 - 1200 = 400.
    qt_i16(static_cast<int16_t>(celsius * 64.0) - 1200);
    qt_float(static_cast<float>(celsius));
}

// Writes the whole group in one call, 3 to 8 rows, so no other event falls between an open and its
// close.
void TraceGenerator::Transaction() {
    const uint32_t id = ++transaction_;
    Row(QT_OPEN, SIM_TXN_BEGIN);
    qt_u32(id);
    const int steps = 1 + static_cast<int>(rng_() % 3);
    for (int step = 1; step <= steps; ++step) {
        Row(QT_NEW_ROW, SIM_TXN_STEP);
        qt_u8(static_cast<uint8_t>(step));
    }
    if (rng_() % 3 == 0) {  // a nested flash write
        // One of 64 addresses 0x800 (2048) apart, the last being 0x0803F800.
        const uint32_t address = 0x08020000u + (rng_() % 64u) * 0x800u;
        Row(QT_OPEN, SIM_FLASH_BEGIN);
        qt_u32(address);
        Text("dbg: erase sector\r\n");
        Row(QT_CLOSE, SIM_FLASH_END);
        qt_u16(2048);
    }
    Row(QT_CLOSE, SIM_TXN_END);
    qt_str(rng_() % 10 == 0 ? "retry" : "ok");
}

void TraceGenerator::Command() {
    static const char* const commands[] = {"status", "calibrate 2", "set rate 50", "dump log"};
    switch (rng_() % 4) {
        case 0:
            Row(QT_NEW_ROW, SIM_COMMAND);
            qt_str(commands[rng_() % 4]);
            break;
        case 1:
            Row(QT_NEW_ROW, SIM_LINK_QUALITY);
            qt_u8(static_cast<uint8_t>(60 + rng_() % 40));
            break;
        case 2:
            Row(QT_NEW_ROW, SIM_COUNTER64);
            // Widened before multiplying: from an uptime of 3479 the product no longer fits 32
            // bits.
            qt_u64(static_cast<uint64_t>(uptime_) * 1234567u);
            break;
        default:
            Row(QT_NEW_ROW, SIM_SUPPLY);
            qt_fix8_8(3, static_cast<uint8_t>(80 + rng_() % 16));
            break;
    }
}

void TraceGenerator::Error() {
    switch (rng_() % 3) {
        case 0:
            Row(QT_NEW_ROW, SIM_ERROR_TIMEOUT);
            qt_u8(static_cast<uint8_t>(rng_() % 4));
            break;
        case 1:
            Row(QT_NEW_ROW, SIM_ERROR_CRC);
            qt_u16(static_cast<uint16_t>(rng_()));
            qt_u16(static_cast<uint16_t>(rng_()));
            break;
        default:
            Row(QT_NEW_ROW, SIM_WARNING_HEAP);
            qt_i32(static_cast<int32_t>(512 + rng_() % 512));
            break;
    }
}

void TraceGenerator::Next(std::string& out, uint32_t uptimeMs) {
    current = &out;
    uptime_ = uptimeMs;
    if (bootStep_ <= 5) {
        Boot();
        return;
    }
    // Shares in percent: sensor 45, heartbeat 10, transaction 15, command 15, text 11, error 4.
    // The draws all come from rng_, so adding or moving one changes the rest of the trace for a
    // given seed.
    const unsigned pick = rng_() % 100;
    if (pick < 45) {
        Sensor();
    } else if (pick < 55) {
        Row(QT_NEW_ROW, SIM_HEARTBEAT);
        qt_u32(uptime_);
    } else if (pick < 70) {
        Transaction();
    } else if (pick < 85) {
        Command();
    } else if (pick < 96) {
        Text(rng_() % 2 ? "dbg: queue depth 3\r\n" : "dbg: idle\r\n");
    } else {
        Error();
    }
}
