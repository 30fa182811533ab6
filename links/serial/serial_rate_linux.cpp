// SPDX-License-Identifier: MIT
// termios2 lives in the kernel headers, which clash with glibc's <termios.h>; this file
// therefore uses the kernel's definitions only.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstdint>
#include <cstdlib>

#include "links/serial/serial_rate.h"

namespace {

// Sets and reads a line's rate through termios2, whose numeric speed fields also carry rates
// without a B constant. serial_set_rate picks the constant from the table, applies the rate and
// reads it back through serial_get_rate to judge whether the port took it. When it returns false,
// serial_fallback_rate supplies a standard rate to try instead.
struct StandardRate {
    uint32_t rate;
    tcflag_t constant;
};

const StandardRate kStandardRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

tcflag_t constant_for(uint32_t rate) {
    for (const StandardRate& standard : kStandardRates) {
        if (standard.rate == rate) return standard.constant;
    }
    return BOTHER;
}

}  // namespace

uint32_t serial_fallback_rate(uint32_t requested) {
    static const uint32_t kFallbackRates[] = {1200,  2400,  4800,  9600,  14400,
                                              19200, 28800, 38400, 57600, 115200};
    for (uint32_t rate : kFallbackRates) {
        // The ascending order makes the first match the nearest rate at or above the request:
        // 100000 gives 115200, while 250000 passes the whole list and gives 230400.
        if (rate >= requested) return rate;
    }
    return 230400;
}

bool serial_set_rate(int fd, uint32_t baud) {
    if (baud == 0) return false;  // B0 would hang the line up
    termios2 settings{};
    if (ioctl(fd, TCGETS2, &settings) != 0) return false;
    settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= constant_for(baud);
    settings.c_ispeed = baud;
    settings.c_ospeed = baud;
    if (ioctl(fd, TCSETS2, &settings) != 0) return false;
    const uint32_t reported = serial_get_rate(fd);
    // The 2 % test in integers: at 115200 a difference of 2304 still passes, since 2304 * 50 =
    // 115200. A failed read-back reports 0 and so fails the test.
    return std::llabs(static_cast<long long>(reported) - baud) * 50 <= baud;
}

uint32_t serial_get_rate(int fd) {
    termios2 settings{};
    if (ioctl(fd, TCGETS2, &settings) != 0) return 0;
    return settings.c_ospeed;
}
