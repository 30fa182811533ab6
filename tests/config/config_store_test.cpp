// SPDX-License-Identifier: MIT
#include "config/config_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::FileSizeLimit;
using testing_support::SmallDisk;
using testing_support::TempDir;

// Three plain channels that compare member by member, so one assertion checks a whole colour. They
// are ints because the value -1, outside the range of a channel, has to fit.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// An invalid colour becomes -1,-1,-1, which no valid colour can equal. Alpha is dropped, so a test
// that cares about it must check it on the wxColour.
Rgb rgb_of(const wxColour& colour) {
    if (!colour.IsOk()) return {-1, -1, -1};
    return {colour.Red(), colour.Green(), colour.Blue()};
}

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// Rgb. A failed comparison then shows 255,128,64 instead of raw bytes.
void PrintTo(const Rgb& c, std::ostream* os) {
    *os << c.r << "," << c.g << "," << c.b;
}

// The colours expected from SetStartupFilters, in filter order. The array counts from 0 but the
// keys in the file count from 1, so the last entry belongs to fltColour5.
const Rgb kStartupColours[kFilterCount] = {
    {255, 0, 0}, {255, 128, 64}, {0, 128, 0}, {0, 0, 128}, {128, 0, 128}};

// GoogleTest builds a new fixture for each test, so no file or record passes from one test to
// another. Within a test the record lives through several loads, and what an earlier load left in
// it can matter.
class Store : public ::testing::Test {
  protected:
    // Loading leaves a filter's colour alone when its key is absent, so the record needs its
    // startup colours before the first load.
    Store() { SetStartupFilters(record); }

    // Replaces the whole file without going through the ConfigFile. The tests that call this and
    // then load rely on the ConfigFile seeing the new content.
    std::string ini(const std::string& content) { return dir.write("wxQuillscope.ini", content); }
    std::string content() const { return TempDir::read(path); }
    // An empty name leaves the choice to the Project key in [Settings]; a given name overrides
    // that key.
    void load(const wxString& name = wxString()) {
        LoadConfig(file, record, &position, &size, name);
    }

    // The order of these members matters: they are initialised as declared, path needs dir, and
    // file needs path.
    TempDir dir;
    std::string path = dir.file("wxQuillscope.ini");
    ConfigFile file{path};
    ConfigRecord record;
    // The 99s are neither the -1 of a missing geometry nor a value the tests store, so a load that
    // failed to set them would be noticed.
    wxPoint position{99, 99};
    wxSize size{99, 99};
};

TEST_F(Store, FirstStartWithoutAFile) {
    load();
    EXPECT_EQ(record.configName, "Default");
    EXPECT_EQ(record.Port, "");
    EXPECT_EQ(record.Baud, 0);
    EXPECT_EQ(record.MsgFiles, "");
    EXPECT_EQ(record.Tool, "");
    EXPECT_FALSE(record.AutoClear);
    EXPECT_EQ(record.fmtSigned, 0);
    EXPECT_EQ(record.fmtUnsigned, 1);
    EXPECT_EQ(record.fmtReal32, 0);
    EXPECT_EQ(record.fmtReal64, 0);
    EXPECT_FALSE(record.fltExclusive);
    EXPECT_TRUE(record.AutoReconnect);
    EXPECT_FALSE(record.pltShown);
    EXPECT_EQ(record.pltHeight, kDefaultPlotHeight);
    EXPECT_EQ(record.pltSeries, "");
    EXPECT_FALSE(record.pltSharedScale);
    EXPECT_FALSE(record.pltRowAxis);
    EXPECT_FALSE(record.dtlShown);
    for (int i = 0; i < kFilterCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(record.filters[i].enabled);
        EXPECT_EQ(record.filters[i].expression, "");
        EXPECT_EQ(rgb_of(record.filters[i].colour), kStartupColours[i]);
        // rgb_of ignores alpha, so opacity needs its own check.
        EXPECT_EQ(record.filters[i].colour.Alpha(), wxALPHA_OPAQUE);
    }
    // In wxWidgets -1,-1 is the default position or size, which leaves the placing to the toolkit.
    EXPECT_EQ(position, wxPoint(-1, -1));
    EXPECT_EQ(size, wxSize(-1, -1));
    EXPECT_FALSE(std::filesystem::exists(path));  // loading writes nothing
}

