// SPDX-License-Identifier: MIT
#include "gui/model/window/settings_values.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "config/msgfile_list.h"
#include "links/link.h"

namespace {

// The longest value of a line in the settings file: 511 bytes less "Project=" and CR LF.
constexpr size_t kProjectValueRoom = 511 - 8 - 2;

// The bytes the settings file spends on the name as the value of Project (quoted when it
// holds '"', ';' or '#', each '"' escaped). The section header "[p." name "]" has more room.
size_t StoredProjectLength(const wxScopedCharBuffer& utf8) {
    std::string_view bytes(utf8.data(), utf8.length());
    if (bytes.find_first_of("\";#") == std::string_view::npos) return bytes.size();
    // The two quotes around the value and one backslash for each quote in it: a"b, 3 bytes, takes
    // 6 bytes in the file.
    return bytes.size() + 2 + static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '"'));
}

bool HoldsControlCharacter(const wxString& name) {
    // Only codes 0 to 31 and 127 count as control characters; letters beyond ASCII pass.
    return std::any_of(name.begin(), name.end(),
                       [](wxUniChar c) { return c.GetValue() < 32 || c.GetValue() == 127; });
}

}  // namespace

wxArrayString ConfigNamesToShow(const wxArrayString& stored) {
    if (!stored.empty()) return stored;
    wxArrayString names;
    names.Add("Default");
    return names;
}

wxString CheckNewConfigName(const wxString& name, const wxArrayString& listed) {
    for (const wxString& other : listed) {
        // The message quotes the listed spelling, which may differ from the typed name in letter
        // case.
        if (other.IsSameAs(name, false))
            return wxString::Format(
                "A configuration named \"%s\" already exists.\nPlease choose another name.", other);
    }
    if (name.Find(']') != wxNOT_FOUND || HoldsControlCharacter(name))
        return "A configuration name cannot contain \"]\", a line break or another control "
               "character.\nPlease choose another name.";
    if (name.StartsWith(" ") || name.EndsWith(" "))
        return "A configuration name cannot begin or end with a space.\nPlease choose another "
               "name.";
    // The room is 501 bytes of UTF-8, not characters, so a letter such as "ä" costs two. A plain
    // name may fill all 501; one with a "#" may hold 499, because its quotes take the other two.
    if (StoredProjectLength(name.utf8_str()) > kProjectValueRoom)
        return "This name is too long to be stored in the settings file.\nPlease choose a "
               "shorter name.";
    return wxString();
}

bool IsDongleName(const wxString& port) {
    return link_is_dongle_name(port.utf8_str());
}

int ShownEntry(const wxArrayString& entries, const wxString& value) {
    if (entries.empty()) return wxNOT_FOUND;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].IsSameAs(value, false)) return static_cast<int>(i);
    }
    // There is at least one entry here, so 0 is a valid index to fall back on.
    return 0;
}

bool IsUsbPortName(const wxString& port) {
    return IsDongleName(port) || port.StartsWith("/dev/serial/by-id/usb-") ||
           port.StartsWith("/dev/ttyUSB") || port.StartsWith("/dev/ttyACM");
}

// The names and labels must stay in step, entry by entry: ShownPort finds a label's index and uses
// it to read the name.
PortEntries PortChoiceEntries(const wxArrayString& detected, const wxString& stored,
                              bool storedPresent) {
    PortEntries entries;
    entries.names = detected;
    entries.labels = detected;
    if (stored.empty()) {
        // The condition on selection ends the loop at the first USB adapter, so a later one does
        // not replace it.
        for (size_t i = 0; i < detected.size() && entries.selection == wxNOT_FOUND; ++i)
            if (IsUsbPortName(detected[i])) entries.selection = static_cast<int>(i);
        return entries;
    }
    // On a match that differs only in letter case the detected spelling is the one shown, and
    // ShownPort then returns that spelling.
    entries.selection = detected.Index(stored, false);
    if (entries.selection == wxNOT_FOUND) {
        entries.names.Add(stored);
        // Only the label carries the mark. The name added above stays bare, so that the mark does
        // not end up in the configured port.
        entries.labels.Add(storedPresent ? stored : stored + kNotPresentMark);
        entries.selection = static_cast<int>(entries.names.size()) - 1;
    }
    return entries;
}

std::optional<int32_t> ParseBaudRate(const wxString& text) {
    wxString digits = text;
    digits.Trim(true).Trim(false);
    // Eight characters are enough for the highest rate, 20000000, and keep the number within the
    // range of long. Leading zeros count, so "000009600" is refused. IsNumber accepts a leading
    // sign, which is why both signs are ruled out separately.
    if (digits.empty() || digits.length() > 8 || !digits.IsNumber() || digits.StartsWith("-") ||
        digits.StartsWith("+"))
        return std::nullopt;
    const long rate = std::strtol(digits.utf8_str(), nullptr, 10);
    if (rate < 50 || rate > 20'000'000) return std::nullopt;
    return static_cast<int32_t>(rate);
}

