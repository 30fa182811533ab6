// SPDX-License-Identifier: MIT
#include "diagnosis/link_doctor.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/example_messages.h"
#include "tests/support/trace_builder.h"

namespace {

using testing_support::trace;

// Drives a LinkDoctor through a link's life with ticks in milliseconds that the tests make up, so
// ten seconds of silence or a minute of losses takes no real time. Bytes enter through Received
// and receiver errors through Errors; Judge then turns what has gathered into the state and text
// that Diagnosis returns. The fixture's Feed and Run wrap these calls, and ticks move forward from
// kStart within a test. The expected percentages follow from the 64 bytes of good_stream, so
// changing its length changes the figures in the tests.
constexpr uint32_t kStart = 100000;  // the tick the port opened

// 64 bytes of well-formed trace: eight messages of 8 bytes with a text.
const std::string& good_stream() {
    // Built on the first call and kept, since Run asks for it ten times per simulated second. A
    // message takes 3 bytes and its 32-bit argument 5, hence 8 × 8 = 64.
    static const std::string bytes = trace([] {
        for (int i = 0; i < 8; ++i) {
            qt_msg(0x102);
            qt_i32(i);
        }
    });
    return bytes;
}

class LinkDoctorTest : public testing_support::ExampleMessagesTest {
  protected:
    // The 10 is the idle time in seconds after which a quiet port has no data. The table belongs
    // to the base class, so it is constructed before the doctor that points to it and destroyed
    // after it.
    LinkDoctor doctor{&table, {"/dev/ttyUSB0", 10}, kStart};

    // Hands the bytes over without judging them; a test calls Judge before it looks at the state.
    void Feed(const std::string& bytes, uint32_t tick) {
        doctor.Received(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), tick);
    }
    // Good bytes every 100 ms from `from` for `seconds`, judged each second; the last state.
    LinkHealth Run(uint32_t from, int seconds, PortErrors perFeed = {}) {
        // With `seconds` 3 the feeds run from `from` to `from` + 2900, not 3000, so a following
        // Run can start at `from` + 3000 without repeating a tick.
        for (int i = 0; i < seconds * 10; ++i) {
            const uint32_t tick = from + static_cast<uint32_t>(i) * 100;
            Feed(good_stream(), tick);
            doctor.Errors(perFeed, tick);
            // Judges on every tenth feed, at `from` + 900, 1900 and so on, after that tick's bytes
            // and errors are in.
            if (i % 10 == 9) doctor.Judge(tick);
        }
        return doctor.Diagnosis().health;
    }
    LinkHealth Health() const { return doctor.Diagnosis().health; }
    const std::string& Text() const { return doctor.Diagnosis().text; }
};

TEST_F(LinkDoctorTest, AQuietPortWaitsThenHasNoData) {
    // The limit is inclusive: at 9999 ms the port still waits, at 10000 ms it has no data.
    EXPECT_FALSE(doctor.Judge(kStart + 9999));
    EXPECT_EQ(Health(), LinkHealth::kWaiting);
    EXPECT_EQ(Text(), "Waiting for data on /dev/ttyUSB0");
    EXPECT_TRUE(doctor.Judge(kStart + 10000));
    EXPECT_EQ(Health(), LinkHealth::kNoData);
    EXPECT_EQ(Text(),
              "No data for 10 s on /dev/ttyUSB0 — is the target running and its TX wired to the "
              "adapter's RX?");
}

TEST_F(LinkDoctorTest, ALineThatFallsQuietHasNoDataAfterTheIdleTime) {
    EXPECT_EQ(Run(kStart, 3), LinkHealth::kDecoding);
    EXPECT_EQ(Text(), "Receiving and decoding on /dev/ttyUSB0");
    // The tick of the last of Run's 30 feeds. The idle time counts from here, not from when the
    // port opened.
    const uint32_t last = kStart + 2900;
    doctor.Judge(last + 9999);
    EXPECT_EQ(Health(), LinkHealth::kDecoding);  // a judgement stands while the line is quiet
    EXPECT_TRUE(doctor.Judge(last + 10000));
    EXPECT_EQ(Health(), LinkHealth::kNoData);
    // A single feed of 64 bytes is enough to leave the no-data state.
    Feed(good_stream(), last + 12000);
    doctor.Judge(last + 12000);
    EXPECT_EQ(Health(), LinkHealth::kDecoding);
}

