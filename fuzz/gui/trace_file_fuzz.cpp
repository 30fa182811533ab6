// Arbitrary bytes as a trace file, once whole and once in pieces of a size taken from the
// input: no crash, and the same rows either way.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gui/trace_file.h"

namespace {

RowStore parse(std::string_view bytes, size_t step) {
    RowStore store;
    TraceFileParser parser(store, [](std::string_view text) { return text.size() % 2 == 0; });
    for (size_t at = 0; at < bytes.size(); at += step)
        parser.Feed(bytes.substr(at, step));
    parser.Finish();
    return store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const RowStore whole = parse(bytes, bytes.size() + 1);
    const RowStore pieces = parse(bytes, 1 + data[0] % 13);
    if (whole.RowCount() != pieces.RowCount() || whole.rowTime != pieces.rowTime ||
        whole.visibleRows != pieces.visibleRows)
        std::abort();
    for (size_t row = 0; row < whole.rowText.size(); ++row) {
        if (whole.rowText[row] != pieces.rowText[row]) std::abort();
    }
    return 0;
}
