// SPDX-License-Identifier: MIT
// The Linux driver of the dongle: lists the FTDI chips from sysfs and opens each through the
// driver its first interface calls for (ft232_driver.h).
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "links/dongle/ft232_driver.h"
#include "links/natural_order.h"

namespace fs = std::filesystem;

namespace {

// Keeps a snapshot of the FTDI chips found in sysfs and opens them by their position in it. count
// rebuilds the snapshot and has classify decide, for each device, which way it can be opened.
// device_info and open_by_index only look entries up, so until a count has run every index is out
// of range. Opening is then delegated to a tty or USB driver according to the kind, or refused as
// busy.
enum class DeviceKind { kKernel, kUsb, kHeld };

struct Listed {
    DeviceKind kind = DeviceKind::kHeld;
    std::string tty;  // kernel: the tty's name (ttyUSB0)
    uint8_t bus = 0;
    uint8_t address = 0;
    uint32_t id = 0;
    std::string product;
    std::string serial;
};

std::mutex list_lock;
std::vector<Listed> listed;
Ft232LinuxPaths paths;
const Ft232Driver* usb_driver = nullptr;

// A missing or unreadable file gives an empty string, so a chip without a serial number is still
// listed.
std::string attribute(const fs::path& dir, const char* name) {
    std::ifstream in(dir / name);
    std::string line;
    std::getline(in, line);
    return line;
}

unsigned long number(const std::string& text, int base) {
    return text.empty() ? 0 : std::strtoul(text.c_str(), nullptr, base);
}

// The first interface of a USB device: what is bound to it, and the tty it gives.
void classify(const fs::path& device, const std::string& sysname, Listed& entry) {
    std::error_code error;
    std::vector<std::string> interfaces;
    for (fs::directory_iterator it(device, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The colon keeps child devices out: for 1-2, the name 1-2:1.0 matches but 1-2.1 does not.
        if (name.rfind(sysname + ":", 0) == 0) interfaces.push_back(name);
    }
    // Directory iteration has no defined order; sorting puts 1-2:1.0 before 1-2:1.1, so front() is
    // the first interface.
    std::sort(interfaces.begin(), interfaces.end(), natural_less);
    if (interfaces.empty()) {
        entry.kind = DeviceKind::kUsb;
        return;
    }
    const fs::path first = device / interfaces.front();
    for (fs::directory_iterator it(first, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        // A plain "tty" entry is the folder handled below, not a device node name.
        if (name.rfind("tty", 0) == 0 && name != "tty") entry.tty = name;
    }
    // Newer kernels put the tty under a "tty" folder of the interface.
    if (entry.tty.empty()) {
        for (fs::directory_iterator it(first / "tty", error);
             !error && it != fs::directory_iterator(); it.increment(error))
            entry.tty = it->path().filename().string();
    }
    // The tty is tested before the driver link, because an interface with a tty has a bound driver
    // too and would otherwise count as held.
    if (!entry.tty.empty()) {
        entry.kind = DeviceKind::kKernel;
    } else if (fs::is_symlink(first / "driver", error)) {
        entry.kind = DeviceKind::kHeld;
    } else {
        entry.kind = DeviceKind::kUsb;
    }
}

LinkStatus count(uint32_t* devices) {
    std::lock_guard lock(list_lock);
    listed.clear();
    std::vector<std::pair<std::string, fs::path>> found;
    std::error_code error;
    // With the error_code overloads a missing sysfs folder ends the loop instead of throwing, and
    // the result is an empty list with kOk.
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
        // Vendor in the high half, product in the low: idProduct "6001" gives 0x04036001.
        entry.id = static_cast<uint32_t>(0x0403u << 16 | number(attribute(path, "idProduct"), 16));
        entry.product = attribute(path, "product");
        entry.serial = attribute(path, "serial");
        classify(path, sysname, entry);
        listed.push_back(std::move(entry));
    }
    *devices = static_cast<uint32_t>(listed.size());
    return LinkStatus::kOk;
}

LinkStatus device_info(uint32_t index, Ft232DeviceInfo* info) {
    std::lock_guard lock(list_lock);
    *info = Ft232DeviceInfo{};
    if (index >= listed.size()) return LinkStatus::kNotFound;
    const Listed& entry = listed[index];
    info->id = entry.id;
    info->type = static_cast<uint32_t>(entry.kind);
    // snprintf cuts long strings and still terminates them: at most 63 characters here and 15 for
    // the serial number.
    std::snprintf(info->description, sizeof info->description, "%s", entry.product.c_str());
    std::snprintf(info->serial, sizeof info->serial, "%s", entry.serial.c_str());
    return LinkStatus::kOk;
}

LinkStatus open_by_index(uint32_t index, Ft232Device* device, LinkFailure* why) {
    *device = Ft232Device{};
    // Works on a copy so that the lock is released before the open, and a count running meanwhile
    // cannot invalidate the entry.
    Listed entry;
    {
        std::lock_guard lock(list_lock);
        if (index >= listed.size()) {
            *why = link_failure_from_errno(ENODEV);
            return why->status;
        }
        entry = listed[index];
    }
    switch (entry.kind) {
        case DeviceKind::kKernel: {
            const std::string node = paths.dev + "/" + entry.tty;
            return kFt232TtyDriver.open_at({.tty = node.c_str()}, device, why);
        }
        case DeviceKind::kUsb: {
            // libftdi reports a denied open only as "unable to open device": ask the node first.
            char node[64];
            // Three digits each, zero-padded: bus 1, address 5 gives /bus/usb/001/005.
            std::snprintf(node, sizeof node, "/bus/usb/%03u/%03u", entry.bus, entry.address);
            const std::string path = paths.dev + node;
            // Only a denied access ends here; for other errors, such as a missing node, the USB
            // driver's open gives the result.
            if (::access(path.c_str(), R_OK | W_OK) != 0 && errno == EACCES) {
                *why = link_failure_from_errno(EACCES);
                return why->status;
            }
            const Ft232Driver& usb = usb_driver != nullptr ? *usb_driver : kFt232LibftdiDriver;
            return usb.open_at({.bus = entry.bus, .address = entry.address}, device, why);
        }
        case DeviceKind::kHeld:
            break;
    }
    *why = link_failure_from_errno(EBUSY);
    return why->status;
}

}  // namespace

const Ft232Driver kFt232LinuxDriver = {
    .count = count,
    .device_info = device_info,
    .open_by_index = open_by_index,
};

// The existing list is kept: sysfs is read from the new place at the next count, while opens use
// the new device folder at once.
void ft232_linux_set_paths(const Ft232LinuxPaths& new_paths) {
    std::lock_guard lock(list_lock);
    paths = new_paths;
}

void ft232_linux_set_usb_driver(const Ft232Driver* driver) {
    usb_driver = driver;
}
