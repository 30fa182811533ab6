// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "links/natural_order.h"
#include "links/portscan.h"

namespace fs = std::filesystem;

namespace {

std::string first_line(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The serial core gives every port a type attribute; 0 (unknown) marks a legacy port that
// the 8250 driver registers whether or not a UART answers there.
bool is_placeholder_uart(const fs::path& tty) {
    std::error_code error;
    if (!fs::exists(tty / "type", error)) return false;
    const std::string type = first_line(tty / "type");
    return !type.empty() && std::all_of(type.begin(), type.end(), [](char c) { return c == '0'; });
}

// The node name udev uses: DEVNAME from the uevent file, else the sysfs name with the "!" that
// stands for "/" in nested names.
std::string device_name(const fs::path& tty) {
    std::ifstream uevent(tty / "uevent");
    std::string line;
    while (std::getline(uevent, line)) {
        if (line.rfind("DEVNAME=", 0) == 0 && line.size() > 8) return line.substr(8);
    }
    std::string name = tty.filename().string();
    std::replace(name.begin(), name.end(), '!', '/');
    return name;
}

// The stable names udev keeps for serial devices, by the device each one leads to.
std::map<fs::path, std::string> stable_names(const fs::path& dev) {
    std::map<fs::path, std::string> names;
    std::vector<fs::path> links;
    std::error_code error;
    for (fs::directory_iterator it(dev / "serial" / "by-id", error);
         !error && it != fs::directory_iterator(); it.increment(error))
        links.push_back(it->path());
    std::sort(links.begin(), links.end());
    for (const fs::path& link : links) {
        const fs::path target = fs::canonical(link, error);
        if (!error) names.emplace(target, link.string());
    }
    return names;
}

// What the device behind a terminal is: the USB device it belongs to (a few levels up, the
// first folder with an idVendor), else its driver.
std::string describe(const fs::path& tty) {
    std::error_code error;
    const fs::path device = fs::canonical(tty / "device", error);
    if (error) return "serial port";
    for (fs::path at = device; at.has_relative_path() && at.filename() != "devices";
         at = at.parent_path()) {
        if (!fs::exists(at / "idVendor", error)) continue;
        std::string text = first_line(at / "manufacturer");
        const std::string product = first_line(at / "product");
        if (!product.empty()) text += (text.empty() ? "" : " ") + product;
        if (text.empty()) text = "USB serial device";
        return text + " (" + first_line(at / "idVendor") + ":" + first_line(at / "idProduct") + ")";
    }
    const fs::path driver = fs::read_symlink(device / "driver", error);
    if (error || driver.filename().empty()) return "serial port";
    return "serial port (" + driver.filename().string() + ")";
}

}  // namespace

std::vector<PortEntry> ScanComPortEntries(const std::string& sysfs_root,
                                          const std::string& dev_root) {
    std::vector<PortEntry> ports;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(sysfs_root) / "class" / "tty", error);
         !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::path tty = it->path();
        // Virtual terminals, pseudo-terminals and the console have no device behind them.
        if (!fs::exists(tty / "device", error)) continue;
        if (is_placeholder_uart(tty)) continue;
        ports.push_back({device_name(tty), describe(tty)});
    }
    std::sort(ports.begin(), ports.end(),
              [](const PortEntry& a, const PortEntry& b) { return natural_less(a.name, b.name); });
    const std::map<fs::path, std::string> stable = stable_names(dev_root);
    for (PortEntry& port : ports) {
        const fs::path node = fs::path(dev_root) / port.name;
        const fs::path target = fs::canonical(node, error);
        const auto found = error ? stable.end() : stable.find(target);
        port.name = found != stable.end() ? found->second : node.string();
    }
    return ports;
}
