// SPDX-License-Identifier: MIT
#include "gui/model/row_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/model/row_store.h"
#include "tests/gui/model/recording_list_view.h"

using namespace std::string_literals;

namespace {

// Checks how row filters choose a row, colour it and decide whether it stays listed. The fixture
// holds one configuration whose filters the tests switch on and off through SetFilter. Matching
// tests need only that configuration and a text, while the colour and rebuild tests first append
// rows to a RowStore and list them, because colours are looked up by list position and not by row
// number. A recording list view notes the calls a rebuild makes as strings, so their order can be
// compared as well.
template <typename Container>
std::vector<int32_t> Ints(const Container& c) {
    return {c.begin(), c.end()};
}

// The colours all differ, so a reported colour identifies exactly one filter.
const wxColour kColours[kFilterCount] = {wxColour(255, 0, 0), wxColour(255, 128, 0),
                                         wxColour(0, 255, 0), wxColour(0, 0, 128),
                                         wxColour(128, 0, 128)};

class RowFilters : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every filter starts unticked and without an expression but already has its colour, which
        // Set later passes back unchanged.
        for (int i = 0; i < kFilterCount; ++i)
            SetFilter(config.filters[static_cast<size_t>(i)], false, "", kColours[i]);
    }
    // Sets filter number (1 to 5) ticked with an expression.
    void Set(int number, const char* expression, bool ticked = true) {
        FilterEntry& entry = config.filters[static_cast<size_t>(number - 1)];
        // A failed ASSERT here returns from Set only; the calling test still runs on.
        ASSERT_TRUE(SetFilter(entry, ticked, wxString::FromUTF8(expression), entry.colour));
    }
    // The matching filter's number, or 0.
    int Match(const std::string& text) {
        int index = -1;
        wxColour colour;
        if (!MatchFilters(config.filters, text, &colour, &index)) return 0;
        // Colour and index must come from the same filter; a right index with another filter's
        // colour fails here.
        EXPECT_EQ(colour, kColours[index]);
        return index + 1;
    }

    ConfigRecord config;
};

TEST_F(RowFilters, TheLowestNumberedEnabledFilterThatMatchesWins) {
    Set(2, "temp");
    Set(4, "ture");
    Set(5, "heart");
    // "Temperature" contains both "temp" and "ture", so filters 2 and 4 both match and the lower
    // number decides. "Signature" contains only "ture".
    EXPECT_EQ(Match("Temperature 21"), 2);
    EXPECT_EQ(Match("Signature"), 4);
    EXPECT_EQ(Match("Heartbeat"), 5);
    EXPECT_EQ(Match("Boot"), 0);
}

TEST_F(RowFilters, FiltersThatAreNotEnabledNeverMatch) {
    Set(1, "", true);       // ticked, empty expression
    Set(2, "boot", false);  // valid expression, not ticked
    // An empty regular expression would match any text, so a tick alone must not enable filter 1.
    EXPECT_EQ(Match("System boot"), 0);
    EXPECT_EQ(Match(""), 0);
}

TEST_F(RowFilters, AKeywordMatchesAnywhereInAnyLetterCase) {
    Set(3, "error");
    for (const char* text : {"Error: CRC", "ERROR", "an error occurred", "xERRORx"})
        EXPECT_EQ(Match(text), 3) << text;
    EXPECT_EQ(Match("err or"), 0);
}

TEST_F(RowFilters, RowsAreMatchedAsTheListShowsThem) {
    Set(1, "^ » +Step");       // the level marker 0xBB shows as »
    Set(2, "€");               // byte 0x80 in Windows-1252
    Set(3, "^first.second$");  // a dot matches a line break; ^ and $ only at the very ends
    EXPECT_EQ(Match("\x20\xBB\x20\x20Step 1"s), 1);
    EXPECT_EQ(Match("Price \x80 5"s), 2);
    // Read as Windows-1252, these three bytes would be three other characters and the euro sign
    // would not be found.
    EXPECT_EQ(Match("Price \xE2\x82\xAC 5"s), 2);  // already UTF-8
    EXPECT_EQ(Match("first\nsecond"s), 3);
    EXPECT_EQ(Match("x first\nsecond"s), 0);
}

