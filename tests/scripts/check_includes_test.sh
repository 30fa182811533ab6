#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/check-includes on a small tree that breaks each rule beside includes that keep them:
# it must name exactly the broken ones, by file and line (one that breaks two rules, twice),
# and fail.
#   check_includes_test.sh CHECK_INCLUDES
set -euo pipefail
check=$1
source "$(dirname "${BASH_SOURCE[0]}")/../support/scratch_tree.sh"
put gui/model/rows.h '#pragma once' '#include "gui/model/text.h"' '#include "gui/widgets/list.h"'
put gui/widgets/list.h '#include "gui/model/rows.h"' '  #  include "gui/main_window/frame.h"'
put gui/settings_dialog/dialog.cpp '#include "gui/widgets/list.h"' '#include "gui/main_window/frame.h"'
put gui/main_window/frame.cpp '#include "gui/settings_dialog/dialog.h"' '#include <wx/frame.h>' \
  '#include "gui/app/quillscope_app.h"'
put gui/app/app.cpp '#include "gui/app/quillscope_app.h"' '#include "gui/main_window/frame.h"'
put gui/stray.cpp '#include "gui/model/rows.h"'
put tests/gui/model/rows_test.cpp '#include "tests/gui/window_fixture.h"' '#include "gui/model/rows.h"' \
  '#include "gui/main_window/frame.h"'
put tests/gui/gui_test_main.cpp '#include "gui/app/quillscope_app.h"'
put tests/gui/faults_test.cpp '#include "gui/main_window/frame.h"' '#include "gui/app/quillscope_app.h"'
put bench/gui/gui_bench.cpp '#include "gui/app/quillscope_app.h"'
put bench/gui/other_bench.cpp '#include "gui/app/quillscope_app.h"'
put core/sink.cpp '#include "core/decoder.h"' '#include "console/console_sink.h"'
put capture/replay.cpp '#include "console/json_text.h"'
put console/main.cpp '#include "console/console_sink.h"'
put tests/core/sink_test.cpp '#include "console/console_sink.h"'
put core/decode.cpp '#include "core/wire.h"' '#include "capture/capture_format.h"'
put capture/writer.cpp '#include "core/wire.h"' '#include "capture/capture_format.h"' \
  '#include "links/link.h"'
put links/serial.cpp '#include "links/link.h"' '#include "core/tick.h"' '#include "capture/capture_file.h"'
put config/store.cpp '#include "config/tinycfg.h"' '#include "gui/model/rows.h"'
put diagnosis/doctor.cpp '#include "links/link.h"' '#include "diagnosis/stream_tally.h"' \
  '#include "capture/capture_file.h"'
put console/live.cpp '#include "links/link.h"' '#include "config/regex.h"' \
  '#include "gui/session/trace_session.h"' '#include "quillscope_version.h"'
put gui/session/session.cpp '#include <wx/thread.h>' '#include "gui/model/rows.h"' \
  '#include <wx/frame.h>' '#include "gui/widgets/list.h"'
put tests/gui/session/session_test.cpp '#include <wx/init.h>' '#include <wx/panel.h>'
put gui/main_window/app_frame_base.cpp '#include "gui/main_window/app_frame_base.h"' \
  '#include "gui/widgets/list.h"' '#include <wx/sizer.h>' '#include "gui/model/rows.h"'
put gui/settings_dialog/settings_dlg_base.h '#include <wx/dialog.h>' '#include "config/config_store.h"'

status=0
output=$("$check" "$tree" 2>&1) || status=$?
found=$(sed -E 's/^([^:]+:[0-9]+):.*/\1/' <<<"$output" | sort)
expected=$(sort <<'LIST'
gui/model/rows.h:3
gui/widgets/list.h:2
gui/settings_dialog/dialog.cpp:2
gui/main_window/frame.cpp:3
gui/main_window/frame.cpp:3
gui/stray.cpp:1
tests/gui/model/rows_test.cpp:3
tests/gui/faults_test.cpp:2
bench/gui/other_bench.cpp:1
core/sink.cpp:2
capture/replay.cpp:1
core/decode.cpp:2
capture/writer.cpp:3
links/serial.cpp:3
config/store.cpp:2
diagnosis/doctor.cpp:3
console/live.cpp:3
gui/session/session.cpp:3
gui/session/session.cpp:4
tests/gui/session/session_test.cpp:2
gui/main_window/app_frame_base.cpp:4
gui/settings_dialog/settings_dlg_base.h:2
LIST
)
if [[ $status -ne 1 || $found != "$expected" ]]; then
  echo "exit status $status (want 1); reported:" >&2
  echo "$output" >&2
  echo "wanted reports at:" >&2
  echo "$expected" >&2
  exit 1
fi
echo "$output"
