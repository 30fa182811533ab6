// SPDX-License-Identifier: MIT
// The link field with its light, the link's diagnosis box and the baud-rate search in the
// window, over a pseudo-terminal.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <chrono>
#include <string>

#include "gui/main_window/link_dialogs.h"
#include "gui/model/window/link_field.h"
#include "gui/widgets/status_light.h"
#include "links/link.h"
#include "tests/gui/window_fixture.h"
#include "tests/support/pty_pair.h"

namespace {

using namespace std::chrono_literals;
using gui_testing::ExpectMessageBox;
using gui_testing::WaitFor;
using testing_support::PtyPair;

// The diagnosis box: checks what it shows, first the report, then the raw bytes, and closes it
// with answer.
class ExpectLinkDetails : public wxExpectModalBase<wxQuillscopeLinkDetailsDlg, ExpectLinkDetails> {
  public:
    ExpectLinkDetails(std::string report, std::string raw, int answer)
        : report_(std::move(report)), raw_(std::move(raw)), answer_(answer) {}

  protected:
    // Called in place of the box's modal loop; the value returned here is what the caller's
    // ShowModal gets, so answer_ decides how the window goes on.
    int OnInvoked(wxQuillscopeLinkDetailsDlg* dialog) const override {
        auto* text = dynamic_cast<wxTextCtrl*>(dialog->FindWindow("linkReport"));
        // The check box is looked up by type among the direct children, and a later one replaces
        // an earlier one, so a second check box in the box would change which one is ticked.
        wxCheckBox* raw = nullptr;
        for (wxWindow* child : dialog->GetChildren())
            if (auto* check = dynamic_cast<wxCheckBox*>(child)) raw = check;
        if (text == nullptr || raw == nullptr) {
            ADD_FAILURE() << "no report or no raw bytes check box";
            return wxID_CANCEL;
        }
        EXPECT_NE(text->GetValue().utf8_string().find(report_), std::string::npos)
            << text->GetValue();
        // SetValue changes the box without sending an event, so the toggle is sent by hand; the 1
        // makes it read as checked. Without it the text would still be the plain report.
        raw->SetValue(true);
        wxCommandEvent toggled(wxEVT_CHECKBOX, raw->GetId());
        toggled.SetEventObject(raw);
        toggled.SetInt(1);
        raw->HandleWindowEvent(toggled);
        EXPECT_NE(text->GetValue().utf8_string().find(raw_), std::string::npos) << text->GetValue();
        return answer_;
    }
    wxString GetDefaultDescription() const override { return "the link diagnosis box"; }

  private:
    std::string report_;
    std::string raw_;
    int answer_;
};

// The search's progress box: stays until the search has ended, as the modal box does.
class ExpectBaudSearch : public wxExpectModalBase<wxQuillscopeBaudSearchDlg, ExpectBaudSearch> {
  public:
    explicit ExpectBaudSearch(const TraceSession& session) : session_(session) {}

  protected:
    int OnInvoked(wxQuillscopeBaudSearchDlg*) const override {
        // WaitFor keeps the event loop running, which lets the search go on while its box counts
        // as open; returning at once would end the box in mid-search.
        EXPECT_TRUE(WaitFor([&] { return !session_.BaudSearching(); }, 30s));
        return wxID_OK;
    }
    wxString GetDefaultDescription() const override { return "the baud search box"; }

  private:
    const TraceSession& session_;
};

class LinkWindow : public WindowFixture {
  protected:
    void Start() {
        home.WriteIni("[p.Default]\nPort=" + board.device() + "\nBaud=115200\n");
        StartWindow();
    }
    StatusLight& Light() const {
        auto* light = dynamic_cast<StatusLight*>(frame->FindWindow("linkLight"));
        EXPECT_NE(light, nullptr);
        return *light;
    }
    // Must stay declared before listening, whose initialiser reads the terminal's name from it.
    PtyPair board;
    const wxString listening = "Listening at " + FieldName(board) + " : 115200";
};

// The noise is written anew on each poll, so bytes keep coming until the field's text has changed.
// The light's colour and tool tip are read after that, when the finding is in place.
TEST_F(LinkWindow, TheFieldSaysWhatTheDoctorFindsAndItsBoxShowsWhy) {
    Start();
    EXPECT_EQ(Status(), listening);
    EXPECT_EQ(Light().Text(), listening);
    // Line noise: bytes that form no field and no text.
    ASSERT_TRUE(WaitFor([&] {
        board.Write(std::string(100, '\xff'));
        return Status() == listening + wxString::FromUTF8(" — bytes do not decode");
    })) << Status();
    EXPECT_EQ(Light().Light(), LinkLightColour(LinkLight::kProblem));
    EXPECT_NE(Light().GetToolTipText().Find("Bytes arrive but do not decode"), wxNOT_FOUND);

    // Settle belongs inside the tested statement: a box that opens from a pending event must still
    // open while its expectation is in force.
    wxTEST_DIALOG(
        {
            Light().onClick();
            gui_testing::Settle();
        },
        ExpectLinkDetails("State: Bytes arrive but do not decode", " ff ff ff ff", wxID_CANCEL));
    // Cancelling the diagnosis box leaves the link as it was.
    EXPECT_TRUE(link_isopen());
}

// The three expectations are met in the order given: the diagnosis box answers with
// kFindBaudResult, which starts the search, and the search's end brings the message. Nothing
// writes to the pseudo-terminal, so the verdict is kSilent.
TEST_F(LinkWindow, FindBaudRateInTheBoxListensAtEveryRateAndTakesTheLinkUpAgain) {
    Start();
    // A silent target: no rate hears a byte.
    wxTEST_DIALOG(
        {
            Light().onClick();
            gui_testing::Settle();
        },
        ExpectLinkDetails("State: Waiting for data on " + board.device(), "No bytes received",
                          wxQuillscopeLinkDetailsDlg::kFindBaudResult),
        ExpectBaudSearch(Session()),
        ExpectMessageBox(
            "No bytes at any rate: is the target running and its TX wired to the adapter's RX?",
            "Quillscope", wxOK | wxICON_INFORMATION, wxOK));
    EXPECT_EQ(Session().LastBaudSearch().verdict, BaudVerdict::kSilent);
    EXPECT_TRUE(link_isopen());
    // The same text as before the search: the link is back at the configured 115200, not at the
    // last rate tried.
    EXPECT_EQ(Status(), listening);
}

}  // namespace