TEST_F(Store, FrameGeometry) {
    struct Case {
        const char* frame;
        int x, y, width, height;
    };
    // Each single space ends a field, a field without leading digits counts as 0, and fields after
    // the fourth are ignored. In "10  20 30 40" the double space makes an empty second field, so y
    // is 0, 20 and 30 become the size, and 40 is dropped. A number too large stops at the 32-bit
    // maximum. Only a wholly empty value gives -1 throughout.
    const Case cases[] = {
        {"1 2 3 4", 1, 2, 3, 4},
        {"10 20", 10, 20, 0, 0},
        {"-5 x7 3", -5, 0, 3, 0},
        {"12abc 3 4 5 6", 12, 3, 4, 5},
        {"10  20 30 40", 10, 0, 20, 30},
        {"99999999999 1 1 1", 2147483647, 1, 1, 1},
        {"", -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        ini(std::string("[Settings]\r\nFrame=") + c.frame + "\r\n");
        load();
        EXPECT_EQ(position, wxPoint(c.x, c.y));
        EXPECT_EQ(size, wxSize(c.width, c.height));
    }
    // The outputs are optional.
    LoadConfig(file, record, nullptr, nullptr, wxString());
}

TEST_F(Store, ColumnWidthsBesideTheGeometry) {
    struct Case {
        const char* stored;
        ColumnWidths widths;
    };
    // Unlike in Frame, a missing, zero or unreadable width becomes -1, not 0. So "0 x" gives -1
    // for both columns, and "80" sets the first and leaves the second at -1.
    const Case cases[] = {
        {"64 120", {64, 120}}, {"64 -1", {64, -1}}, {"0 x", {-1, -1}},
        {"80", {80, -1}},      {"", {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ini(std::string("[Settings]\r\nColumnWidths=") + c.stored + "\r\n");
        EXPECT_EQ(LoadColumnWidths(file), c.widths);
    }

    // Widths that follow the font cost no key in a file that has none; a set one is stored
    // and read back, and going back to the font's is stored too.
    ini("[Settings]\r\nFrame=1 2 300 400\r\n");
    SaveColumnWidths(file, {});
    EXPECT_EQ(content(), "[Settings]\r\nFrame=1 2 300 400\r\n");
    SaveColumnWidths(file, {72, -1});
    EXPECT_EQ(content(), "[Settings]\r\nFrame=1 2 300 400\r\nColumnWidths=72 -1\r\n");
    EXPECT_EQ(LoadColumnWidths(file), (ColumnWidths{72, -1}));
    SaveColumnWidths(file, {});
    EXPECT_EQ(LoadColumnWidths(file), ColumnWidths());
}

TEST_F(Store, OnlyConfigurationsWithAPortCountAsStored) {
    // Board has an empty Port, so its 9600 must not be loaded although Project names it. Default
    // is the last resort and is read even with an empty Port, which is why 300 is expected.
    ini("[Settings]\r\nProject=Board\r\n"
        "[p.Board]\r\nPort=\r\nBaud=9600\r\n"
        "[p.Bench]\r\nPort=COM4\r\nBaud=19200\r\n"
        "[p.Default]\r\nPort=\r\nBaud=300\r\n");
    load();  // Project names a section whose Port is empty
    EXPECT_EQ(record.configName, "Default");
    EXPECT_EQ(record.Baud, 300);

    load("Bench");
    EXPECT_EQ(record.configName, "Bench");
    EXPECT_EQ(record.Port, "COM4");
    load("bench");  // section names ignore case; the record keeps the given spelling
    EXPECT_EQ(record.configName, "bench");
    EXPECT_EQ(record.Baud, 19200);

    load("Nowhere");
    EXPECT_EQ(record.configName, "Default");

    ini("[Settings]\r\nProject=\r\n[p.Default]\r\nPort=COM1\r\n");
    load();
    EXPECT_EQ(record.configName, "Default");
    EXPECT_EQ(record.Port, "COM1");
}

// Many values differ from what a first start gives, such as AutoReconnect, false here and true
// there, so a key lost on the way would show. Filter index 2 keeps its startup state.
ConfigRecord sample_record() {
    ConfigRecord r;
    SetStartupFilters(r);
    r.Port = "dongle2";
    r.Baud = 230400;
    // The value begins with a quoted part but does not end with it, so a reader that strips outer
    // quotes must not touch this pair.
    r.MsgFiles = "\"My Project/msgs.h\" common.h";
    // Many INI dialects start a comment at a semicolon; here it has to stay part of the value.
    r.Tool = "flash.sh --port COM3; echo done";
    r.AutoClear = true;
    r.fmtSigned = 1;
    r.fmtUnsigned = 0;
    r.fmtReal32 = 1;
    r.fmtReal64 = 0;
    SetFilter(r.filters[0], true, "error", wxColour(255, 0, 0));
    // A valid expression on a disabled filter shows that the flag and the text are stored
    // independently.
    SetFilter(r.filters[1], false, "warn(ing)?", wxColour(255, 128, 64));
    SetFilter(r.filters[3], true, "x", wxColour());  // no colour: the key is not written
    SetFilter(r.filters[4], true, "time ?out", wxColour(1, 2, 3));
    r.fltExclusive = true;
    r.AutoReconnect = false;
    r.pltShown = true;
    r.pltHeight = 240;
    r.pltSeries = "0x0010:3 0x0012:1";
    r.pltSharedScale = true;
    r.pltRowAxis = true;
    r.dtlShown = true;
    return r;
}

// The comparison is byte for byte, so a new key, another key order or other line ends need a new
// golden file too. SaveConfig also writes the given name into the record, which is why it takes
// one that can be changed.
TEST_F(Store, FirstSaveMatchesTheGoldenFile) {
    ConfigRecord saved = sample_record();
    saved.Port = "COM3";
    saved.Baud = 115200;
    wxPoint where(10, 20);
    wxSize extent(800, 600);
    SaveConfig(file, saved, &where, &extent, "Board");
    EXPECT_EQ(saved.configName, "Board");
    // The macro is joined to the file name as adjacent literals, so the build must define it as a
    // quoted string.
    EXPECT_EQ(content(), TempDir::read(QUILLSCOPE_CONFIG_GOLDEN "/first_save.ini"));
}

TEST_F(Store, SaveThenLoadRoundTripsEveryField) {
    ConfigRecord saved = sample_record();
    // Inner double quotes, a hash sign, a non-ASCII letter and a trailing space are each easy to
    // lose in an INI file. The blank at the end is part of the test.
    saved.Tool = wxString::FromUTF8("sh -c \"echo 'Temp\xC3\xA9rature' # done\" ");
    SetFilter(saved.filters[2], true, wxString::FromUTF8("^\xC3\xA9t\xC3\xA9$"), wxColour(0, 0, 1));
    wxPoint where(-3, 4);
    wxSize extent(1024, 768);
    SaveConfig(file, saved, &where, &extent, "Board");

    // A different configuration in between proves that the load really reads.
    ConfigRecord other;
    SetStartupFilters(other);
    other.Port = "COM9";
    // This save makes Other the active configuration, so the load of Board below has to go by its
    // name. It passes no geometry, and the Frame stored with Board must survive it.
    SaveConfig(file, other, nullptr, nullptr, "Other");

    load("Board");
    EXPECT_EQ(position, where);
    EXPECT_EQ(size, extent);
    EXPECT_EQ(record.configName, "Board");
    EXPECT_EQ(record.Port, saved.Port);
    EXPECT_EQ(record.Baud, saved.Baud);
    EXPECT_EQ(record.MsgFiles, saved.MsgFiles);
    EXPECT_EQ(record.Tool, saved.Tool);
    EXPECT_EQ(record.AutoClear, saved.AutoClear);
    EXPECT_EQ(record.fmtSigned, saved.fmtSigned);
    EXPECT_EQ(record.fmtUnsigned, saved.fmtUnsigned);
    EXPECT_EQ(record.fmtReal32, saved.fmtReal32);
    EXPECT_EQ(record.fmtReal64, saved.fmtReal64);
    EXPECT_EQ(record.fltExclusive, saved.fltExclusive);
    EXPECT_EQ(record.AutoReconnect, saved.AutoReconnect);
    EXPECT_EQ(record.pltShown, saved.pltShown);
    EXPECT_EQ(record.pltHeight, saved.pltHeight);
    EXPECT_EQ(record.pltSeries, saved.pltSeries);
    EXPECT_EQ(record.pltSharedScale, saved.pltSharedScale);
    EXPECT_EQ(record.pltRowAxis, saved.pltRowAxis);
    EXPECT_EQ(record.dtlShown, saved.dtlShown);
    for (int i = 0; i < kFilterCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(record.filters[i].enabled, saved.filters[i].enabled);
        EXPECT_EQ(record.filters[i].expression, saved.filters[i].expression);
        // Filter 4 stored no colour and keeps the one it had.
        EXPECT_EQ(rgb_of(record.filters[i].colour),
                  i == 3 ? kStartupColours[3] : rgb_of(saved.filters[i].colour));
    }
    // The stored expression is in lower case and the searched text in upper case. A match shows
    // that loading compiled the expression and that case is ignored beyond ASCII.
    EXPECT_TRUE(record.filters[2].compiled.Search("\xC3\x89T\xC3\x89"));

    // Saving without a name keeps the current one and makes it active.
    load("Other");
    SaveConfig(file, record, nullptr, nullptr, wxString());
    EXPECT_EQ(file.GetString("Settings", "Project"), "Other");
    EXPECT_EQ(file.GetString("Settings", "Frame"), "-3 4 1024 768");  // no geometry given
}

TEST_F(Store, APlotHeightThatIsNoPositiveNumberLoadsTheDefault) {
    // A value too large for 32 bits falls back to the default here, whereas Frame stops at the
    // maximum. The smallest height accepted is 1.
    const struct {
        const char* stored;
        int32_t loaded;
    } cases[] = {{"1", 1},
                 {"300", 300},
                 {"0", kDefaultPlotHeight},
                 {"-20", kDefaultPlotHeight},
                 {"tall", kDefaultPlotHeight},
                 {"99999999999", kDefaultPlotHeight}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ini(std::string("[p.Default]\r\nPort=COM1\r\npltHeight=") + c.stored + "\r\n");
        load();
        EXPECT_EQ(record.pltHeight, c.loaded);
    }
}

TEST_F(Store, SavingUnchangedValuesDoesNotRewriteTheFile) {
    ConfigRecord saved = sample_record();
    // Without a colour here, the first save would write no fltColour4. The load would then keep
    // the fixture's startup colour, and the third save would add the key and rewrite the file.
    SetFilter(saved.filters[3], true, "x", *wxGREEN);  // loading gives every filter a colour
    wxPoint where(1, 2);
    wxSize extent(3, 4);
    SaveConfig(file, saved, &where, &extent, "Board");
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    SaveConfig(file, saved, &where, &extent, "Board");
    load();
    // Saving what was just loaded also checks that each value turns back into the very text it was
    // read from.
    SaveConfig(file, record, &position, &size, wxString());
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    // A save writes a temporary file that takes the place of the old one, so a rewrite shows as a
    // new inode even when the content is equal.
    EXPECT_EQ(before.st_ino, after.st_ino);
}

TEST_F(Store, ConfigurationWithoutColoursKeepsThePreviousOnes) {
    ini("[p.A]\r\nPort=COM1\r\nfltColour1=\"#102030\"\r\nfltColour5=\"#405060\"\r\n"
        "[p.B]\r\nPort=COM2\r\n");
    // The order counts: B has no colour keys, so it shows what A left in the record. Filters 1 and
    // 5 come from A, while filter 2 has had its startup colour since the fixture was built.
    load("A");
    load("B");
    EXPECT_EQ(rgb_of(record.filters[0].colour), (Rgb{0x10, 0x20, 0x30}));
    EXPECT_EQ(rgb_of(record.filters[1].colour), kStartupColours[1]);
    EXPECT_EQ(rgb_of(record.filters[4].colour), (Rgb{0x40, 0x50, 0x60}));
}

TEST_F(Store, InvalidExpressionLoadsDisabledAndIsSavedSo) {
    // A lone opening parenthesis does not compile, so the filter is off although its flag says 1.
    // The text is kept, and saving then stores the flag as 0. The valid second filter is not
    // affected.
    ini("[p.A]\r\nPort=COM1\r\nfltEnabled1=1\r\nfltExpr1=(\r\nfltEnabled2=1\r\nfltExpr2=ok\r\n");
    load("A");
    EXPECT_FALSE(record.filters[0].enabled);
    EXPECT_EQ(record.filters[0].expression, "(");
    EXPECT_TRUE(record.filters[1].enabled);
    SaveConfig(file, record, nullptr, nullptr, wxString());
    EXPECT_EQ(file.GetString("p.A", "fltEnabled1"), "0");
    EXPECT_EQ(file.GetString("p.A", "fltExpr1"), "(");
    EXPECT_EQ(file.GetString("p.A", "fltEnabled2"), "1");
}

TEST_F(Store, ColoursAreReadByTheToolkitAndWrittenInUpperCaseHex) {
    // A colour text that cannot be read makes the colour invalid, whereas an absent key, like
    // fltColour5 here, leaves the earlier colour.
    ini("[p.A]\r\nPort=COM1\r\nfltColour1=\"#00ff00\"\r\nfltColour2=rgb(1, 2, 3)\r\n"
        "fltColour3=navy\r\nfltColour4=no colour\r\n");
    load("A");
    EXPECT_EQ(rgb_of(record.filters[0].colour), (Rgb{0, 255, 0}));
    EXPECT_EQ(rgb_of(record.filters[1].colour), (Rgb{1, 2, 3}));
    EXPECT_TRUE(record.filters[2].colour.IsOk());
    EXPECT_FALSE(record.filters[3].colour.IsOk());
    EXPECT_EQ(rgb_of(record.filters[4].colour), kStartupColours[4]);

    SaveConfig(file, record, nullptr, nullptr, wxString());
    EXPECT_EQ(file.GetString("p.A", "fltColour1"), "#00FF00");
    EXPECT_EQ(file.GetString("p.A", "fltColour2"), "#010203");
    EXPECT_EQ(file.GetString("p.A", "fltColour4"), "no colour");  // an invalid colour is kept
    // The key was absent before; the startup colour 128,0,128 is now written out as hex.
    EXPECT_EQ(file.GetString("p.A", "fltColour5"), "#800080");
    // GetString returns the value without its outer quotes, so only the raw file can show that
    // they are written.
    EXPECT_NE(content().find("fltColour1=\"#00FF00\"\r\n"), std::string::npos);
}

TEST_F(Store, RemovingTheActiveConfigurationFallsBackToDefault) {
    record.Port = "COM5";
    SaveConfig(file, record, nullptr, nullptr, "Board");
    record.Port = "COM6";
    SaveConfig(file, record, nullptr, nullptr, "Bench");
    // The lower-case name still finds p.Bench. Project is left pointing at the removed section,
    // and it is the next load that falls back.
    RemoveConfig(file, "bench");
    EXPECT_EQ(file.GetString("Settings", "Project"), "Bench");
    EXPECT_EQ(file.GetSection(1), "p.Board");
    // An empty name marks the end of the sections: only Settings and p.Board are left.
    EXPECT_EQ(file.GetSection(2), "");
    load();
    EXPECT_EQ(record.configName, "Default");
    // The record still held COM6 from the save, so the load must clear the port and not just leave
    // it.
    EXPECT_EQ(record.Port, "");
}

TEST_F(Store, ListedNamesBeginWithLowerCasePDot) {
    // P.Hand is not listed because of its capital letter, and [p.] gives an empty name. The list
    // stops before p.Hidden, which stands behind a section with an empty name, the same answer
    // GetSection gives past the last section.
    ini("[Settings]\r\n[p.Board]\r\nPort=COM1\r\n[P.Hand]\r\nPort=COM2\r\n[p.]\r\n[p.Bench]\r\n"
        "[]\r\n[p.Hidden]\r\n");
    wxArrayString names = ListConfigs(file);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Board");
    EXPECT_EQ(names[1], "");
    EXPECT_EQ(names[2], "Bench");

    // The hand-made P.Hand is still read and written under the name Hand.
    load("Hand");
    EXPECT_EQ(record.configName, "Hand");
    EXPECT_EQ(record.Port, "COM2");
    record.Baud = 57600;
    SaveConfig(file, record, nullptr, nullptr, wxString());
    // The save finds the section without regard to case and keeps its header as spelled. A second
    // section [p.Hand] would raise the count checked below to four.
    EXPECT_NE(content().find("[P.Hand]\r\nPort=COM2\r\nBaud=57600\r\n"), std::string::npos);
    EXPECT_EQ(ListConfigs(file).size(), 3u);
}

TEST_F(Store, ListWithoutAFileIsEmpty) {
    EXPECT_TRUE(ListConfigs(file).empty());
}

TEST(SetFilter, EnabledOnlyWhenTickedNonEmptyAndCompiled) {
    struct Case {
        bool ticked;
        const char* expression;
        bool result, enabled;
    };
    // The result tells whether the expression is usable, not whether the filter is on. An empty
    // one gives true but stays disabled, and a broken one gives false even when unticked.
    const Case cases[] = {
        {true, "err(or)?", true, true}, {false, "err(or)?", true, false},
        {true, "", true, false},        {false, "", true, false},
        {true, "(", false, false},      {false, "[", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + (c.ticked ? " ticked" : ""));
        FilterEntry entry;
        // The entry starts enabled with a working expression, so anything the next call fails to
        // replace is visible.
        SetFilter(entry, true, "old", *wxBLUE);
        EXPECT_EQ(SetFilter(entry, c.ticked, c.expression, wxColour(1, 2, 3)), c.result);
        EXPECT_EQ(entry.enabled, c.enabled);
        EXPECT_EQ(entry.expression, c.expression);
        EXPECT_EQ(rgb_of(entry.colour), (Rgb{1, 2, 3}));
        // An entry never keeps the expression it had before.
        EXPECT_FALSE(entry.compiled.Search("old"));
    }
    FilterEntry entry;
    SetFilter(entry, true, "TimeOut", wxColour());
    EXPECT_TRUE(entry.compiled.Search("read timeout at 5 ms"));
}

}  // namespace

namespace {

// A full disk, or where no file system can be mounted a file size limit, fails every write of
// a save: the settings file keeps every byte, no temporary file stays, and with room again the
// next save writes the whole configuration.
// The lines of a section, its header included, up to the next header.
std::string section_text(const std::string& content, const std::string& header) {
    const size_t begin = content.find(header);
    if (begin == std::string::npos) return {};
    const size_t end = content.find("\r\n[", begin);
    // The match begins at the line break before the next header. Adding 2 keeps that CR LF and
    // leaves out the bracket: in "[A]\r\nk=v\r\n[B]" it is found at 8, and the first 10 characters
    // are returned. The last section runs to the end of the text.
    return content.substr(begin, end == std::string::npos ? std::string::npos : end + 2 - begin);
}

// A viewer killed while it saves (kill -9 at exit): every section is wholly old or wholly new,
// and the temporary file it leaves is removed by the next save.
TEST_F(Store, AKillDuringASaveLeavesEachSectionWhollyOldOrWhollyNew) {
    // The two records differ in many keys, so a section mixed from both would equal neither
    // reference text.
    ConfigRecord a = sample_record();
    ConfigRecord b = sample_record();
    b.Port = "/dev/ttyACM7";
    b.Baud = 9600;
    b.MsgFiles = "other.h";
    b.Tool = "make";
    b.AutoClear = false;
    b.fmtSigned = 0;
    b.fmtUnsigned = 1;
    b.fmtReal32 = 0;
    b.fmtReal64 = 1;
    for (int i = 0; i < kFilterCount; ++i)
        SetFilter(b.filters[i], i % 2 == 0, wxString::Format("b%d", i), wxColour(9, 9, i));
    b.fltExclusive = false;
    b.AutoReconnect = true;
    b.pltShown = false;
    b.pltHeight = 99;
    b.pltSeries = "0x0001:1";
    b.pltSharedScale = false;
    // A large file, so that the kills fall in the middle of writing it.
    std::string padding = "[pad]\r\n";
    // Each line takes 47 bytes plus its digits, which makes nearly 8 MB in all.
    for (int i = 0; i < 150000; ++i)
        padding += "line" + std::to_string(i) + "=" + std::string(40, 'p') + "\r\n";
    const wxPoint whereA(1, 2), whereB(3, 4);
    const wxSize sizeA(500, 400), sizeB(600, 300);
    std::string sections[2][2];  // [a or b][Settings or p.keep]
    for (int which = 0; which < 2; ++which) {
        // Both references start from the padding alone, so neither holds anything from the other
        // save.
        ini(padding);
        SaveConfig(file, which == 0 ? a : b, which == 0 ? &whereA : &whereB,
                   which == 0 ? &sizeA : &sizeB, "keep");
        sections[which][0] = section_text(content(), "[Settings]");
        sections[which][1] = section_text(content(), "[p.keep]");
    }
    // If both saves gave the same text, the comparisons in the loop would prove nothing.
    ASSERT_NE(sections[0][1], sections[1][1]);

    int cut = 0;
    for (int round = 0; round < 12; ++round) {
        const pid_t saver = fork();
        ASSERT_GE(saver, 0);
        if (saver == 0) {
            // The child must not leave this loop: it would go on running the test and its cleanup
            // beside the parent, and could delete the shared folder. SIGKILL ends it without
            // running destructors.
            for (;;) {
                SaveConfig(file, a, &whereA, &sizeA, "keep");
                SaveConfig(file, b, &whereB, &sizeB, "keep");
            }
        }
        // The remainder is taken before the addition, so the wait lies between 20 and 80 ms. Round
        // 0 waits 20000 microseconds and round 8 waits 23352, because 63352 leaves 3352. The kills
        // thus hit different moments of a save.
        usleep(static_cast<useconds_t>(20000 + 7919 * round % 60000));
        kill(saver, SIGKILL);
        // Once this returns the child is gone, so no write can still be under way when the file is
        // read.
        ASSERT_EQ(waitpid(saver, nullptr, 0), saver);
        const std::string now = content();
        SCOPED_TRACE(round);
        // The sections are compared one by one, since a kill between two writes may leave one from
        // a and the other from b.
        for (int part = 0; part < 2; ++part) {
            const std::string text = section_text(now, part == 0 ? "[Settings]" : "[p.keep]");
            EXPECT_TRUE(text == sections[0][part] || text == sections[1][part]) << text;
        }
        EXPECT_NE(now.find(padding), std::string::npos);
        // Counts the rounds with a second file in the folder. The number is only printed, because
        // timing decides whether a kill hits a write.
        cut += TempDir::names(dir.path().string()).size() > 1;
    }
    std::cout << cut << " of 12 kills left a temporary file\n";
    b.Baud = 1200;  // a change, so that the next save writes
    SaveConfig(file, b, nullptr, nullptr, "keep");
    EXPECT_EQ(TempDir::names(dir.path().string()), std::vector<std::string>{"wxQuillscope.ini"});
}

TEST(FullDisk, ASaveLeavesTheSettingsFileWholeAndTheNextSaveWritesIt) {
    const std::string original =
        "[Settings]\r\nFrame=1 2 300 400\r\nProject=Board\r\n"
        "[p.Board]\r\nPort=/dev/ttyUSB0\r\nBaud=9600\r\n"
        "[p.Other]\r\nPort=/dev/ttyACM0\r\nTool=make flash\r\n";
    SmallDisk disk(64 * 1024);
    const std::string path = disk.File("wxQuillscope.ini");
    std::unique_ptr<FileSizeLimit> limit;
    // The temporary stream is closed at the end of this statement, so the original is complete
    // before the disk is filled or the limit set.
    std::ofstream(path, std::ios::binary) << original;
    if (disk.Mounted()) {
        ASSERT_TRUE(disk.Fill());
    } else {
        limit = std::make_unique<FileSizeLimit>(64);
        std::cout << "no small disk (" << disk.Reason() << "): a file size limit instead\n";
    }

    ConfigFile file(path);
    std::vector<std::string> reports;
    file.SetReport([&](const char* message, const char*) { reports.emplace_back(message); });
    ConfigRecord record;
    SetStartupFilters(record);
    wxPoint position;
    wxSize size;
    // Loading has to work without free space. It also supplies the size 300 by 400 that the last
    // save is expected to write.
    LoadConfig(file, record, &position, &size, wxString());
    ASSERT_EQ(record.Port, "/dev/ttyUSB0");
    record.Baud = 115200;
    record.MsgFiles = "firmware.h";
    position = wxPoint(50, 60);
    SaveConfig(file, record, &position, &size, wxString());

    EXPECT_EQ(TempDir::read(path), original);
    // On the small disk the filler is the second name. One name more would be a temporary file
    // left by the failed save.
    EXPECT_EQ(TempDir::names(disk.Folder()).size(), disk.Mounted() ? 2u : 1u)
        << "the settings file and the filler only";
    ASSERT_FALSE(reports.empty());
    // Only the first report is compared, so the test does not depend on how many more the same
    // save gives.
    EXPECT_EQ(reports[0], "Failed to write the temporary file");

    // Room must be back before the next save. Resetting an empty pointer does nothing, so this
    // line also fits the case where the small disk was used.
    limit.reset();
    disk.Free();
    // The same ConfigFile and record are used again: the failed save must leave both fit for
    // another try, with the changes still in the record.
    SaveConfig(file, record, &position, &size, wxString());
    const std::string saved = TempDir::read(path);
    EXPECT_NE(saved.find("Frame=50 60 300 400\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Baud=115200\r\nMsgFiles=firmware.h\r\n"), std::string::npos);
    // The configuration that was not saved must come through the rewrite unchanged.
    EXPECT_NE(saved.find("[p.Other]\r\nPort=/dev/ttyACM0\r\nTool=make flash\r\n"),
              std::string::npos);
}

}  // namespace
