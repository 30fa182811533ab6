// SPDX-License-Identifier: MIT
#include "gui/model/window/link_field.h"

namespace {

// The field's few words of a problem; empty for the states that are none.
wxString ShortWords(const LinkDiagnosis& d) {
    switch (d.health) {
        case LinkHealth::kNoData:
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

LinkField MakeLinkField(const wxString& linkText, const wxString& reason, bool receiving,
                        bool quiet, const LinkDiagnosis& diagnosis) {
    LinkField field;
    field.text = linkText;
    field.tip = reason;
    if (!receiving) {
        field.light = quiet ? LinkLight::kOff : LinkLight::kProblem;
        return field;
    }
    const wxString words = ShortWords(diagnosis);
    if (!words.empty()) field.text += wxString::FromUTF8(" — ") + words;
    if (field.tip.empty()) field.tip = wxString::FromUTF8(diagnosis.text);
    field.light = LightOf(diagnosis.health);
    return field;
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
    return wxColour();
}
