// SPDX-License-Identifier: MIT
#include "links/ft232.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "links/ft232_driver.h"
#include "links/ft232_linux.h"

namespace {

// Turns a dongle name into an open device, keeps that one handle in module state and moves bytes
// through it. An open converts the name to an ordinal, walks the driver's devices, counts the
// trace dongles that open, keeps the one whose count matches and then configures it. The first
// failed transfer sets a flag that keeps later transfers away from the driver until the dongle is
// closed or reopened. Listing counts in the same way under the same lock, so its numbers agree
// with those an open uses.
constexpr uint32_t kBaudRate = 230400;
constexpr uint32_t kTimeoutMs = 1;
constexpr uint8_t kLatencyMs = 2;
constexpr char kDescriptionPrefix[] = "tracedongle";

const Ft232Driver* driver = nullptr;
Ft232Handle handle = nullptr;
bool gone = false;
// Survives ft232_close, so the reason a dongle was lost can still be read afterwards; the next
// open clears it.
LinkFailure last_failure;

// Device indices are only meaningful between one count and the next, so an open and a
// listing on different threads must not interleave their walks over the devices.
std::mutex enumeration_lock;

const Ft232Driver& roles() {
    return driver ? *driver : ft232_linux_driver();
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
    // Capping at every digit keeps value * 10 near 1.1e13 at most, so no length of name can
    // overflow. "dongle12" gives 1, then 12, and returns 11.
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
    // The size less one leaves out the terminating NUL, so 11 characters are compared and
    // "tracedongle 2" matches too.
    return std::strncmp(info.description, kDescriptionPrefix, sizeof kDescriptionPrefix - 1) == 0;
}

// Opens the index-th device if it is a trace dongle that can be opened. The status of a
// trace dongle that did not open goes to refusal (when given and still unset).
Ft232Handle open_trace_dongle(uint32_t index, int* refusal = nullptr) {
    // Checked before opening, so other adapters are never opened here and their failures never
    // reach refusal.
    if (!is_trace_dongle(index)) return nullptr;
    Ft232Handle opened = nullptr;
    const int status = roles().open_by_index(index, &opened);
    if (status != 0) {
        if (refusal != nullptr && *refusal == 0) *refusal = status;
        return nullptr;
    }
    return opened;
}

// The failure of an open that found no dongle to keep: the first trace dongle that refused
// to open says why, else there is no such dongle.
LinkFailure open_failure(int refusal, long long matched) {
    LinkFailure failure;
    // A refusal outranks the count: asking for the third dongle when one opened and another
    // refused reports the refusal. Negative statuses carry an errno, so -EBUSY is passed on as
    // EBUSY; positive ones have none.
    if (refusal < 0) {
        failure = link_failure_from_errno(-refusal);
    } else if (refusal > 0) {
        failure = LinkFailure{LinkError::kBusy, 0, "the trace dongle could not be opened", ""};
    } else {
        failure.error = LinkError::kNotFound;
        failure.reason = matched == 0
                             ? "no trace dongle is attached"
                             : "only " + std::to_string(matched) +
                                   (matched == 1 ? " trace dongle is" : " trace dongles are") +
                                   " attached";
    }
    if (failure.error == LinkError::kAccessDenied)
        failure.hint =
            "a dongle on /dev/ttyUSB* needs the group dialout (\"sudo adduser $USER dialout\", "
            "then log in again); one without a kernel driver needs the udev rule (see the README)";
    if (failure.error == LinkError::kBusy && failure.hint.empty())
        failure.hint = "another program holds it";
    return failure;
}

// The handle stays set, so ft232_isopen remains true and ft232_close must still release it.
void mark_gone() {
    gone = true;
    last_failure = LinkFailure{LinkError::kGone, ENODEV, std::strerror(ENODEV), ""};
}

// Opens and closes every trace dongle once; the ones that open are the ones that count.
template <typename Visit>
void for_each_openable_dongle(uint32_t devices, Visit visit) {
    for (uint32_t index = 0; index < devices; ++index) {
        Ft232Handle opened = open_trace_dongle(index);
        if (opened == nullptr) continue;
        // Closed before the next index is tried, so the walk holds at most one device at a time.
        roles().close(opened);
        visit();
    }
}

}  // namespace

void ft232_set_driver(const Ft232Driver* table) {
    driver = table;
}

