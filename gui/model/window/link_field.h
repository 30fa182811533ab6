// SPDX-License-Identifier: MIT
// The link field of the main window's status bar: the session's link text ("Listening at PORT
// : BAUD", "Paused", "Failed to open port PORT", ...) and, while the link doctor finds a
// problem, a few words of it after a dash ("Listening at /dev/ttyUSB0 : 115200 — no data for
// 12 s"); a light beside it in the colour of the state; and the tool tip: the system's reason
// when there is one, else the doctor's sentence.
//
// Plain function; any thread.
#pragma once

#include <wx/colour.h>
#include <wx/string.h>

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

// linkText and reason: the session's. receiving: the link is open and reception runs; quiet:
// the link is down on purpose (paused by the user, or searching for the rate).
LinkField MakeLinkField(const wxString& linkText, const wxString& reason, bool receiving,
                        bool quiet, const LinkDiagnosis& diagnosis);

// Green, amber, red; no colour (invalid) for kOff.
wxColour LinkLightColour(LinkLight light);
