// SPDX-License-Identifier: MIT
#include "links/dongle/ft232.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "links/dongle/ft232_driver.h"

namespace {

// Provides the dongle link backend: it finds attached devices whose description starts with the
// trace dongle prefix, opens one by name and moves bytes through it. One device is open at a time,
// held in open_device, whose non-null driver is what marks the link as open. Opening walks the
// device indices under enumeration_lock, keeps the dongle with the wanted ordinal and configures
// it before reads and writes begin. A failed read or write sets gone, after which transfers return
// 0 until the link is closed or opened again. Listing walks the devices the same way, so the names
// it returns are ones the open understands.
constexpr uint32_t kBaudRate = 230400;
constexpr uint32_t kTimeoutMs = 1;
constexpr uint8_t kLatencyMs = 2;
constexpr char kDescriptionPrefix[] = "tracedongle";

const Ft232Driver* lister = nullptr;
Ft232Device open_device;
bool gone = false;
LinkFailure last_failure;

// Device indices are only meaningful between one count and the next, so an open and a
// listing on different threads must not interleave their walks over the devices.
std::mutex enumeration_lock;

// Used for counting, describing and opening devices. An open device is reached through its own
// driver pointer instead, so a change of lister leaves it working with the driver that opened it.
const Ft232Driver& listing() {
    return lister ? *lister : kFt232LinuxDriver;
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
    // The cap of 2^40 is applied at each digit, so the next multiplication by ten still fits in a
    // long long.
    for (const char* p = digits; p < end; ++p)
        value = std::min(value * 10 + (*p - '0'), 1LL << 40);
    return value - 1;
}

// A failed count is treated as zero devices, so an open then reports that no dongle is attached.
// Callers hold enumeration_lock, since the indices below this count go stale at the next one.
uint32_t device_count() {
    uint32_t devices = 0;
    if (listing().count(&devices) != LinkStatus::kOk) return 0;
    return devices;
}

bool is_trace_dongle(uint32_t index) {
    Ft232DeviceInfo info;
    listing().device_info(index, &info);  // a failed read leaves an empty description
    info.description[sizeof info.description - 1] = '\0';
    // The length leaves out the terminator, so the first 11 characters decide and a description
    // may continue after the prefix.
    return std::strncmp(info.description, kDescriptionPrefix, sizeof kDescriptionPrefix - 1) == 0;
}

// Opens the index-th device if it is a trace dongle that can be opened. Why a trace dongle
// did not open goes to refusal (when given and still unset).
Ft232Device open_trace_dongle(uint32_t index, LinkFailure* refusal = nullptr) {
    Ft232Device device;
    if (!is_trace_dongle(index)) return device;
    LinkFailure why;
    const LinkStatus status = listing().open_by_index(index, &device, &why);
    if (status == LinkStatus::kOk) return device;
    // A refusal whose status is no longer kOk is already taken, so the first one is kept. If the
    // driver gave no status in its details, the returned one is filled in, otherwise the refusal
    // would still look unset.
    if (refusal != nullptr && refusal->status == LinkStatus::kOk) {
        *refusal = why;
        if (refusal->status == LinkStatus::kOk) refusal->status = status;
    }
    return Ft232Device{};
}

void close_device(Ft232Device& device) {
    device.driver->close(device.handle);
    device = Ft232Device{};
}

// The failure of an open that found no dongle to keep: the first trace dongle that refused
// to open says why (with its back end's hint: the kernel tty's group to join, when joining it
// would help), else there is no such dongle.
LinkFailure open_failure(const LinkFailure& refusal, long long matched) {
    LinkFailure failure = refusal;
    if (failure.status == LinkStatus::kOk) {
        failure.status = LinkStatus::kNotFound;
        failure.reason = matched == 0
                             ? "no trace dongle is attached"
                             : "only " + std::to_string(matched) +
                                   (matched == 1 ? " trace dongle is" : " trace dongles are") +
                                   " attached";
    }
    if (failure.reason.empty())
        failure.reason = failure.system_error != 0 ? std::strerror(failure.system_error)
                                                   : "the trace dongle could not be opened";
    if (failure.status == LinkStatus::kBusy && failure.hint.empty())
        failure.hint = "another program holds it";
    return failure;
}

// The handle stays open here: ft232_isopen remains true beside ft232_gone until ft232_close
// releases it.
void mark_gone() {
    gone = true;
    last_failure = LinkFailure{LinkStatus::kGone, ENODEV, std::strerror(ENODEV), ""};
}

// Opens and closes every trace dongle once; the ones that open are the ones that count.
template <typename Visit>
void for_each_openable_dongle(uint32_t devices, Visit visit) {
    for (uint32_t index = 0; index < devices; ++index) {
        Ft232Device device = open_trace_dongle(index);
        if (device.driver == nullptr) continue;
        close_device(device);
        visit();
    }
}

void ft232_close() {
    if (open_device.driver == nullptr) return;
    // The purge needs a working device, so it is skipped for one that is gone; the handle is
    // closed either way.
    if (!gone)
        open_device.driver->purge(open_device.handle, kFt232PurgeReceive | kFt232PurgeTransmit);
    close_device(open_device);
    gone = false;
}

LinkStatus ft232_open(const char* name) {
    ft232_close();
    last_failure = LinkFailure{};
    if (name == nullptr) {
        last_failure = open_failure({}, 0);
        return last_failure.status;
    }
    const long long wanted = wanted_ordinal(name);

    std::lock_guard lock(enumeration_lock);
    const uint32_t devices = device_count();
    long long matched = 0;
    LinkFailure refusal;
    // Ordinals count only dongles that open: with the first of two busy, "dongle" gets the second.
    // A wanted ordinal of -1 equals no count, so "dongle0" walks all devices and fails.
    for (uint32_t index = 0; index < devices && open_device.driver == nullptr; ++index) {
        Ft232Device device = open_trace_dongle(index, &refusal);
        if (device.driver == nullptr) continue;
        if (matched == wanted) {
            open_device = device;
        } else {
            ++matched;
            close_device(device);
        }
    }
    if (open_device.driver == nullptr) {
        last_failure = open_failure(refusal, matched);
        return last_failure.status;
    }
    gone = false;

    const Ft232Driver& d = *open_device.driver;
    const Ft232Handle h = open_device.handle;
    d.reset(h);
    d.set_baud_rate(h, kBaudRate);
    d.set_data_characteristics(h, 8, 0, 0);
    d.set_flow_control(h, 0, 0, 0);
    d.set_timeouts(h, kTimeoutMs, kTimeoutMs);
    d.set_latency_timer(h, kLatencyMs);
    // Purging after the line settings drops bytes that were received under the former ones.
    d.purge(h, kFt232PurgeReceive | kFt232PurgeTransmit);
    return LinkStatus::kOk;
}

bool ft232_isopen() {
    return open_device.driver != nullptr;
}

// Returns 0 both when nothing arrived and on failure; ft232_gone tells the two apart.
int ft232_read(unsigned char* buffer, int max) {
    if (open_device.driver == nullptr || buffer == nullptr || max <= 0) return 0;
    uint32_t returned = 0;
    if (gone || open_device.driver->read(open_device.handle, buffer, static_cast<uint32_t>(max),
                                         &returned) != LinkStatus::kOk) {
        if (!gone) mark_gone();
        // A failing read can return at once, so the pause keeps a polling caller from spinning on
        // a lost device.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    }
    return static_cast<int>(std::min(returned, static_cast<uint32_t>(max)));
}

int ft232_read_wait(unsigned char* buffer, int max, int wait_ms, int wake_fd) {
    if (open_device.driver == nullptr || gone || buffer == nullptr || max <= 0) return 0;
    const Ft232Driver& d = *open_device.driver;
    uint32_t returned = 0;
    const LinkStatus status =
        d.wait_read != nullptr
            ? d.wait_read(open_device.handle, buffer, static_cast<uint32_t>(max), &returned,
                          wait_ms, wake_fd)
            : d.read(open_device.handle, buffer, static_cast<uint32_t>(max), &returned);
    if (status != LinkStatus::kOk) {
        mark_gone();
        return 0;
    }
    return static_cast<int>(std::min(returned, static_cast<uint32_t>(max)));
}

bool ft232_gone() {
    return open_device.driver != nullptr && gone;
}

LinkFailure ft232_failure() {
    return last_failure;
}

// False also when the driver has no error_counts function.
bool ft232_error_counts(TtyErrorCounts& counts) {
    return open_device.driver != nullptr && open_device.driver->error_counts != nullptr &&
           open_device.driver->error_counts(open_device.handle, &counts) == LinkStatus::kOk;
}

// May return less than count, in which case the caller still has the rest to send.
int ft232_write(const unsigned char* bytes, int count) {
    if (open_device.driver == nullptr || gone || bytes == nullptr || count <= 0) return 0;
    uint32_t written = 0;
    if (open_device.driver->write(open_device.handle, bytes, static_cast<uint32_t>(count),
                                  &written) != LinkStatus::kOk) {
        mark_gone();
        return 0;
    }
    return static_cast<int>(std::min(written, static_cast<uint32_t>(count)));
}

}  // namespace

const LinkBackend kDongleLink = {
    .open = [](const char* name, uint32_t) { return ft232_open(name); },
    .isopen = ft232_isopen,
    .read = ft232_read,
    .read_wait = ft232_read_wait,
    .gone = ft232_gone,
    .failure = ft232_failure,
    .error_counts = ft232_error_counts,
    .write = ft232_write,
    .close = ft232_close,
};

// Null goes back to kFt232LinuxDriver. The pointer is kept, not a copy, so the driver must outlive
// its use here.
void ft232_set_driver(const Ft232Driver* driver) {
    lister = driver;
}

std::vector<std::string> ft232_list() {
    std::vector<std::string> names;
    std::lock_guard lock(enumeration_lock);
    const uint32_t devices = device_count();
    if (devices == 0) return names;

    int dongles = 0;
    // The total must be known before the first name is made: a single dongle is listed as
    // "dongle", two as "dongle1" and "dongle2", which wanted_ordinal maps to 0 and 1.
    for_each_openable_dongle(devices, [&] { ++dongles; });
    int number = 0;
    for_each_openable_dongle(devices, [&] {
        names.push_back(dongles > 1 ? "dongle" + std::to_string(++number) : "dongle");
    });
    return names;
}
