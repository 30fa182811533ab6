// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/frame.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/config_store.h"
#include "gui/settings_dialog/wxQuillscopeSettingsDlg.h"
#include "tests/gui/gui_testing.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace {

using gui_testing::ConfigHome;
using gui_testing::ExpectFileOpen;
using gui_testing::ExpectMessageBox;
using testing_support::TempDir;

// The dialog with its controls in reach, and the user's actions as the events they cause.
class SettingsProbe : public wxQuillscopeSettingsDlg {
  public:
    using wxQuillscopeSettingsDlg::wxQuillscopeSettingsDlg;

    using SettingsDlg::addConfigButton;
    using SettingsDlg::addFileButton;
    using SettingsDlg::autoClearCheck;
    using SettingsDlg::autoReconnectCheck;
    using SettingsDlg::baudChoice;
    using SettingsDlg::cancelButton;
    using SettingsDlg::configLabel;
    using SettingsDlg::configList;
    using SettingsDlg::exclusiveCheck;
    using SettingsDlg::filterCheck1;
    using SettingsDlg::filterCheck2;
    using SettingsDlg::filterCheck3;
    using SettingsDlg::filterColour1;
    using SettingsDlg::filterText1;
    using SettingsDlg::filterText2;
    using SettingsDlg::filterText3;
    using SettingsDlg::findBaudButton;
    using SettingsDlg::messageFileList;
    using SettingsDlg::notebook;
    using SettingsDlg::okButton;
    using SettingsDlg::portChoice;
    using SettingsDlg::real32Radio;
    using SettingsDlg::real64Radio;
    using SettingsDlg::removeConfigButton;
    using SettingsDlg::removeFileButton;
    using SettingsDlg::signedRadio;
    using SettingsDlg::toolBrowseButton;
    using SettingsDlg::toolText;
    using SettingsDlg::unsignedRadio;
    using wxQuillscopeSettingsDlg::portNames;
    using wxQuillscopeSettingsDlg::shownConfig;

    // The event is handled before HandleWindowEvent returns, so a test can check the outcome on
    // its next line. Boxes the handler shows modally appear inside this call, which is why such
    // clicks are wrapped in wxTEST_DIALOG.
    static void Click(wxButton* button) {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->HandleWindowEvent(event);
    }
    // Selects the row and then sends the event by hand, because SetSelection on a list box sends
    // none and the dialog would not notice the change. The name must match in letter case. If it
    // is not in the list, the assertion leaves this method alone and the calling test goes on.
    void PickConfig(const wxString& name) {
        int row = configList->FindString(name, true);
        ASSERT_NE(row, wxNOT_FOUND) << name;
        configList->SetSelection(row);
        wxCommandEvent event(wxEVT_LISTBOX, configList->GetId());
        event.SetEventObject(configList);
        event.SetInt(row);
        event.SetString(name);
        configList->HandleWindowEvent(event);
    }
    // The index counts the entries of the port choice: with the fixture's usual ports 0 is the
    // dongle, 1 is /dev/ttyS0 and 2 is /dev/ttyUSB0. As in PickConfig, the selection itself sends
    // no event, so one is sent here.
    void PickPort(int index) {
        portChoice->SetSelection(index);
        wxCommandEvent event(wxEVT_COMBOBOX, portChoice->GetId());
        event.SetEventObject(portChoice);
        event.SetInt(index);
        portChoice->HandleWindowEvent(event);
    }
    // Clicks Remove and gives answer to the box that asks to confirm the removal of name.
    void RemoveAnswering(const wxString& name, int answer) {
        // The macro fails the test if the box does not appear, so each use also checks that the
        // dialog asks before it removes anything.
        wxTEST_DIALOG(
            Click(removeConfigButton),
            ExpectMessageBox("Please confirm: do you wish to remove configuration " + name + "?",
                             "Remove", wxYES_NO | wxICON_QUESTION, answer)
                .Parent(this));
    }
    wxString SelectedConfig() const { return configList->GetStringSelection(); }
    // Takes the interface that list boxes and combo boxes share, so one helper reads the
    // configurations, the ports and the message files.
    wxArrayString Items(const wxItemContainerImmutable& control) const {
        wxArrayString items;
        for (unsigned i = 0; i < control.GetCount(); ++i)
            items.Add(control.GetString(i));
        return items;
    }
};

wxArrayString Strings(std::initializer_list<const char*> items) {
    wxArrayString strings;
    for (const char* item : items)
        strings.Add(wxString::FromUTF8(item));
    return strings;
}

const char kInvalidPort[] = "Invalid COM port selection.\nPlease verify the settings.";
const char kExclusive[] =
    "The \"Exclusive\" option (to hide unmatched strings) has been disabled,\nas there are no "
    "(valid & active) filters.";

