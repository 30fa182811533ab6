// SPDX-License-Identifier: MIT
// Find, find next and go to row in the main window, with their dialogs and message boxes.
#include <wx/listctrl.h>

#include <string>
#include <vector>

#include "tests/gui/window_fixture.h"

namespace {

using gui_testing::ExpectMessageBox;
using gui_testing::WaitFor;

// The tests fill the list, send commands inside wxTEST_DIALOG together with the dialogs they have
// to raise, in order, and then read back the selection, the stored expression or the last row gone
// to. Answer() plays the user in the find dialog, while Selected() and Shown() take the result
// from the list control itself. The stored expression carries over from one command to the next
// within a test, so the order of the steps matters. List positions count from 0.
constexpr long kBoth = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;

// Fails the test when the dialog appears (and answers it with Cancel so the test goes on).
class ExpectNoDialog : public wxExpectModalBase<wxDialog, ExpectNoDialog> {
  protected:
    // Callers add Optional(), since wxTEST_DIALOG otherwise also fails when an expected dialog
    // stays away.
    int OnInvoked(wxDialog* dialog) const override {
        ADD_FAILURE() << "unexpected dialog \"" << dialog->GetTitle().utf8_string() << "\"";
        return wxID_CANCEL;
    }
    wxString GetDefaultDescription() const override { return "no dialog"; }
};

class Search : public WindowTest {
  protected:
    // count rows "row 1", "row 2", ..., except the given texts at their positions.
    void Fill(int count, const std::vector<std::pair<int, std::string>>& texts) {
        std::vector<std::string> all;
        for (int i = 0; i < count; ++i)
            all.push_back("row " + std::to_string(i + 1));
        // Positions count from 0 and must be below count, as operator[] does not check them: {7,
        // text} replaces "row 8".
        for (const auto& [position, text] : texts)
            all[static_cast<size_t>(position)] = text;
        AddRows(all, std::vector<int32_t>(all.size(), 0));
    }
    // The one selected item, -1 for none, checked item by item.
    long Selected() const {
        long selected = -1;
        for (long item = 0; item < List().GetItemCount(); ++item) {
            // Both bits are read, so a result of -1 means that no item keeps even the focus.
            const long state = List().GetItemState(item, kBoth);
            if (state == 0) continue;
            EXPECT_EQ(state, kBoth) << "item " << item << " selected without focus or the reverse";
            EXPECT_EQ(selected, -1) << "two selected items";
            selected = item;
        }
        EXPECT_EQ(List().SelectedItem(), selected);
        return selected;
    }
    bool Shown(long item) const {
        // Polled, since the control may scroll only once events are handled. The upper end is
        // exclusive: with top 10 and 20 rows a page, items 10 to 29 count as shown.
        return WaitFor([&] {
            const long top = List().GetTopItem();
            return top <= item && item < top + List().GetCountPerPage();
        });
    }
    static wxExpectModal<wxTextEntryDialog> Answer(const char* text) {
        // FromUTF8 matters for an expression such as "^ » +timeout", which is not plain ASCII.
        // Offers() is left to the caller, since the offered text depends on the earlier commands.
        return wxExpectModal<wxTextEntryDialog>(wxString::FromUTF8(text)).Caption("Search", "Find");
    }
};

TEST_F(Search, WithoutSelectionFindSelectsTheFirstMatchAndScrollsToIt) {
    Fill(200, {{7, "Watchdog TimeOut"}, {150, "timeout again"}});
    List().EnsureVisible(199);
    wxTEST_DIALOG(Command(kFindCommand), Answer("timeout").Offers(""));
    EXPECT_EQ(Selected(), 7);
    EXPECT_TRUE(Shown(7));
    EXPECT_EQ(Session().SearchText(), "timeout");

    // Find next goes on below the selection with the same expression, without asking.
    wxTEST_DIALOG(Command(kFindNextCommand), ExpectNoDialog().Optional());
    EXPECT_EQ(Selected(), 150);
    EXPECT_TRUE(Shown(150));
}

struct RestartCase {
    const char* name;
    long selected;
    int match;
    int answer;  // to the restart question
    long after;
};

TEST_F(Search, NothingBelowTheSelectionAsksToRestartFromTheTop) {
    const RestartCase cases[] = {
        {"the match above: Yes", 5, 3, wxYES, 3},
        {"the selection is the match: Yes", 5, 5, wxYES, 5},
        {"the match at the top: Yes", 9, 0, wxYES, 0},
        {"No leaves nothing selected", 5, 3, wxNO, -1},
    };
    for (const RestartCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session().Clear();
        Fill(10, {{c.match, "TimeOut"}});
        List().SelectItem(c.selected);
        ASSERT_EQ(Selected(), c.selected);
        wxTEST_DIALOG(Command(kFindCommand), Answer("timeout"),
                      ExpectMessageBox("No (more) matches\nRestart from top?", "Quillscope",
                                       wxYES_NO | wxICON_QUESTION, c.answer));
        EXPECT_EQ(Selected(), c.after);
    }
}

TEST_F(Search, NoMatchesFromTheTopSaySoAndLeaveNothingSelected) {
    Fill(10, {{0, "TimeOut"}});
    List().SelectItem(0);
    // The walk starts at position 1: there is no top to restart from.
    wxTEST_DIALOG(Command(kFindCommand), Answer("timeout"),
                  ExpectMessageBox("No matches", "Quillscope", wxOK | wxICON_NONE, wxOK));
    EXPECT_EQ(Selected(), -1);
    // Now without a selection the walk starts at 0.
    wxTEST_DIALOG(Command(kFindNextCommand), ExpectNoDialog().Optional());
    EXPECT_EQ(Selected(), 0);
    // Row 0 is selected again, so this walk too starts at 1 and its failure brings the plain
    // message, not the restart question.
    wxTEST_DIALOG(Command(kFindCommand), Answer("absent").Offers("timeout"),
                  ExpectMessageBox("No matches", "Quillscope", wxOK | wxICON_NONE, wxOK));
}

TEST_F(Search, AnInvalidExpressionIsReportedAndKeptForFindNext) {
    Fill(10, {{4, "(x"}});
    List().SelectItem(2);
    wxTEST_DIALOG(Command(kFindCommand), Answer("("),
                  ExpectMessageBox("Invalid search expression", "Quillscope",
                                   wxOK | wxICON_EXCLAMATION, wxOK));
    EXPECT_EQ(Selected(), 2) << "nothing searched";
    EXPECT_EQ(Session().SearchText(), "(");
    wxTEST_DIALOG(Command(kFindNextCommand),
                  ExpectMessageBox("Invalid search expression", "Quillscope",
                                   wxOK | wxICON_EXCLAMATION, wxOK));
    // The filters' dialect: a bracketed parenthesis is literal.
    wxTEST_DIALOG(Command(kFindCommand), Answer("[(]").Offers("("));
    EXPECT_EQ(Selected(), 4);
}

TEST_F(Search, FindNextWithoutAnExpressionAsksAsFindDoes) {
    Fill(10, {{6, "Boot done"}});
    // An empty answer or Cancel stops and keeps the expression.
    wxTEST_DIALOG(Command(kFindNextCommand), Answer("").Offers(""));
    wxTEST_DIALOG(Command(kFindNextCommand), wxExpectModal<wxTextEntryDialog>("boot", wxID_CANCEL));
    EXPECT_EQ(Session().SearchText(), "");
    EXPECT_EQ(Selected(), -1);
    wxTEST_DIALOG(Command(kFindNextCommand), Answer("BOOT"));
    EXPECT_EQ(Selected(), 6);
    // Find always asks, offering the last expression; Cancel keeps it.
    wxTEST_DIALOG(Command(kFindCommand),
                  wxExpectModal<wxTextEntryDialog>("", wxID_CANCEL).Offers("BOOT"));
    EXPECT_EQ(Session().SearchText(), "BOOT");
    EXPECT_EQ(Selected(), 6);
}

TEST_F(Search, OnlyListedRowsAreSearchedAsTheyAreShown) {
    AddRows({"Alpha", "hidden TimeOut", "\x20\xBB\x20\x20TimeOut"}, {0, 0, 0},
            {true, false, true});  // the second left out by the exclusive option
    wxTEST_DIALOG(Command(kFindCommand), Answer("^ » +timeout"));
    EXPECT_EQ(Selected(), 1);
    wxTEST_DIALOG(Command(kFindNextCommand),
                  ExpectMessageBox("No (more) matches\nRestart from top?", "Quillscope",
                                   wxYES_NO | wxICON_QUESTION, wxNO));
}

TEST_F(Search, GoToRowOffersThePositionAfterTheLastGoTo) {
    Fill(50, {});
    wxTEST_DIALOG(
        Command(kGotoRowCommand),
        wxExpectModal<TypedNumberDialog>("40").Caption("Go to row", "Row number").Offers("1"));
    EXPECT_EQ(Selected(), 39);
    EXPECT_TRUE(Shown(39));
    EXPECT_EQ(Session().LastGotoRow(), 39);
    wxTEST_DIALOG(Command(kGotoRowCommand), wxExpectModal<TypedNumberDialog>("3").Offers("40"));
    EXPECT_EQ(Selected(), 2);
    EXPECT_TRUE(Shown(2));
    wxTEST_DIALOG(Command(kGotoRowCommand),
                  wxExpectModal<TypedNumberDialog>("7", wxID_CANCEL).Offers("3"));
    EXPECT_EQ(Selected(), 2);
    EXPECT_EQ(Session().LastGotoRow(), 2);
}

// A number no row has is said, and nothing moves; an empty answer says nothing.
TEST_F(Search, GoToRowOutsideTheTraceSaysSo) {
    for (int32_t count : {1, 10}) {
        SCOPED_TRACE(count);
        Fill(count, {});
        List().SelectItem(count - 1);
        const std::string range = ": the rows are numbered 1 to " + std::to_string(count) + ".";
        const std::string outside[] = {"0", std::to_string(count + 1), "00"};
        for (const std::string& typed : outside) {
            SCOPED_TRACE("typed \"" + typed + "\"");
            wxTEST_DIALOG(
                Command(kGotoRowCommand), wxExpectModal<TypedNumberDialog>(typed).Offers("1"),
                ExpectMessageBox("There is no row " + std::to_string(std::stol(typed)) + range,
                                 "Quillscope", wxOK | wxICON_INFORMATION, wxOK)
                    .Parent(frame));
            EXPECT_EQ(Selected(), count - 1);
            EXPECT_EQ(Session().LastGotoRow(), 0);
        }
        wxTEST_DIALOG(Command(kGotoRowCommand),
                      wxExpectModal<TypedNumberDialog>("99999999999999999999"),
                      ExpectMessageBox("There is no row 9,223,372,036,854,775,807" + range,
                                       "Quillscope", wxOK | wxICON_INFORMATION, wxOK));
        wxTEST_DIALOG(Command(kGotoRowCommand), wxExpectModal<TypedNumberDialog>(""));
        EXPECT_EQ(Selected(), count - 1);
        // The ends of the range are taken.
        wxTEST_DIALOG(Command(kGotoRowCommand),
                      wxExpectModal<TypedNumberDialog>(std::to_string(count)));
        EXPECT_EQ(Selected(), count - 1);
        EXPECT_EQ(Session().LastGotoRow(), count - 1);
        wxTEST_DIALOG(Command(kGotoRowCommand), wxExpectModal<TypedNumberDialog>("1"));
        EXPECT_EQ(Selected(), 0);
        Session().Clear();
    }
    // An empty list has no number to accept, and says so.
    Session().Clear();
    wxTEST_DIALOG(Command(kGotoRowCommand),
                  ExpectMessageBox("No matches", "Quillscope", wxOK | wxICON_NONE, wxOK));
    EXPECT_EQ(Session().LastGotoRow(), 0);
}

// With rows left out by the exclusive option the number is the Row column's: the row itself, or
// the nearest listed one with a word.
TEST_F(Search, GoToRowTakesTheRowNumberWhileRowsAreLeftOut) {
    std::vector<std::string> texts;
    std::vector<bool> listed;
    for (int row = 0; row < 2000; ++row) {
        texts.push_back("row " + std::to_string(row + 1));
        listed.push_back(row % 10 == 0);  // rows 1, 11, 21, ...
    }
    AddRows(texts, std::vector<int32_t>(texts.size(), 0), listed);
    wxTEST_DIALOG(Command(kGotoRowCommand), wxExpectModal<TypedNumberDialog>("1001"));
    EXPECT_EQ(Selected(), 100);
    EXPECT_EQ(List().GetItemText(100, 0), "1001");
    wxTEST_DIALOG(Command(kGotoRowCommand), wxExpectModal<TypedNumberDialog>("1000").Offers("1001"),
                  ExpectMessageBox("Row 1,000 is not listed (the Exclusive option hides it): the "
                                   "nearest listed row, 1,001, is shown.",
                                   "Quillscope", wxOK | wxICON_INFORMATION, wxOK));
    EXPECT_EQ(Selected(), 100);
    EXPECT_TRUE(Shown(100));
}

}  // namespace
