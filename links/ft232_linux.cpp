// SPDX-License-Identifier: MIT
#include "links/ft232_linux.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "links/ft232_libftdi.h"
#include "links/natural_order.h"
#include "links/tty.h"

namespace fs = std::filesystem;

namespace {

// Serves the same driver roles over two back ends. count scans sysfs and fills listed under
// list_lock; device_info and open_by_index then look entries up by index, so a count has to come
// first, and a later one may shift what an index means. open_by_index hands out a heap Handle
// whose kind steers the later roles: kUsb goes to the roles of usb(), the rest to the tty calls on
// port. close frees that Handle. Success is 0, and system failures on the tty path are negated
// errno values.
enum class DeviceKind { kKernel, kUsb, kHeld };

// Snapshot of one device as count found it. tty is filled only for kKernel; bus and address are
// what a kUsb open needs.
struct Listed {
    DeviceKind kind = DeviceKind::kHeld;
    std::string tty;  // kernel: the tty's name (ttyUSB0)
    uint8_t bus = 0;
    uint8_t address = 0;
    uint32_t id = 0;
    std::string product;
    std::string serial;
};

// One open device, owned by the caller until close deletes it. kind decides which of port and usb
// is in use; kHeld never gets this far, since open_by_index refuses it.
struct Handle {
    DeviceKind kind;
    TtyPort port;  // kernel
    int read_timeout_ms = 1;
    Ft232Handle usb = nullptr;  // USB side
};

// Held while listed is rebuilt or looked up, so an index check and the access after it see the
// same list.
std::mutex list_lock;
std::vector<Listed> listed;
Ft232LinuxPaths paths;
const Ft232UsbSide* usb_side = nullptr;

// Looks usb_side up afresh on each call, with nullptr selecting libftdi. A handle must be closed
// through the side that opened it, so the side may change only while no dongle is open.
const Ft232UsbSide& usb() {
    static const Ft232UsbSide libftdi{ft232_libftdi_open_bus_address, &ft232_libftdi_driver()};
    return usb_side != nullptr ? *usb_side : libftdi;
}

Handle* handle_of(Ft232Handle handle) {
    return static_cast<Handle*>(handle);
}

// A missing or unreadable file gives an empty string, so a device without a serial number needs no
// special case.
std::string attribute(const fs::path& dir, const char* name) {
    std::ifstream in(dir / name);
    std::string line;
    std::getline(in, line);
    return line;
}

// Base 16 turns "6001" into 0x6001; text that is empty or does not start with a number gives 0.
unsigned long number(const std::string& text, int base) {
    return text.empty() ? 0 : std::strtoul(text.c_str(), nullptr, base);
}

// The first interface of a USB device: what is bound to it, and the tty it gives.
void classify(const fs::path& device, const std::string& sysname, Listed& entry) {
    // The error_code overloads end a loop when the device is unplugged mid-scan, where the plain
    // ones would throw.
    std::error_code error;
    std::vector<std::string> interfaces;
    for (fs::directory_iterator it(device, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Prefix test: for 1-2 it takes 1-2:1.0 but not 1-2.1, a device behind it.
        if (name.rfind(sysname + ":", 0) == 0) interfaces.push_back(name);
    }
    std::sort(interfaces.begin(), interfaces.end(), natural_less);
    // With no interface there is nothing a driver could be bound to, so the device goes to the USB
    // side.
    if (interfaces.empty()) {
        entry.kind = DeviceKind::kUsb;
        return;
    }
    const fs::path first = device / interfaces.front();
    for (fs::directory_iterator it(first, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("tty", 0) == 0 && name != "tty") entry.tty = name;
    }
    // Newer kernels put the tty under a "tty" folder of the interface.
    if (entry.tty.empty()) {
        for (fs::directory_iterator it(first / "tty", error);
             !error && it != fs::directory_iterator(); it.increment(error))
            entry.tty = it->path().filename().string();
    }
    // The tty is tested first because a kernel serial driver also leaves a driver link; only a
    // link without a tty means another holder.
    if (!entry.tty.empty()) {
        entry.kind = DeviceKind::kKernel;
    } else if (fs::is_symlink(first / "driver", error)) {
        entry.kind = DeviceKind::kHeld;
    } else {
        entry.kind = DeviceKind::kUsb;
    }
}

int count(uint32_t* devices) {
    std::lock_guard lock(list_lock);
    listed.clear();
    std::vector<std::pair<std::string, fs::path>> found;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(paths.sysfs) / "bus" / "usb" / "devices", error);
         !error && it != fs::directory_iterator(); it.increment(error)) {
        const std::string sysname = it->path().filename().string();
        if (sysname.find(':') != std::string::npos) continue;  // an interface
        if (attribute(it->path(), "idVendor") != "0403") continue;
        found.emplace_back(sysname, it->path());
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return natural_less(a.first, b.first); });
    for (const auto& [sysname, path] : found) {
        Listed entry;
        entry.bus = static_cast<uint8_t>(number(attribute(path, "busnum"), 10));
        entry.address = static_cast<uint8_t>(number(attribute(path, "devnum"), 10));
        // Product 6001 gives 0x04036001: vendor in the high half, product in the low.
        entry.id = static_cast<uint32_t>(0x0403u << 16 | number(attribute(path, "idProduct"), 16));
        entry.product = attribute(path, "product");
        entry.serial = attribute(path, "serial");
        classify(path, sysname, entry);
        listed.push_back(std::move(entry));
    }
    *devices = static_cast<uint32_t>(listed.size());
    return 0;
}

