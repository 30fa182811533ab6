// SPDX-License-Identifier: MIT
#include "links/link_status.h"

#include <cerrno>
#include <cstring>

// Sorts system error numbers into the link layer's kinds of failure and builds the LinkFailure
// record around that kind. No number maps to kOk, so even 0 comes out as kFailed and a record
// built here always reads as a failure.
LinkStatus link_status_from_errno(int system_error) {
    switch (system_error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return LinkStatus::kNotFound;
        case EACCES:
        case EPERM:
            return LinkStatus::kAccessDenied;
        case EBUSY:
        case EWOULDBLOCK:
            return LinkStatus::kBusy;
        case EIO:
        case EPIPE:
            return LinkStatus::kGone;
        default:
            return LinkStatus::kFailed;
    }
}

// The hint stays empty here.
LinkFailure link_failure_from_errno(int system_error) {
    LinkFailure failure;
    failure.status = link_status_from_errno(system_error);
    failure.system_error = system_error;
    failure.reason = std::strerror(system_error);
    return failure;
}