// Holds what the dialog works on: a settings file in a temporary home, the record in memory and
// the list of ports. A test writes the file and sets record.configName, opens the dialog, acts
// through SettingsProbe, and then compares the file and the record. These outlive each dialog, so
// opening a second one shows what the first one stored.
class SettingsDialog : public ::testing::Test {
  protected:
    SettingsDialog() {
        // Creates the folder with its parents but not the settings file, so a test that writes no
        // file starts with nothing stored.
        wxFileName::Mkdir(home.Folder(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        SetStartupFilters(record);
        // The main window stands behind the dialog as the application's top window.
        owner = new wxFrame(nullptr, wxID_ANY, "Quillscope");
        owner->Show();
        wxTheApp->SetTopWindow(owner);
    }
    ~SettingsDialog() override {
        // The dialog goes before its owner: a wxWidgets window deletes its children, so deleting
        // the frame first would leave this pointer to a dialog already deleted.
        delete dialog;
        // Cleared first so that the application does not go on pointing to a deleted frame.
        wxTheApp->SetTopWindow(nullptr);
        delete owner;
    }

    // Opens the dialog as the Settings command does, except that it is not modal.
    SettingsProbe& Open(wxQuillscopeSettingsDlg::BaudFinder findBaud = {}) {
        // The previous dialog is deleted, so a reference from an earlier Open must not be used
        // after this call. Tests that open twice take a new reference, usually named again.
        delete dialog;
        // The ports are read from the fixture when the dialog asks for them, so a test changes the
        // list before it calls Open.
        dialog = new SettingsProbe(
            owner, file, record, [this] { return ports; }, findBaud);
        dialog->Show();
        dialog->InitDialog();
        return *dialog;
    }
    void WriteIni(const std::string& text) { home.WriteIni(text); }
    // Reads a key from the section of one configuration, for example Port in [p.Board] for "Board"
    // and "Port". The default text tells a key that is absent from one stored with an empty value.
    wxString Stored(const wxString& config, const wxString& key) const {
        return file.GetString("p." + config, key, "(missing)");
    }
    // The dialog closes with OK; the test's expectations answer the boxes OK shows.
    void ExpectClosedWith(int result) {
        // Closing hides the dialog but does not delete it, so a test can still read its controls
        // and return code afterwards.
        EXPECT_FALSE(dialog->IsShown());
        EXPECT_EQ(dialog->GetReturnCode(), result);
    }

    ConfigHome home;
    TempDir dir;  // message files
    // Declared after home because its initialiser asks home for the path; members are initialised
    // in the order they are declared.
    ConfigFile file{home.IniPath()};
    ConfigRecord record;
    // The order matters, since PickPort takes an index into the choice built from this list.
    std::vector<std::string> ports = {"dongle", "/dev/ttyS0", "/dev/ttyUSB0"};
    wxFrame* owner = nullptr;
    // Deleted by Open and by the destructor; null until the first Open, which delete accepts.
    SettingsProbe* dialog = nullptr;
};

TEST_F(SettingsDialog, NothingStoredShowsDefaultWithTheDefaultValues) {
    record.Baud = 115200;  // values in memory are replaced by what the file holds
    record.Tool = "stale";
    SettingsProbe& d = Open();
    EXPECT_EQ(d.Items(*d.configList), Strings({"Default"}));
    EXPECT_EQ(d.SelectedConfig(), "Default");
    // The button stays enabled even with Default alone in the list; the refusal comes as a box
    // after the click.
    EXPECT_TRUE(d.removeConfigButton->IsEnabled());
    EXPECT_EQ(d.shownConfig, "Default");
    EXPECT_EQ(d.notebook->GetSelection(), 0);
    EXPECT_EQ(d.Items(*d.portChoice), Strings({"dongle", "/dev/ttyS0", "/dev/ttyUSB0"}));
    EXPECT_EQ(d.portNames, d.Items(*d.portChoice));
    // With no port stored the dongle is preselected here, although the list also holds
    // /dev/ttyUSB0.
    EXPECT_EQ(d.portChoice->GetSelection(), 0);
    // The record held 115200 before the dialog opened, so 9600 shows that the default was used and
    // not the value in memory.
    EXPECT_EQ(d.baudChoice->GetStringSelection(), "9600");
    EXPECT_EQ(d.toolText->GetValue(), "");
    EXPECT_EQ(d.messageFileList->GetCount(), 0u);
    EXPECT_EQ(d.signedRadio->GetSelection(), 0);
    EXPECT_EQ(d.unsignedRadio->GetSelection(), 1);
    EXPECT_EQ(d.filterColour1->GetColour(), wxColour(255, 0, 0));
    EXPECT_FALSE(d.exclusiveCheck->GetValue());
}

TEST_F(SettingsDialog, ShowsTheStoredConfiguration) {
    // The values are chosen to differ from the defaults or to need care: a port in capitals, a
    // path with a space inside quotes, message files out of order, and formats outside 0 and 1.
    WriteIni(
        "[Settings]\r\nProject=Board\r\n"
        "[p.Board]\r\nPort=/DEV/TTYUSB0\r\nBaud=57600\r\n"
        "MsgFiles=\"/src/a b/msg.h\" /src/c.h /src/b.h\r\nTool=make flash\r\nAutoClear=1\r\n"
        "fmtSigned=1\r\nfmtUnsigned=0\r\nfmtReal32=7\r\nfmtReal64=-1\r\n"
        "fltEnabled1=1\r\nfltExpr1=err|fail\r\nfltColour1=\"#00FF00\"\r\nfltExclusive=1\r\n"
        "[p.Other]\r\nPort=dongle\r\n");
    record.configName = "board";  // the list matches names ignoring letter case
    SettingsProbe& d = Open();
    EXPECT_EQ(d.Items(*d.configList), Strings({"Board", "Other"}));
    EXPECT_EQ(d.SelectedConfig(), "Board");
    // Stored as /DEV/TTYUSB0 and matched to the listed port ignoring letter case; the choice shows
    // the spelling of the list.
    EXPECT_EQ(d.portChoice->GetStringSelection(), "/dev/ttyUSB0");
    EXPECT_EQ(d.baudChoice->GetStringSelection(), "57600");
    EXPECT_EQ(d.toolText->GetValue(), "make flash");
    EXPECT_TRUE(d.autoClearCheck->GetValue());
    // The quotes keep "/src/a b/msg.h" together as one entry, and the list is sorted: /src/c.h is
    // stored before /src/b.h but shown after it.
    EXPECT_EQ(d.Items(*d.messageFileList), Strings({"/src/a b/msg.h", "/src/b.h", "/src/c.h"}));
    EXPECT_EQ(d.signedRadio->GetSelection(), 1);
    EXPECT_EQ(d.unsignedRadio->GetSelection(), 0);
    EXPECT_EQ(d.real32Radio->GetSelection(), 1);  // values other than 0 and 1 show as option 1
    EXPECT_EQ(d.real64Radio->GetSelection(), 1);
    EXPECT_TRUE(d.filterCheck1->GetValue());
    EXPECT_EQ(d.filterText1->GetValue(), "err|fail");
    // The stored "#00FF00" is read as red 0, green 255, blue 0.
    EXPECT_EQ(d.filterColour1->GetColour(), wxColour(0, 255, 0));
    EXPECT_TRUE(d.exclusiveCheck->GetValue());
}

TEST_F(SettingsDialog, TheOnlyDefaultCannotBeRemoved) {
    SettingsProbe& d = Open();
    // No question is asked in this case: the single box is the refusal, and the list is unchanged
    // after it.
    wxTEST_DIALOG(SettingsProbe::Click(d.removeConfigButton),
                  ExpectMessageBox("The \"Default\" configuration cannot be removed if it is the "
                                   "only configuration",
                                   "Remove", wxOK | wxICON_INFORMATION, wxID_OK)
                      .Parent(&d));
    EXPECT_EQ(d.Items(*d.configList), Strings({"Default"}));

    // The rule takes the name's letter case into account.
    WriteIni("[Settings]\r\nProject=default\r\n[p.default]\r\nPort=dongle\r\n");
    record.configName = "default";
    SettingsProbe& again = Open();
    // A configuration stored as "default" is not the protected "Default", so the usual question
    // appears and Yes removes it.
    again.RemoveAnswering("default", wxID_YES);
    EXPECT_EQ(again.Items(*again.configList), Strings({"Default"}));
    // The "Default" row in the list is a stand-by entry with nothing behind it: the file no longer
    // holds any configuration.
    EXPECT_TRUE(ListConfigs(file).empty());
}

TEST_F(SettingsDialog, RemovingTheOnlyOtherConfigurationLeavesDefault) {
    WriteIni("[Settings]\r\nProject=Board\r\n[p.Board]\r\nPort=dongle\r\nTool=board tool\r\n");
    record.configName = "Board";
    SettingsProbe& d = Open();
    d.RemoveAnswering("Board", wxID_NO);
    // Answering No must leave both the file and the list alone; this is checked before the same
    // removal is confirmed.
    EXPECT_EQ(Stored("Board", "Port"), "dongle");
    EXPECT_EQ(d.Items(*d.configList), Strings({"Board"}));

    d.RemoveAnswering("Board", wxID_YES);
    EXPECT_EQ(Stored("Board", "Port"), "(missing)");
    EXPECT_EQ(d.Items(*d.configList), Strings({"Default"}));
    EXPECT_EQ(d.SelectedConfig(), "Default");
    EXPECT_EQ(d.shownConfig, "Default");
    // The controls show Default as it is (not stored: the defaults), and the record and
    // Project have moved to it: the removed configuration was the one in use.
    EXPECT_EQ(d.toolText->GetValue(), "");
    EXPECT_EQ(record.configName, "Default");
    EXPECT_EQ(record.Tool, "");
    EXPECT_EQ(file.GetString("Settings", "Project"), "Default");

    // ChangeValue sends no text event, so the value stored below shows that the dialog reads the
    // control itself when OK is clicked.
    d.toolText->ChangeValue("default tool");
    SettingsProbe::Click(d.okButton);
    ExpectClosedWith(wxID_OK);
    EXPECT_EQ(Stored("Default", "Tool"), "default tool");
    EXPECT_EQ(record.configName, "Default");
}

TEST_F(SettingsDialog, RemovingSelectsDefaultOrTheFirstRow) {
    WriteIni(
        "[Settings]\r\nProject=b\r\n[p.a]\r\nPort=dongle\r\n[p.b]\r\nPort=dongle\r\n"
        "[p.c]\r\nPort=dongle\r\n[p.default]\r\nPort=dongle\r\n");
    // The configuration in use is b, in the middle of the list, so neither the first row nor the
    // default is selected at the start.
    record.configName = "b";
    SettingsProbe& d = Open();
    d.RemoveAnswering("b", wxID_YES);
    // The replacement is found ignoring letter case: "default" is chosen although "a" comes first
    // in the list.
    EXPECT_EQ(d.SelectedConfig(), "default");
    d.PickConfig("a");
    d.RemoveAnswering("a", wxID_YES);
    EXPECT_EQ(d.SelectedConfig(), "default");
    // Now no default is left to fall back on, so the first remaining row, c, has to be selected
    // and shown.
    d.RemoveAnswering("default", wxID_YES);
    EXPECT_EQ(d.Items(*d.configList), Strings({"c"}));
    EXPECT_EQ(d.SelectedConfig(), "c");
    EXPECT_EQ(d.shownConfig, "c");
    // The file is compared as well as the list, to show that each confirmed removal reached it.
    EXPECT_EQ(ListConfigs(file), Strings({"c"}));
}

TEST_F(SettingsDialog, NoPortsMeansNothingIsStoredButOkStillCloses) {
    WriteIni("[Settings]\r\nProject=Board\r\n[p.Board]\r\nPort=/dev/ttyUSB0\r\nTool=old\r\n");
    record.configName = "Board";
    // Emptied before Open, so the single entry in the choice can come from nowhere but the stored
    // configuration.
    ports.clear();
    SettingsProbe& d = Open();
    // The stored port is still offered, and OK keeps it.
    EXPECT_EQ(d.Items(*d.portChoice), Strings({"/dev/ttyUSB0 (not present)"}));
    d.portChoice->ChangeValue("");  // the user deletes it
    d.toolText->ChangeValue("new");
    // The whole text is kept, so that a change to any key, and not just to Port or Tool, is
    // noticed below.
    const std::string before = home.ReadIni();
    wxTEST_DIALOG(
        SettingsProbe::Click(d.okButton),
        ExpectMessageBox(kInvalidPort, "Quillscope", wxOK | wxICON_ERROR, wxID_OK).Parent(&d));
    // The box reports the problem but does not hold the dialog open: it still ends with OK, while
    // the edited tool reaches neither the file nor the record.
    ExpectClosedWith(wxID_OK);
    EXPECT_EQ(home.ReadIni(), before);
    EXPECT_EQ(record.Tool, "old");
    EXPECT_EQ(record.configName, "Board");
}

// A serial port needs a rate: any the adapter takes may be typed, beside the list's.
TEST_F(SettingsDialog, ABaudRateIsNeededForASerialPortAndAnyRateMayBeTyped) {
    // An empty text, a word and a negative number are refused, and so are 49 and 30000000, which
    // are plain numbers but lie outside the range accepted.
    for (const char* typed : {"", "fast", "49", "30000000", "-9600"}) {
        SCOPED_TRACE(typed);
        SettingsProbe& d = Open();
        // A serial port has to be picked first, because the dongle preselected in a fresh dialog
        // needs no rate.
        d.PickPort(1);
        d.baudChoice->ChangeValue(typed);
        wxTEST_DIALOG(SettingsProbe::Click(d.okButton),
                      ExpectMessageBox("Invalid Baud rate selection.\nPlease verify the settings.",
                                       "Quillscope", wxOK | wxICON_ERROR, wxID_OK)
                          .Parent(&d));
        ExpectClosedWith(wxID_OK);
        // Nothing at all was stored, so the next text typed starts again from an empty
        // configuration.
        EXPECT_EQ(Stored("Default", "Port"), "(missing)");
    }
    // None of these rates is in the usual list, and the second has spaces around it that must be
    // gone when it is stored: " 1500000 " becomes "1500000".
    for (const char* typed : {"250000", " 1500000 ", "500000"}) {
        SCOPED_TRACE(typed);
        SettingsProbe& d = Open();
        d.PickPort(1);
        d.baudChoice->ChangeValue(typed);
        SettingsProbe::Click(d.okButton);
        ExpectClosedWith(wxID_OK);
        EXPECT_EQ(Stored("Default", "Baud"), wxString(typed).Strip(wxString::both));
        // Shown again with the rate in the list.
        EXPECT_EQ(Open().baudChoice->GetValue(), wxString(typed).Strip(wxString::both));
    }
}

TEST_F(SettingsDialog, PickingADongleDisablesTheBaudRate) {
    WriteIni("[Settings]\r\nProject=Dongle\r\n[p.Dongle]\r\nPort=dongle\r\nBaud=230400\r\n");
    record.configName = "Dongle";
    SettingsProbe& d = Open();
    EXPECT_EQ(d.portChoice->GetStringSelection(), "dongle");
    EXPECT_TRUE(d.baudChoice->IsEnabled());  // only picking a port changes it
    d.PickPort(0);
    EXPECT_FALSE(d.baudChoice->IsEnabled());
    d.PickPort(2);
    EXPECT_TRUE(d.baudChoice->IsEnabled());
    // Disabled once more before the next step. A freshly opened dialog has the rate enabled even
    // for the dongle, so a pick that reset the state in the same way would be caught below.
    d.PickPort(0);
    // Showing another configuration leaves the state alone as well.
    d.PickConfig("Dongle");
    EXPECT_FALSE(d.baudChoice->IsEnabled());
}

TEST_F(SettingsDialog, FindBaudRateListensOnThePortShownAndSelectsTheRateFound) {
    WriteIni("[p.Default]\r\nPort=/dev/ttyUSB0\r\nBaud=9600\r\n");
    wxString askedPort;
    std::vector<uint32_t> askedRates;
    // The finder below captures this by reference, so the test changes the result of the next
    // click by assigning to it.
    std::optional<uint32_t> answer = 250000;
    // Stands in for listening on a real port: it notes what the dialog asks for and gives back the
    // prepared answer.
    SettingsProbe& d = Open([&](const wxString& port, std::vector<uint32_t> rates) {
        askedPort = port;
        askedRates = rates;
        return answer;
    });
    ASSERT_TRUE(d.findBaudButton->IsEnabled());
    SettingsProbe::Click(d.findBaudButton);
    EXPECT_EQ(askedPort, "/dev/ttyUSB0");
    // The rates the choice offers, which holds those used before.
    EXPECT_NE(std::find(askedRates.begin(), askedRates.end(), 9600u), askedRates.end());
    // 250000 is not one of the usual rates, so the choice must take in the rate found before it
    // can select it.
    EXPECT_EQ(d.baudChoice->GetStringSelection(), "250000");
    // An empty optional means that no rate was found.
    answer = std::nullopt;  // nothing found: the choice stays
    SettingsProbe::Click(d.findBaudButton);
    EXPECT_EQ(d.baudChoice->GetStringSelection(), "250000");
    // The dongle has its own rate.
    d.PickPort(0);
    EXPECT_FALSE(d.findBaudButton->IsEnabled());
    // Back on a serial port the button works again, so it is disabled by the port picked and not
    // for good.
    d.PickPort(2);
    EXPECT_TRUE(d.findBaudButton->IsEnabled());
    // Without a finder there is nothing to run.
    EXPECT_FALSE(Open().findBaudButton->IsEnabled());
}

// The port choice shows the stored port whether or not the scan lists it, and OK stores what
// it shows: the user's port is never replaced behind their back.
TEST_F(SettingsDialog, ThePortShownIsThePortStored) {
    // Neither the pseudo-terminal nor the unplugged path is listed, so both have to reach the
    // choice from the stored configuration.
    ports = {"dongle", "/dev/ttyS0"};
    // Kept open for the whole test: its device exists while the cases run, which is why it is
    // shown without the note that marks an absent port.
    testing_support::PtyPair pty;
    const std::string terminal = pty.device();
    // A path in the temporary folder at which this test creates nothing, so it counts as not
    // present.
    const std::string unplugged = dir.file("ttyUSB-unplugged");
    // One way to leave the dialog with OK, and the port expected at each stage. The note " (not
    // present)" belongs to the text shown and not to the port: the unplugged adapter is shown with
    // it, stored without it, and shown with it again.
    struct Case {
        const char* what;
        std::string stored;
        std::function<void(SettingsProbe&)> act;
        std::string shown;  // before the user acts
        std::string written;
        std::string shownAgain;
    } const cases[] = {
        {"a working pseudo-terminal the scan does not list",
         terminal,
         {},
         terminal,
         terminal,
         terminal},
        {"an adapter unplugged for now",
         unplugged,
         {},
         unplugged + " (not present)",
         unplugged,
         unplugged + " (not present)"},
        {"a listed port", "/dev/ttyS0", {}, "/dev/ttyS0", "/dev/ttyS0", "/dev/ttyS0"},
        {"a device path typed", "/dev/ttyS0",
         [](SettingsProbe& d) { d.portChoice->SetValue("/dev/serial/by-id/usb-FTDI_A5-if00"); },
         "/dev/ttyS0", "/dev/serial/by-id/usb-FTDI_A5-if00",
         "/dev/serial/by-id/usb-FTDI_A5-if00 (not present)"},
        {"another port picked", unplugged, [](SettingsProbe& d) { d.PickPort(1); },
         unplugged + " (not present)", "/dev/ttyS0", "/dev/ttyS0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, because OK in the case before stored its own port in the
        // same file.
        WriteIni("[Settings]\r\nProject=Board\r\n[p.Board]\r\nPort=" + c.stored +
                 "\r\nBaud=115200\r\n");
        record.configName = "Board";
        SettingsProbe& d = Open();
        EXPECT_EQ(d.portChoice->GetValue(), c.shown);
        // An empty act means that the user changes nothing and just clicks OK; the stored port
        // must survive that too.
        if (c.act) c.act(d);
        SettingsProbe::Click(d.okButton);
        ExpectClosedWith(wxID_OK);
        EXPECT_EQ(Stored("Board", "Port"), c.written);
        // The record must hold the same plain port as the file, since OK updates both.
        EXPECT_EQ(record.Port, c.written);
        // Shown again, it is the port in the choice.
        EXPECT_EQ(Open().portChoice->GetValue(), c.shownAgain);
    }
}

// A first start, no port stored: the first USB adapter is offered, or none; OK without a port
// keeps the other settings, and the viewer then says that no port is configured.
TEST_F(SettingsDialog, WithNoPortStoredTheFirstUsbAdapterOrNoneIsOffered) {
    ports = {"/dev/ttyS0", "/dev/serial/by-id/usb-FTDI_A5-if00-port0"};
    // The adapter is offered although /dev/ttyS0 comes before it in the list: the position in the
    // list does not decide here.
    EXPECT_EQ(Open().portChoice->GetValue(), "/dev/serial/by-id/usb-FTDI_A5-if00-port0");
    ports = {"/dev/ttyS0"};
    SettingsProbe& d = Open();
    // A plain serial port is not preselected, so the choice stays empty until the user picks one.
    EXPECT_EQ(d.portChoice->GetValue(), "");
    d.toolText->ChangeValue("flash");
    // No box is expected here. In the test above, clearing a port that was stored is refused; here
    // none was stored, so the empty choice is accepted and the tool is saved.
    SettingsProbe::Click(d.okButton);
    ExpectClosedWith(wxID_OK);
    EXPECT_EQ(Stored("Default", "Tool"), "flash");
    EXPECT_EQ(record.Port, "");
}

TEST_F(SettingsDialog, ABaudRateOutsideTheListIsShownAndKept) {
    // The thirteen rates the choice is expected to offer by itself; a stored rate outside them
    // should add one entry.
    const char* kRates[] = {"9600",   "14400",  "19200",  "28800",   "38400",   "57600",  "115200",
                            "230400", "460800", "921600", "1000000", "2000000", "3000000"};
    // One rate outside the list, one in it, and 0, which stands for no usable rate.
    for (const char* baud : {"250000", "921600", "0"}) {
        SCOPED_TRACE(baud);
        WriteIni(std::string("[Settings]\r\nProject=Fast\r\n[p.Fast]\r\nPort=/dev/ttyS0\r\nBaud=") +
                 baud + "\r\n");
        record.configName = "Fast";
        SettingsProbe& d = Open();
        // Compared as string_view, so the characters are compared and not the addresses of the
        // literals.
        const bool listed = std::find(std::begin(kRates), std::end(kRates),
                                      std::string_view(baud)) != std::end(kRates);
        const bool none = std::string_view(baud) == "0";
        // With 250000 the choice has fourteen entries; with 921600 it has thirteen, as the rate is
        // already there, and with 0 also thirteen, as nothing is added.
        EXPECT_EQ(d.baudChoice->GetCount(), std::size(kRates) + (listed || none ? 0 : 1));
        EXPECT_EQ(d.baudChoice->GetStringSelection(), none ? "9600" : baud);
        SettingsProbe::Click(d.okButton);
        // The rate shown is the one stored, so 0 is replaced by 9600 when OK is clicked, while
        // 250000 is kept.
        EXPECT_EQ(Stored("Fast", "Baud"), none ? "9600" : baud);
    }
}

// Looking at configurations, adding one and cancelling leave every configuration in the file
// exactly as it was, keys the dialog would write otherwise (a rate and a port it does not list,
// a lower-case colour, missing keys) included; the record goes back to the one in use.
TEST_F(SettingsDialog, LookingAddingAndCancellingLeaveTheFileAsItWas) {
    // Kept in a variable because the file is later compared with it character by character.
    const std::string ini =
        "[Settings]\r\nProject=Board\r\n"
        "[p.Board]\r\nPort=/dev/pts/9\r\nBaud=250000\r\nfmtReal32=7\r\nfltColour1=\"#00ff00\"\r\n"
        "[p.Other]\r\nPort=dongle\r\nTool=other tool\r\n";
    WriteIni(ini);
    record.configName = "Board";
    SettingsProbe& d = Open();
    d.PickConfig("Other");
    // The record follows the configuration being looked at, which is why Cancel has to bring it
    // back at the end.
    EXPECT_EQ(record.configName, "Other");
    d.PickConfig("Board");
    wxTEST_DIALOG(SettingsProbe::Click(d.addConfigButton),
                  wxExpectModal<wxTextEntryDialog>("Copy"));
    d.PickConfig("Other");  // the copy is stored now: it is new
    // The copy takes over the port and the rate of Board, although neither is among the usual
    // entries.
    EXPECT_EQ(Stored("Copy", "Port"), "/dev/pts/9");
    EXPECT_EQ(Stored("Copy", "Baud"), "250000");
    // Takes the copy out again, so that the rest of the file can be compared with the original
    // text.
    RemoveConfig(file, "Copy");
    EXPECT_EQ(home.ReadIni(), ini);

    SettingsProbe::Click(d.cancelButton);
    ExpectClosedWith(wxID_CANCEL);
    EXPECT_EQ(home.ReadIni(), ini);
    EXPECT_EQ(record.configName, "Board");
    // Read back with the unusual port and rate as stored, not as replacements from the lists of
    // the dialog.
    EXPECT_EQ(record.Port, "/dev/pts/9");
    EXPECT_EQ(record.Baud, 250000);

    // A change is stored when the user moves on; Project stays with the one in use.
    SettingsProbe& again = Open();
    again.toolText->ChangeValue("board tool");
    again.PickConfig("Other");
    // Now a value was really edited, so moving on writes Board; its port and rate still come out
    // as they were.
    EXPECT_EQ(Stored("Board", "Tool"), "board tool");
    EXPECT_EQ(Stored("Board", "Port"), "/dev/pts/9");
    EXPECT_EQ(Stored("Board", "Baud"), "250000");
    EXPECT_EQ(file.GetString("Settings", "Project"), "Board");
    // Other was shown but not edited, so the rate it lacks must not appear in the file.
    EXPECT_EQ(Stored("Other", "Baud"), "(missing)");
    SettingsProbe::Click(again.cancelButton);
    EXPECT_EQ(record.configName, "Board");
    // Cancel does not take back what moving on has stored: the record returns to Board with its
    // new tool.
    EXPECT_EQ(record.Tool, "board tool");
}

TEST_F(SettingsDialog, RemovingTheConfigurationInUseMovesRecordAndProject) {
    const std::string ini =
        "[Settings]\r\nProject=Board\r\n[p.Board]\r\nPort=/dev/ttyS0\r\n"
        "[p.Spare]\r\nPort=dongle\r\nTool=spare tool\r\n";
    // The two cases share a file with Board in use and differ in which configuration goes. The
    // last field names the one that Project, the dialog and, after Cancel, the record should all
    // be on.
    struct Case {
        const char* what;
        const char* removed;
        const char* inUse;  // afterwards
    } const cases[] = {
        {"the one in use", "Board", "Spare"},
        {"another one", "Spare", "Board"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both are reset for each case, since the removal before changed the file and possibly the
        // configuration in use.
        WriteIni(ini);
        record.configName = "Board";
        SettingsProbe& d = Open();
        // Remove acts on the selected row, so the configuration is picked first; for Board, which
        // is already shown, this changes nothing.
        d.PickConfig(c.removed);
        d.RemoveAnswering(c.removed, wxID_YES);
        EXPECT_EQ(file.GetString("Settings", "Project"), c.inUse);
        EXPECT_EQ(d.shownConfig, c.inUse);
        // Cancel does not undo a confirmed removal. It returns to the configuration in use, and
        // after Board was removed that is Spare.
        SettingsProbe::Click(d.cancelButton);
        EXPECT_EQ(record.configName, c.inUse);
        EXPECT_EQ(Stored(c.removed, "Port"), "(missing)");
        EXPECT_EQ(ListConfigs(file).size(), 1u);
    }
}

TEST_F(SettingsDialog, TheBrowseButtonPutsTheChosenProgramFirst) {
    // The folder name holds a space, so the path has to be put in quotes to remain one word of the
    // command.
    const std::string program = dir.write("my tools/st-flash", "");
    const std::string other = dir.write("bin/flash", "");
    SettingsProbe& d = Open();
    d.toolText->ChangeValue("flash --reset write build/fw.bin 0x8000000");
    wxTEST_DIALOG(SettingsProbe::Click(d.toolBrowseButton),
                  ExpectFileOpen("Tool program", "All files (*)|*", program));
    // Just the first word, flash, is replaced by the quoted path; the arguments after it stay as
    // typed.
    EXPECT_EQ(d.toolText->GetValue(), "\"" + program + "\" --reset write build/fw.bin 0x8000000");
    // The next dialog opens in the program's folder; Cancel changes nothing.
    d.toolText->ChangeValue(other + " -x");
    // The folder comes from the program now in the text, bin/flash, and not from the one chosen
    // before in "my tools". The empty path makes the expectation cancel the file dialog.
    wxTEST_DIALOG(SettingsProbe::Click(d.toolBrowseButton),
                  ExpectFileOpen("Tool program", "All files (*)|*", "")
                      .InFolder(dir.path().string() + "/bin"));
    EXPECT_EQ(d.toolText->GetValue(), other + " -x");
}

TEST_F(SettingsDialog, FiltersAreCheckedWhenStored) {
    SettingsProbe& d = Open();
    d.filterCheck1->SetValue(true);           // ticked, empty: stored disabled without a word
    d.filterText2->ChangeValue("(unclosed");  // not ticked, still reported
    d.filterCheck3->SetValue(true);
    d.filterText3->ChangeValue("[bad");
    d.exclusiveCheck->SetValue(true);
    // The boxes are expected in this order: each faulty filter first, then the exclusive option,
    // which is judged once the filters are settled. Filter 1 has no box.
    wxTEST_DIALOG(
        SettingsProbe::Click(d.okButton),
        ExpectMessageBox("Filter 2 has been disabled, because it contains a syntax error.",
                         "Quillscope", wxOK | wxICON_INFORMATION, wxID_OK),
        ExpectMessageBox("Filter 3 has been disabled, because it contains a syntax error.",
                         "Quillscope", wxOK | wxICON_INFORMATION, wxID_OK),
        ExpectMessageBox(kExclusive, "Quillscope", wxOK | wxICON_INFORMATION, wxID_OK));
    ExpectClosedWith(wxID_OK);
    EXPECT_EQ(Stored("Default", "fltEnabled1"), "0");
    // A filter that is switched off keeps its text, so the user can correct it later instead of
    // typing it again.
    EXPECT_EQ(Stored("Default", "fltExpr2"), "(unclosed");
    EXPECT_EQ(Stored("Default", "fltEnabled3"), "0");
    EXPECT_EQ(Stored("Default", "fltExpr3"), "[bad");
    // With filter 1 empty and the other two faulty no active filter is left, so hiding unmatched
    // strings would hide everything.
    EXPECT_EQ(Stored("Default", "fltExclusive"), "0");
    EXPECT_FALSE(record.fltExclusive);
    EXPECT_TRUE(d.exclusiveCheck->GetValue());  // the check box itself stays as it was

    // Shown again, the invalid filter is unticked; storing it again says nothing more of it
    // (the user has been told), until it is ticked again.
    SettingsProbe& again = Open();
    EXPECT_FALSE(again.filterCheck3->GetValue());
    EXPECT_EQ(again.filterText3->GetValue(), "[bad");
    // Filter 2 becomes valid and is ticked, which is enough for the exclusive option to be kept
    // this time.
    again.filterText2->ChangeValue("fixed");
    again.filterCheck2->SetValue(true);
    again.exclusiveCheck->SetValue(true);
    // Clicked outside wxTEST_DIALOG because no box is expected: filter 3 is still faulty, but it
    // is unticked.
    SettingsProbe::Click(again.okButton);
    EXPECT_EQ(Stored("Default", "fltEnabled2"), "1");
    EXPECT_EQ(Stored("Default", "fltExclusive"), "1");
    EXPECT_TRUE(record.fltExclusive);
}

TEST_F(SettingsDialog, MessageFilesWithSpacesRoundTrip) {
    // There is a space in both the folder and the file name, so a path split at spaces would not
    // come back whole.
    const std::string spaced = dir.write("my headers/trace msgs.h", "");
    const std::string plain = dir.write("plain.hpp", "");
    const char* kTitle = "Trace message file";
    const char* kWildcard = "C/C++ header files (*.h, *.hpp)|*.h;*.hpp|All files (*.*)|*";
    SettingsProbe& d = Open();
    wxTEST_DIALOG(SettingsProbe::Click(d.addFileButton), ExpectFileOpen(kTitle, kWildcard, plain));
    // Each dialog opens in the folder of the file added last.
    const wxString top = dir.path().string();
    wxTEST_DIALOG(SettingsProbe::Click(d.addFileButton),
                  ExpectFileOpen(kTitle, kWildcard, spaced).InFolder(top));
    // The empty path cancels this dialog, so nothing is added and the folder remembered stays "my
    // headers", as the next dialog shows.
    wxTEST_DIALOG(SettingsProbe::Click(d.addFileButton),
                  ExpectFileOpen(kTitle, kWildcard, "").InFolder(top + "/my headers"));
    wxTEST_DIALOG(SettingsProbe::Click(d.addFileButton),
                  ExpectFileOpen(kTitle, kWildcard, plain).InFolder(top + "/my headers"));  // again
    const wxArrayString shown = d.Items(*d.messageFileList);
    // Added as plain, spaced, plain; sorting puts "my headers" before "plain.hpp". A file chosen
    // twice is listed twice.
    ASSERT_EQ(shown, Strings({spaced.c_str(), plain.c_str(), plain.c_str()}));  // sorted

    // Row 2 is the second entry for the plain file, so one of the two remains after the removal.
    d.messageFileList->SetSelection(2);
    SettingsProbe::Click(d.removeFileButton);
    d.messageFileList->SetSelection(wxNOT_FOUND);
    SettingsProbe::Click(d.removeFileButton);  // nothing selected: nothing removed
    SettingsProbe::Click(d.okButton);
    // The paths are joined with a space, and the one that contains spaces is put in quotes so that
    // reading can tell them apart.
    EXPECT_EQ(Stored("Default", "MsgFiles"), "\"" + spaced + "\" " + plain);

    SettingsProbe& again = Open();
    EXPECT_EQ(again.Items(*again.messageFileList), Strings({spaced.c_str(), plain.c_str()}));
}

TEST_F(SettingsDialog, EachConfigurationKeepsItsOwnValues) {
    // The message file of Y has quotes of its own, escaped inside the quoted value, which is how a
    // path with a space is carried in the settings file.
    WriteIni(
        "[Settings]\r\nProject=X\r\n"
        "[p.X]\r\nPort=/dev/ttyS0\r\nTool=tool x\r\nMsgFiles=/x/one.h /x/two.h\r\n"
        "[p.Y]\r\nPort=dongle\r\nTool=tool y\r\nMsgFiles=\"\\\"/y/with space.h\\\"\"\r\n"
        "[p.Z]\r\nPort=/dev/ttyUSB0\r\nTool=tool z\r\n");
    record.configName = "X";
    SettingsProbe& d = Open();
    d.toolText->ChangeValue("tool x, edited");
    // Removes /x/one.h, the first row, so /x/two.h alone should be stored for X.
    d.messageFileList->Delete(0);

    d.PickConfig("Y");
    EXPECT_EQ(Stored("X", "Tool"), "tool x, edited");
    EXPECT_EQ(Stored("X", "MsgFiles"), "/x/two.h");
    // The record follows the configuration shown, while Project stays on the one in use until OK.
    EXPECT_EQ(file.GetString("Settings", "Project"), "X");
    EXPECT_EQ(record.configName, "Y");
    EXPECT_EQ(d.shownConfig, "Y");
    EXPECT_EQ(d.toolText->GetValue(), "tool y");
    EXPECT_EQ(d.Items(*d.messageFileList), Strings({"/y/with space.h"}));
    EXPECT_EQ(d.portChoice->GetStringSelection(), "dongle");
    d.toolText->ChangeValue("tool y, edited");

    d.PickConfig("Z");
    EXPECT_EQ(Stored("Y", "Tool"), "tool y, edited");
    // Loading took the quotes off the path for the list, and storing has to put them back.
    EXPECT_EQ(Stored("Y", "MsgFiles"), "\"/y/with space.h\"");
    EXPECT_EQ(Stored("Y", "Port"), "dongle");
    // Checked again after the second move, in case the values of Y were written to X.
    EXPECT_EQ(Stored("X", "Tool"), "tool x, edited");
    EXPECT_EQ(d.toolText->GetValue(), "tool z");
    // Z has no message files, so those of Y must not be left in the list.
    EXPECT_TRUE(d.messageFileList->IsEmpty());

    SettingsProbe::Click(d.cancelButton);
    ExpectClosedWith(wxID_CANCEL);
    EXPECT_EQ(Stored("Z", "Tool"), "tool z");
    // Cancel goes back to the configuration in use, with the edits the picks stored.
    EXPECT_EQ(record.configName, "X");
    EXPECT_EQ(record.Tool, "tool x, edited");
}

TEST_F(SettingsDialog, AddingAConfiguration) {
    WriteIni("[Settings]\r\nProject=Board\r\n[p.Board]\r\nPort=/dev/ttyS0\r\nTool=board\r\n");
    record.configName = "Board";
    SettingsProbe& d = Open();
    const char* kAsk = "Please give a name for the new configuration";
    // Giving up the question and, in the next step, accepting an empty name both end without a box
    // and without a new row.
    wxTEST_DIALOG(SettingsProbe::Click(d.addConfigButton),
                  wxExpectModal<wxTextEntryDialog>("Spare", wxID_CANCEL)
                      .Caption("New configuration", kAsk)
                      .Parent(&d));
    wxTEST_DIALOG(
        SettingsProbe::Click(d.addConfigButton),
        wxExpectModal<wxTextEntryDialog>("").Caption("New configuration", kAsk).Parent(&d));
    EXPECT_EQ(d.Items(*d.configList), Strings({"Board"}));

    // A name that is taken, or that the settings file cannot carry, is refused with the reason
    // and asked for again as it was typed; given up, nothing changes.
    d.toolText->ChangeValue("edited");
    // The whole exchange happens within one click. "BOARD" differs from the stored name in letter
    // case alone and is refused, and the box gives the stored spelling. "a]b" is refused because
    // the bracket would end the section name in the file.
    wxTEST_DIALOG(
        SettingsProbe::Click(d.addConfigButton),
        wxExpectModal<wxTextEntryDialog>("BOARD", wxID_OK)
            .Caption("New configuration", kAsk)
            .Parent(&d),
        ExpectMessageBox("A configuration named \"Board\" already exists.\nPlease choose another "
                         "name.",
                         "New configuration", wxOK | wxICON_ERROR, wxID_OK)
            .Parent(&d),
        wxExpectModal<wxTextEntryDialog>("a]b").Offers("BOARD"),
        ExpectMessageBox("A configuration name cannot contain \"]\", a line break or "
                         "another control character.\nPlease choose another name.",
                         "New configuration", wxOK | wxICON_ERROR, wxID_OK)
            .Parent(&d),
        wxExpectModal<wxTextEntryDialog>("", wxID_CANCEL).Offers("a]b"));
    EXPECT_EQ(d.Items(*d.configList), Strings({"Board"}));
    EXPECT_EQ(d.shownConfig, "Board");
    // The edit made above is still in the control: a refused or abandoned name must not cause the
    // shown values to be stored.
    EXPECT_EQ(Stored("Board", "Tool"), "board");

    wxTEST_DIALOG(SettingsProbe::Click(d.addConfigButton),
                  wxExpectModal<wxTextEntryDialog>("Another board")
                      .Caption("New configuration", kAsk)
                      .Parent(&d));
    EXPECT_EQ(Stored("Board", "Tool"), "edited");  // the shown values went to Board first
    EXPECT_EQ(d.Items(*d.configList), Strings({"Another board", "Board"}));
    EXPECT_EQ(d.SelectedConfig(), "Another board");
    EXPECT_EQ(d.shownConfig, "Another board");
    EXPECT_EQ(record.configName, "Another board");
    // The new configuration starts with the values that were on show, so the edit is in both
    // configurations.
    EXPECT_EQ(d.toolText->GetValue(), "edited");
    EXPECT_EQ(Stored("Another board", "Tool"), "(missing)");  // stored at OK

    d.toolText->ChangeValue("copy");
    SettingsProbe::Click(d.okButton);
    EXPECT_EQ(Stored("Another board", "Tool"), "copy");
    // The later edit belongs to the new configuration; Board keeps what was stored when the copy
    // was made.
    EXPECT_EQ(Stored("Board", "Tool"), "edited");
    // OK makes the configuration shown the one in use, unlike a mere pick, which leaves Project
    // alone.
    EXPECT_EQ(file.GetString("Settings", "Project"), "Another board");
}

TEST_F(SettingsDialog, OkWithoutASelectedRowUpdatesTheRecordOnly) {
    SettingsProbe& d = Open();
    // Without a selected row there is no configuration to store the values under, so OK can update
    // nothing but the record.
    d.configList->SetSelection(wxNOT_FOUND);
    d.toolText->ChangeValue("in memory");
    SettingsProbe::Click(d.okButton);
    ExpectClosedWith(wxID_OK);
    EXPECT_EQ(record.Tool, "in memory");
    // The test wrote no settings file, so finding one here would mean that OK had stored
    // something.
    EXPECT_FALSE(wxFileExists(home.IniPath()));
}

// Shown modally as the Settings command shows it: OK ends with OK, the close box and Escape
// with Cancel.
TEST_F(SettingsDialog, ModalResults) {
    // One way to end the modal dialog, and the code ShowModal should return for it.
    struct Case {
        const char* what;
        std::function<void(SettingsProbe&)> act;
        int result;
    };
    const Case cases[] = {
        {"OK button", [](SettingsProbe& d) { SettingsProbe::Click(d.okButton); }, wxID_OK},
        {"Cancel button", [](SettingsProbe& d) { SettingsProbe::Click(d.cancelButton); },
         wxID_CANCEL},
        {"close box", [](SettingsProbe& d) { d.Close(); }, wxID_CANCEL},
        {"Escape",
         [](SettingsProbe& d) {
             // wxDialog handles Escape through this event, which the toolkit would send for a real
             // key press; here it is built and sent by hand.
             wxKeyEvent key(wxEVT_CHAR_HOOK);
             key.m_keyCode = WXK_ESCAPE;
             key.SetEventObject(&d);
             d.HandleWindowEvent(key);
         },
         wxID_CANCEL},
    };
    WriteIni(
        "[Settings]\r\nProject=Default\r\n[p.Default]\r\nPort=/dev/ttyS0\r\n"
        "[p.Other]\r\nPort=/dev/ttyUSB0\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        record.configName = "Default";
        // A local dialog instead of the one Open makes, because ShowModal is to be tested; it is
        // destroyed at the end of each round.
        SettingsProbe d(owner, file, record, [this] { return ports; });
        bool initialised = false;
        // ShowModal does not return until the dialog ends, so the user's actions are queued
        // beforehand and run in its event loop. The variables captured by reference outlive that
        // call.
        d.CallAfter([&] {
            // Noted inside the loop, to show that the configurations were loaded before the first
            // action.
            initialised = d.shownConfig == "Default" && d.configList->GetCount() == 2;
            d.PickConfig("Other");
            d.PickConfig("Default");
            // Chooses the dongle after the last pick, so the change is not yet stored when the
            // dialog ends: OK keeps it and each way of cancelling drops it.
            d.PickPort(0);
            c.act(d);
        });
        EXPECT_EQ(d.ShowModal(), c.result);
        EXPECT_TRUE(initialised);
        // Every way of cancelling leaves the record on the configuration in use, as stored.
        EXPECT_EQ(record.Port, c.result == wxID_OK ? "dongle" : "/dev/ttyS0");
        EXPECT_EQ(record.configName, "Default");
        // The OK case stored the dongle in the file, so the original text is put back for the next
        // case.
        WriteIni(
            "[Settings]\r\nProject=Default\r\n[p.Default]\r\nPort=/dev/ttyS0\r\n"
            "[p.Other]\r\nPort=/dev/ttyUSB0\r\n");
    }
}

}  // namespace