int device_info(uint32_t index, Ft232DeviceInfo* info) {
    std::lock_guard lock(list_lock);
    *info = Ft232DeviceInfo{};
    // info is already cleared, so a bad index leaves no stale data in it.
    if (index >= listed.size()) return -1;
    const Listed& entry = listed[index];
    info->id = entry.id;
    // The enum's order is visible to callers: 0 kernel, 1 USB, 2 held.
    info->type = static_cast<uint32_t>(entry.kind);
    std::snprintf(info->description, sizeof info->description, "%s", entry.product.c_str());
    std::snprintf(info->serial, sizeof info->serial, "%s", entry.serial.c_str());
    return 0;
}

int open_by_index(uint32_t index, Ft232Handle* out) {
    *out = nullptr;
    // A copy, so the lock is not held during a slow open and a new count cannot change the entry
    // meanwhile.
    Listed entry;
    {
        std::lock_guard lock(list_lock);
        if (index >= listed.size()) return -ENODEV;
        entry = listed[index];
    }
    // The early returns free it; release() passes ownership on only after success.
    auto handle = std::make_unique<Handle>();
    handle->kind = entry.kind;
    switch (entry.kind) {
        case DeviceKind::kKernel: {
            LinkFailure failure;
            const std::string node = paths.dev + "/" + entry.tty;
            if (!tty_open(node.c_str(), handle->port, failure))
                return failure.system_error != 0 ? -failure.system_error : -EBUSY;
            break;
        }
        case DeviceKind::kUsb: {
            // libftdi reports a denied open only as "unable to open device": ask the node first.
            char node[64];
            // Bus 1, address 7 gives /bus/usb/001/007.
            std::snprintf(node, sizeof node, "/bus/usb/%03u/%03u", entry.bus, entry.address);
            const std::string path = paths.dev + node;
            // Only a denial ends here; a missing node goes on to the open, which reports its own
            // status.
            if (::access(path.c_str(), R_OK | W_OK) != 0 && errno == EACCES) return -EACCES;
            const int status = usb().open_bus_address(entry.bus, entry.address, &handle->usb);
            if (status != 0) return status;
            break;
        }
        case DeviceKind::kHeld:
            return -EBUSY;
    }
    *out = handle.release();
    return 0;
}

int close(Ft232Handle h) {
    Handle* handle = handle_of(h);
    int status = 0;
    if (handle->kind == DeviceKind::kUsb) {
        status = usb().roles->close(handle->usb);
    } else {
        tty_close(handle->port, true);
    }
    // Freed even when the USB close failed, so h is dead after this call whatever the status.
    delete handle;
    return status;
}

int reset(Ft232Handle h) {
    Handle* handle = handle_of(h);
    if (handle->kind == DeviceKind::kUsb) return usb().roles->reset(handle->usb);
    return 0;  // the kernel driver set the chip up when it bound to it
}

int set_baud_rate(Ft232Handle h, uint32_t baud) {
    Handle* handle = handle_of(h);
    if (handle->kind == DeviceKind::kUsb) return usb().roles->set_baud_rate(handle->usb, baud);
    tty_configure(handle->port, baud, false);
    return 0;
}

int set_data_characteristics(Ft232Handle h, uint8_t word_length, uint8_t stop_bits,
                             uint8_t parity) {
    Handle* handle = handle_of(h);
    if (handle->kind == DeviceKind::kUsb)
        return usb().roles->set_data_characteristics(handle->usb, word_length, stop_bits, parity);
    // Starts from the current settings so that speed and other modes survive the change.
    termios settings{};
    if (tcgetattr(handle->port.fd, &settings) != 0) return -errno;
    // Clear first: the lines below only add bits, and old parity or stop bits would remain.
    settings.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR);
    settings.c_cflag |= word_length == 7 ? CS7 : CS8;
    if (stop_bits != 0) settings.c_cflag |= CSTOPB;  // termios has no one and a half
    // Parity 1 is odd, 2 even, 3 mark (odd plus CMSPAR), 4 space (even plus CMSPAR); 0 leaves it
    // off.
    if (parity == 1 || parity == 3) settings.c_cflag |= PARENB | PARODD;
    if (parity == 2 || parity == 4) settings.c_cflag |= PARENB;
    if (parity >= 3) settings.c_cflag |= CMSPAR;
    return tcsetattr(handle->port.fd, TCSANOW, &settings) == 0 ? 0 : -errno;
}

