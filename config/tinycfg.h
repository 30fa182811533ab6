// SPDX-License-Identifier: MIT
// tinycfg: reads and writes single values of an INI file.
//
// Every call works on the file itself: it opens the file, makes one pass over it and closes it
// again; nothing is kept between calls. Memory stays at one 512-byte line buffer whatever the
// size of the file. Lines are read in pieces of at most 511 bytes (a longer line counts as
// several lines); files are bytes, no newline translation.
//
// File syntax as read: "[name]" headers (the name exactly as written between "[" and the first
// "]"); lines before the first header form the nameless section, addressed by a null or empty
// section name; ";" and "#" lines are comments; an entry is "key=value" or, without "=",
// "key:value". Keys and values are trimmed of blanks (bytes 1-32); a ";" or "#" outside double
// quotes starts a comment; a value in double quotes loses them, and \" and "" inside become ".
// Section names and keys match ignoring ASCII letter case, whole names only; the first match
// wins.
//
// Only regular files are read, directly or through symbolic links. A folder, a device such as
// /dev/zero or a pipe (which could block the caller or never end) reads as empty, as a missing
// file does, and a write to it fails and leaves it alone.
//
// Writing copies the file with the one change into a temporary file of a unique name in the
// same folder, syncs it to disk and renames it over the file (core/atomic_replace.h), so a crash
// or a full disk leaves either the old or the new file complete. A symbolic link stays: the file
// it names is replaced. Writers hold an advisory lock (on the file's folder) across the read, the
// change and the rename, so that writers in several threads or processes run one after another and
// none loses another's change; a writer that holds it too long (a viewer stopped in the middle of
// its save) is waited for a few seconds (AtomicReplace::kLockWaitMs), then the write goes on
// without the lock and says so (tinycfg_lock_busy). Several values written with one call of
// tinycfg_put_strings are one replacement: a reader, or a crash, sees all of them or none. A
// value that is already stored leaves the file untouched. Written
// lines end in CR LF; values holding '"', ';' or '#' or ending in a space are written in double
// quotes with '"' as \".
//
// Texts are NUL-terminated byte strings; the caller owns every buffer. The functions keep no
// state and may be called from any thread. A null file name is a programming error (assertion).
#pragma once

#include <cstddef>
#include <functional>

// Optional error report of the writing functions: a message and a detail (the file name, and for
// a failure the system's reason after ": ").
using tinycfg_report = std::function<void(const char* message, const char* detail)>;

// Copies the value of the entry into buffer (cut to bufferSize - 1 bytes), or the default text
// (null reads as empty) when the entry or the file is missing. Returns the length of the text
// in the buffer; 0 without touching the buffer when it is null, bufferSize is not positive or
// key is null.
int tinycfg_get_string(const char* section, const char* key, const char* defaultText, char* buffer,
                       int bufferSize, const char* filename);

// The value as an integer: hexadecimal when its second character is 'x' or 'X' ("0x1F" is 31),
// decimal otherwise; conversion stops at the first character that does not fit ("12abc" is 12,
// "-0x10" is 0). A missing key or an empty value gives defaultValue.
long tinycfg_get_long(const char* section, const char* key, long defaultValue,
                      const char* filename);

// 1 when the value's first character is 1, T or Y, 0 when it is 0, F or N (any case);
// defaultValue otherwise (missing key or empty value included).
int tinycfg_get_bool(const char* section, const char* key, int defaultValue, const char* filename);

// Copies the name of the section header with the given index (0 for the first header in the
// file), untrimmed and cut to bufferSize - 1 bytes. Returns its length; 0 with an empty buffer
// when there is no such section or no file; 0 without touching the buffer when it is null,
// bufferSize is not positive or index is negative.
int tinycfg_get_section(int index, char* buffer, int bufferSize, const char* filename);

// Sets the key in the section to value. A null value deletes the key; a null key deletes the
// whole section, its comment and blank lines included (the value is then ignored). A missing
// file is created; a section or key that is not there is added (a new key at the end of its
// section, a new section at the end of the file). Section names are cut to 507 bytes, keys to
// 508, values so that the whole line fits in 511 bytes; a cut never splits a UTF-8 character.
//
// A value counts as already stored when the entry reads as it, also when its line is longer
// than a written line may be (the value read from it may then be longer than one the writer
// would store).
//
// Returns 1 on success (also when the value was already stored or there was nothing to delete),
// 0 when nothing was changed because the file could not be read, the temporary file could not
// be created, written or synced, or the rename failed; the file is then as it was. Also 0, with
// the file untouched, for texts the file cannot carry: a CR or LF in the section, key or value
// (it would inject lines), a "]" in the section name, or a key that would not be found again
// (holding "=", beginning with "[", ";" or "#", or with blanks at either end).
int tinycfg_put_string(const char* section, const char* key, const char* value,
                       const char* filename, const tinycfg_report& report = {});

// One change of tinycfg_put_strings: the key in the section set to value, or deleted when value
// is null. The texts belong to the caller.
struct tinycfg_change {
    const char* section;
    const char* key;
    const char* value;
};

// Makes count changes as that many calls of tinycfg_put_string would, in one pass over the file
// and one replacement; a key given twice takes its last value. A change the file cannot carry is
// refused and reported, and the others are made. Returns 1 when every change was made (or was
// already so), 0 when one was refused or when nothing was changed because the file could not be
// read or replaced (the file is then as it was).
int tinycfg_put_strings(const tinycfg_change* changes, size_t count, const char* filename,
                        const tinycfg_report& report = {});

// The message of the report made when the file's lock stayed taken for longer than the writer
// waits; the detail is the file name. Not a failure: the write goes on without the lock.
extern const char tinycfg_lock_busy[];

// tinycfg_put_string with the value in decimal ("-" for negative values).
int tinycfg_put_long(const char* section, const char* key, long value, const char* filename,
                     const tinycfg_report& report = {});
