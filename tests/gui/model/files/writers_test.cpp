// SPDX-License-Identifier: MIT
// Every writer of the viewer against names that are no file: each is refused with its reason
// and left as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "capture/capture_writer.h"
#include "config/tinycfg.h"
#include "gui/model/files/trace_file.h"
#include "gui/model/plot/plot.h"
#include "gui/model/plot/plot_export.h"
#include "gui/model/plot/plot_series.h"
#include "gui/model/rows/row_store.h"
#include "tests/support/temp_dir.h"

namespace {

using testing_support::TempDir;
namespace fs = std::filesystem;

using Writer = std::function<bool(const std::string& path, std::string& reason)>;

// Crosses four writers with four kinds of name, a device node, a pipe and a link to each, and
// gives every pair a temporary directory of its own. The writers report failure in different ways,
// so each is wrapped to one signature that returns false and fills in a reason. The name is made
// first, then the directory is listed, and only then does the writer run. Afterwards the reason,
// the type of the name and the listing must show a refusal that left nothing changed.
TEST(Writers, NoWriterReplacesADeviceOrAPipe) {
    const RowStore rows;
    const struct {
        const char* what;
        Writer write;
    } writers[] = {
        {"trace save",
         [&](const std::string& path, std::string& reason) {
             return SaveTraceFile(path, rows,
                                  [&](const TraceFileError& error) { reason = error.reason; });
         }},
        {"capture save",
         [](const std::string& path, std::string& reason) {
             // A refusal may come from either call: once Begin has failed, the && skips Commit, so
             // the reason Begin gave is the one that is checked.
             capture::CaptureFile file;
             return file.Begin(path, reason) && file.Commit(reason);
         }},
        {"plot export",
         [&](const std::string& path, std::string& reason) {
             Plot plot;
             plot.AddSeries(PlotSeriesKey{0x10, 1}, "'Sensor' argument 2");
             return SavePlotCsv(path, plot, rows, ViewerFormats(), TimeOffsets(), reason);
         }},
        {"settings",
         [](const std::string& path, std::string& reason) {
             // The reason arrives through the callback, which copies it into the string; a result
             // of 0 counts as failure.
             return tinycfg_put_string("S", "k", "1", path.c_str(),
                                       [&](const char*, const char* detail) { reason = detail; }) !=
                    0;
         }},
    };
    const struct {
        const char* what;
        std::function<bool(const TempDir& dir, const std::string& path)> make;  // false: skip
        fs::file_type type;  // of the name itself, which must stay
    } names[] = {
        // mknod fakenull c 1 3: a device node of the user's own making (root only).
        {"a device node",
         [](const TempDir& dir, const std::string& path) { return dir.device("out") == path; },
         fs::file_type::character},
        {"a pipe",
         [](const TempDir&, const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; },
         fs::file_type::fifo},
        {"a link to a device",
         [](const TempDir& dir, const std::string& path) {
             fs::create_symlink(dir.device("null"), path);
             return true;
         },
         fs::file_type::symlink},
        {"a link to a pipe",
         [](const TempDir& dir, const std::string& path) {
             // The relative target resolves in the link's own directory, where the pipe is made
             // next. A link may be created before its target exists.
             fs::create_symlink("pipe", path);
             return mkfifo(dir.file("pipe").c_str(), 0600) == 0;
         },
         fs::file_type::symlink},
    };
    for (const auto& w : writers) {
        for (const auto& n : names) {
            SCOPED_TRACE(std::string(w.what) + " to " + n.what);
            TempDir dir;
            const std::string path = dir.file("out");
            if (!n.make(dir, path)) continue;  // a device node of one's own needs root
            // Taken after the name is made, so a link's pipe is in both lists and a temporary file
            // left by the writer would show as an extra entry.
            const std::vector<std::string> before = TempDir::names(dir.path().string());
            std::string reason;
            EXPECT_FALSE(w.write(path, reason));
            EXPECT_NE(reason.find("The name is a device or a pipe, not a file"), std::string::npos)
                << reason;
            // symlink_status looks at the name itself. Following the link would give the type of
            // its target, and the two link cases expect a symlink.
            EXPECT_EQ(fs::symlink_status(path).type(), n.type);
            EXPECT_EQ(TempDir::names(dir.path().string()), before);
        }
    }
}

}  // namespace
