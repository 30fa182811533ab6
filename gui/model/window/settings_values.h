// SPDX-License-Identifier: MIT
// What the settings dialog decides without a window: which configuration names it lists,
// whether a new name can be stored, which entries its port and baud choices offer and show,
// and how the values read from its controls are checked and stored into the configuration
// record.
//
// Plain functions over values; the dialog reads its controls into SettingsControls and shows
// the messages. StoreSettings changes only the record it is given. GUI thread (the record is
// the viewer's live configuration); the functions themselves keep no state.
#pragma once

#include <wx/arrstr.h>
#include <wx/colour.h>
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "config/config_store.h"

// The rows of the configuration list: the stored names, or the single name "Default" when
// none is stored.
wxArrayString ConfigNamesToShow(const wxArrayString& stored);

// Why name cannot become a new configuration beside the listed ones, or an empty text when it
// can. Refused: a name already listed (letter case ignored, as the settings file matches
// sections), one holding "]" or a control character such as a line break (the section header
// would not be found again), one beginning or ending with a space (the file trims the value of
// Project; a trailing one would be invisible in the list), and one too long for the line of
// Project.
wxString CheckNewConfigName(const wxString& name, const wxArrayString& listed);

// True for the names of trace dongles: those beginning with exactly "dongle".
bool IsDongleName(const wxString& port);

// The index of the entry equal to value (letter case ignored); entry 0 when none is equal;
// wxNOT_FOUND when there are no entries.
int ShownEntry(const wxArrayString& entries, const wxString& value);

// What follows a stored port that the port scan does not list, in the port choice.
inline constexpr char kNotPresentMark[] = " (not present)";

// The port choice for one configuration: labels are its entries, names the ports they stand
// for, in the same order; selection is the entry to show.
struct PortEntries {
    wxArrayString names;
    wxArrayString labels;
    int selection = wxNOT_FOUND;
};

// The detected ports in their order, and after them the stored port when it is not empty and
// none of them is equal to it (letter case ignored; a pseudo-terminal, a link of its own, an
// adapter unplugged for a moment), marked with kNotPresentMark unless storedPresent (it is
// there all the same: PortPresent). The selection shows the stored port; with none stored, the
// first USB adapter detected (a trace dongle or a USB serial device), or none.
PortEntries PortChoiceEntries(const wxArrayString& detected, const wxString& stored,
                              bool storedPresent = false);

// Whether a port the scan did not list is there all the same: the link the viewer has open on
// it now (openLink, empty for none), or a character device that the viewer may read and write
// (a pseudo-terminal, a symbolic link to a device). Nothing is opened: opening a serial port
// raises its DTR line, which resets many boards.
bool PortPresent(const wxString& port, const wxString& openLink);

// A USB adapter's port name: a trace dongle, a /dev/serial/by-id/usb-... link, ttyUSB or ttyACM.
bool IsUsbPortName(const wxString& port);

// The baud rate a text of the baud choice stands for: digits only, 50 to 20,000,000; none
// otherwise.
std::optional<int32_t> ParseBaudRate(const wxString& text);

// The port that the text shown in the port choice names: the port of the entry with that
// label, otherwise the text as the user typed it, without surrounding blanks.
wxString ShownPort(const PortEntries& entries, const wxString& shown);

// The entries of the baud choice: the classic rates 9600 to 115200, then the rates USB serial
// adapters run traces at (230400 to 3000000), and a stored rate above 0 that is none of these
// in its place by value, so that it is shown and kept.
wxArrayString BaudEntries(int32_t stored);

// The colour pickers' colours before a configuration is shown: the filters' start-up colours.
std::array<wxColour, kFilterCount> StartupFilterColours();

// The radio-box option that shows a number format: 0 for 0, 1 for every other value.
int FormatOption(long format);

struct FilterControls {
    bool ticked = false;
    wxString expression;
    wxColour colour;

    bool operator==(const FilterControls&) const = default;
};

// The dialog's controls as read for storing.
struct SettingsControls {
    wxString port;      // the port the choice shows (ShownPort); empty when it shows none
    wxString baudText;  // the baud choice's text, selected or typed; empty for none
    wxString tool;
    bool autoClear = false;
    bool autoReconnect = true;
    wxArrayString messageFiles;  // in list order
    std::array<FilterControls, kFilterCount> filters;
    bool exclusive = false;
    int signedOption = 0;
    int unsignedOption = 1;
    int real32Option = 0;
    int real64Option = 0;

    bool operator==(const SettingsControls&) const = default;
};

enum class StoreResult {
    kStored,
    kInvalidPort,  // the port choice shows no port, where one was configured: nothing stored
    kInvalidBaud,  // a serial port without a baud rate ParseBaudRate takes: nothing stored
};

// Checks the port and the baud rate and, when they are usable, stores every value into the
// record. With a dongle and no baud rate selected, Baud keeps its value (the dongle runs at its own
// rate). No port shown is stored as none when the record had none either (a first start: the
// other settings are kept, and the viewer says that no port is configured). Each filter is set in
// order through SetFilter; one whose expression does not compile, ticked or not, is stored
// disabled, and inform receives its message at once, before the next filter is set, when the filter
// is ticked or its expression is not the record's (an unticked expression already told of is not
// told again). Exclusive is stored clear, after an inform message, when no filter ended up enabled.
// The messages are the texts the user is to read; inform may be empty.
StoreResult StoreSettings(const SettingsControls& controls, ConfigRecord& record,
                          const std::function<void(const wxString& message)>& inform);
