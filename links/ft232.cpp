#include "links/ft232.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "links/ft232_driver.h"
#include "links/ft232_libftdi.h"

namespace {

constexpr uint32_t kBaudRate = 230400;
constexpr uint32_t kTimeoutMs = 1;
constexpr uint8_t kLatencyMs = 2;
constexpr char kDescriptionPrefix[] = "tracedongle";

const Ft232Driver* driver = nullptr;
Ft232Handle handle = nullptr;

// Device indices are only meaningful between one count and the next, so an open and a
// listing on different threads must not interleave their walks over the devices.
std::mutex enumeration_lock;

const Ft232Driver& roles() {
    return driver ? *driver : ft232_libftdi_driver();
}

// The ordinal the name asks for: trailing digits minus one, 0 without digits, -1 for
// "dongle0". Absurdly long numbers saturate (no such dongle exists).
long long wanted_ordinal(const char* name) {
    const char* end = name + std::strlen(name);
    const char* digits = end;
    while (digits > name && digits[-1] >= '0' && digits[-1] <= '9')
        --digits;
    if (digits == end) return 0;
    long long value = 0;
    for (const char* p = digits; p < end; ++p)
        value = std::min(value * 10 + (*p - '0'), 1LL << 40);
    return value - 1;
}

uint32_t device_count() {
    uint32_t devices = 0;
    if (roles().count(&devices) != 0) return 0;
    return devices;
}

bool is_trace_dongle(uint32_t index) {
    Ft232DeviceInfo info;
    roles().device_info(index, &info);  // a failed read leaves an empty description
    info.description[sizeof info.description - 1] = '\0';
    return std::strncmp(info.description, kDescriptionPrefix, sizeof kDescriptionPrefix - 1) == 0;
}

// Opens the index-th device if it is a trace dongle that can be opened.
Ft232Handle open_trace_dongle(uint32_t index) {
    if (!is_trace_dongle(index)) return nullptr;
    Ft232Handle opened = nullptr;
    if (roles().open_by_index(index, &opened) != 0) return nullptr;
    return opened;
}

// Opens and closes every trace dongle once; the ones that open are the ones that count.
template <typename Visit>
void for_each_openable_dongle(uint32_t devices, Visit visit) {
    for (uint32_t index = 0; index < devices; ++index) {
        Ft232Handle opened = open_trace_dongle(index);
        if (opened == nullptr) continue;
        roles().close(opened);
        visit();
    }
}

}  // namespace

void ft232_set_driver(const Ft232Driver* table) {
    driver = table;
}

int ft232_open(const char* name) {
    ft232_close();
    if (name == nullptr) return 1;
    const long long wanted = wanted_ordinal(name);

    std::lock_guard lock(enumeration_lock);
    const uint32_t devices = device_count();
    long long matched = 0;
    for (uint32_t index = 0; index < devices && handle == nullptr; ++index) {
        Ft232Handle opened = open_trace_dongle(index);
        if (opened == nullptr) continue;
        if (matched == wanted) {
            handle = opened;
        } else {
            ++matched;
            roles().close(opened);
        }
    }
    if (handle == nullptr) return 1;

    const Ft232Driver& d = roles();
    d.reset(handle);
    d.set_baud_rate(handle, kBaudRate);
    d.set_data_characteristics(handle, 8, 0, 0);
    d.set_flow_control(handle, 0, 0, 0);
    d.set_timeouts(handle, kTimeoutMs, kTimeoutMs);
    d.set_latency_timer(handle, kLatencyMs);
    return 0;
}

bool ft232_isopen() {
    return handle != nullptr;
}

int ft232_read(unsigned char* buffer, int max) {
    if (handle == nullptr || buffer == nullptr || max <= 0) return 0;
    uint32_t returned = 0;
    if (roles().read(handle, buffer, static_cast<uint32_t>(max), &returned) != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    }
    return static_cast<int>(std::min(returned, static_cast<uint32_t>(max)));
}

int ft232_write(const unsigned char* bytes, int count) {
    if (handle == nullptr || bytes == nullptr || count <= 0) return 0;
    uint32_t written = 0;
    if (roles().write(handle, bytes, static_cast<uint32_t>(count), &written) != 0) return 0;
    return static_cast<int>(std::min(written, static_cast<uint32_t>(count)));
}

void ft232_close() {
    if (handle == nullptr) return;
    roles().purge(handle, kFt232PurgeReceive | kFt232PurgeTransmit);
    roles().close(handle);
    handle = nullptr;
}

std::vector<std::string> ft232_list() {
    std::vector<std::string> names;
    std::lock_guard lock(enumeration_lock);
    const uint32_t devices = device_count();
    if (devices == 0) return names;

    int dongles = 0;
    for_each_openable_dongle(devices, [&] { ++dongles; });
    int number = 0;
    for_each_openable_dongle(devices, [&] {
        names.push_back(dongles > 1 ? "dongle" + std::to_string(++number) : "dongle");
    });
    return names;
}
