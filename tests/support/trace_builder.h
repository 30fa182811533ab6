// SPDX-License-Identifier: MIT
// Builds trace streams with the firmware header, so that tests state what the target sends
// instead of hand-written hex:  std::string s = trace([] { qt_msg(0x102); qt_i32(1000); });
#pragma once

#include <string>

namespace testing_support {
std::string& trace_output();
}  // namespace testing_support

#define QUILLTRACE_PUT(byte) testing_support::trace_output().push_back(static_cast<char>(byte))
#include "firmware/quilltrace.h"

namespace testing_support {

// The bytes that emit() sends through the firmware header.
template <typename Emit>
std::string trace(Emit emit) {
    trace_output().clear();
    emit();
    std::string bytes;
    bytes.swap(trace_output());
    return bytes;
}

}  // namespace testing_support
