// SPDX-License-Identifier: MIT
#include "tests/support/fake_ft232.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "links/dongle/ft232.h"
#include "links/dongle/ft232_driver.h"

namespace testing_support {

namespace {
// Stands in for the FT232 driver with a table of plain functions that serve bytes from memory and
// log the calls they get. The functions carry no context pointer, so they find the test's
// FakeFt232 through this one global, which its constructor sets and its destructor clears. A
// handle leads back to a device index, and with it to that device's queued bytes, open flag and
// written bytes. lock_ guards this state, as the test and the code using the driver may run on
// different threads.
FakeFt232* active = nullptr;
}

// Handles are device index + 1, so that no handle is null.
struct FakeFt232Roles {
    // Valid only while a FakeFt232 lives: active is null before and after.
    static FakeFt232& fake() { return *active; }
    static int index_of(Ft232Handle handle) {
        return static_cast<int>(reinterpret_cast<uintptr_t>(handle)) - 1;
    }
    // Takes no lock itself, so the caller must already hold lock_.
    static void log(const std::string& call) { fake().calls_.push_back(call); }

    static LinkStatus count(uint32_t* devices) {
        std::lock_guard lock(fake().lock_);
        log("count");
        *devices = fake().count_fails ? 7 : static_cast<uint32_t>(fake().devices_.size());
        // On failure the count has still been set to 7, so a caller has to go by the status and
        // not by the number.
        return fake().count_fails ? LinkStatus::kFailed : LinkStatus::kOk;
    }
    static LinkStatus device_info(uint32_t index, Ft232DeviceInfo* info) {
        std::lock_guard lock(fake().lock_);
        log("info " + std::to_string(index));
        if (index >= fake().devices_.size()) return LinkStatus::kNotFound;
        const std::string& text = fake().devices_[index].description;
        std::strncpy(info->description, text.c_str(), sizeof info->description - 1);
        info->id = 0x04036001;
        return LinkStatus::kOk;
    }
    // Defined below kFakeDriver, because the device it hands out points to that table.
    static LinkStatus open_by_index(uint32_t index, Ft232Device* device, LinkFailure* why);
    static LinkStatus close(Ft232Handle handle) {
        std::lock_guard lock(fake().lock_);
        log("close " + std::to_string(index_of(handle)));
        // Frees the device, so that a later open_by_index can succeed again.
        fake().open_[index_of(handle)] = false;
        return LinkStatus::kOk;
    }
    static LinkStatus reset(Ft232Handle) {
        std::lock_guard lock(fake().lock_);
        log("reset");
        return LinkStatus::kOk;
    }
    static LinkStatus set_baud_rate(Ft232Handle, uint32_t baud) {
        std::lock_guard lock(fake().lock_);
        log("baud " + std::to_string(baud));
        return LinkStatus::kOk;
    }
    static LinkStatus set_data_characteristics(Ft232Handle, uint8_t bits, uint8_t stop,
                                               uint8_t parity) {
        std::lock_guard lock(fake().lock_);
        // Values are logged as decimal numbers in argument order: 8, 0, 0 becomes "data 8 0 0".
        // The handle is not part of the entry, here or in the other setup calls.
        log("data " + std::to_string(bits) + " " + std::to_string(stop) + " " +
            std::to_string(parity));
        return LinkStatus::kOk;
    }
    static LinkStatus set_flow_control(Ft232Handle, uint16_t flow, uint8_t xon, uint8_t xoff) {
        std::lock_guard lock(fake().lock_);
        log("flow " + std::to_string(flow) + " " + std::to_string(xon) + " " +
            std::to_string(xoff));
        return LinkStatus::kOk;
    }
    static LinkStatus set_timeouts(Ft232Handle, uint32_t read_ms, uint32_t write_ms) {
        std::lock_guard lock(fake().lock_);
        log("timeouts " + std::to_string(read_ms) + " " + std::to_string(write_ms));
        return LinkStatus::kOk;
    }
    static LinkStatus set_latency_timer(Ft232Handle, uint8_t ms) {
        std::lock_guard lock(fake().lock_);
        log("latency " + std::to_string(ms));
        return LinkStatus::kOk;
    }
    static LinkStatus purge(Ft232Handle, uint32_t mask) {
        std::lock_guard lock(fake().lock_);
        log("purge " + std::to_string(mask));
        return LinkStatus::kOk;
    }
    static LinkStatus read(Ft232Handle handle, unsigned char* buffer, uint32_t wanted,
                           uint32_t* returned) {
        std::lock_guard lock(fake().lock_);
        log("read " + std::to_string(wanted));
        *returned = 0;
        // Unplugging wins over queued bytes: what was not yet read stays undelivered.
        if (fake().unplugged_) return LinkStatus::kGone;
        std::string& bytes = fake().devices_[index_of(handle)].bytes;
        // Delivers what is there, up to wanted, and removes it from the queue. With 5 bytes queued
        // and 3 wanted, the first read gives 3 and the next gives 2; after that a read succeeds
        // with 0 bytes.
        const size_t n = std::min<size_t>(wanted, bytes.size());
        std::memcpy(buffer, bytes.data(), n);
        bytes.erase(0, n);
        *returned = static_cast<uint32_t>(n);
        return LinkStatus::kOk;
    }
    // With nothing left to deliver, waits as a real device would: until the wake-up or the
    // time-out.
    static LinkStatus wait_read(Ft232Handle handle, unsigned char* buffer, uint32_t wanted,
                                uint32_t* returned, int wait_ms, int wake_fd) {
        bool empty = false;
        {
            // The lock covers only this look at the queue. Held during poll, it would block
            // unplug() and other driver calls for the whole wait, and read() below takes it again
            // itself.
            std::lock_guard lock(fake().lock_);
            empty = !fake().unplugged_ && fake().devices_[index_of(handle)].bytes.empty();
        }
        if (empty) {
            pollfd wake{wake_fd, POLLIN, 0};
            // Without a wake descriptor poll watches nothing and is a plain sleep of wait_ms. The
            // wake-up is not consumed here; its bytes stay in wake_fd for the caller.
            poll(&wake, wake_fd >= 0 ? 1 : 0, wait_ms);
            *returned = 0;
            // A time-out and a wake-up look the same to the caller: success with 0 bytes and no
            // log entry. An unplug during the wait shows at the next call.
            return LinkStatus::kOk;
        }
        return read(handle, buffer, wanted, returned);
    }
    static LinkStatus write(Ft232Handle handle, const unsigned char* bytes, uint32_t count,
                            uint32_t* written) {
        std::lock_guard lock(fake().lock_);
        log("write " + std::to_string(count));
        *written = 0;
        if (fake().unplugged_) return LinkStatus::kGone;
        // Takes the whole count at once, so a short write never occurs; the bytes pile up per
        // device until written() is asked for them.
        fake().written_[index_of(handle)].append(reinterpret_cast<const char*>(bytes), count);
        *written = count;
        return LinkStatus::kOk;
    }
};

namespace {
const Ft232Driver kFakeDriver = {
    .count = FakeFt232Roles::count,
    .device_info = FakeFt232Roles::device_info,
    .open_by_index = FakeFt232Roles::open_by_index,
    .close = FakeFt232Roles::close,
    .reset = FakeFt232Roles::reset,
    .set_baud_rate = FakeFt232Roles::set_baud_rate,
    .set_data_characteristics = FakeFt232Roles::set_data_characteristics,
    .set_flow_control = FakeFt232Roles::set_flow_control,
    .set_timeouts = FakeFt232Roles::set_timeouts,
    .set_latency_timer = FakeFt232Roles::set_latency_timer,
    .purge = FakeFt232Roles::purge,
    .read = FakeFt232Roles::read,
    .write = FakeFt232Roles::write,
    .wait_read = FakeFt232Roles::wait_read,
};
}  // namespace

LinkStatus FakeFt232Roles::open_by_index(uint32_t index, Ft232Device* device, LinkFailure* why) {
    std::lock_guard lock(fake().lock_);
    log("open " + std::to_string(index));
    // The range check comes first, since the other two index by it. An unknown index, a device set
    // to fail and one already open all give the same EBUSY failure.
    if (index >= fake().devices_.size() || fake().devices_[index].open_fails ||
        fake().open_[index]) {
        *why = link_failure_from_errno(EBUSY);  // held by another program
        return why->status;
    }
    fake().open_[index] = true;
    *device = {&kFakeDriver, reinterpret_cast<Ft232Handle>(static_cast<uintptr_t>(index) + 1)};
    return LinkStatus::kOk;
}

// open_ and written_ take their sizes from the member devices_, not from the moved-from parameter,
// so devices_ must be declared before them in the class.
FakeFt232::FakeFt232(std::vector<FakeFt232Device> devices)
    : devices_(std::move(devices)), open_(devices_.size()), written_(devices_.size()) {
    // Set before the driver is installed, so that no driver call can meet a null active.
    active = this;
    ft232_set_driver(&kFakeDriver);
}

FakeFt232::~FakeFt232() {
    // Must run first: closing may call back into the fake driver, which needs both the table and
    // active in place.
    kDongleLink.close();  // a handle of ours must never reach the real driver
    ft232_set_driver(nullptr);
    active = nullptr;
}

std::vector<std::string> FakeFt232::take_calls() {
    std::lock_guard lock(lock_);
    // Empties the log as well, so each call returns only what was logged since the previous one.
    return std::exchange(calls_, {});
}

std::vector<int> FakeFt232::open_devices() {
    std::lock_guard lock(lock_);
    std::vector<int> indices;
    // Indices come out in ascending order, whatever the order of opening.
    for (size_t i = 0; i < open_.size(); ++i) {
        if (open_[i]) indices.push_back(static_cast<int>(i));
    }
    return indices;
}

void FakeFt232::unplug() {
    std::lock_guard lock(lock_);
    // Applies to all devices of this fake at once: read and write then return kGone, while opening
    // and setup calls still work. It does not wake a wait_read already in poll.
    unplugged_ = true;
}

std::string FakeFt232::written(int index) {
    std::lock_guard lock(lock_);
    // Returns everything written since construction; unlike take_calls, asking does not clear it.
    return written_[index];
}

}  // namespace testing_support
