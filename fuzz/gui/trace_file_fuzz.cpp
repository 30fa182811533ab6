// SPDX-License-Identifier: MIT
// Arbitrary bytes as a trace file. Checks that reading never crashes and gives the same rows
// whole and in pieces of a size taken from the input; that the rows, saved and read again,
// come back unchanged once they have been through the file format; and that saving them then
// gives the same file again (read, write, read: stable).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz/scratch_folder.h"
#include "gui/model/files/trace_file.h"

namespace {

bool listed(std::string_view text) {
    return text.size() % 2 == 0;
}

RowStore parse(std::string_view bytes, size_t step) {
    RowStore store;
    TraceFileParser parser(store, listed);
    for (size_t at = 0; at < bytes.size(); at += step)
        parser.Feed(bytes.substr(at, step));
    parser.Finish();
    return store;
}

bool same_rows(const RowStore& a, const RowStore& b) {
    if (a.RowCount() != b.RowCount() || a.rowTime != b.rowTime || a.visibleRows != b.visibleRows)
        return false;
    for (size_t row = 0; row < a.rowText.size(); ++row)
        if (a.rowText.text(row) != b.rowText.text(row)) return false;
    return true;
}

void fail(const char* what) {
    std::fprintf(stderr, "trace_file_fuzz: %s\n", what);
    std::abort();
}

const std::string& trace_path() {
    static const std::string path = fuzz_support::scratch_folder() + "/fuzz.trace";
    return path;
}

std::string saved(const RowStore& store) {
    if (!SaveTraceFile(trace_path(), store)) fail("saving failed");
    std::ifstream in(trace_path(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const RowStore whole = parse(bytes, bytes.size() + 1);
    if (!same_rows(whole, parse(bytes, 1 + data[0] % 13))) fail("pieces read differently");

    // The format keeps what a row's level and message say, not every byte of a row read from
    // anywhere; once through it, nothing more may change.
    const std::string first = saved(whole);
    const RowStore again = parse(first, 1 + data[0] % 7 * 1000);
    if (again.RowCount() != whole.RowCount() || again.rowTime != whole.rowTime)
        fail("saved rows read back as other rows");
    const std::string second = saved(again);
    if (second != first) fail("saving the rows read back gave another file");
    if (!same_rows(parse(second, second.size() + 1), again)) fail("the rows changed again");
    return 0;
}
