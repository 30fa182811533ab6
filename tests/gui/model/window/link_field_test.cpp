// SPDX-License-Identifier: MIT
#include "gui/model/window/link_field.h"

#include <gtest/gtest.h>

namespace {

LinkDiagnosis judged(LinkHealth health, const char* text, uint32_t quietMs = 0) {
    LinkDiagnosis d;
    d.health = health;
    d.text = text;
    d.quietMs = quietMs;
    return d;
}

TEST(LinkField, AddsTheDoctorsWordsAndLightWhileReceiving) {
    const wxString listening = "Listening at /dev/ttyUSB0 : 115200";
    const struct {
        LinkDiagnosis diagnosis;
        const char* suffix;
        LinkLight light;
    } cases[] = {
        {judged(LinkHealth::kWaiting, "Waiting for data on /dev/ttyUSB0"), "", LinkLight::kOff},
        {judged(LinkHealth::kDecoding, "Receiving and decoding"), "", LinkLight::kGood},
        {judged(LinkHealth::kNoData, "No data for 12 s", 12400), " — no data for 12 s",
         LinkLight::kProblem},
        {judged(LinkHealth::kUndecodable, "Bytes arrive"), " — bytes do not decode",
         LinkLight::kProblem},
        {judged(LinkHealth::kLosingBytes, "42 bytes lost"), " — bytes lost", LinkLight::kWarning},
        {judged(LinkHealth::kNoTexts, "38 % of messages"), " — messages without texts",
         LinkLight::kWarning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.diagnosis.text);
        const LinkField field = MakeLinkField(listening, "", true, false, c.diagnosis);
        EXPECT_EQ(field.text, listening + wxString::FromUTF8(c.suffix));
        EXPECT_EQ(field.tip, wxString::FromUTF8(c.diagnosis.text));
        EXPECT_EQ(field.light, c.light);
    }
}

TEST(LinkField, ADownLinkShowsTheSessionsTextAndReason) {
    const LinkDiagnosis stale = judged(LinkHealth::kUndecodable, "Bytes arrive");
    LinkField field = MakeLinkField("Paused", "", false, true, stale);
    EXPECT_EQ(field.text, "Paused");
    EXPECT_EQ(field.light, LinkLight::kOff);
    field =
        MakeLinkField("Failed to open port /dev/ttyUSB0", "Permission denied", false, false, stale);
    EXPECT_EQ(field.text, "Failed to open port /dev/ttyUSB0");
    EXPECT_EQ(field.tip, "Permission denied");
    EXPECT_EQ(field.light, LinkLight::kProblem);
    EXPECT_FALSE(LinkLightColour(LinkLight::kOff).IsOk());
    EXPECT_TRUE(LinkLightColour(LinkLight::kProblem).IsOk());
}

}  // namespace
