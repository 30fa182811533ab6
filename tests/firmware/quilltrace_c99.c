// SPDX-License-Identifier: MIT
/* Compiled, never run: proves that quilltrace.h builds as strict C99 with a user hook. */
#include "firmware/quilltrace.h"

static unsigned char sink[64];
static unsigned sinkLength;

void quilltrace_put(unsigned char byte) { sink[sinkLength++ % sizeof sink] = byte; }

void emit_everything(void);
void emit_everything(void) {
    qt_msg(0x0102);
    qt_i8(-1);
    qt_u8(1);
    qt_i16(-2);
    qt_u16(2);
    qt_i32(-3);
    qt_u32(3);
    qt_i64(-4);
    qt_u64(4);
    qt_float(1.5f);
    qt_double(2.5);
    qt_fix8_8(-2, 0x80);
    qt_fix16_16(1, 0x8000);
    qt_fix32_32(-1, 0x40000000u);
    qt_str("ok");
    qt_msg_open(1);
    qt_msg_cont(2);
    qt_msg_close(3);
    qt_text("plain\r\n");
}
