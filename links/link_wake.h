// SPDX-License-Identifier: MIT
// The descriptor a blocked link read also waits on, so that another thread can end the wait
// at once (internal to links/). Made on first use; safe from any thread.
#pragma once

#include "links/wake_fd.h"

inline const WakeFd& link_wake() {
    static const WakeFd wake;
    return wake;
}
