// SPDX-License-Identifier: MIT
#include "links/natural_order.h"

#include <cctype>
#include <cstddef>

// Compares two names in step, taking a whole digit run from each side when both have one and a
// single byte otherwise. The first difference decides.
bool natural_less(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const bool a_digit = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool b_digit = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (a_digit && b_digit) {
            size_t a_end = i;
            size_t b_end = j;
            while (a_end < a.size() && std::isdigit(static_cast<unsigned char>(a[a_end])))
                ++a_end;
            while (b_end < b.size() && std::isdigit(static_cast<unsigned char>(b[b_end])))
                ++b_end;
            std::string_view a_run = a.substr(i, a_end - i);
            std::string_view b_run = b.substr(j, b_end - j);
            // One digit is kept, so "000" becomes "0" and not an empty run.
            while (a_run.size() > 1 && a_run[0] == '0')
                a_run.remove_prefix(1);
            while (b_run.size() > 1 && b_run[0] == '0')
                b_run.remove_prefix(1);
            // Without leading zeros the longer run is the larger number, so 2 sorts before 10 with
            // no conversion that could overflow.
            if (a_run.size() != b_run.size()) return a_run.size() < b_run.size();
            if (a_run != b_run) return a_run < b_run;
            i = a_end;
            j = b_end;
        } else {
            if (a[i] != b[j])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    // At least one name is used up here, so a prefix sorts first. Names equal but for leading
    // zeros fall to the plain comparison: "a01" comes before "a1", which keeps the order strict.
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    return a < b;
}
