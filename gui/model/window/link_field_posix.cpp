// SPDX-License-Identifier: MIT
// The device behind a port's name, through the symbolic links udev makes for it.
#include <climits>
#include <cstdlib>
#include <memory>

#include "gui/model/window/link_field.h"

std::string ResolvedPortPath(const std::string& port) {
    if (port.empty() || port.front() != '/') return {};
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(port.c_str(), nullptr),
                                                           &std::free);
    if (!real || port == real.get()) return {};
    return real.get();
}
