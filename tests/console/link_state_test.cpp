// SPDX-License-Identifier: MIT
#include "console/link_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ConsoleLinkState, JudgesOnceASecondAndSaysOnlyWhatIsNews) {
    constexpr uint32_t kStart = 4294960000u;  // the tick count wraps during the test
    ConsoleLinkState state(nullptr, {"/dev/ttyUSB0", 3}, kStart);
    EXPECT_EQ(state.DueInMs(kStart + 400), 600);
    EXPECT_FALSE(state.Judge(kStart + 400));  // not due
    std::vector<uint32_t> said;
    const std::string text = "dbg: idle\r\n";
    for (uint32_t ms = 100; ms <= 12000; ms += 100) {
        // Text for 2 s, then a quiet line for 6 s, then text again.
        if (ms < 2000 || ms > 8000)
            for (int i = 0; i < 10; ++i)
                state.Doctor().Received(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                        kStart + ms);
        if (state.Judge(kStart + ms)) said.push_back(ms);
    }
    // Waiting to decoding is not news; no data after 3 quiet seconds and back are.
    EXPECT_EQ(said, (std::vector<uint32_t>{5000, 9000}));
    EXPECT_EQ(state.Diagnosis().health, LinkHealth::kDecoding);
}

TEST(ConsoleLinkState, EachStateHasAnExitCodeOfItsOwn) {
    const LinkHealth states[] = {LinkHealth::kWaiting,     LinkHealth::kDecoding,
                                 LinkHealth::kNoData,      LinkHealth::kUndecodable,
                                 LinkHealth::kLosingBytes, LinkHealth::kNoTexts};
    std::vector<int> codes;
    for (LinkHealth h : states)
        codes.push_back(link_state_exit_code(h));
    EXPECT_EQ(codes, (std::vector<int>{14, 0, 10, 11, 12, 13}));
}

}  // namespace
