// What the settings dialog decides without a window: which configuration names it lists,
// whether a new name can be stored, which entry of a choice shows a value, and how the
// values read from its controls are checked and stored into the configuration record.
//
// Plain functions over values; the dialog reads its controls into SettingsControls and shows
// the messages. StoreSettings changes only the record it is given. GUI thread (the record is
// the viewer's live configuration); the functions themselves keep no state.
#pragma once

#include <wx/arrstr.h>
#include <wx/colour.h>
#include <wx/string.h>

#include <array>
#include <functional>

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

// The radio-box option that shows a number format: 0 for 0, 1 for every other value.
int FormatOption(long format);

struct FilterControls {
    bool ticked = false;
    wxString expression;
    wxColour colour;
};

// The dialog's controls as read for storing.
struct SettingsControls {
    wxArrayString portNames;          // the entries of the port choice, in order
    int portSelection = wxNOT_FOUND;  // of the port choice
    wxString baudText;                // the selected baud entry; empty when none is selected
    wxString tool;
    bool autoClear = false;
    wxArrayString messageFiles;  // in list order
    std::array<FilterControls, kFilterCount> filters;
    bool exclusive = false;
    int signedOption = 0;
    int unsignedOption = 1;
    int real32Option = 0;
    int real64Option = 0;
};

enum class StoreResult {
    kStored,
    kInvalidPort,  // nothing usable selected in the port choice: nothing stored
    kInvalidBaud,  // a serial port without a baud rate: nothing stored
};

// Checks the port and the baud rate and, when they are usable, stores every value into the
// record. A port is usable when one is selected, or when the choice holds exactly one entry.
// With a dongle and no baud rate selected, Baud keeps its value (the dongle runs at its own
// rate). Each filter is set in order through SetFilter; one whose expression does not compile,
// ticked or not, is stored disabled and inform receives its message at once, before the next
// filter is set. Exclusive is stored clear, after an inform message, when no filter ended up
// enabled. The messages are the texts the user is to read; inform may be empty.
StoreResult StoreSettings(const SettingsControls& controls, ConfigRecord& record,
                          const std::function<void(const wxString& message)>& inform);