wxString ShownPort(const PortEntries& entries, const wxString& shown) {
    // The label must match exactly, letter case included. "/dev/ttyUSB3 (not present)" finds its
    // entry and gives "/dev/ttyUSB3"; a port typed by hand matches no label and is taken as text.
    const int entry = entries.labels.Index(shown, true);
    if (entry != wxNOT_FOUND) return entries.names[static_cast<size_t>(entry)];
    // Trim changes the string it is called on, so it works on a copy.
    wxString typed = shown;
    return typed.Trim(true).Trim(false);
}

std::array<wxColour, kFilterCount> StartupFilterColours() {
    std::array<wxColour, kFilterCount> colours;
    for (int n = 0; n < kFilterCount; ++n)
        colours[static_cast<size_t>(n)] = StartupFilterColour(n);
    return colours;
}

wxArrayString BaudEntries(int32_t stored) {
    // The rates must stay in ascending order: a stored rate is placed before the first one that is
    // larger.
    static const int32_t kRates[] = {9600,   14400,  19200,  28800,   38400,   57600,  115200,
                                     230400, 460800, 921600, 1000000, 2000000, 3000000};
    wxArrayString entries;
    // True from the start when no rate is stored, so that neither the loop nor the line after it
    // adds one.
    bool shown = stored <= 0;
    for (int32_t rate : kRates) {
        // A stored 250000 is added just before 460800. A stored 115200 meets its equal, so nothing
        // extra is added and the rate is not listed twice.
        if (!shown && stored <= rate) {
            if (stored < rate) entries.Add(wxString::Format("%d", stored));
            shown = true;
        }
        entries.Add(wxString::Format("%d", rate));
    }
    // Reached only by a stored rate above the last of the list, such as 4000000.
    if (!shown) entries.Add(wxString::Format("%d", stored));
    return entries;
}

int FormatOption(long format) {
    return format == 0 ? 0 : 1;
}

StoreResult StoreSettings(const SettingsControls& controls, ConfigRecord& record,
                          const std::function<void(const wxString& message)>& inform) {
    // Both refusals come before the first write to the record, so a refused call leaves it as it
    // was.
    if (controls.port.empty() && !record.Port.empty()) return StoreResult::kInvalidPort;
    const bool dongle = IsDongleName(controls.port);
    const std::optional<int32_t> baud = ParseBaudRate(controls.baudText);
    // Without a port no rate is used; a dongle has its own.
    if (!baud && !controls.port.empty() && !(dongle && controls.baudText.empty()))
        return StoreResult::kInvalidBaud;

    record.Port = controls.port;
    // The rate is missing here only when there is no port, or for a dongle with an empty text. A
    // dongle with a text that is no rate has been refused above.
    if (baud) record.Baud = *baud;
    record.Tool = controls.tool;
    record.AutoClear = controls.autoClear;
    record.AutoReconnect = controls.autoReconnect;
    record.MsgFiles = WriteMsgFileList(controls.messageFiles);

    bool anyEnabled = false;
    for (int n = 0; n < kFilterCount; ++n) {
        const FilterControls& filter = controls.filters[static_cast<size_t>(n)];
        FilterEntry& entry = record.filters[static_cast<size_t>(n)];
        // An expression the user has already been told of stays quiet while it stays unticked.
        const bool news = filter.ticked || filter.expression != entry.expression;
        // SetFilter stands first in the condition so that it runs for every filter, even when
        // inform is empty or the expression is not news. The comparison for news is made before
        // this call, while the entry still holds the earlier expression.
        if (!SetFilter(entry, filter.ticked, filter.expression, filter.colour) && inform && news)
            inform(wxString::Format(
                "Filter %d has been disabled, because it contains a syntax error.", n + 1));
        // Read after SetFilter, so a ticked filter whose expression did not compile does not count
        // as enabled.
        anyEnabled = anyEnabled || entry.enabled;
    }

    record.fltExclusive = controls.exclusive;
    // This has to wait for the end of the loop, since only then is it known whether some filter
    // stayed enabled.
    if (controls.exclusive && !anyEnabled) {
        if (inform)
            inform(
                "The \"Exclusive\" option (to hide unmatched strings) has been disabled,\nas "
                "there are no (valid & active) filters.");
        record.fltExclusive = false;
    }

    record.fmtSigned = controls.signedOption;
    record.fmtUnsigned = controls.unsignedOption;
    record.fmtReal32 = controls.real32Option;
    record.fmtReal64 = controls.real64Option;
    return StoreResult::kStored;
}
