// SPDX-License-Identifier: MIT
// The reception tests run SerialTask, a wxThread: the toolkit's base library must be
// initialised around them (no window, no display).
#include <gtest/gtest.h>
#include <wx/init.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer toolkit;
    if (!toolkit.IsOk()) return 1;
    return RUN_ALL_TESTS();
}
