// SPDX-License-Identifier: MIT
// Capture files on disk: telling one from a port name, and reading one.
//
// Plain functions; any thread. Failures come back with the system's reason, never thrown.
#pragma once

#include <memory>
#include <string>

#include "capture/capture_format.h"

namespace capture {

// True when path names a regular file (or a link to one) that begins with the capture magic.
// Devices, pipes and FIFOs are never opened to find out, so a port name is left alone.
bool IsCaptureFile(const std::string& path);

// A reader over the file at path, or null with the reason ("Cannot open the file: No such file
// or directory"). The file is closed when the reader goes.
std::unique_ptr<CaptureReader> OpenCaptureFile(const std::string& path, std::string& reason);

}  // namespace capture
