// SPDX-License-Identifier: MIT
// The store's tests run headless: wxBase is initialised, no GUI toolkit and no display.
#include <gtest/gtest.h>
#include <wx/init.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer wx;
    if (!wx.IsOk()) return 2;
    return RUN_ALL_TESTS();
}
