// SPDX-License-Identifier: MIT
// The link field of the main window's status bar: the session's link text ("Listening at PORT
// : BAUD", "Paused", "Failed to open port PORT", ...) with the state first and the port by its
// short name ("Lost, reconnecting: ttyUSB0" for "Port /dev/serial/by-id/usb-...-port0 lost,
// reconnecting") and, while the link doctor finds a problem, a few words of it after a dash
// ("Listening at ttyUSB0 : 115200 — no data for 12 s"); a light beside it in the colour of the
// state; and the tool tip: the port's full name, then the system's reason when there is one,
// else the doctor's sentence.
//
// Plain functions; any thread. ResolvedPortPath looks at the file system.
#pragma once

#include <wx/colour.h>
#include <wx/string.h>

#include <cstdint>
#include <string>
#include <vector>

#include "diagnosis/link_doctor.h"

enum class LinkLight : uint8_t {
    kOff,      // paused, searching, nothing to judge yet
    kGood,     // receiving and decoding
    kWarning,  // bytes lost, messages without texts
    kProblem,  // no data, bytes that do not decode, a port that failed or was lost
};

struct LinkField {
    wxString text;
    wxString tip;
    LinkLight light = LinkLight::kOff;
};

// The port a link text names: its full name as configured, and the short name to show.
struct LinkPortNames {
    wxString full;
    wxString shortName;
};

// linkText and reason: the session's. receiving: the link is open and reception runs; quiet:
// the link is down on purpose (paused by the user, or searching for the rate). port: the
// configured port (none: the text as it stands).
LinkField MakeLinkField(const wxString& linkText, const wxString& reason, bool receiving,
                        bool quiet, const LinkDiagnosis& diagnosis, const LinkPortNames& port = {});

// The short name of a port: the device that resolved (the path a link such as
// /dev/serial/by-id/usb-FTDI_..-port0 leads to, empty when it led nowhere) or else the port,
// either without "/dev/" ("ttyUSB0", "pts/3"); a name still longer than 24 characters keeps its
// last component, shortened in its middle with "…" to 24.
wxString ShortPortName(const wxString& port, const wxString& resolved);

// The device a port's name leads to through symbolic links ("/dev/ttyUSB0"), empty when the
// name is no link or leads to nothing.
std::string ResolvedPortPath(const std::string& port);

// The texts the link field shows for a port at its widest (listening with the doctor's longest
// words, lost, failed to open, searching for the rate), so that the field, and with it the
// time-line beside it, keeps one width as the state changes.
std::vector<wxString> LinkFieldSamples(const wxString& shortPort, int32_t baud);

// Green, amber, red; no colour (invalid) for kOff.
wxColour LinkLightColour(LinkLight light);
