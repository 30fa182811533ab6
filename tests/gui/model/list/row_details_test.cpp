// SPDX-License-Identifier: MIT
#include "gui/model/list/row_details.h"

#include <gtest/gtest.h>

#include <string>

#include "config/config_store.h"
#include "gui/model/rows/decoding_pump.h"
#include "gui/model/rows/row_store.h"
#include "tests/gui/model/list/recording_list_view.h"
#include "tests/support/example_messages.h"
#include "tests/support/trace_builder.h"

namespace {

using testing_support::trace;

// Checks the details text of a single row: its number and time, its whole text, then the message
// and its arguments. Feed sends encoded bytes through the pump, which fills the row store;
// RowDetailsText then reads the texts through items and the argument values from the store.
class RowDetails : public testing_support::ExampleMessagesTest {
  protected:
    void SetUp() override {
        ExampleMessagesTest::SetUp();
        items.Show(rows);
    }
    // Feeds one packet and finishes the batch at once, so its rows are in the store when Details
    // is called. The stamp is in milliseconds.
    void Feed(const std::string& bytes, int32_t stamp) {
        pump.DecodePacket(Inputs(), reinterpret_cast<const unsigned char*>(bytes.data()),
                          bytes.size(), stamp);
        pump.FinishBatch(Inputs());
    }
    PumpInputs Inputs() const { return {table, config, true}; }
    std::string Details(long position) const {
        return RowDetailsText(
            items, rows.rowValues, position,
            {config.fmtSigned, config.fmtUnsigned, config.fmtReal32, config.fmtReal64});
    }

    // rows and list must stay above pump, which is built with both; members are initialized in the
    // order of declaration.
    RowStore rows;
    RecordingListView list;
    ConfigRecord config;
    DecodingPump pump{rows, list};
    TraceItems items;
};

TEST_F(RowDetails, TheWholeRowThenItsMessageAndEachArgumentInDecimalAndHexadecimal) {
    Feed(trace([] {
             qt_msg_open(0x0102);
             qt_u8(200);
             qt_i16(-30);
             qt_float(21.5f);
             qt_fix8_8(-2, 0x80);
             qt_str("ok");
             qt_msg_cont(3);
             qt_i64(-1);
             qt_text("dbg: idle\r\n");
         }),
         1000);
    pump.AppendNoteRow(Inputs(), "Port /dev/ttyUSB0 lost", 2250);
    Feed(trace([] { qt_msg(4); }), 2500);
    // Times count from the first row's stamp: 2250 - 1000 gives 1.250 and 2500 - 1000 gives 1.500.
    // The fix8_8 value is -2 + 128/256 = -1.5; its whole part 0xfe is the low byte and its
    // fraction 0x80 the high one, hence 0x80fe.
    EXPECT_EQ(Details(0),
              "Row 1 at 0.000\n"
              "Temperature c8 -30 21.500000 -1.500000 ok Gamma -1\n"
              "Message 258 (0x0102): Temperature\n"
              "Argument 1: u8 200 (0xc8)\n"
              "Argument 2: i16 -30 (0xffe2)\n"
              "Argument 3: f32 21.5 (0x41ac0000)\n"
              "Argument 4: fix8_8 -1.5 (0x80fe)\n"
              "Argument 5: str (its characters are in the row)\n"
              "Argument 6: msg 3 (0x0003)\n"
              "Argument 7: i64 -1 (0xffffffffffffffff)\n");
    EXPECT_EQ(Details(1), "Row 2 at 0.000\ndbg: idle\n") << "a text row has no fields";
    EXPECT_EQ(Details(2),
              "Row 3 at 1.250, reported by the link, not sent by the firmware\n"
              "\xE2\x97\x86 Port /dev/ttyUSB0 lost\n");
    // One level in, after the block the first row opened; a message without arguments is
    // named by its number too.
    EXPECT_EQ(Details(3), "Row 4 at 1.500\n \xC2\xBB  Delta\nMessage 4 (0x0004): Delta\n");
    // Four rows were made, so position 4 is past the end and gives an empty text.
    EXPECT_EQ(Details(4), "");
}

// The list cuts a row at 4 096 characters; the details show it whole, up to a mebibyte.
TEST_F(RowDetails, ALongRowIsShownWholeUpToTheLimit) {
    const std::string line(100'000, 'x');
    // Ten characters over the limit, so that the second row is cut and the first is not.
    const std::string huge(kMaxDetailCharacters + 10, 'y');
    Feed(line + "\n" + huge + "\n", 0);
    EXPECT_EQ(Details(0), "Row 1 at 0.000\n" + line + "\n");
    const std::string cut = Details(1);
    // The ellipsis has to follow exactly kMaxDetailCharacters characters, and the byte count is
    // that of the whole row, not of the part shown.
    EXPECT_NE(cut.find(std::string(kMaxDetailCharacters, 'y') + "\xE2\x80\xA6 (the row holds " +
                       std::to_string(huge.size()) + " bytes; Ctrl+C copies all of it)\n"),
              std::string::npos);
}

}  // namespace
