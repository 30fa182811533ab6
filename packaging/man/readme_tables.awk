# SPDX-License-Identifier: MIT
# awk -v page=PAGE -f readme_tables.awk README.md TEMPLATE > PAGE
# Writes a man page from its template, each line "@README_TABLE NAME@" replaced by the README's
# table marked "<!-- readme-table: PAGE NAME -->" as a tbl table, so that the README and the
# page tell one set of facts from one source. Code spans become bold (their minus signs real
# minus signs); the last column's cells are text blocks, so that tbl fills them to the width of
# the page. A table that is named but not found stops the build.

# A Markdown cell as roff text.
function roff(text,    result, code) {
    gsub(/^ +| +$/, "", text)
    gsub(/\\\|/, "|", text)
    gsub(/\\/, "\\e", text)
    result = ""
    while (match(text, /`[^`]*`/)) {
        code = substr(text, RSTART + 1, RLENGTH - 2)
        gsub(/-/, "\\-", code)
        result = result substr(text, 1, RSTART - 1) "\\fB" code "\\fR"
        text = substr(text, RSTART + RLENGTH)
    }
    result = result text
    if (result ~ /^[.']/) result = "\\&" result
    return result
}

# The README's table NAME as tbl lines.
function table(name,    key, n, i, j, cells, count, row, out, spec, last) {
    key = page " " name
    n = rows[key]
    if (n < 3) {
        printf "README: no table marked \"<!-- readme-table: %s -->\"\n", key > "/dev/stderr"
        failed = 1
        exit 1
    }
    out = ".TS\ntab(\t);\n"
    for (i = 1; i <= n; i++) {
        if (i == 2) continue  # the |---| line
        row = line[key, i]
        sub(/^\|/, "", row)
        sub(/\|$/, "", row)
        gsub(/\\\|/, "\001", row)
        count = split(row, cells, "|")
        if (i == 1) {
            spec = ""
            for (j = 1; j <= count; j++) spec = spec "lB "
            out = out spec "\n"
            spec = ""
            for (j = 1; j < count; j++) spec = spec "l "
            out = out spec "lx.\n"
        }
        for (j = 1; j <= count; j++) {
            gsub(/\001/, "\\|", cells[j])
            last = (j == count && i > 1)
            out = out (j > 1 ? "\t" : "") (last ? "T{\n" roff(cells[j]) "\nT}" : roff(cells[j]))
        }
        out = out "\n" (i == 1 ? "_\n" : "")
    }
    return out ".TE"
}

FNR == NR {
    if (match($0, /^<!-- readme-table: [^ ]+ [a-z]+ -->$/)) {
        current = substr($0, 20, length($0) - 23)
        rows[current] = 0
        next
    }
    if (current != "" && /^\|/) {
        line[current, ++rows[current]] = $0
        next
    }
    current = ""
    next
}
/^@README_TABLE [a-z]+@$/ {
    name = substr($0, 15, length($0) - 15)
    print table(name)
    next
}
{ print }
