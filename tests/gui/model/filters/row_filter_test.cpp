// SPDX-License-Identifier: MIT
#include "gui/model/filters/row_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/model/list/time_line.h"
#include "gui/model/rows/row_store.h"
#include "tests/gui/model/filters/counting_filters.h"
#include "tests/gui/model/list/recording_list_view.h"

using namespace std::string_literals;

namespace {

// Checks which filter a row's text matches, how that answer turns into colours and a listing, and
// that it is kept until forgotten. The fixture holds one configuration that the tests edit, and a
// FilterSet is built from it whenever the current expressions are to be used. Answers are stored
// in the RowStore as zero-based filter indexes or kNoFilter, and painting, the time line and the
// rebuild all read them there. A test that changes an expression must therefore call ForgetMatches
// before it uses the same rows again.
template <typename Container>
std::vector<int32_t> Ints(const Container& c) {
    return {c.begin(), c.end()};
}

// All different, so a colour identifies the filter it came from and Match can check it against the
// index.
const wxColour kColours[kFilterCount] = {wxColour(255, 0, 0), wxColour(255, 128, 0),
                                         wxColour(0, 255, 0), wxColour(0, 0, 128),
                                         wxColour(128, 0, 128)};

// Filters are numbered from 1 here, as in Set and Match, while config.filters and the stored
// answers count from 0.
class RowFilters : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every filter starts unticked and empty but with its colour, which Set later passes on
        // unchanged.
        for (int i = 0; i < kFilterCount; ++i)
            SetFilter(config.filters[static_cast<size_t>(i)], false, "", kColours[i]);
    }
    // Sets filter number (1 to 5) ticked with an expression.
    void Set(int number, const char* expression, bool ticked = true) {
        FilterEntry& entry = config.filters[static_cast<size_t>(number - 1)];
        // A failed ASSERT returns from this helper only; the calling test goes on, with the
        // failure recorded.
        ASSERT_TRUE(SetFilter(entry, ticked, wxString::FromUTF8(expression), entry.colour));
    }
    // The matching filter's number, or 0.
    int Match(const std::string& text) {
        int index = -1;
        wxColour colour;
        if (!MatchFilters(config.filters, text, &colour, &index)) return 0;
        EXPECT_EQ(colour, kColours[index]);
        return index + 1;
    }

    ConfigRecord config;
};

TEST_F(RowFilters, TheLowestNumberedEnabledFilterThatMatchesWins) {
    Set(2, "temp");
    Set(4, "ture");
    Set(5, "heart");
    // "Temperature" holds both "temp" and "ture", so filters 2 and 4 match and the lower number
    // wins; "Signature" holds only "ture".
    EXPECT_EQ(Match("Temperature 21"), 2);
    EXPECT_EQ(Match("Signature"), 4);
    EXPECT_EQ(Match("Heartbeat"), 5);
    EXPECT_EQ(Match("Boot"), 0);
}

TEST_F(RowFilters, FiltersThatAreNotEnabledNeverMatch) {
    Set(1, "", true);       // ticked, empty expression
    Set(2, "boot", false);  // valid expression, not ticked
    // Filter 1 must count as off here, since an empty expression would otherwise match any text,
    // the empty one below included.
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
    // The marker byte becomes » and the + takes both spaces after it.
    EXPECT_EQ(Match("\x20\xBB\x20\x20Step 1"s), 1);
    EXPECT_EQ(Match("Price \x80 5"s), 2);
    EXPECT_EQ(Match("Price \xE2\x82\xAC 5"s), 2);  // already UTF-8
    EXPECT_EQ(Match("first\nsecond"s), 3);
    // The line break puts no new start or end inside the text, so ^ fails at the x.
    EXPECT_EQ(Match("x first\nsecond"s), 0);
}

TEST_F(RowFilters, NoMatchLeavesTheOutputsAlone) {
    Set(1, "boot");
    // Start values that no filter has, so a write to either output would show.
    wxColour colour(1, 2, 3);
    int index = 42;
    EXPECT_FALSE(MatchFilters(config.filters, "Heartbeat", &colour, &index));
    EXPECT_EQ(colour, wxColour(1, 2, 3));
    EXPECT_EQ(index, 42);
    EXPECT_TRUE(MatchFilters(config.filters, "boot", nullptr, nullptr));
}

