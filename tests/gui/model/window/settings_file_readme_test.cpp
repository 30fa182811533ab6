// SPDX-License-Identifier: MIT
// The README's table of the settings file's keys (which the wxQuillscope.ini(5) page takes
// too) names every key the viewer writes, and no other.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "config/config_file.h"
#include "config/config_store.h"
#include "gui/model/files/dialog_folders.h"
#include "gui/model/files/flight_recorder.h"
#include "tests/support/temp_dir.h"

namespace {

using Keys = std::set<std::string>;  // "Settings Frame", "p.NAME Port", ...

// The keys of the table marked for the page: "`a`, `b`" names two keys, "`x1` .. `x5`" five.
Keys ReadmeKeys() {
    std::ifstream readme(QUILLSCOPE_SOURCE_DIR "/README.md");
    std::string line;
    while (std::getline(readme, line) && line != "<!-- readme-table: wxQuillscope.ini.5 keys -->") {
    }
    Keys keys;
    const std::regex row(R"(^\| `([^`]+)` \| (.*?) \| .*\|$)");
    const std::regex range(R"(`([A-Za-z]+)(\d)` \.\. `\1(\d)`)");
    const std::regex name("`([A-Za-z][A-Za-z0-9]*)`");
    int rows = 0;
    while (std::getline(readme, line) && line.starts_with("|")) {
        std::smatch cells;
        if (++rows <= 2 || !std::regex_match(line, cells, row)) continue;  // heading, rule
        const std::string section = cells[1];
        std::string names = cells[2];
        std::smatch match;
        if (std::regex_search(names, match, range)) {
            for (int i = std::stoi(match[2]); i <= std::stoi(match[3]); ++i)
                keys.insert(section + " " + match[1].str() + std::to_string(i));
            continue;
        }
        for (std::sregex_iterator it(names.begin(), names.end(), name), end; it != end; ++it)
            keys.insert(section + " " + (*it)[1].str());
    }
    return keys;
}

// The keys in a settings file, a configuration's section named p.NAME.
Keys FileKeys(const std::string& path) {
    std::ifstream file(path);
    std::string line, section;
    Keys keys;
    while (std::getline(file, line)) {
        if (line.starts_with("[")) {
            section = line.substr(1, line.find(']') - 1);
            if (section.starts_with("p.")) section = "p.NAME";
        } else if (const size_t equals = line.find('='); equals != std::string::npos) {
            keys.insert(section + " " + line.substr(0, equals));
        }
    }
    return keys;
}

std::string Listed(const Keys& keys) {
    std::string text;
    for (const std::string& key : keys)
        text += "\n  " + key;
    return text;
}

TEST(SettingsFileReadme, TheTableNamesEveryKeyTheViewerWrites) {
    testing_support::TempDir dir;
    const std::string ini = dir.file("wxQuillscope.ini");
    {
        // Everything the viewer writes: a configuration with every filter set, the window's
        // geometry, the column widths, both dialog folders and the recorder's keys.
        ConfigFile file(ini);
        ConfigRecord record;
        record.Port = "/dev/ttyUSB0";
        SetStartupFilters(record);
        for (FilterEntry& filter : record.filters)
            SetFilter(filter, true, "error", filter.colour);
        const wxPoint position(10, 20);
        const wxSize size(800, 600);
        SaveConfig(file, record, &position, &size, "Rig");
        SaveColumnWidths(file, ColumnWidths{60, 90});
        RememberFolderOf(file, kTraceFolderKey, dir.file("run.trace"));
        RememberFolderOf(file, kMessageFileFolderKey, dir.file("fw.h"));
        ShowRecordingKeys(file);
    }
    const Keys readme = ReadmeKeys();
    const Keys written = FileKeys(ini);
    ASSERT_FALSE(readme.empty()) << "the README has no table of the settings file's keys";
    Keys missing, unknown;
    for (const std::string& key : written)
        if (!readme.contains(key)) missing.insert(key);
    for (const std::string& key : readme)
        if (!written.contains(key)) unknown.insert(key);
    EXPECT_TRUE(missing.empty()) << "written, but not in the README:" << Listed(missing);
    EXPECT_TRUE(unknown.empty()) << "in the README, but never written:" << Listed(unknown);
}

}  // namespace
