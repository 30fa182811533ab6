// SPDX-License-Identifier: MIT
#include "links/portscan.h"

#include "links/ft232.h"

std::vector<std::string> ScanPorts(const std::string& sysfs_root, const std::string& dev_root) {
    std::vector<std::string> ports = ft232_list();
    std::vector<std::string> serial = ScanComPorts(sysfs_root, dev_root);
    ports.insert(ports.end(), serial.begin(), serial.end());
    return ports;
}

std::vector<PortEntry> ScanPortEntries(const std::string& sysfs_root, const std::string& dev_root) {
    std::vector<PortEntry> ports;
    for (std::string& name : ft232_list())
        ports.push_back({std::move(name), "trace dongle"});
    std::vector<PortEntry> serial = ScanComPortEntries(sysfs_root, dev_root);
    ports.insert(ports.end(), serial.begin(), serial.end());
    return ports;
}
