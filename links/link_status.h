// SPDX-License-Identifier: MIT
// What every call of the link layers returns, and why it failed.
//
// LinkStatus is the one result code of the link layer (link.h), its back ends (link_backend.h)
// and the dongle's drivers (dongle/ft232_driver.h): kOk (0) for success, a kind of failure
// otherwise. The failure's reason, the system's error number and its text, and a hint for the
// user where there is an obvious remedy (the dialout group, the udev rule) travel beside it as a
// LinkFailure, kept by each layer as its last failure, in the way libserialport pairs its
// `enum sp_return` with its last error message, and handed out by value.
#pragma once

#include <string>

enum class LinkStatus {
    kOk = 0,
    kNotFound,      // no such device or trace dongle
    kAccessDenied,  // the user may not open it
    kBusy,          // another program (or this one) holds it
    kRefused,       // a name that must not be used as a port (this program's own terminal)
    kGone,          // the open link went away (unplugged, hung up)
    kFailed,        // any other failure, or nothing to do it on
};

struct LinkFailure {
    LinkStatus status = LinkStatus::kOk;
    int system_error = 0;  // errno, 0 when the failure has no system error behind it
    std::string reason;    // strerror text or a sentence of our own, never empty for a failure
    std::string hint;      // what the user can do about it; may be empty

    // The reason, followed by "; " and the hint when there is one.
    std::string Text() const { return hint.empty() ? reason : reason + "; " + hint; }
};

// The failure status a system error number stands for (kFailed for one with no kind of its own).
LinkStatus link_status_from_errno(int system_error);

// The failure a system error number stands for, with strerror's text.
LinkFailure link_failure_from_errno(int system_error);
