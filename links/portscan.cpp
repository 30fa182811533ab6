// SPDX-License-Identifier: MIT
#include "links/portscan.h"

#include <utility>

#include "links/dongle/ft232.h"

namespace {

// Builds the port list by putting the dongles from ft232_list ahead of the serial devices from
// ScanComPortEntries. The two functions that return bare names run the same scans and strip the
// descriptions through names_of, so names and order come from one place. Nothing is kept between
// calls.
std::vector<std::string> names_of(std::vector<PortEntry> entries) {
    std::vector<std::string> names;
    names.reserve(entries.size());
    // The vector was taken by value, so its strings can be moved out.
    for (PortEntry& entry : entries)
        names.push_back(std::move(entry.name));
    return names;
}

}  // namespace

std::vector<PortEntry> ScanPortEntries(const std::string& sysfs_root, const std::string& dev_root) {
    std::vector<PortEntry> ports;
    for (std::string& name : ft232_list())
        ports.push_back({std::move(name), "trace dongle"});
    std::vector<PortEntry> serial = ScanComPortEntries(sysfs_root, dev_root);
    ports.insert(ports.end(), serial.begin(), serial.end());
    return ports;
}

std::vector<std::string> ScanPorts(const std::string& sysfs_root, const std::string& dev_root) {
    return names_of(ScanPortEntries(sysfs_root, dev_root));
}

std::vector<std::string> ScanComPorts(const std::string& sysfs_root, const std::string& dev_root) {
    return names_of(ScanComPortEntries(sysfs_root, dev_root));
}