TEST_F(RowFilters, NoMatchLeavesTheOutputsAlone) {
    Set(1, "boot");
    // Start values that no filter could produce, so any write to the outputs shows.
    wxColour colour(1, 2, 3);
    int index = 42;
    EXPECT_FALSE(MatchFilters(config.filters, "Heartbeat", &colour, &index));
    EXPECT_EQ(colour, wxColour(1, 2, 3));
    EXPECT_EQ(index, 42);
    // Callers that only need the yes or no may pass null for both outputs.
    EXPECT_TRUE(MatchFilters(config.filters, "boot", nullptr, nullptr));
}

TEST_F(RowFilters, TextIsBlackOnLightBackgroundsAndWhiteOnDarkOnes) {
    struct ColourCase {
        uint8_t r, g, b;
        bool black;
    };
    // The two greys pin the threshold: lowering red from 127 to 126 turns the text white. Pure red
    // and pure green differ, so the channels do not weigh the same.
    const ColourCase cases[] = {
        {255, 255, 255, true}, {127, 127, 127, true}, {126, 127, 127, false},
        {255, 0, 0, false},    {0, 255, 0, true},     {0, 0, 0, false},
    };
    RowStore rows;
    rows.AppendRow("match", 0);
    rows.ListRow(0);
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        EXPECT_EQ(BlackTextOn(c.r, c.g, c.b), c.black);
        ASSERT_TRUE(SetFilter(config.filters[0], true, "match", wxColour(c.r, c.g, c.b)));
        wxColour background, text;
        ASSERT_TRUE(ItemColours(rows, config.filters, 0, background, text));
        EXPECT_EQ(background, wxColour(c.r, c.g, c.b));
        EXPECT_EQ(text, c.black ? wxColour(0, 0, 0) : wxColour(255, 255, 255));
    }
}

TEST_F(RowFilters, ItemColoursFollowTheListedRowAndTheFiltersInForce) {
    RowStore rows;
    for (const char* text : {"boot", "idle", "error"})
        rows.AppendRow(text, 0);
    rows.ListRow(0);
    rows.ListRow(2);  // position 1 shows row 2
    Set(1, "error");
    wxColour background, text;
    // Position 0 shows "boot", which the "error" filter does not match.
    EXPECT_FALSE(ItemColours(rows, config.filters, 0, background, text));
    ASSERT_TRUE(ItemColours(rows, config.filters, 1, background, text));
    EXPECT_EQ(background, kColours[0]);
    EXPECT_FALSE(ItemColours(rows, config.filters, 3, background, text));  // beyond the store

    Set(1, "boot");  // a changed filter recolours at once
    EXPECT_TRUE(ItemColours(rows, config.filters, 0, background, text));
    EXPECT_FALSE(ItemColours(rows, config.filters, 1, background, text));

    // A colour text that named no colour: the row matches but keeps the normal colours.
    ASSERT_TRUE(SetFilter(config.filters[0], true, "boot", wxColour()));
    EXPECT_TRUE(MatchFilters(config.filters, "boot", nullptr, nullptr));
    EXPECT_FALSE(ItemColours(rows, config.filters, 0, background, text));
}

TEST_F(RowFilters, RebuildListsThePassingRowsWithTheirOwnNumbers) {
    RowStore rows;
    const char* texts[] = {"error 1", "idle", "boot", "Error 2", "ERROR 3", "idle"};
    for (const char* text : texts)
        rows.AppendRow(text, 0);
    for (int32_t row = 0; row < 6; ++row)
        rows.ListRow(row);
    Set(1, "error");
    RecordingListView list;

    config.fltExclusive = true;
    RebuildListedRows(rows, list, config);
    // The entries are store row numbers: after the rebuild, list position 1 shows row 3.
    EXPECT_EQ(Ints(rows.visibleRows), (std::vector<int32_t>{0, 3, 4}));
    EXPECT_EQ(list.Take(), (std::vector<std::string>{"delete", "count 0", "count 3"}));

    config.fltExclusive = false;
    RebuildListedRows(rows, list, config);
    EXPECT_EQ(Ints(rows.visibleRows), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    // Take also empties the record, so only the second rebuild's calls appear here.
    EXPECT_EQ(list.Take(), (std::vector<std::string>{"delete", "count 0", "count 6"}));

    config.fltExclusive = true;
    Set(1, "");  // every filter off: the exclusive option lists nothing
    RebuildListedRows(rows, list, config);
    EXPECT_TRUE(rows.visibleRows.empty());
    EXPECT_EQ(list.itemCount, 0);
}

}  // namespace
