// SPDX-License-Identifier: MIT
// Line-rate helpers of the serial link (internal to links/).
#pragma once

#include <cstdint>

// The rate used when the port rejects the requested one: the first of 1200, 2400, 4800, 9600,
// 14400, 19200, 28800, 38400, 57600, 115200 at or above it, and 230400 above 115200.
uint32_t serial_fallback_rate(uint32_t requested);

// Sets the port's input and output rate to exactly baud (termios2; the standard constants
// where they exist, BOTHER otherwise). Returns true when the port reports a rate within 2 %
// of the request afterwards (drivers report the rate their divisor gives).
bool serial_set_rate(int fd, uint32_t baud);

// The output rate the port reports, 0 when it cannot be read.
uint32_t serial_get_rate(int fd);
