// SPDX-License-Identifier: MIT
#include "gui/model/window/settings_values.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/pty_pair.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;

// Checks the rules between stored settings and the controls that show them: which entries a choice
// offers and selects, which typed names, ports and rates are accepted, and what StoreSettings
// writes into a record. The tests of the choices pass plain lists in and compare the lists and
// selections that come back. The name test also saves each accepted name to a settings file and
// loads it again. The StoreSettings tests start from a Storing, which pairs a filled record with
// controls and collects the messages reported on the way.
wxArrayString Strings(std::initializer_list<const char*> items) {
    wxArrayString strings;
    for (const char* item : items)
        strings.Add(wxString::FromUTF8(item));
    return strings;
}

// Default stands in only for an empty list. Stored names come back in their own order and
// spelling, neither sorted nor joined by a Default.
TEST(SettingsValues, NoStoredConfigurationShowsDefault) {
    EXPECT_EQ(ConfigNamesToShow(wxArrayString()), Strings({"Default"}));
    EXPECT_EQ(ConfigNamesToShow(Strings({"Zeta", "alpha"})), Strings({"Zeta", "alpha"}));
}

TEST(SettingsValues, ShownEntryIgnoresLetterCaseAndFallsBackToTheFirst) {
    const wxArrayString ports = Strings({"dongle", "/dev/ttyUSB0", "/dev/ttyUSB1"});
    EXPECT_EQ(ShownEntry(ports, "/dev/ttyUSB1"), 2);
    EXPECT_EQ(ShownEntry(ports, "/DEV/TTYusb0"), 1);
    EXPECT_EQ(ShownEntry(ports, "/dev/ttyUSB7"), 0);  // a port that is gone
    EXPECT_EQ(ShownEntry(ports, ""), 0);
    // With no first entry to fall back on, the result is wxNOT_FOUND, which must not be used as an
    // index.
    EXPECT_EQ(ShownEntry(wxArrayString(), "dongle"), wxNOT_FOUND);
}

