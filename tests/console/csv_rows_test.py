#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The console viewer's CSV, as Python's csv module reads it: RFC 4180 in UTF-8.

A raw trace file given as the port holds rows whose texts have commas, double quotes, line
breaks and bytes that are not UTF-8; every row must come back from csv.reader whole, with its
text as the viewer shows it (bytes that are not UTF-8 as the Latin-1 characters of their
numbers), and the header line must name the columns.

    csv_rows_test.py QUILLSCOPE
"""
import csv
import io
import os
import subprocess
import sys
import tempfile


def message(number, *strings):
    """A message row of the wire format: the number, then its strings as arguments."""
    out = bytes([0xCC, number & 0xFF, number >> 8])
    for s in strings:
        out += b"\xDB" + s + b"\x00"
    return out


def main():
    console = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        header = os.path.join(work, "ids.h")
        with open(header, "w", encoding="ascii") as f:
            f.write('#define A 1 /* Alpha, "one" */\n#define B 2 // Beta\n')
        # Plain text holds no byte from 0xC0 up (those are field headers); strings hold any.
        stream = (message(1, b"a,b") + message(2, b'say "hi"') + message(2, b"two\nlines")
                  + b"dbg: \xBB\xB6 \"q\", x\r\n" + message(1, b"\xFF,\x80 caf\xC3\xA9"))
        want = ['Alpha, "one" a,b', 'Beta say "hi"', "Beta two\nlines",
                'dbg: \u00bb\u00b6 "q", x', 'Alpha, "one" \u00ff,\u0080 caf\u00e9']
        trace = os.path.join(work, "trace.bin")
        with open(trace, "wb") as f:
            f.write(stream)
        run = subprocess.run([console, "--format", "csv", trace, "115200", header],
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        assert run.returncode == 0, run
        assert run.stderr == b"", run.stderr
        text = run.stdout.decode("utf-8")  # strict: the whole output is UTF-8
        rows = list(csv.reader(io.StringIO(text, newline="")))
        assert rows[0] == ["t", "wall", "level", "text"], rows[0]
        got = [row[3] for row in rows[1:]]
        assert got == want, got
        assert all(len(row) == 4 for row in rows), rows
        assert [row[2] for row in rows[1:]] == ["1", "1", "1", "", "1"], rows
        print(f"{len(rows) - 1} CSV rows read back whole")


if __name__ == "__main__":
    main()
