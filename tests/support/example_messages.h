// SPDX-License-Identifier: MIT
// A fixture for the decoding tests of both viewers: a message table read from a definition file
// in a temporary folder, with the numbers 1 to 4 (Alpha, Beta, Gamma, Delta) and 0x0102
// (Temperature, as in the example stream CC 02 01 D4 E8 03 00 00).
#pragma once

#include <gtest/gtest.h>

#include "core/msglist.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

class ExampleMessagesTest : public ::testing::Test {
  protected:
    // A fixture with a SetUp of its own calls this one first.
    void SetUp() override {
        ASSERT_EQ(msgread(table, dir.write("m.h",
                                           "#define A 1 // Alpha\n#define B 2 // Beta\n"
                                           "#define C 3 // Gamma\n#define D 4 // Delta\n"
                                           "#define T 0x0102 /* Temperature */\n")
                                     .c_str()),
                  5);
    }

    TempDir dir;
    MessageTable table;
};

}  // namespace testing_support