TEST_F(RowFilters, TextIsBlackOnLightBackgroundsAndWhiteOnDarkOnes) {
    struct ColourCase {
        uint8_t r, g, b;
        bool black;
    };
    // Around mid grey, one step less of red turns the text from black to white. Full green gets
    // black text while full red gets white, so the channels do not weigh the same.
    const ColourCase cases[] = {
        {255, 255, 255, true}, {127, 127, 127, true}, {126, 127, 127, false},
        {255, 0, 0, false},    {0, 255, 0, true},     {0, 0, 0, false},
    };
    RowStore rows;
    rows.AppendRow("match", 0);
    rows.ListRow(0);
    // The row is matched in the first round and its answer stays valid: only the colour changes,
    // and that is read from config.filters at each call.
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        EXPECT_EQ(BlackTextOn(c.r, c.g, c.b), c.black);
        ASSERT_TRUE(SetFilter(config.filters[0], true, "match", wxColour(c.r, c.g, c.b)));
        wxColour background, text;
        ASSERT_TRUE(
            ItemColours(rows, FilterSet(config.filters), config.filters, 0, background, text));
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
    // The set is built anew from config at each call, yet a row already matched keeps its stored
    // answer whatever the new set holds.
    auto colours = [&](int32_t position) {
        return ItemColours(rows, FilterSet(config.filters), config.filters, position, background,
                           text);
    };
    EXPECT_FALSE(colours(0));
    ASSERT_TRUE(colours(1));
    EXPECT_EQ(background, kColours[0]);
    EXPECT_FALSE(colours(3));  // beyond the store

    Set(1, "boot");  // a changed filter recolours once the rows are matched again
    // Without this, row 0 would keep its "no filter" and row 2 its match from the time of "error",
    // and both checks below would fail.
    ForgetMatches(rows);
    EXPECT_TRUE(colours(0));
    EXPECT_FALSE(colours(1));

    // A colour text that named no colour: the row matches but keeps the normal colours.
    ASSERT_TRUE(SetFilter(config.filters[0], true, "boot", wxColour()));
    EXPECT_TRUE(MatchFilters(config.filters, "boot", nullptr, nullptr));
    EXPECT_FALSE(colours(0));
}

