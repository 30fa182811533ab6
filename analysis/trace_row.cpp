// SPDX-License-Identifier: MIT
#include "analysis/trace_row.h"

#include <charconv>
#include <cmath>

#include "core/wire.h"

namespace analysis {

namespace {

// A whole decimal number: digits with an optional sign, point and exponent, nothing else.
bool decimal_number(std::string_view text, long double& out) {
    if (text.empty()) return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars accepts a leading minus but no plus, so the plus is stepped over here.
    if (*begin == '+') ++begin;
    double value = 0;
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    // Stopping short of the end means other characters follow, as in "5ms".
    if (result.ec != std::errc() || result.ptr != end) return false;
    out = value;
    return true;
}

}  // namespace

// The caller must go by the return value alone: out may already hold an infinity or a not-a-number
// when this returns false. The reading matters only for the two real types.
bool argument_number(const Argument& arg, const ValueReading& reading, long double& out) {
    const TypedValue& v = arg.value;
    switch (v.type) {
        case wire::kInt8:
        case wire::kInt16:
        case wire::kInt32:
        case wire::kInt64:
            out = static_cast<long double>(v.Signed());
            return true;
        case wire::kUInt8:
        case wire::kUInt16:
        case wire::kUInt32:
        case wire::kUInt64:
            out = static_cast<long double>(v.Unsigned());
            return true;
        case wire::kFixed8_8:
            out = v.Fixed();
            return true;
        case wire::kReal32:
            out = reading.real32Fixed ? v.Fixed() : v.Ieee();
            return std::isfinite(out);
        case wire::kReal64:
            out = reading.real64Fixed ? v.Fixed() : v.Ieee();
            return std::isfinite(out);
        case wire::kString:
            // from_chars also reads "inf" and "nan" as numbers, so the finite test is needed for
            // strings too.
            return decimal_number(arg.chars, out) && std::isfinite(out);
        default:
            return false;
    }
}

}  // namespace analysis