int ft232_open(const char* name) {
    // Must come first: the search below runs only while handle is null.
    ft232_close();
    last_failure = LinkFailure{};
    if (name == nullptr) {
        last_failure = open_failure(0, 0);
        return static_cast<int>(last_failure.error);
    }
    const long long wanted = wanted_ordinal(name);

    // Held until return, so a listing also waits for the configuration to finish.
    std::lock_guard lock(enumeration_lock);
    const uint32_t devices = device_count();
    long long matched = 0;
    int refusal = 0;
    for (uint32_t index = 0; index < devices && handle == nullptr; ++index) {
        Ft232Handle opened = open_trace_dongle(index, &refusal);
        if (opened == nullptr) continue;
        // For "dongle2" wanted is 1: the first dongle that opens is closed and raises matched to
        // 1, one that refuses changes nothing, and the next that opens is kept. "dongle0" wants
        // -1, which matched never equals.
        if (matched == wanted) {
            handle = opened;
        } else {
            ++matched;
            roles().close(opened);
        }
    }
    if (handle == nullptr) {
        last_failure = open_failure(refusal, matched);
        return static_cast<int>(last_failure.error);
    }
    gone = false;

    const Ft232Driver& d = roles();
    d.reset(handle);
    d.set_baud_rate(handle, kBaudRate);
    d.set_data_characteristics(handle, 8, 0, 0);
    d.set_flow_control(handle, 0, 0, 0);
    d.set_timeouts(handle, kTimeoutMs, kTimeoutMs);
    d.set_latency_timer(handle, kLatencyMs);
    // Purging comes last so that bytes received while the settings were changing are dropped too.
    d.purge(handle, kFt232PurgeReceive | kFt232PurgeTransmit);
    return 0;
}

bool ft232_isopen() {
    return handle != nullptr;
}

int ft232_read(unsigned char* buffer, int max) {
    // A negative max must stop here, since the cast below would turn -1 into 4294967295.
    if (handle == nullptr || buffer == nullptr || max <= 0) return 0;
    uint32_t returned = 0;
    // Once gone is set the driver is no longer called, but the sleep still paces the caller.
    if (gone || roles().read(handle, buffer, static_cast<uint32_t>(max), &returned) != 0) {
        if (!gone) mark_gone();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    }
    return static_cast<int>(std::min(returned, static_cast<uint32_t>(max)));
}

int ft232_read_wait(unsigned char* buffer, int max, int wait_ms, int wake_fd) {
    // Unlike ft232_read, this does not sleep when gone, so a looping caller has to watch
    // ft232_gone.
    if (handle == nullptr || gone || buffer == nullptr || max <= 0) return 0;
    uint32_t returned = 0;
    const int status = ft232_driver_wait_read(roles(), handle, buffer, static_cast<uint32_t>(max),
                                              &returned, wait_ms, wake_fd);
    if (status != 0) {
        mark_gone();
        return 0;
    }
    return static_cast<int>(std::min(returned, static_cast<uint32_t>(max)));
}

bool ft232_gone() {
    return handle != nullptr && gone;
}

LinkFailure ft232_failure() {
    return last_failure;
}

bool ft232_error_counts(TtyErrorCounts& counts) {
    return handle != nullptr && ft232_driver_error_counts(roles(), handle, &counts) == 0;
}

int ft232_write(const unsigned char* bytes, int count) {
    if (handle == nullptr || gone || bytes == nullptr || count <= 0) return 0;
    uint32_t written = 0;
    if (roles().write(handle, bytes, static_cast<uint32_t>(count), &written) != 0) {
        mark_gone();
        return 0;
    }
    // A short write is no failure: if the driver took 6 of 10 bytes, 6 is returned and the dongle
    // stays usable.
    return static_cast<int>(std::min(written, static_cast<uint32_t>(count)));
}

void ft232_close() {
    if (handle == nullptr) return;
    // The purge needs a device that still answers; the close runs either way to release the
    // handle.
    if (!gone) roles().purge(handle, kFt232PurgeReceive | kFt232PurgeTransmit);
    roles().close(handle);
    handle = nullptr;
    gone = false;
}

std::vector<std::string> ft232_list() {
    std::vector<std::string> names;
    std::lock_guard lock(enumeration_lock);
    const uint32_t devices = device_count();
    if (devices == 0) return names;

    int dongles = 0;
    // A first pass only counts, because the name of the first dongle already depends on whether
    // others follow.
    for_each_openable_dongle(devices, [&] { ++dongles; });
    int number = 0;
    for_each_openable_dongle(devices, [&] {
        names.push_back(dongles > 1 ? "dongle" + std::to_string(++number) : "dongle");
    });
    return names;
}
