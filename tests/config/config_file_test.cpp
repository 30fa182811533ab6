// SPDX-License-Identifier: MIT
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;

// Checks ConfigFile against the real bytes of an ini file: the tests write through one side, the
// object or the file, and read through the other. Each test gets its own folder, path and object,
// so none sees another's settings.
class ConfigFileTest : public ::testing::Test {
  protected:
    // Members are initialised in this order: path needs dir, and file needs path.
    TempDir dir;
    std::string path = dir.file("wxQuillscope.ini");
    ConfigFile file{path};
};

TEST_F(ConfigFileTest, TextsAreUtf8InTheFile) {
    // The final "C" is a literal of its own, as it would otherwise count as a digit of the hex
    // escape before it.
    const wxString value = wxString::FromUTF8(
        "Temp\xC3\xA9rature \xE2\x82\xAC 5 \xC2\xB0"
        "C");
    const wxString section = wxString::FromUTF8("p.B\xC3\xBCro");
    ASSERT_TRUE(file.PutString(section, "Tool", value));
    EXPECT_EQ(TempDir::read(path),
              "[p.B\xC3\xBCro]\r\nTool=Temp\xC3\xA9rature \xE2\x82\xAC 5 \xC2\xB0"
              "C\r\n");
    EXPECT_EQ(file.GetString(section, "Tool"), value);
    EXPECT_EQ(file.GetSection(0), section);
    EXPECT_EQ(file.GetString(section, "Missing", value), value);
}

// A hand-edited file in Latin-1, a port or a header whose path is in another encoding: a value
// that is read and written again keeps its bytes. (That the viewer opens such a path as it
// stands is tested where the toolkit's file-name conversion is set up: the GUI tests.)
TEST_F(ConfigFileTest, BytesThatAreNotUtf8KeepTheirValues) {
    const char* const values[] = {
        "Caf\xE9",  // Latin-1
        "/dev/serial/by-id/usb-\xFF\xFE"
        "0",                      // no UTF-8 at all
        "\xC3\xA9 and \xE9",      // valid UTF-8 beside a stray byte
        "cut\xE2\x82",            // a character cut short at the end
        "\xED\xA0\x80 \xC0\x80",  // a surrogate and an overlong form
    };
    for (const char* bytes : values) {
        SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
        dir.write("wxQuillscope.ini", std::string("[S]\r\nk=") + bytes + "\r\n");
        const wxString value = file.GetString("S", "k");
        ASSERT_TRUE(file.PutString("S", "j", "1"));  // the file is written again
        ASSERT_TRUE(file.PutString("S", "k", value));
        EXPECT_EQ(TempDir::read(path), std::string("[S]\r\nk=") + bytes + "\r\nj=1\r\n");
    }
}

TEST_F(ConfigFileTest, LongValueIsCutToWholeCharacters) {
    wxString euros;
    for (int i = 0; i < 200; ++i)
        euros += wxString::FromUTF8("\xE2\x82\xAC");
    ASSERT_TRUE(file.PutString("S", "k", euros));
    wxString back = file.GetString("S", "k");
    // 200 signs of 3 bytes make 600, but a line leaves 511 - 4 = 507 for the value, so 169 signs
    // come back.
    EXPECT_EQ(back.length(), (511u - 2 - 2) / 3);  // "k=" and CR LF
    EXPECT_TRUE(euros.StartsWith(back));
}

TEST_F(ConfigFileTest, NumbersFlagsAndSections) {
    ASSERT_TRUE(file.PutLong("S", "n", -12));
    ASSERT_TRUE(file.PutBool("S", "yes", true));
    ASSERT_TRUE(file.PutBool("S", "no", false));
    ASSERT_TRUE(file.PutString("T", "k", "v"));
    EXPECT_EQ(TempDir::read(path), "[S]\r\nn=-12\r\nyes=1\r\nno=0\r\n[T]\r\nk=v\r\n");
    EXPECT_EQ(file.GetLong("S", "n", 0), -12);
    EXPECT_EQ(file.GetLong("S", "missing", 7), 7);
    EXPECT_TRUE(file.GetBool("S", "yes", false));
    EXPECT_FALSE(file.GetBool("S", "no", true));
    EXPECT_TRUE(file.GetBool("S", "missing", true));
    EXPECT_EQ(file.GetSection(1), "T");
    // The lower-case name has to find [S], and its keys go with it.
    ASSERT_TRUE(file.DeleteSection("s"));
    EXPECT_EQ(TempDir::read(path), "[T]\r\nk=v\r\n");
    EXPECT_EQ(file.GetPath(), wxString(path));
}

TEST_F(ConfigFileTest, RefusedAndFailedWritesReturnFalseAndReport) {
    std::vector<std::string> reports;
    // Keeps only the message of each report; the detail is ignored.
    file.SetReport([&](const char* message, const char*) { reports.push_back(message); });
    ASSERT_TRUE(file.PutString("S", "k", "v"));
    EXPECT_FALSE(file.PutString("S", "k", "two\nlines"));
    EXPECT_FALSE(file.PutString("a]b", "k", "v"));
    // Both refusals leave the file as the first write made it.
    EXPECT_EQ(TempDir::read(path), "[S]\r\nk=v\r\n");

    // This object has no report set, so the list below still holds just the two refusals.
    ConfigFile nowhere(dir.file("missing/folder/x.ini"));
    EXPECT_FALSE(nowhere.PutString("S", "k", "v"));
    EXPECT_EQ(nowhere.GetString("S", "k", "dflt"), "dflt");
    EXPECT_EQ(reports, (std::vector<std::string>{"Refused a text holding a line break",
                                                 "Refused a section name holding ]"}));
}

}  // namespace
