// SPDX-License-Identifier: MIT
#include "config/config_store.h"

#include <cassert>
#include <climits>
#include <cstdlib>

namespace {

// Moves a ConfigRecord between memory and the INI file, one section per configuration. Loading
// picks a section, reads each key with its own default and passes each filter through SetFilter,
// which compiles the expression anew, since only its text is stored. Saving runs inside a Batch,
// so its values are written together when the outermost Batch ends. A filter colour missing from
// the file keeps the record's current one, so SetStartupFilters has to come before the first
// LoadConfig for the start-up colours to apply.
const char kSettings[] = "Settings";
const char kColumnWidths[] = "ColumnWidths";
const char kDefaultName[] = "Default";

// The prefix keeps configurations apart from the other sections: one named "Settings" is stored in
// "p.Settings" and cannot collide with the section of the window geometry.
wxString section_of(const wxString& name) {
    return "p." + name;
}

// Keys count from 1 while indexes count from 0: "fltExpr" with index 0 gives "fltExpr1".
wxString filter_key(const char* prefix, int index) {
    return wxString::Format("%s%d", prefix, index + 1);
}

// A decimal number; conversion stops at the first character that does not fit, an empty text
// gives 0.
int to_int(const wxString& text) {
    // Out-of-range numbers end at the nearest limit instead of wrapping: "3000000000" gives
    // 2147483647 with a 32-bit int. Where long is no wider than int, strtol itself stops at the
    // limits and the two tests below never hold.
    long value = std::strtol(text.utf8_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// "x y width height"; pieces are split at the first three spaces, the fourth takes the rest.
void parse_frame(const wxString& frame, int values[4]) {
    wxString rest = frame;
    for (int i = 0; i < 4; ++i) {
        if (i == 3) {
            values[i] = to_int(rest);
            break;
        }
        int space = rest.Find(' ');
        // Too few pieces: the last one is converted and the remaining places become 0, not the
        // caller's initial values. "64 -1" gives 64, -1, 0, 0. Two spaces in a row make an empty
        // piece, which counts as 0.
        if (space == wxNOT_FOUND) {
            values[i] = to_int(rest);
            for (int k = i + 1; k < 4; ++k)
                values[k] = 0;
            break;
        }
        values[i] = to_int(rest.Left(static_cast<size_t>(space)));
        rest = rest.Mid(static_cast<size_t>(space) + 1);
    }
}

}  // namespace

bool SetFilter(FilterEntry& entry, bool ticked, const wxString& expression,
               const wxColour& colour) {
    entry.expression = expression;
    entry.colour = colour;
    bool compiled = true;
    // Cleared before the test for an empty expression, so that an entry whose expression was
    // removed does not keep matching with its former pattern. An empty expression leaves compiled
    // true: the function then returns true, yet the entry is not enabled.
    entry.compiled.Clear();
    if (!expression.empty()) {
        wxScopedCharBuffer utf8 = expression.utf8_str();
        compiled = entry.compiled.Compile(std::string_view(utf8.data(), utf8.length()));
    }
    entry.enabled = ticked && !expression.empty() && compiled;
    return compiled;
}

wxColour StartupFilterColour(int index) {
    static const unsigned char kColours[kFilterCount][3] = {
        {255, 0, 0}, {255, 128, 64}, {0, 128, 0}, {0, 0, 128}, {128, 0, 128}};
    // The check vanishes when NDEBUG is defined, and the table is then read with whatever index
    // came in, so callers must keep to 0 to 4.
    assert(index >= 0 && index < kFilterCount);
    const unsigned char* rgb = kColours[index];
    return wxColour(rgb[0], rgb[1], rgb[2]);
}

void SetStartupFilters(ConfigRecord& record) {
    for (int i = 0; i < kFilterCount; ++i)
        SetFilter(record.filters[i], false, wxString(), StartupFilterColour(i));
}

void LoadConfig(const ConfigFile& file, ConfigRecord& record, wxPoint* position, wxSize* size,
                const wxString& name) {
    // The -1 values survive only when no Frame text is stored. A short text such as "100 50" gives
    // position 100, 50 and size 0, 0.
    int frame[4] = {-1, -1, -1, -1};
    wxString frameText = file.GetString(kSettings, "Frame");
    if (!frameText.empty()) parse_frame(frameText, frame);
    if (position != nullptr) *position = wxPoint(frame[0], frame[1]);
    if (size != nullptr) *size = wxSize(frame[2], frame[3]);

    wxString chosen = !name.empty() ? name : file.GetString(kSettings, "Project", kDefaultName);
    // A configuration without a Port counts as not stored. "Default" itself is not tested, so when
    // it is missing too, the reads below simply yield their defaults.
    if (chosen.empty() || file.GetString(section_of(chosen), "Port").empty()) chosen = kDefaultName;

    const wxString section = section_of(chosen);
    record.configName = chosen;
    record.Port = file.GetString(section, "Port");
    long baud = file.GetLong(section, "Baud", 0);
    // Limited to the range of int32_t before the cast, which matters where long has 64 bits; a
    // value beyond it becomes the nearest limit.
    record.Baud = static_cast<int32_t>(baud > INT32_MAX   ? INT32_MAX
                                       : baud < INT32_MIN ? INT32_MIN
                                                          : baud);
    record.MsgFiles = file.GetString(section, "MsgFiles");
    record.Tool = file.GetString(section, "Tool");
    record.AutoClear = file.GetBool(section, "AutoClear", false);
    record.fmtSigned = file.GetLong(section, "fmtSigned", 0);
    record.fmtUnsigned = file.GetLong(section, "fmtUnsigned", 1);
    record.fmtReal32 = file.GetLong(section, "fmtReal32", 0);
    record.fmtReal64 = file.GetLong(section, "fmtReal64", 0);

    for (int i = 0; i < kFilterCount; ++i) {
        FilterEntry& filter = record.filters[i];
        bool ticked = file.GetBool(section, filter_key("fltEnabled", i), false);
        wxString expression = file.GetString(section, filter_key("fltExpr", i));
        wxString colourText = file.GetString(section, filter_key("fltColour", i));
        // Three outcomes: no stored text keeps the filter's present colour, a readable text
        // replaces it, and an unreadable one must not fall back to the present colour, hence the
        // fresh wxColour below.
        wxColour colour = filter.colour;
        if (!colourText.empty()) {
            colour = wxColour();
            colour.Set(colourText);  // a text that names no colour leaves it invalid
        }
        SetFilter(filter, ticked, expression, colour);
    }
    record.fltExclusive = file.GetBool(section, "fltExclusive", false);
    record.AutoReconnect = file.GetBool(section, "AutoReconnect", true);
    record.pltShown = file.GetBool(section, "pltShown", false);
    // Unlike Baud, a height out of range is not moved to the nearest limit: 0, -20 or anything
    // above INT32_MAX becomes 180.
    const long height = file.GetLong(section, "pltHeight", kDefaultPlotHeight);
    record.pltHeight =
        height > 0 && height <= INT32_MAX ? static_cast<int32_t>(height) : kDefaultPlotHeight;
    record.pltSeries = file.GetString(section, "pltSeries");
    record.pltSharedScale = file.GetBool(section, "pltSharedScale", false);
    record.pltRowAxis = file.GetBool(section, "pltRowAxis", false);
    record.dtlShown = file.GetBool(section, "dtlShown", false);
}

void SaveConfig(ConfigFile& file, ConfigRecord& record, const wxPoint* position, const wxSize* size,
                const wxString& name) {
    // One replacement: a save cut short (a crash, a kill at exit) leaves the former settings
    // whole, never a configuration half old and half new.
    const ConfigFile::Batch batch(file);
    if (position != nullptr && size != nullptr)
        file.PutString(kSettings, "Frame",
                       wxString::Format("%d %d %d %d", position->x, position->y, size->x, size->y));
    // Has to come before the section is worked out below, so that the values land under the new
    // name. The caller's record keeps that name, and later saves without a name go there too.
    if (!name.empty()) record.configName = name;
    SetActiveConfig(file, record.configName);

    const wxString section = section_of(record.configName);
    file.PutString(section, "Port", record.Port);
    file.PutLong(section, "Baud", record.Baud);
    file.PutString(section, "MsgFiles", record.MsgFiles);
    file.PutString(section, "Tool", record.Tool);
    file.PutBool(section, "AutoClear", record.AutoClear);
    file.PutLong(section, "fmtSigned", record.fmtSigned);
    file.PutLong(section, "fmtUnsigned", record.fmtUnsigned);
    file.PutLong(section, "fmtReal32", record.fmtReal32);
    file.PutLong(section, "fmtReal64", record.fmtReal64);
    for (int i = 0; i < kFilterCount; ++i) {
        const FilterEntry& filter = record.filters[i];
        // Stores enabled, not the tick the user set: a filter ticked with an expression that did
        // not compile is saved as off and loads unticked.
        file.PutBool(section, filter_key("fltEnabled", i), filter.enabled);
        file.PutString(section, filter_key("fltExpr", i), filter.expression);
        // An invalid colour has no components to print. Its key is skipped, so a text already
        // stored under it stays as it is. Red 255, green 128 and blue 64 are written as "#FF8040".
        if (filter.colour.IsOk())
            file.PutString(section, filter_key("fltColour", i),
                           wxString::Format("#%02X%02X%02X", filter.colour.Red(),
                                            filter.colour.Green(), filter.colour.Blue()));
    }
    file.PutBool(section, "fltExclusive", record.fltExclusive);
    file.PutBool(section, "AutoReconnect", record.AutoReconnect);
    file.PutBool(section, "pltShown", record.pltShown);
    file.PutLong(section, "pltHeight", record.pltHeight);
    file.PutString(section, "pltSeries", record.pltSeries);
    file.PutBool(section, "pltSharedScale", record.pltSharedScale);
    file.PutBool(section, "pltRowAxis", record.pltRowAxis);
    file.PutBool(section, "dtlShown", record.dtlShown);
}

void SetActiveConfig(ConfigFile& file, const wxString& name) {
    file.PutString(kSettings, "Project", name);
}

ColumnWidths LoadColumnWidths(const ConfigFile& file) {
    int values[4] = {-1, -1, -1, -1};
    const wxString text = file.GetString(kSettings, kColumnWidths);
    if (!text.empty()) parse_frame(text, values);
    // The parser fills missing pieces with 0, and text that is no number also gives 0; both become
    // -1 here. "64" alone therefore loads as 64 and -1.
    return {values[0] > 0 ? values[0] : -1, values[1] > 0 ? values[1] : -1};
}

void SaveColumnWidths(ConfigFile& file, const ColumnWidths& widths) {
    // Once something is stored, default widths are written as well: going back to them turns "64
    // -1" into "-1 -1", otherwise the old width would return at the next load.
    if (widths == ColumnWidths() && file.GetString(kSettings, kColumnWidths).empty()) return;
    file.PutString(kSettings, kColumnWidths, wxString::Format("%d %d", widths.row, widths.time));
}

wxArrayString ListConfigs(const ConfigFile& file) {
    wxArrayString names;
    for (int index = 0;; ++index) {
        wxString section = file.GetSection(index);
        // GetSection returns an empty name past the last section, which is what ends the loop.
        if (section.empty()) break;
        if (section.StartsWith("p.")) names.Add(section.Mid(2));
    }
    return names;
}

void RemoveConfig(ConfigFile& file, const wxString& name) {
    file.DeleteSection(section_of(name));
}
