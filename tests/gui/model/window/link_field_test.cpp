// SPDX-License-Identifier: MIT
#include "gui/model/window/link_field.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace {

// Checks the text, tool tip and light that MakeLinkField builds from the session's text, a reason
// and a diagnosis, and the port names that go into them. The diagnoses are made by hand in judged,
// so no link has to run. While the link receives, the diagnosis adds to the text and sets the
// light; when it is down, the session's text and reason count instead. ShortPortName is handed the
// resolved path and needs no device, while ResolvedPortPath is tried on a real symbolic link.
LinkDiagnosis judged(LinkHealth health, const char* text, uint32_t quietMs = 0) {
    LinkDiagnosis d;
    d.health = health;
    d.text = text;
    d.quietMs = quietMs;
    return d;
}

TEST(LinkField, AddsTheDoctorsWordsAndLightWhileReceiving) {
    const wxString listening = "Listening at /dev/ttyUSB0 : 115200";
    // Only the no-data row sets quietMs: its 12400 ms appear in the suffix as whole seconds, 12 s.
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
        // The suffixes hold a dash outside ASCII, so they are decoded as UTF-8 whatever the
        // locale.
        EXPECT_EQ(field.text, listening + wxString::FromUTF8(c.suffix));
        EXPECT_EQ(field.tip, wxString::FromUTF8(c.diagnosis.text));
        EXPECT_EQ(field.light, c.light);
    }
}

TEST(LinkField, ADownLinkShowsTheSessionsTextAndReason) {
    // While receiving, this diagnosis would add a suffix and light the problem colour; here it
    // must change nothing.
    const LinkDiagnosis stale = judged(LinkHealth::kUndecodable, "Bytes arrive");
    LinkField field = MakeLinkField("Paused", "", false, true, stale);
    EXPECT_EQ(field.text, "Paused");
    EXPECT_EQ(field.light, LinkLight::kOff);
    // The same diagnosis, but the fourth argument is now false: that turns the light from off, as
    // for the pause above, to a problem.
    field =
        MakeLinkField("Failed to open port /dev/ttyUSB0", "Permission denied", false, false, stale);
    EXPECT_EQ(field.text, "Failed to open port /dev/ttyUSB0");
    EXPECT_EQ(field.tip, "Permission denied");
    EXPECT_EQ(field.light, LinkLight::kProblem);
    // The off light has no valid colour, so a caller has to check IsOk before painting with it.
    EXPECT_FALSE(LinkLightColour(LinkLight::kOff).IsOk());
    EXPECT_TRUE(LinkLightColour(LinkLight::kProblem).IsOk());
}

// The state first, the port by its short name, the full name in the tool tip.
TEST(LinkField, TheStateComesFirstAndThePortByItsShortName) {
    const wxString byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    const LinkPortNames port{byId, "ttyUSB0"};
    const LinkDiagnosis waiting = judged(LinkHealth::kWaiting, "Waiting for data");
    const struct {
        wxString text;
        bool receiving;
        const char* shown;
    } cases[] = {
        {"Listening at " + byId + " : 115200", true, "Listening at ttyUSB0 : 115200"},
        {"Port " + byId + " lost, reconnecting", false, "Lost, reconnecting: ttyUSB0"},
        {"Port " + byId + " lost", false, "Lost: ttyUSB0"},
        {"Failed to open port " + byId, false, "Failed to open port ttyUSB0"},
        {"Paused", false, "Paused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // The reason is given in every row, also while receiving, and then takes the place of the
        // diagnosis's words in the tip.
        const LinkField field =
            MakeLinkField(c.text, "No such device", c.receiving, false, waiting, port);
        EXPECT_EQ(field.text, c.shown);
        EXPECT_EQ(field.tip, "Port: " + byId + "\nNo such device");
    }
    // Without a reason the tip ends after the port, with no empty second line.
    EXPECT_EQ(MakeLinkField("Paused", "", false, true, waiting, port).tip, "Port: " + byId);
}

TEST(LinkField, ShortPortNames) {
    // A resolved path wins over the port's own name. The shortened name keeps 11 characters in
    // front and 12 at the end around the ellipsis, 24 in all.
    const struct {
        const char* port;
        const char* resolved;
        const char* shown;
    } cases[] = {
        {"/dev/ttyUSB0", "", "ttyUSB0"},
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "/dev/ttyUSB3",
         "ttyUSB3"},
        // Unplugged, nothing to resolve: the last component, shortened in its middle.
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "",
         "usb-FTDI_FT\u2026I-if00-port0"},
        {"/dev/pts/3", "", "pts/3"},
        {"/tmp/link", "/dev/pts/7", "pts/7"},
        {"dongle2", "", "dongle2"},
        {"/home/me/fifo", "", "/home/me/fifo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortPortName(c.port, c.resolved), wxString::FromUTF8(c.shown)) << c.port;
}

TEST(LinkField, APortsLinkResolvesToItsDevice) {
    testing_support::TempDir dir;
    const std::string link = dir.file("port0");
    ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
    EXPECT_EQ(ResolvedPortPath(link), "/dev/null");
    // An empty result means there is nothing to resolve, the same value the rows above pass to
    // ShortPortName.
    EXPECT_EQ(ResolvedPortPath("/dev/null"), "") << "no link";
    EXPECT_EQ(ResolvedPortPath(dir.file("gone")), "");
    EXPECT_EQ(ResolvedPortPath("dongle"), "");
}

}  // namespace
