/* SPDX-License-Identifier: MIT-0 */
/*
 * quilltrace.h - the target side of the Quillscope trace stream.
 *
 * A dependency-free C99 header for firmware. Every call below writes a few bytes through one
 * byte-output hook that the application supplies; nothing is buffered, nothing allocated.
 *
 * The hook: either define QUILLTRACE_PUT(byte) before including this header, or implement
 *     void quilltrace_put(unsigned char byte);
 * for example writing the byte to a UART data register.
 *
 * A message is a message-number field followed by its arguments, each of which continues the
 * row of the message:
 *
 *     #define MSG_TEMP 0x0102 // Temperature
 *     qt_msg(MSG_TEMP); qt_i32(-12); qt_float(21.5f);     -> "Temperature -12 21.500000"
 *
 * Placements of a message number: qt_msg starts a new row, qt_msg_open starts a row and nests
 * the following rows one level deeper, qt_msg_close starts a row and ends one nesting level
 * (the closing row stands at the inner level), qt_msg_cont continues the current row.
 * Argument calls (qt_i8 .. qt_str) continue the current row; the qt_field_* forms take an
 * explicit placement. Bytes written with qt_text are shown as plain text rows.
 *
 * Fixed-point values are sent integral half first: qt_fix8_8(-2, 0x80) is -2 + 128/256.
 * The console viewer reads the 8:8 form as one little-endian 16-bit number over 256.
 * A message and its arguments must not be interleaved with output from another context
 * (an interrupt, another task): guard them with the application's own lock if needed.
 *
 * Copyright 2026 The Quillscope developers
 *
 * MIT No Attribution (this header only; the rest of Quillscope is under the MIT licence)
 *
 * Permission is hereby granted, free of charge, to any person obtaining a copy of this
 * software and associated documentation files (the "Software"), to deal in the Software
 * without restriction, including without limitation the rights to use, copy, modify,
 * merge, publish, distribute, sublicense, and/or sell copies of the Software, and to
 * permit persons to whom the Software is furnished to do so.
 *
 * THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED,
 * INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A
 * PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT
 * HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION
 * OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE
 * SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.
 */
#ifndef QUILLTRACE_H
#define QUILLTRACE_H

#include <stdint.h>
#include <string.h>

#ifndef QUILLTRACE_PUT
void quilltrace_put(unsigned char byte);
#define QUILLTRACE_PUT(byte) quilltrace_put((unsigned char)(byte))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Placement codes (bits 5-4 of a field header). */
enum {
    QT_NEW_ROW = 0,  /* new row at the current level */
    QT_CONTINUE = 1, /* continue the current row after one space */
    QT_OPEN = 2,     /* new row, then one level deeper */
    QT_CLOSE = 3     /* new row, then one level up */
};

/* Type codes (bits 3-0 of a field header). */
enum {
    QT_INT8 = 0,
    QT_UINT8 = 1,
    QT_INT16 = 2,
    QT_UINT16 = 3,
    QT_INT32 = 4,
    QT_UINT32 = 5,
    QT_INT64 = 6,
    QT_UINT64 = 7,
    QT_FIXED8_8 = 8,
    QT_REAL32 = 9,
    QT_REAL64 = 10,
    QT_STRING = 11,
    QT_MESSAGE = 12
};

static inline void qt_header(int placement, int type) {
    QUILLTRACE_PUT(0xC0 | ((placement & 3) << 4) | (type & 0x0F));
}

static inline void qt_le(uint64_t value, int bytes) {
    int i;
    for (i = 0; i < bytes; ++i) QUILLTRACE_PUT((unsigned char)(value >> (8 * i)));
}

/* Fields with an explicit placement. */
static inline void qt_field_message(int placement, uint16_t id) {
    qt_header(placement, QT_MESSAGE);
    qt_le(id, 2);
}
static inline void qt_field_int(int placement, int type, int64_t value) {
    static const unsigned char sizes[8] = {1, 1, 2, 2, 4, 4, 8, 8};
    qt_header(placement, type);
    qt_le((uint64_t)value, sizes[type & 7]);
}
static inline void qt_field_uint(int placement, int type, uint64_t value) {
    qt_field_int(placement, type, (int64_t)value);
}
static inline void qt_field_float(int placement, float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    qt_header(placement, QT_REAL32);
    qt_le(bits, 4);
}
static inline void qt_field_double(int placement, double value) {
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    qt_header(placement, QT_REAL64);
    qt_le(bits, 8);
}
static inline void qt_field_str(int placement, const char* text) {
    qt_header(placement, QT_STRING);
    while (*text) QUILLTRACE_PUT(*text++);
    QUILLTRACE_PUT(0);
}

/* Message numbers. */
static inline void qt_msg(uint16_t id) { qt_field_message(QT_NEW_ROW, id); }
static inline void qt_msg_open(uint16_t id) { qt_field_message(QT_OPEN, id); }
static inline void qt_msg_close(uint16_t id) { qt_field_message(QT_CLOSE, id); }
static inline void qt_msg_cont(uint16_t id) { qt_field_message(QT_CONTINUE, id); }

/* Arguments: each continues the current row. */
static inline void qt_i8(int8_t v) { qt_field_int(QT_CONTINUE, QT_INT8, v); }
static inline void qt_u8(uint8_t v) { qt_field_uint(QT_CONTINUE, QT_UINT8, v); }
static inline void qt_i16(int16_t v) { qt_field_int(QT_CONTINUE, QT_INT16, v); }
static inline void qt_u16(uint16_t v) { qt_field_uint(QT_CONTINUE, QT_UINT16, v); }
static inline void qt_i32(int32_t v) { qt_field_int(QT_CONTINUE, QT_INT32, v); }
static inline void qt_u32(uint32_t v) { qt_field_uint(QT_CONTINUE, QT_UINT32, v); }
static inline void qt_i64(int64_t v) { qt_field_int(QT_CONTINUE, QT_INT64, v); }
static inline void qt_u64(uint64_t v) { qt_field_uint(QT_CONTINUE, QT_UINT64, v); }
static inline void qt_float(float v) { qt_field_float(QT_CONTINUE, v); }
static inline void qt_double(double v) { qt_field_double(QT_CONTINUE, v); }
static inline void qt_str(const char* text) { qt_field_str(QT_CONTINUE, text); }

/* Fixed point, integral half first. qt_fix16_16 and qt_fix32_32 share the real types' codes:
 * the viewer shows them as fixed point when its 32-bit / 64-bit real format says so. */
static inline void qt_fix8_8(int8_t integral, uint8_t fraction) {
    qt_header(QT_CONTINUE, QT_FIXED8_8);
    QUILLTRACE_PUT((unsigned char)integral);
    QUILLTRACE_PUT(fraction);
}
static inline void qt_fix16_16(int16_t integral, uint16_t fraction) {
    qt_header(QT_CONTINUE, QT_REAL32);
    qt_le((uint16_t)integral, 2);
    qt_le(fraction, 2);
}
static inline void qt_fix32_32(int32_t integral, uint32_t fraction) {
    qt_header(QT_CONTINUE, QT_REAL64);
    qt_le((uint32_t)integral, 4);
    qt_le(fraction, 4);
}

/* Plain text, shown as text rows. Bytes 0xC0-0xFF would start fields and are not sent. */
static inline void qt_text(const char* text) {
    for (; *text; ++text)
        if (((unsigned char)*text & 0xC0) != 0xC0) QUILLTRACE_PUT(*text);
}

#ifdef __cplusplus
}
#endif

#endif /* QUILLTRACE_H */