TEST_F(RowFilters, RebuildListsThePassingRowsWithTheirOwnNumbers) {
    RowStore rows;
    const char* texts[] = {"error 1", "idle", "boot", "Error 2", "ERROR 3", "idle"};
    for (const char* text : texts)
        rows.AppendRow(text, 0);
    // All six rows are listed first, so the exclusive rebuild has to drop rows 1, 2 and 5 rather
    // than merely add the others.
    for (int32_t row = 0; row < 6; ++row)
        rows.ListRow(row);
    Set(1, "error");
    RecordingListView list;

    auto rebuild = [&] {
        RebuildListedRows(rows, list, FilterSet(config.filters), config.fltExclusive);
    };
    config.fltExclusive = true;
    rebuild();
    EXPECT_EQ(Ints(rows.visibleRows), (std::vector<int32_t>{0, 3, 4}));
    // The count is set once to the final 3, not once for each listed row.
    EXPECT_EQ(list.Take(), (std::vector<std::string>{"delete", "count 0", "count 3"}));

    // Only the option changes, not an expression, so the stored answers still hold and need no
    // ForgetMatches.
    config.fltExclusive = false;
    rebuild();
    EXPECT_EQ(Ints(rows.visibleRows), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(list.Take(), (std::vector<std::string>{"delete", "count 0", "count 6"}));

    config.fltExclusive = true;
    Set(1, "");  // every filter off: the exclusive option lists nothing
    ForgetMatches(rows);
    rebuild();
    EXPECT_TRUE(rows.visibleRows.empty());
    EXPECT_EQ(list.itemCount, 0);
}

TEST_F(RowFilters, AFilterSetMatchesAsItsFiltersAndTellsWhenTheyMatchDifferently) {
    Set(2, "temp");
    Set(4, "ture");
    Set(5, "heart", false);
    const FilterSet set(config.filters);
    for (const char* text : {"Temperature 21", "Signature", "Heartbeat", ""}) {
        const int number = Match(text);
        // Match counts from 1 and Classify from 0: "Signature" gives 4 and 3. "Heartbeat" gives 0
        // and kNoFilter, as filter 5 is unticked.
        EXPECT_EQ(set.Classify(text), number == 0 ? kNoFilter : number - 1) << text;
    }
    EXPECT_EQ(FilterSet().Classify("Temperature"), kNoFilter);

    struct Change {
        const char* what;
        int number;
        const char* expression;
        bool ticked;
        bool same;
    };
    // What counts is whether some text could get another answer: a ticked empty filter and an
    // unticked one match nothing, so editing them leaves the set the same.
    const Change changes[] = {
        {"nothing", 2, "temp", true, true},
        {"a ticked empty filter", 1, "", true, true},
        {"an unticked filter's expression", 5, "beat", false, true},
        {"an expression", 4, "sign", true, false},
        {"a filter turned off", 2, "temp", false, false},
        {"a filter turned on", 3, "boot", true, false},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so the changes do not add up.
        ConfigRecord changed = config;
        FilterEntry& entry = changed.filters[static_cast<size_t>(c.number - 1)];
        SetFilter(entry, c.ticked, c.expression, entry.colour);
        EXPECT_EQ(set.SameAs(changed.filters), c.same);
    }
    ConfigRecord recoloured = config;
    recoloured.filters[1].colour = *wxBLUE;
    EXPECT_TRUE(set.SameAs(recoloured.filters)) << "a colour is looked up, not matched";
}

TEST_F(RowFilters, AFilterSetGivesTheAnswersOfTheFiltersInTurn) {
    // Sets whose alternation must not change an answer: a ")" that is literal on its own, anchors,
    // dots and brackets (characters, not bytes), case folding beyond ASCII, a search that gives up.
    const std::vector<std::vector<const char*>> sets = {
        {"a)|b", "^step", "warn$"},
        {"x.y", "[^a]b", "\\d", "é"},
        {"k", "(a+)+[bc]", "d$"},
        {"error|crc", "warning", "heap", "» +step", "timeout"},
    };
    // The three bytes of the euro sign must count as one character for "x.y", and the Kelvin sign
    // is a character that folds to k. Forty a's and a d give "(a+)+[bc]" a vast number of splits
    // to try. The last literal is in two pieces because the b of "broken" would otherwise be read
    // as part of the hex escape.
    const std::vector<std::string> texts = {
        "a)",
        "b",
        "a",
        "step 1",
        "1 step",
        "no warn",
        "warning",
        "x\xE2\x82\xACy",
        "xyy",
        "ab",
        "bb",
        "d",
        "5",
        "\xC3\x89t\xC3\xA9",
        "\xE2\x84\xAA",
        "K",
        std::string(40, 'a') + "d",
        "\x20\xBB\x20\x20Step 2",
        "Heap 20480",
        "CRC error",
        "",
        "\xFF\xFE"
        "broken",
    };
    for (const auto& set : sets) {
        ConfigRecord record;
        for (size_t i = 0; i < set.size(); ++i)
            ASSERT_TRUE(SetFilter(record.filters[i], true, wxString::FromUTF8(set[i]), *wxRED));
        const FilterSet filters(record.filters);
        // The reference: it is given the same filters, and its answer is the one the combined set
        // must repeat for each text, whichever filter that names.
        const ConfiguredFilters inTurn(record.filters);
        for (const std::string& text : texts)
            EXPECT_EQ(filters.Classify(text), inTurn.Classify(text)) << set[0] << ": " << text;
    }
}

TEST_F(RowFilters, EachRowIsMatchedOnceForColoursTimeLineAndListingUntilForgotten) {
    RowStore rows;
    const char* texts[] = {"boot", "error 1", "idle", "warning"};
    for (int32_t row = 0; row < 4; ++row)
        rows.ListRow(rows.AppendRow(texts[row], row * 100));
    Set(1, "error");
    Set(2, "warn");
    const CountingFilters counting(config.filters);
    wxColour background, text;
    // Three paints of four rows make twelve calls but only four matches, since the later paints
    // find the answers in the store.
    for (int paint = 0; paint < 3; ++paint) {
        for (int32_t position = 0; position < 4; ++position)
            ItemColours(rows, counting, config.filters, position, background, text);
    }
    EXPECT_EQ(counting.matched, 4);
    EXPECT_EQ(Ints(rows.rowMatch), (std::vector<int32_t>{kNoFilter, 0, kNoFilter, 1}));

    TimeLineMarks marks;
    // Each mask has the bit of the row's answer set: row 1 matched filter index 0 and gives 1 <<
    // 0, row 3 index 1 and gives 1 << 1.
    marks.Fold(rows, counting, config.filters);
    EXPECT_EQ(Ints(marks.MarkMasks()),
              (std::vector<int32_t>{1 << kNoFilter, 1 << 0, 1 << kNoFilter, 1 << 1}));
    RecordingListView list;
    RebuildListedRows(rows, list, counting, true);
    EXPECT_EQ(Ints(rows.visibleRows), (std::vector<int32_t>{1, 3}));
    // Still 4: neither the time line nor the rebuild ran an expression again.
    EXPECT_EQ(counting.matched, 4);

    // A row that grows is matched again, and no other.
    rows.AppendToLastRow(" and error");
    // After the rebuild, position 1 shows row 3, now "warning and error". Both filters match it,
    // so the lower one takes over and its colour changes from the second to the first.
    ASSERT_TRUE(ItemColours(rows, counting, config.filters, 1, background, text));
    EXPECT_EQ(background, kColours[0]);
    EXPECT_EQ(counting.matched, 5);

    // After a change of the filters every row is matched again.
    ForgetMatches(rows);
    RebuildListedRows(rows, list, counting, true);
    // The 5 so far plus one match for each of the four rows.
    EXPECT_EQ(counting.matched, 9);
}

}  // namespace
