// SPDX-License-Identifier: MIT
#include "links/link_failure.h"

#include <cerrno>
#include <cstring>

// Sorts errno values into the coarser LinkError kinds and keeps the number and its strerror text
// beside the kind; hint stays empty.
LinkFailure link_failure_from_errno(int system_error) {
    LinkFailure failure;
    switch (system_error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            failure.error = LinkError::kNotFound;
            break;
        case EACCES:
        case EPERM:
            failure.error = LinkError::kAccessDenied;
            break;
        case EBUSY:
        // A non-blocking file lock held elsewhere, such as flock's, fails with this.
        case EWOULDBLOCK:
            failure.error = LinkError::kBusy;
            break;
        case EIO:
        case EPIPE:
            failure.error = LinkError::kGone;
            break;
        default:
            failure.error = LinkError::kFailed;
            break;
    }
    failure.system_error = system_error;
    failure.reason = std::strerror(system_error);
    return failure;
}