TEST_F(LinkDoctorTest, TooFewBytesAreNotJudged) {
    // Two whole messages, well formed but too few for a judgement, so the state stays kWaiting
    // while the text already says that bytes arrive.
    Feed(good_stream().substr(0, 16), kStart + 10);
    doctor.Judge(kStart + 1000);
    EXPECT_EQ(Health(), LinkHealth::kWaiting);
    EXPECT_EQ(Text(), "Receiving on /dev/ttyUSB0, too little yet to judge");
}

TEST_F(LinkDoctorTest, FramingErrorsMakeBytesUndecodableUntilTheyClearlyStop) {
    // 64 bytes and 45 framing errors per feed: 70 % of the bytes.
    EXPECT_EQ(Run(kStart, 5, {45, 0, 0, 0, 0}), LinkHealth::kUndecodable);
    EXPECT_EQ(Text(),
              "Bytes arrive but do not decode (70 % framing errors): the baud rate is "
              "probably wrong");
    // Below the 5 % that entered the state, above the 2 % that keeps it.
    EXPECT_EQ(Run(kStart + 5000, 5, {2, 0, 0, 0, 0}), LinkHealth::kUndecodable);
    // 1 error in 64 bytes is 1.6 %, under the 2 % that keeps the state. Each Run lasts 5 s, so the
    // errors of the Run before have left the window by its last judgement.
    EXPECT_EQ(Run(kStart + 10000, 5, {1, 0, 0, 0, 0}), LinkHealth::kDecoding);
    // 2 in 64 is 3.1 %, the same share that kept the line undecodable above, yet it does not make
    // a decoding line undecodable: the state depends on where it came from.
    EXPECT_EQ(Run(kStart + 15000, 5, {2, 0, 0, 0, 0}), LinkHealth::kDecoding);
}

TEST_F(LinkDoctorTest, BytesThatFormNothingAreUndecodableWithoutCounters) {
    // No call to Errors here: the verdict has to come from the bytes alone, as on a port that
    // keeps no counters.
    const std::string noise(64, '\xff');
    for (int i = 0; i < 10; ++i)
        Feed(noise, kStart + static_cast<uint32_t>(i) * 100);
    EXPECT_TRUE(doctor.Judge(kStart + 1000));
    EXPECT_EQ(Health(), LinkHealth::kUndecodable);
    EXPECT_EQ(Text(),
              "Bytes arrive but do not decode (100 % of the bytes form no field or text): "
              "the baud rate is probably wrong");
}

TEST_F(LinkDoctorTest, LostBytesAreReportedForAMinute) {
    Run(kStart, 2);
    // The fourth count is what the adapter lost and the fifth what the reader lost; the text gives
    // their sum, 30 + 12 = 42, and each part.
    doctor.Errors({0, 0, 0, 30, 0}, kStart + 2000);
    doctor.Errors({0, 0, 0, 0, 12}, kStart + 2500);
    EXPECT_EQ(Run(kStart + 2000, 2), LinkHealth::kLosingBytes);
    EXPECT_EQ(Text(), "42 bytes lost in the last minute (30 by the adapter, 12 by the reader)");
    // The last judgement falls at kStart + 60900, 58.9 s after the first loss, so both still
    // count.
    EXPECT_EQ(Run(kStart + 4000, 57), LinkHealth::kLosingBytes);
    // The last judgement falls at kStart + 62900, 60.9 s and 60.4 s after the two losses, so both
    // have aged out.
    EXPECT_EQ(Run(kStart + 61000, 2), LinkHealth::kDecoding);
}

