// SPDX-License-Identifier: MIT
#include "gui/model/list/time_text.h"

#include <cstdio>

std::string TimeText(int32_t milliseconds) {
    // 64 bits, so that the most negative value has a magnitude too.
    const bool negative = milliseconds < 0;
    const long long value = negative ? -static_cast<long long>(milliseconds) : milliseconds;
    // The sign is kept apart because the whole seconds can be 0: -500 gives "-0.500".
    const char* const sign = negative ? "-" : "";
    char text[32];
    if (value < 60000) {
        std::snprintf(text, sizeof text, "%s%lld.%03lld", sign, value / 1000, value % 1000);
    } else {
        const long long minutes = value / 60000;
        const long long rest = value % 60000;
        if (minutes < 60) {
            std::snprintf(text, sizeof text, "%s%lld:%02lld.%03lld", sign, minutes, rest / 1000,
                          rest % 1000);
        } else {
            // Only the hours wrap, so a day or more loses its day count: 90061001 ms is 1501
            // minutes and 1001 ms, 25 hours become 1, and the text is "1:01:01.001".
            std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld.%03lld", sign, minutes / 60 % 24,
                          minutes % 60, rest / 1000, rest % 1000);
        }
    }
    return text;
}
