// SPDX-License-Identifier: MIT
#include <filesystem>
#include <fstream>
#include <system_error>

#include "diagnosis/latency_timer.h"

namespace fs = std::filesystem;

// Resolves the given path to a device node, uses the node's name to find the terminal in sysfs,
// and reads the timer there once the driver proves to be ftdi_sio. Each failed step returns early
// with found still false, though device may be filled in by then; the note is worded only for a
// timer that was found.
LatencyTimer read_latency_timer(const std::string& path, const std::string& sysfs_root) {
    LatencyTimer timer;
    std::error_code error;
    // The stable names udev makes are links to the node; the node's name is the terminal's.
    const fs::path node = fs::canonical(path, error);
    timer.device = (error ? fs::path(path) : node).filename().string();
    if (timer.device.empty()) return timer;
    const fs::path device = fs::path(sysfs_root) / "class" / "tty" / timer.device / "device";
    // read_symlink clears error when it succeeds, so a path that could not be resolved above does
    // not count as a failure here.
    const fs::path driver = fs::read_symlink(device / "driver", error);
    if (error || driver.filename() != "ftdi_sio") return timer;
    std::ifstream in(device / "latency_timer");
    if (!(in >> timer.ms)) return timer;
    timer.found = true;
    timer.attribute =
        (fs::path(sysfs_root) / "bus" / "usb-serial" / "devices" / timer.device / "latency_timer")
            .string();
    return timer;
}

std::string latency_timer_note(const LatencyTimer& timer) {
    if (!timer.found || timer.ms <= 1) return {};
    const std::string ms = std::to_string(timer.ms);
    return "The FTDI adapter's latency timer is " + ms + " ms: the trace arrives in bursts every " +
           ms + " ms. Set it to 1 ms with: echo 1 | sudo tee " + timer.attribute +
           " (for good: the udev rule in the README)";
}
