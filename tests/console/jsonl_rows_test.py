#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The console viewer's JSON Lines, as a log pipeline reads them, against what the target sent.

A simulator run's bytes go to the console viewer through a pseudo-terminal, live; every line of
its output must parse with Python's json module, and its rows must hold the fields the stream
carries, with their types and values as the firmware header encoded them. The stream is read
here with a wire-format reader of this script's own, so the check does not lean on the viewer's
decoder.

    jsonl_rows_test.py QUILLSCOPE QUILLSCOPE_SIM SIM_MESSAGES_H
"""
import datetime
import json
import math
import os
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import time

TYPES = ["i8", "u8", "i16", "u16", "i32", "u32", "i64", "u64", "fix8_8", "f32", "f64", "str",
         "msg"]
SIZES = [1, 1, 2, 2, 4, 4, 8, 8, 2, 4, 8, 0, 2]


def field_value(kind, payload):
    """The value of a field as the firmware meant it."""
    if kind in (0, 2, 4, 6):
        return int.from_bytes(payload, "little", signed=True)
    if kind in (1, 3, 5, 7, 12):
        return int.from_bytes(payload, "little")
    if kind == 8:  # integral half (signed) first, then the fraction over 256
        return struct.unpack("<b", payload[:1])[0] + payload[1] / 256
    if kind == 9:
        return struct.unpack("<f", payload)[0]
    return struct.unpack("<d", payload)[0]


def text_of(raw):
    """Bytes as the viewer writes them into JSON: UTF-8 where they are, else byte by byte."""
    try:
        return raw.decode("utf-8")
    except UnicodeDecodeError:
        return raw.decode("latin-1")


def expected_rows(stream, names):
    """The console viewer's rows of a stream: a field continues the row unless it starts one or
    follows plain text; plain characters after a field start a text row, which a line feed
    ends (the line end, LF or CR LF, is none of its text)."""
    rows, row, level, plain = [], None, 0, False
    i = 0
    while i < len(stream):
        byte = stream[i]
        assert byte & 0xC0 != 0xC0 or byte & 0x0F < 13, "the firmware header sends no such byte"
        if byte & 0xC0 != 0xC0:
            if not plain:
                row = {"text": b""}
                rows.append(row)
                plain = True
            if byte == 0x0A:
                if row["text"].endswith(b"\r"):
                    row["text"] = row["text"][:-1]
                plain = False
            else:
                row["text"] += bytes([byte])
            i += 1
            continue
        placement, kind = (byte >> 4) & 3, byte & 0x0F
        i += 1
        if kind == 11:
            end = stream.index(0, i)
            payload, i = stream[i:end], end + 1
        else:
            payload, i = stream[i:i + SIZES[kind]], i + SIZES[kind]
        if kind == 11 and not payload:  # an empty string starts nothing, but is an argument
            if placement == 1 and not plain and row is not None and "fields" in row:
                row["fields"].append((kind, ""))
        else:
            if placement != 1 or plain or row is None or "fields" not in row:
                row = {"level": max(level, 0), "fields": []}
                rows.append(row)
                plain = False
            value = text_of(payload) if kind == 11 else field_value(kind, payload)
            row["fields"].append((kind, value))
        level += {2: 1, 3: -1}.get(placement, 0)
    for row in rows:
        if "fields" in row and row["fields"] and row["fields"][0][0] == 12:
            row["id"] = row["fields"][0][1]
            row["name"] = names.get(row["id"])
    return rows


def same_value(kind, got, want):
    if kind == 9:
        if math.isnan(want) or math.isinf(want):
            return got is None
        return struct.unpack("<f", struct.pack("<f", got))[0] == want
    if kind == 10 and (math.isnan(want) or math.isinf(want)):
        return got is None
    return type(got) in (int, float, str) and got == want


def check(rows, lines, names):
    assert len(lines) == len(rows), f"{len(lines)} JSON rows for {len(rows)} rows sent"
    previous = -1.0
    for n, (want, line) in enumerate(zip(rows, lines)):
        got = json.loads(line)  # strict: the viewer writes no NaN or Infinity
        where = f"row {n}: {line}"
        assert got["t"] >= previous, where
        previous = got["t"]
        datetime.datetime.fromisoformat(got["wall"])
        assert got["wall"].endswith("Z"), where
        if "fields" not in want:
            assert set(got) == {"t", "wall", "text"}, where
            assert got["text"] == text_of(want["text"]), where
            continue
        assert got["level"] == want["level"] + 1, where
        fields = want["fields"]
        if "id" in want:
            assert got["id"] == want["id"] and got["name"] == want["name"], where
            fields = fields[1:]
        else:
            assert "id" not in got, where
        assert len(got["args"]) == len(fields), where
        for arg, (kind, value) in zip(got["args"], fields):
            assert arg["type"] == TYPES[kind], where
            assert same_value(kind, arg["value"], value), f"{where}: {arg} for {value}"
            if kind == 12:
                assert arg["name"] == names.get(value), where


def main():
    console, sim, header = sys.argv[1:4]
    names = {}
    for line in open(header, encoding="utf-8"):
        m = re.match(r"\s*#define\s+\S+\s+(0x[0-9a-fA-F]+|\d+)\s*(?:/\*\s*(.*?)\s*\*/|//\s*(.*?)\s*$)",
                     line)
        if m:
            names[int(m.group(1), 0) & 0xFFFF] = m.group(2) if m.group(2) is not None else m.group(3)
    with tempfile.TemporaryDirectory() as work:
        trace = os.path.join(work, "trace.bin")
        subprocess.run([sim, "-q", "-r", "0", "-n", "20000", "-s", "9", trace], check=True,
                       stdout=subprocess.DEVNULL)
        stream = open(trace, "rb").read()
        rows = expected_rows(stream, names)
        kinds = {kind for row in rows for kind, _ in row.get("fields", [])}
        assert len(kinds) >= 8, f"the simulator's trace holds the types {sorted(kinds)}"

        master, slave = os.openpty()
        port = os.ttyname(slave)
        # A terminal handed over as the keyboard: the viewer takes it, and its banner on
        # standard error says the port is open.
        keys_master, keys = os.openpty()
        viewer = subprocess.Popen([console, "--format", "jsonl", port, "115200", header],
                                  stdin=keys, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            started = viewer.stderr.readline()
            assert started == b"Trace started, press Escape to abort\n", started
            for at in range(0, len(stream), 4096):
                os.write(master, stream[at:at + 4096])
            # Every row, the last one too once the line has been quiet for a moment.
            out, deadline = b"", time.monotonic() + 60
            while out.count(b"\n") < len(rows) and time.monotonic() < deadline:
                if select.select([viewer.stdout], [], [], 1)[0]:
                    out += os.read(viewer.stdout.fileno(), 1 << 20)
        finally:
            viewer.send_signal(signal.SIGTERM)
            viewer.wait(10)
            errors = viewer.stderr.read()
            assert errors == b"", errors
            os.close(keys_master)
            os.close(keys)
            os.close(master)
            os.close(slave)
        lines = out.decode("utf-8").splitlines()
        check(rows, lines, names)
        print(f"{len(lines)} JSON rows match the {len(stream)} bytes sent")


if __name__ == "__main__":
    main()
