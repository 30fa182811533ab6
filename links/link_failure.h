// SPDX-License-Identifier: MIT
// Why a link could not be opened or was lost: an error kind, the system's error number and its
// text, and a hint for the user where there is an obvious remedy (the dialout group, the udev
// rule). Kept by the link layer as its last failure (link.h), in the way libserialport keeps
// its last error, and handed out by value.
#pragma once

#include <string>

enum class LinkError {
    kNone,
    kNotFound,      // no such device or trace dongle
    kAccessDenied,  // the user may not open it
    kBusy,          // another program (or this one) holds it
    kRefused,       // a name that must not be used as a port (this program's own terminal)
    kGone,          // the open link went away (unplugged, hung up)
    kFailed,        // any other system error
};

struct LinkFailure {
    LinkError error = LinkError::kNone;
    int system_error = 0;  // errno, 0 when the failure has no system error behind it
    std::string reason;    // strerror text or a sentence of our own, never empty for a failure
    std::string hint;      // what the user can do about it; may be empty

    // The reason, followed by "; " and the hint when there is one.
    std::string Text() const { return hint.empty() ? reason : reason + "; " + hint; }
};

// The failure a system error number stands for, with strerror's text.
LinkFailure link_failure_from_errno(int system_error);
