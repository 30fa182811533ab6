// SPDX-License-Identifier: MIT
// The configuration store: named configurations of the viewer in its INI file.
//
// ConfigRecord holds the current configuration. The store functions work on the ConfigFile and
// the ConfigRecord they are given; the application object owns both. Section "Settings" holds
// the window geometry (Frame), the trace list's column widths (ColumnWidths) and the active
// configuration (Project); each configuration lives
// in its own section "p." + name. A configuration counts as stored only when its Port is set:
// loading any other name loads "Default". Write failures are not reported (a failed write leaves
// the file as it was). Uses wxBase and wxCore (wxColour) but needs no window or display. GUI
// thread only.
#pragma once

#include <wx/arrstr.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <array>
#include <cstdint>

#include "config/config_file.h"
#include "config/regex.h"

// One row filter. Changed through SetFilter only, so that enabled always tells whether the
// compiled expression may be used.
struct FilterEntry {
    Regex compiled;        // the expression as SetFilter compiled it; empty when not compiled
    bool enabled = false;  // ticked, not empty and compiled
    wxString expression;
    wxColour colour;  // may be invalid (a stored text that named no colour)
};

constexpr int kFilterCount = 5;
constexpr int32_t kDefaultPlotHeight = 180;

struct ConfigRecord {
    wxString configName = "Default";
    wxString Port;
    int32_t Baud = 0;
    wxString MsgFiles;  // message-file list format (ReadMsgFileList / WriteMsgFileList)
    wxString Tool;
    bool AutoClear = false;
    long fmtSigned = 0;
    long fmtUnsigned = 1;
    long fmtReal32 = 0;
    long fmtReal64 = 0;
    std::array<FilterEntry, kFilterCount> filters;  // filters 1 to 5
    bool fltExclusive = false;
    bool AutoReconnect = true;  // reopen a lost port by its name until it opens again
    // The plot panel below the list: shown or hidden, its height in pixels, its series (the
    // text the plot writes and reads), whether the series share one value scale and whether
    // the points lie along the rows instead of the time.
    bool pltShown = false;
    int32_t pltHeight = kDefaultPlotHeight;
    wxString pltSeries;
    bool pltSharedScale = false;
    bool pltRowAxis = false;
    // The row details below the list: shown or hidden.
    bool dtlShown = false;
};

// Stores expression and colour in the entry and compiles a non-empty expression. The entry is
// enabled when ticked, the expression is not empty and it compiled. Returns false only when a
// non-empty expression does not compile.
bool SetFilter(FilterEntry& entry, bool ticked, const wxString& expression, const wxColour& colour);

// The start-up colour of filter index (0 to 4): red, orange, green, dark blue and purple.
wxColour StartupFilterColour(int index);

// The start-up state of the five filters: empty, not enabled, in their start-up colours. These
// stay the colours of every configuration that stores none of its own.
void SetStartupFilters(ConfigRecord& record);

// Fills the record from the configuration name (empty: the one Project names, or "Default"),
// falling back to "Default" when that configuration is not stored. A missing colour keeps the
// filter's current colour. When given, position and size receive the stored window geometry
// (-1 in all four places when none is stored). Writes nothing.
void LoadConfig(const ConfigFile& file, ConfigRecord& record, wxPoint* position, wxSize* size,
                const wxString& name);

// Writes the record under name (empty: under configName; otherwise configName becomes name)
// and makes it the active configuration. The geometry is stored when both position and size
// are given. Every value goes into one replacement of the file (a ConfigFile::Batch; inside a
// caller's Batch, into the caller's); values already stored cost no rewrite.
void SaveConfig(ConfigFile& file, ConfigRecord& record, const wxPoint* position, const wxSize* size,
                const wxString& name);

// Records name as the active configuration (Project) and writes nothing else.
void SetActiveConfig(ConfigFile& file, const wxString& name);

// The widths, in pixels, that the user gave the trace list's Row and Time columns by dragging;
// -1 for a column whose width follows the font. Key ColumnWidths in section Settings, "row
// time" as "64 -1".
struct ColumnWidths {
    int row = -1;
    int time = -1;
    bool operator==(const ColumnWidths&) const = default;
};

// The stored widths; -1 for a width that is missing, not a number or not above 0.
ColumnWidths LoadColumnWidths(const ConfigFile& file);
// Stores the widths. Widths that follow the font are not written where none are stored yet.
void SaveColumnWidths(ConfigFile& file, const ColumnWidths& widths);

// Names of the stored configurations in file order: sections whose names begin with exactly
// "p.", up to the first section with an empty name.
wxArrayString ListConfigs(const ConfigFile& file);

// Deletes the configuration's section. Project is left alone; a later load without a name then
// falls back to "Default".
void RemoveConfig(ConfigFile& file, const wxString& name);
