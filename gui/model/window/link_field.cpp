// SPDX-License-Identifier: MIT
#include "gui/model/window/link_field.h"

namespace {

// The field's few words of a problem; empty for the states that are none.
wxString ShortWords(const LinkDiagnosis& d) {
    // The words are added to the link text by MakeLinkField, and an empty result adds nothing
    // there, not even the dash.
    switch (d.health) {
        case LinkHealth::kNoData:
            // Whole seconds, rounded down: 5999 ms shows as 5 s.
            return wxString::Format("no data for %u s", static_cast<unsigned>(d.quietMs / 1000));
        case LinkHealth::kUndecodable:
            return "bytes do not decode";
        case LinkHealth::kLosingBytes:
            return "bytes lost";
        case LinkHealth::kNoTexts:
            return "messages without texts";
        case LinkHealth::kWaiting:
        case LinkHealth::kDecoding:
            break;
    }
    return {};
}

LinkLight LightOf(LinkHealth health) {
    switch (health) {
        case LinkHealth::kDecoding:
            return LinkLight::kGood;
        case LinkHealth::kLosingBytes:
        case LinkHealth::kNoTexts:
            return LinkLight::kWarning;
        case LinkHealth::kNoData:
        case LinkHealth::kUndecodable:
            return LinkLight::kProblem;
        case LinkHealth::kWaiting:
            break;
    }
    return LinkLight::kOff;
}

}  // namespace

// The diagnosis counts only while receiving. Otherwise the light depends on quiet alone, and the
// tip on the reason and the port.
LinkField MakeLinkField(const wxString& linkText, const wxString& reason, bool receiving,
                        bool quiet, const LinkDiagnosis& diagnosis, const LinkPortNames& port) {
    LinkField field;
    field.text = linkText;
    wxString rest;
    if (!port.full.empty()) {
        // StartsWith fills rest only when the prefix matches. The space after the name keeps
        // ttyUSB1 from matching ttyUSB10. "Port /dev/ttyUSB0 lost, reconnecting" becomes "Lost,
        // reconnecting: ttyUSB0" when that is the short name.
        if (linkText.StartsWith("Port " + port.full + " ", &rest) && !rest.empty()) {
            // "Port P lost, reconnecting": the state first, then the port.
            field.text = rest.Left(1).Upper() + rest.Mid(1) + ": " + port.shortName;
        } else {
            // Only the first occurrence is replaced.
            field.text.Replace(port.full, port.shortName, false);
        }
    }
    wxString tip = reason;
    if (!receiving) {
        field.light = quiet ? LinkLight::kOff : LinkLight::kProblem;
    } else {
        const wxString words = ShortWords(diagnosis);
        // FromUTF8, because a plain literal would be converted by the current locale and the dash
        // could be lost.
        if (!words.empty()) field.text += wxString::FromUTF8(" — ") + words;
        // A given reason goes before the diagnosis's text.
        if (tip.empty()) tip = wxString::FromUTF8(diagnosis.text);
        field.light = LightOf(diagnosis.health);
    }
    // The full name goes first, since the field itself may show only the short one.
    field.tip = port.full.empty() ? tip : "Port: " + port.full + (tip.empty() ? "" : "\n" + tip);
    return field;
}

wxString ShortPortName(const wxString& port, const wxString& resolved) {
    constexpr size_t kLongest = 24;
    wxString name = resolved.empty() ? port : resolved;
    name.StartsWith("/dev/", &name);
    // A name of just "/dev/" leaves nothing, so the port is shown as given.
    if (name.empty()) return port;
    if (name.length() <= kLongest) return name;
    // Folders are dropped only when the name is too long with them.
    name = name.AfterLast('/');
    if (name.length() <= kLongest) return name;
    // Keeps 11 characters of the head and 12 of the tail around the ellipsis, 24 in all.
    const size_t head = (kLongest - 1) / 2;
    return name.Left(head) + wxString::FromUTF8("…") + name.Right(kLongest - 1 - head);
}

// These repeat the wording that ShortWords and MakeLinkField produce, the second in its
// turned-round form, so a change of wording there has to be made here too.
std::vector<wxString> LinkFieldSamples(const wxString& shortPort, int32_t baud) {
    return {
        wxString::Format("Listening at %s : %d", shortPort, baud) +
            wxString::FromUTF8(" — messages without texts"),
        "Lost, reconnecting: " + shortPort,
        "Failed to open port " + shortPort,
        "Finding the baud rate of " + shortPort,
    };
}

wxColour LinkLightColour(LinkLight light) {
    switch (light) {
        case LinkLight::kGood:
            return wxColour(0x2e, 0xa0, 0x43);
        case LinkLight::kWarning:
            return wxColour(0xe0, 0x9a, 0x00);
        case LinkLight::kProblem:
            return wxColour(0xd0, 0x21, 0x21);
        case LinkLight::kOff:
            break;
    }
    // kOff gives a colour whose IsOk is false, so a caller must test it before drawing.
    return wxColour();
}