// The stored port is always an entry and shown; the user's typing is taken as it stands.
TEST(SettingsValues, ThePortChoiceHoldsTheStoredPort) {
    const wxArrayString detected = Strings({"dongle", "/dev/ttyS0", "/dev/ttyUSB0"});
    // The label is what the user sees and may carry a mark; shownPort is the bare name that has to
    // come back from it. A stored port that differs only in letter case adds no entry and comes
    // back in the detected spelling: /DEV/TTYS0 gives /dev/ttyS0.
    struct Case {
        const char* what;
        wxArrayString detected;
        const char* stored;
        std::vector<const char*> labels;
        int selection;
        const char* shownPort;  // what the shown label stands for
    } const cases[] = {
        {"listed",
         detected,
         "/dev/ttyUSB0",
         {"dongle", "/dev/ttyS0", "/dev/ttyUSB0"},
         2,
         "/dev/ttyUSB0"},
        {"listed in other letters",
         detected,
         "/DEV/TTYS0",
         {"dongle", "/dev/ttyS0", "/dev/ttyUSB0"},
         1,
         "/dev/ttyS0"},
        {"unplugged",
         detected,
         "/dev/ttyACM0",
         {"dongle", "/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyACM0 (not present)"},
         3,
         "/dev/ttyACM0"},
        {"nothing detected", {}, "/dev/pts/3", {"/dev/pts/3 (not present)"}, 0, "/dev/pts/3"},
        // With none stored, the first USB adapter, or nothing.
        {"none stored", detected, "", {"dongle", "/dev/ttyS0", "/dev/ttyUSB0"}, 0, "dongle"},
        {"none stored, a USB adapter after a UART",
         Strings({"/dev/ttyS0", "/dev/ttyS1", "/dev/serial/by-id/usb-FTDI_X-if00-port0"}),
         "",
         {"/dev/ttyS0", "/dev/ttyS1", "/dev/serial/by-id/usb-FTDI_X-if00-port0"},
         2,
         "/dev/serial/by-id/usb-FTDI_X-if00-port0"},
        {"none stored, UARTs only", Strings({"/dev/ttyS0"}), "", {"/dev/ttyS0"}, wxNOT_FOUND, ""},
        {"none stored, none detected", {}, "", {}, wxNOT_FOUND, ""},
        {"present though not detected",
         detected,
         "/dev/pts/3",
         {"dongle", "/dev/ttyS0", "/dev/ttyUSB0", "/dev/pts/3"},
         3,
         "/dev/pts/3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // True only for a row whose description begins with "present", so rewording a row can
        // change what it tests. The flag decides whether a stored port that was not detected gets
        // the "(not present)" mark.
        const bool present = std::string(c.what).rfind("present", 0) == 0;
        const PortEntries entries = PortChoiceEntries(c.detected, c.stored, present);
        wxArrayString labels;
        for (const char* label : c.labels)
            labels.Add(label);
        EXPECT_EQ(entries.labels, labels);
        // Each label needs a name at the same position. The loop stops here if the counts differ.
        ASSERT_EQ(entries.names.size(), labels.size());
        EXPECT_EQ(entries.selection, c.selection);
        // With nothing selected there is no label to index, so the control's text is taken as
        // empty.
        const wxString shown = c.selection == wxNOT_FOUND ? wxString() : labels[c.selection];
        // The label "/dev/ttyACM0 (not present)" has to give back "/dev/ttyACM0", or the mark
        // would be stored as part of the port.
        EXPECT_EQ(ShownPort(entries, shown), c.shownPort);
    }
    const PortEntries entries = PortChoiceEntries(detected, "/dev/ttyACM0");
    // Text that matches no label is a typed port: the blanks around it go, the rest stays, and
    // blanks alone count as no port.
    EXPECT_EQ(ShownPort(entries, " /dev/serial/by-id/usb-X-if00 "), "/dev/serial/by-id/usb-X-if00");
    EXPECT_EQ(ShownPort(entries, "/dev/ttyS0"), "/dev/ttyS0");
    EXPECT_EQ(ShownPort(entries, "   "), "");
}

TEST(SettingsValues, TheBaudChoiceKeepsAStoredRateInItsPlace) {
    const char* kRates[] = {"9600",   "14400",  "19200",  "28800",   "38400",   "57600",  "115200",
                            "230400", "460800", "921600", "1000000", "2000000", "3000000"};
    const wxArrayString rates(std::size(kRates), kRates);
    // Zero and negative rates add no entry, and a rate already in the list is not entered twice.
    EXPECT_EQ(BaudEntries(0), rates);
    EXPECT_EQ(BaudEntries(-5), rates);
    EXPECT_EQ(BaudEntries(921600), rates);
    // One rate for each place a new entry can take: 1200 before the first, 250000 between 230400
    // and 460800, and 4000000 after the last.
    for (int32_t odd : {1200, 250000, 4000000}) {
        SCOPED_TRACE(odd);
        const wxArrayString entries = BaudEntries(odd);
        ASSERT_EQ(entries.size(), rates.size() + 1);
        const wxString text = wxString::Format("%d", odd);
        const int at = entries.Index(text);
        ASSERT_NE(at, wxNOT_FOUND);
        // The neighbours are compared as numbers, since as text "115200" would sort before "9600".
        // 1200 lands at index 0 and has no entry before it.
        if (at > 0) {
            EXPECT_LT(wxAtol(entries[at - 1]), odd);
        }
        // 4000000 lands at index 13, the last of 14 entries, and has none after it.
        if (at + 1 < static_cast<int>(entries.size())) {
            EXPECT_GT(wxAtol(entries[at + 1]), odd);
        }
    }
}

// A name the check accepts must come back whole from the settings file: listed, and loaded as
// the active configuration at the next start.
TEST(SettingsValues, NewConfigNames) {
    const wxArrayString listed = Strings({"Default", "Board A"});
    struct Case {
        std::string name;
        bool accepted;
    };
    // The length limit applies to the name as it is stored, not as typed. With 497 letters and a
    // quote, the escape and the two outer quotes make 497 + 2 + 2 = 501 bytes; one letter more
    // makes 502 and is refused.
    const std::vector<Case> cases = {
        {"Board B", true},
        {"board a", false},  // the file would treat it as Board A
        {"DEFAULT", false},
        {"a]b", false},
        {"a\nb", false},
        {"a\rb", false},
        {"a\tb", false},    // stored fine, but refused with the other control characters
        {" lead", false},   // the file trims the value of Project
        {"trail ", false},  // stored fine, but it would look like "trail"
        {"p.x; #\"quoted\"", true},
        {"ümlaut ½", true},
        {std::string(501, 'x'), true},  // "Project=" + name + CR LF fills a 511-byte line
        {std::string(502, 'x'), false},
        {std::string(497, 'x') + "\"", true},  // quoted, the quote escaped: 501 bytes
        {std::string(498, 'x') + "\"", false},
        {std::string(250, 'x') + std::string(125, 'x') + "\xC3\xBC", true},
    };
    for (const Case& c : cases) {
        const wxString name = wxString::FromUTF8(c.name.data(), c.name.size());
        // A name of about 500 letters would bury the failure message, so its length is shown
        // instead.
        SCOPED_TRACE(c.name.size() > 40 ? std::to_string(c.name.size()) + " bytes" : c.name);
        const wxString problem = CheckNewConfigName(name, listed);
        // An empty answer means the name is accepted; otherwise it is the text to show the user.
        EXPECT_EQ(problem.empty(), c.accepted) << problem;
        if (!c.accepted) {
            EXPECT_TRUE(problem.EndsWith("name.")) << problem;
            continue;
        }
        // A new folder and file for each name, so that the list read at the end can hold this one
        // name and nothing from an earlier row.
        TempDir dir;
        ConfigFile file(dir.file("wxQuillscope.ini"));
        ConfigRecord record;
        record.Port = "/dev/ttyUSB0";
        SaveConfig(file, record, nullptr, nullptr, name);
        ConfigRecord loaded;
        // The empty name asks for the active configuration, so the name compared next has come out
        // of the file and was not handed in.
        LoadConfig(file, loaded, nullptr, nullptr, wxString());
        EXPECT_EQ(loaded.configName, name);
        EXPECT_EQ(ListConfigs(file), wxArrayString(1, &name));
    }
    // The message quotes the name as it is listed, "Board A", not as it was typed.
    EXPECT_EQ(CheckNewConfigName("board a", listed),
              "A configuration named \"Board A\" already exists.\nPlease choose another name.");
}

// A record with stored values and controls that hold a usable port and baud rate.
struct Storing {
    // The port and baud rate differ between record and controls, so a test can tell a value that
    // was stored from one that was left alone.
    Storing() {
        SetStartupFilters(record);
        record.Port = "/dev/ttyS0";
        record.Baud = 230400;
        record.Tool = "old tool";
        controls.port = "/dev/ttyUSB0";
        controls.baudText = "57600";
    }

    // The messages arrive while StoreSettings is still running. They are added to those of an
    // earlier run, so a test that stores twice has to clear the list in between.
    StoreResult Run() {
        return StoreSettings(controls, record, [this](const wxString& m) { messages.Add(m); });
    }

    ConfigRecord record;
    SettingsControls controls;
    wxArrayString messages;
};

TEST(StoreSettings, PortAndBaudRateChecks) {
    // An empty baud rate is accepted for a dongle and keeps the stored 230400, but is refused for
    // a serial port. "Dongle" with a capital letter counts as a serial port.
    struct Case {
        const char* what;
        const char* port;  // shown
        const char* baud;
        StoreResult result;
        const char* storedPort;
        int32_t storedBaud;
    } const cases[] = {
        {"no port", "", "9600", StoreResult::kInvalidPort, "/dev/ttyS0", 230400},
        {"a typed rate", "/dev/ttyACM0", "250000", StoreResult::kStored, "/dev/ttyACM0", 250000},
        {"a rate too low", "/dev/ttyACM0", "49", StoreResult::kInvalidBaud, "/dev/ttyS0", 230400},
        {"no rate at all", "/dev/ttyACM0", "9600 baud", StoreResult::kInvalidBaud, "/dev/ttyS0",
         230400},
        {"serial port, no baud rate", "/dev/ttyACM0", "", StoreResult::kInvalidBaud, "/dev/ttyS0",
         230400},
        {"Dongle is no dongle", "Dongle", "", StoreResult::kInvalidBaud, "/dev/ttyS0", 230400},
        {"dongle, no baud rate", "dongle2", "", StoreResult::kStored, "dongle2", 230400},
        {"dongle with a baud rate", "dongle", "115200", StoreResult::kStored, "dongle", 115200},
        {"a typed device", "/dev/serial/by-id/usb-FTDI_X-if00-port0", "921600",
         StoreResult::kStored, "/dev/serial/by-id/usb-FTDI_X-if00-port0", 921600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Storing fresh;
        fresh.controls.port = c.port;
        fresh.controls.baudText = c.baud;
        fresh.controls.tool = "new tool";
        EXPECT_EQ(fresh.Run(), c.result);
        // A refusal must leave the whole record as it was: with the rate 49, the good port
        // /dev/ttyACM0 is not stored either, nor is the new tool. So both checks have to come
        // before the first write.
        EXPECT_EQ(fresh.record.Port, c.storedPort);
        EXPECT_EQ(fresh.record.Baud, c.storedBaud);
        EXPECT_EQ(fresh.record.Tool, c.result == StoreResult::kStored ? "new tool" : "old tool");
        // A bad port or rate is told by the result alone; the callback stays silent, and the
        // caller has to report it.
        EXPECT_TRUE(fresh.messages.empty());
    }
}

// A first start: no port stored and none shown keeps the port unset and stores the rest.
TEST(StoreSettings, NoPortWhereNoneWasConfiguredStoresTheRest) {
    Storing fresh;
    // This is the one difference that lets an empty port pass: with /dev/ttyS0 in the record, the
    // same controls give kInvalidPort.
    fresh.record.Port = "";
    fresh.controls.port = "";
    fresh.controls.baudText = "";
    fresh.controls.tool = "new tool";
    EXPECT_EQ(fresh.Run(), StoreResult::kStored);
    EXPECT_EQ(fresh.record.Port, "");
    EXPECT_EQ(fresh.record.Tool, "new tool");
}

TEST(SettingsValues, APortIsPresentWhenItsDeviceIsThereOrTheViewerHasItOpen) {
    // A pseudo terminal gives a real device to look for without any hardware.
    testing_support::PtyPair pty;
    testing_support::TempDir dir;
    const wxString file = dir.write("not-a-device", "");
    EXPECT_TRUE(PortPresent(pty.device(), ""));
    EXPECT_TRUE(PortPresent("null", "")) << "a name without a folder is looked for in /dev";
    // The file exists but is no device, so existence alone is not enough.
    EXPECT_FALSE(PortPresent(file, ""));
    EXPECT_FALSE(PortPresent(dir.file("gone"), ""));
    EXPECT_FALSE(PortPresent("dongle", ""));
    EXPECT_TRUE(PortPresent("dongle", "dongle")) << "the viewer's own link";
    // Two empty names are equal, but that must not count as the viewer's own link.
    EXPECT_FALSE(PortPresent("", ""));
}

TEST(SettingsValues, BaudRatesTyped) {
    // The limits 50 and 20000000 are themselves valid. Blanks around the number are dropped, but
    // one inside it, or any sign, makes it invalid. The last row does not fit 32 bits and must be
    // refused, not cut down to some other rate.
    const struct {
        const char* text;
        std::optional<int32_t> rate;
    } cases[] = {{"9600", 9600},
                 {" 250000 ", 250000},
                 {"1500000", 1500000},
                 {"50", 50},
                 {"20000000", 20000000},
                 {"49", std::nullopt},
                 {"20000001", std::nullopt},
                 {"", std::nullopt},
                 {"fast", std::nullopt},
                 {"-9600", std::nullopt},
                 {"+9600", std::nullopt},
                 {"96 00", std::nullopt},
                 {"999999999999", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseBaudRate(c.text), c.rate) << c.text;
}

TEST(StoreSettings, ValuesReachTheRecord) {
    Storing s;
    s.controls.tool = "make flash";
    s.controls.autoClear = true;
    // Two paths with a blank and one without, to show that just those that need it are quoted when
    // the list becomes one string.
    s.controls.messageFiles = Strings({"/src/a b/msg.h", "/src/plain.h", "/src/x y.hpp"});
    s.controls.signedOption = 1;
    s.controls.unsignedOption = 0;
    s.controls.real32Option = 1;
    s.controls.real64Option = 1;
    ASSERT_EQ(s.Run(), StoreResult::kStored);
    EXPECT_EQ(s.record.Port, "/dev/ttyUSB0");
    EXPECT_EQ(s.record.Baud, 57600);
    EXPECT_EQ(s.record.Tool, "make flash");
    EXPECT_TRUE(s.record.AutoClear);
    EXPECT_EQ(s.record.MsgFiles, "\"/src/a b/msg.h\" /src/plain.h \"/src/x y.hpp\"");
    EXPECT_EQ(s.record.fmtSigned, 1);
    EXPECT_EQ(s.record.fmtUnsigned, 0);
    EXPECT_EQ(s.record.fmtReal32, 1);
    EXPECT_EQ(s.record.fmtReal64, 1);
}

TEST(StoreSettings, FilterSyntaxErrorsAreReportedAsEachFilterIsSet) {
    Storing s;
    const wxColour blue(0, 0, 255);
    s.controls.filters = {{{true, "", blue},           // ticked but empty: disabled, silently
                           {false, "err(", blue},      // invalid while unticked: reported
                           {true, "warn|fail", blue},  // enabled
                           {true, "[a-", blue},        // invalid and ticked: reported
                           {false, "ok", blue}}};      // valid, unticked
    // Holds filter 3's expression as it stood in the record when each message came, which shows
    // the order of setting and reporting.
    std::vector<wxString> thirdFilterAtMessage;
    // Called directly instead of through Run, because the callback has to look into the record in
    // the middle of the call.
    StoreResult result = StoreSettings(s.controls, s.record, [&](const wxString& message) {
        s.messages.Add(message);
        thirdFilterAtMessage.push_back(s.record.filters[2].expression);
    });
    ASSERT_EQ(result, StoreResult::kStored);
    EXPECT_EQ(s.messages,
              Strings({"Filter 2 has been disabled, because it contains a syntax error.",
                       "Filter 4 has been disabled, because it contains a syntax error."}));
    // The message for filter 2 came before filter 3 was set, the one for filter 4 after.
    EXPECT_EQ(thirdFilterAtMessage, (std::vector<wxString>{"", "warn|fail"}));
    const bool enabled[] = {false, false, true, false, false};
    for (int n = 0; n < kFilterCount; ++n) {
        SCOPED_TRACE(n + 1);
        EXPECT_EQ(s.record.filters[n].enabled, enabled[n]);
        // An invalid expression is stored as typed and merely disabled, so the user can correct it
        // later.
        EXPECT_EQ(s.record.filters[n].expression, s.controls.filters[n].expression);
        EXPECT_EQ(s.record.filters[n].colour, blue);
    }

    // Stored again as the dialog shows them next (the invalid ones unticked): the unticked
    // expression already told of stays quiet; ticked again, or edited, it is told again.
    s.controls.filters[3].ticked = false;
    s.messages.Clear();
    // Filter 2 was unticked in the first run too, but its expression was new to the record then.
    // Now record and control agree, so it is not reported.
    EXPECT_EQ(StoreSettings(s.controls, s.record, [&](const wxString& m) { s.messages.Add(m); }),
              StoreResult::kStored);
    // The first message is read only when the check fails, and then there is one.
    EXPECT_TRUE(s.messages.empty()) << s.messages[0];
    // The two ways to be told again, one each: filter 2 is ticked with its old expression, filter
    // 4 stays unticked but gets a new one.
    s.controls.filters[1].ticked = true;
    s.controls.filters[3].expression = "[b-";
    StoreSettings(s.controls, s.record, [&](const wxString& m) { s.messages.Add(m); });
    EXPECT_EQ(s.messages,
              Strings({"Filter 2 has been disabled, because it contains a syntax error.",
                       "Filter 4 has been disabled, because it contains a syntax error."}));
}

TEST(StoreSettings, ExclusiveNeedsAnEnabledFilter) {
    const char* kExclusiveMessage =
        "The \"Exclusive\" option (to hide unmatched strings) has been disabled,\nas there are "
        "no (valid & active) filters.";
    // The invalid filter gives two messages, its own syntax error and the one about the option.
    // Turning the option off by hand gives none.
    struct Case {
        const char* what;
        bool exclusive;
        FilterControls filter5;
        bool stored;
        int messageCount;
    };
    const Case cases[] = {
        {"one enabled filter", true, {true, "x", *wxRED}, true, 0},
        {"no filter", true, {false, "x", *wxRED}, false, 1},
        {"only an invalid one", true, {true, "(", *wxRED}, false, 2},
        {"not ticked", false, {true, "x", *wxRED}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Storing fresh;
        // The record starts with the opposite of the expected value, so the test fails if the
        // option is never written.
        fresh.record.fltExclusive = !c.stored;
        fresh.controls.exclusive = c.exclusive;
        // Index 4 is the last filter, so a search for an enabled one has to go through to the end.
        fresh.controls.filters[4] = c.filter5;
        ASSERT_EQ(fresh.Run(), StoreResult::kStored);
        EXPECT_EQ(fresh.record.fltExclusive, c.stored);
        // Stops the case on a wrong count, as Last below needs at least one message.
        ASSERT_EQ(fresh.messages.size(), static_cast<size_t>(c.messageCount));
        if (c.exclusive && !c.stored) {
            // The option's message comes last, since whether a filter is enabled is known only
            // after all of them have been set.
            EXPECT_EQ(fresh.messages.Last(), kExclusiveMessage);
        }
    }
}

}  // namespace