int set_flow_control(Ft232Handle h, uint16_t flow, uint8_t xon, uint8_t xoff) {
    Handle* handle = handle_of(h);
    if (handle->kind == DeviceKind::kUsb)
        return usb().roles->set_flow_control(handle->usb, flow, xon, xoff);
    termios settings{};
    if (tcgetattr(handle->port.fd, &settings) != 0) return -errno;
    // Both kinds go off first, so a flow value other than 0x100 or 0x400 means none.
    settings.c_cflag &= ~CRTSCTS;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (flow == 0x100) settings.c_cflag |= CRTSCTS;
    if (flow == 0x400) {
        settings.c_iflag |= IXON | IXOFF;
        settings.c_cc[VSTART] = xon;
        settings.c_cc[VSTOP] = xoff;
    }
    return tcsetattr(handle->port.fd, TCSANOW, &settings) == 0 ? 0 : -errno;
}

int set_timeouts(Ft232Handle h, uint32_t read_ms, uint32_t write_ms) {
    Handle* handle = handle_of(h);
    if (handle->kind == DeviceKind::kUsb)
        return usb().roles->set_timeouts(handle->usb, read_ms, write_ms);
    // The cap also keeps the cast positive: 0xFFFFFFFF becomes 60000, not -1.
    handle->read_timeout_ms = static_cast<int>(std::min<uint32_t>(read_ms, 60000));
    return 0;  // writes block until sent, as on a serial port
}

int set_latency_timer(Ft232Handle h, uint8_t ms) {
    Handle* handle = handle_of(h);
    if (handle->kind == DeviceKind::kUsb) return usb().roles->set_latency_timer(handle->usb, ms);
    tty_set_low_latency(handle->port);  // ftdi_sio's low latency is a 1 ms timer
    return 0;
}

int purge(Ft232Handle h, uint32_t mask) {
    Handle* handle = handle_of(h);
    if (handle->kind == DeviceKind::kUsb) return usb().roles->purge(handle->usb, mask);
    tty_purge(handle->port, (mask & kFt232PurgeReceive) != 0, (mask & kFt232PurgeTransmit) != 0);
    return 0;
}

int tty_wait_read(Handle* handle, unsigned char* buffer, uint32_t wanted, uint32_t* returned,
                  int wait_ms, int wake_fd) {
    TtyReadEnd end;
    int system_error = 0;
    // The cap at 2^30 keeps a large wanted from turning negative as an int.
    const int got = tty_read(handle->port, buffer, static_cast<int>(std::min(wanted, 1u << 30)),
                             wait_ms, wake_fd, end, system_error);
    *returned = static_cast<uint32_t>(got);
    // A time-out or wake-up is success with the bytes so far, perhaps 0; only a vanished device is
    // an error.
    return end == TtyReadEnd::kGone ? -system_error : 0;
}

int read(Ft232Handle h, unsigned char* buffer, uint32_t wanted, uint32_t* returned) {
    Handle* handle = handle_of(h);
    if (handle->kind == DeviceKind::kUsb)
        return usb().roles->read(handle->usb, buffer, wanted, returned);
    return tty_wait_read(handle, buffer, wanted, returned, handle->read_timeout_ms, -1);
}

int wait_read(Ft232Handle h, unsigned char* buffer, uint32_t wanted, uint32_t* returned,
              int wait_ms, int wake_fd) {
    Handle* handle = handle_of(h);
    if (handle->kind == DeviceKind::kUsb)
        return ft232_driver_wait_read(*usb().roles, handle->usb, buffer, wanted, returned, wait_ms,
                                      wake_fd);
    return tty_wait_read(handle, buffer, wanted, returned, wait_ms, wake_fd);
}

int write(Ft232Handle h, const unsigned char* bytes, uint32_t count, uint32_t* written) {
    Handle* handle = handle_of(h);
    if (handle->kind == DeviceKind::kUsb)
        return usb().roles->write(handle->usb, bytes, count, written);
    const int sent = tty_write(handle->port, bytes, static_cast<int>(std::min(count, 1u << 30)));
    *written = static_cast<uint32_t>(sent);
    // A partial write is a failure, though *written still says how much went out.
    return sent == static_cast<int>(count) ? 0 : -EIO;
}

int error_counts(Ft232Handle h, TtyErrorCounts* counts) {
    Handle* handle = handle_of(h);
    if (handle->kind == DeviceKind::kUsb)
        return ft232_driver_error_counts(*usb().roles, handle->usb, counts);
    return tty_error_counts(handle->port, *counts) ? 0 : -1;
}

// Filled by position: the order here must match the members of Ft232Driver.
const Ft232Driver kLinuxDriver = {
    count,
    device_info,
    open_by_index,
    close,
    reset,
    set_baud_rate,
    set_data_characteristics,
    set_flow_control,
    set_timeouts,
    set_latency_timer,
    purge,
    read,
    write,
    wait_read,
    error_counts,
};

}  // namespace

const Ft232Driver& ft232_linux_driver() {
    return kLinuxDriver;
}

void ft232_linux_set_paths(const Ft232LinuxPaths& new_paths) {
    // count reads paths under the same lock; listed keeps its old entries until the next count.
    std::lock_guard lock(list_lock);
    paths = new_paths;
}

void ft232_linux_set_usb_side(const Ft232UsbSide* side) {
    // Only the pointer is kept, so *side must outlive its use here.
    usb_side = side;
}
