// The serial port link: one module-level port, opened with the trace line settings.
//
// Called only by the link layer (link.h), which serialises every call; these functions are not
// safe to call concurrently with each other.
//
// Opening: the name is opened as given (read/write, no controlling terminal); when that fails
// and the name has no "/", "/dev/" + name is tried ("ttyUSB0" opens /dev/ttyUSB0). The port
// is held exclusively (TIOCEXCL, and an advisory flock so that a second viewer cannot share
// it). Then raw mode, 8 data bits, no parity, 1 stop bit, no XON/XOFF and no hardware flow
// control, modem lines ignored, DTR and RTS off, and the requested rate where the port takes
// it (any rate through termios2 where the driver supports it), otherwise the standard-rate
// fallback (serial_rate.h). Configuration errors are ignored, so a pseudo-terminal, a FIFO or
// a plain file given as the port opens and reads too.
#pragma once

#include <cstdint>

// Returns 0 when the port opened (closing one that is still open first), nonzero otherwise.
int serial_open(const char* name, uint32_t baud);

bool serial_isopen();

// Waits at most about 1 ms for data, then returns what is there: 0 to max bytes, 0 at once
// when closed. Never blocks longer and never spins: when the device has gone away (hang-up,
// I/O error, end of file) or the read fails, the call still takes its 1 ms and returns 0.
int serial_read(unsigned char* buffer, int max);

// Writes all count bytes, waiting as long as that takes. Returns the number written; 0 when
// closed or when nothing could be written.
int serial_write(const unsigned char* bytes, int count);

// Waits until everything written has been sent, then closes. Does nothing when closed.
void serial_close();