TEST_F(LinkDoctorTest, MessagesWithoutTextsNameTheMostFrequentNumbers) {
    doctor.SetDefinitions(3, 120);
    const std::string known = trace([] { qt_msg(1); });
    // 0x1102, a number the example table lacks, whereas 0x0102 itself has a text.
    const std::string unknown102 = trace([] { qt_msg(0x0102 + 0x1000); });
    const std::string unknown107 = trace([] { qt_msg(0x0107); });
    // One message per tick: 1472 known, then 812 and 90 unknown. That makes 902 of 2374, or 38 %,
    // with the unknown numbers listed by falling count.
    for (int i = 0; i < 1472; ++i)
        Feed(known, kStart + static_cast<uint32_t>(i));
    for (int i = 0; i < 812; ++i)
        Feed(unknown102, kStart + 2000 + static_cast<uint32_t>(i));
    for (int i = 0; i < 90; ++i)
        Feed(unknown107, kStart + 3000 + static_cast<uint32_t>(i));
    EXPECT_TRUE(doctor.Judge(kStart + 4000));
    EXPECT_EQ(Health(), LinkHealth::kNoTexts);
    EXPECT_EQ(Text(),
              "38 % of messages have no text (0x1102 ×812, 0x0107 ×90): the headers may "
              "be stale — loaded 3 files, 120 definitions");
    // New definitions: the messages counted with the old ones are forgotten.
    doctor.SetDefinitions(4, 125);
    doctor.Judge(kStart + 4100);
    EXPECT_EQ(Health(), LinkHealth::kDecoding);
    // Only these 20 messages count now, so the share is 100 %. Had the earlier ones been kept, it
    // would be 922 of 2394, about 39 %.
    for (int i = 0; i < 20; ++i)
        Feed(unknown107, kStart + 4200 + static_cast<uint32_t>(i));
    doctor.Judge(kStart + 4300);
    EXPECT_EQ(Text(),
              "100 % of messages have no text (0x0107 ×20): the headers may be stale — "
              "loaded 4 files, 125 definitions");
}

TEST(LinkDoctorNoTable, SaysThatNoDefinitionsAreLoaded) {
    // Without a table no number has a text, not even 0x0102, and the advice changes from stale
    // headers to none being loaded.
    LinkDoctor doctor(nullptr, {"dongle", 10}, kStart);
    const std::string& bytes = good_stream();
    doctor.Received(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kStart + 5);
    doctor.Judge(kStart + 1000);
    EXPECT_EQ(doctor.Diagnosis().health, LinkHealth::kNoTexts);
    EXPECT_EQ(doctor.Diagnosis().text,
              "100 % of messages have no text (0x0102 ×8): no message definitions are loaded");
}

TEST_F(LinkDoctorTest, TheReportGivesTheFiguresBehindTheJudgement) {
    doctor.SetDefinitions(1, 5);
    doctor.SetNotes({"A note"});
    // 50 feeds of 64 bytes give the report's 3200 bytes, 400 messages, 200 framing and 50 parity
    // errors. The shares are rounded: 4 in 64 is 6.25 %, shown as 6 %, and 1 in 64 is 1.56 %,
    // shown as 2 %.
    Run(kStart, 5, {4, 1, 0, 0, 0});
    const std::string report = doctor.Report();
    EXPECT_NE(report.find("Port: /dev/ttyUSB0\n"), std::string::npos) << report;
    EXPECT_NE(report.find("State: Bytes arrive but do not decode (6 % framing errors, 2 % parity "
                          "errors): the baud rate is probably wrong\n"),
              std::string::npos)
        << report;
    // Judged at 4.9 s: the window of 5 seconds has lasted 4.9 s so far.
    EXPECT_NE(report.find("Received: 3200 bytes in the last 4.9 s (653 bytes/s): 100 % in fields"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Receiver errors: 200 framing, 50 parity, 0 breaks\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("Messages: 400 with a text, 0 without\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Definitions: 1 file, 5 definitions\n"), std::string::npos) << report;
    // The notes close the report; the last 7 characters are the note and its line end.
    EXPECT_EQ(report.substr(report.size() - 7), "A note\n");
    // The errors counted so far are no longer shown: the line says that the port does not count
    // them, instead of giving figures.
    doctor.SetCountersKept(false);
    EXPECT_NE(doctor.Report().find("Receiver errors: not counted by this port\n"),
              std::string::npos);
}

TEST_F(LinkDoctorTest, RestartForgetsWhatCameBefore) {
    Run(kStart, 3, {60, 0, 0, 0, 0});
    ASSERT_EQ(Health(), LinkHealth::kUndecodable);
    // The state is back to waiting at once, without a call to Judge.
    doctor.Restart(kStart + 3000);
    EXPECT_EQ(Health(), LinkHealth::kWaiting);
    // If the old errors still counted, the last judgement would see 1800 of them in 3200 bytes, 56
    // %, and the line would stay undecodable.
    EXPECT_EQ(Run(kStart + 3000, 2), LinkHealth::kDecoding);
}

}  // namespace
