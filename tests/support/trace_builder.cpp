// SPDX-License-Identifier: MIT
#include "tests/support/trace_builder.h"

namespace testing_support {

// Each thread collects its trace bytes in its own buffer.
std::string& trace_output() {
    static thread_local std::string output;
    return output;
}

}  // namespace testing_support
