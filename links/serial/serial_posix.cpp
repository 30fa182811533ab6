// SPDX-License-Identifier: MIT
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <cerrno>

#include <cstring>
#include <string>

#include "links/serial/serial.h"
#include "links/serial/serial_rate.h"

namespace {

// Keeps one module-level port and offers the tty_ primitives to the link layer through the
// kSerialLink table. An open closes the former port, resolves the name, configures the device and
// drops a serial line's stale input. Reads then turn the end that tty_read reports into the gone
// and ended flags, which later reads check first. Open and close clear both flags, while
// last_failure survives a close until the next open resets it.
TtyPort port;
bool gone = false;
bool ended = false;
LinkFailure last_failure;

// The errno fills in the failure first and the status is overwritten after, so a lost port reports
// kGone whatever status its errno maps to.
void mark_gone(int system_error) {
    gone = true;
    last_failure = link_failure_from_errno(system_error);
    last_failure.status = LinkStatus::kGone;
}

void serial_close() {
    // Must run before gone is cleared: a port that went away is closed without waiting for its
    // output to drain.
    tty_close(port, !gone);
    gone = false;
    ended = false;
}

LinkStatus serial_open(const char* name, uint32_t baud) {
    serial_close();
    last_failure = LinkFailure{};
    if (name == nullptr || *name == '\0') {
        last_failure = link_failure_from_errno(ENOENT);
        return last_failure.status;
    }
    const std::string path = serial_device_path(name);
    if (!tty_open(path.c_str(), port, last_failure)) {
        if (last_failure.status == LinkStatus::kAccessDenied)
            last_failure.hint = serial_access_hint_at(path);
        return last_failure.status;
    }
    // Set before the purge below, so that bytes received at the former rate are discarded as well.
    tty_configure(port, baud, true);
    // What a serial line received before the open is line noise or bytes at another rate.
    // A pseudo-terminal only holds what its writer meant us to read (the simulator's first
    // rows), so it keeps it.
    if (tty_set_low_latency(port)) tty_purge(port, true, false);
    gone = false;
    ended = false;
    return LinkStatus::kOk;
}

bool serial_isopen() {
    return port.fd >= 0;
}

int serial_read_wait(unsigned char* buffer, int max, int wait_ms, int wake_fd) {
    if (port.fd < 0 || gone || ended || buffer == nullptr || max <= 0) return 0;
    TtyReadEnd end;
    int system_error = 0;
    const int got = tty_read(port, buffer, max, wait_ms, wake_fd, end, system_error);
    // The descriptor stays open after either end, so serial_isopen remains true until
    // serial_close.
    if (end == TtyReadEnd::kGone) mark_gone(system_error);
    if (end == TtyReadEnd::kEnd) ended = true;
    return got;
}

int serial_read(unsigned char* buffer, int max) {
    if (port.fd < 0 || buffer == nullptr || max <= 0) return 0;
    // A port that is gone or at its end must not make the caller's loop spin.
    if (gone || ended) {
        // With no descriptors, poll is a plain 1 ms sleep.
        poll(nullptr, 0, 1);
        return 0;
    }
    const int got = serial_read_wait(buffer, max, 1, -1);
    // The read that discovers the end may return before its wait is used up, so it pauses too.
    if (gone || ended) poll(nullptr, 0, 1);
    return got;
}

bool serial_gone() {
    return port.fd >= 0 && gone;
}

bool serial_can_wait() {
    return port.fd >= 0 && port.can_wait;
}

bool serial_ended() {
    return port.fd >= 0 && ended;
}

LinkFailure serial_failure() {
    return last_failure;
}

bool serial_error_counts(TtyErrorCounts& counts) {
    return tty_error_counts(port, counts);
}

int serial_write(const unsigned char* bytes, int count) {
    if (port.fd < 0 || gone || bytes == nullptr || count <= 0) return 0;
    return tty_write(port, bytes, count);
}

LinkStatus serial_set_baud(uint32_t baud) {
    if (port.fd < 0 || gone) return LinkStatus::kFailed;
    // Unlike an open, this tries no fallback rate.
    if (!serial_set_rate(port.fd, baud)) return LinkStatus::kRefused;
    tty_purge(port, true, false);  // bytes read at the former rate
    return LinkStatus::kOk;
}

}  // namespace

const LinkBackend kSerialLink = {
    .open = serial_open,
    .isopen = serial_isopen,
    .read = serial_read,
    .read_wait = serial_read_wait,
    .gone = serial_gone,
    .can_wait = serial_can_wait,
    .ended = serial_ended,
    .failure = serial_failure,
    .error_counts = serial_error_counts,
    .write = serial_write,
    .close = serial_close,
    .set_baud = serial_set_baud,
};

std::string serial_device_path(const char* name) {
    if (name == nullptr) return {};
    // An empty name comes back empty instead of turning into the directory "/dev/".
    if (std::strchr(name, '/') != nullptr || *name == '\0') return name;
    return "/dev/" + std::string(name);
}

std::string serial_access_hint(unsigned groupId, const std::string& groupName, bool member) {
    if (groupId == 0 || groupName.empty() || member) return "";
    return "the port belongs to the group " + groupName + ": add yourself with \"sudo adduser " +
           "$USER " + groupName + "\" and log in again";
}

std::string serial_access_hint_at(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "";
    const group* entry = ::getgrgid(info.st_gid);
    // A size of 0 makes getgroups return the count without storing anything; a failure (-1) is
    // clamped to an empty list.
    std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(static_cast<size_t>(std::max(count, 0)));
    // The effective group is compared separately because getgroups may leave it out.
    const bool member = info.st_gid == ::getegid() ||
                        std::find(groups.begin(), groups.end(), info.st_gid) != groups.end();
    return serial_access_hint(info.st_gid, entry != nullptr ? entry->gr_name : "", member);
}
