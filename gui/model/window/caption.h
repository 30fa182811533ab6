// SPDX-License-Identifier: MIT
// The viewer's name as its windows show it: the main window's title and the caption of every
// message box.
#pragma once

inline constexpr char kCaption[] = "Quillscope";
