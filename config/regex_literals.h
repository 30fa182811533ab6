// SPDX-License-Identifier: MIT
// The literal texts that every match of an expression of the filters' dialect (regex.h)
// contains: the quick test that lets a search pass over most texts without running the
// expression.
//
// For each branch of the expression's top level (its alternatives), the longest run of
// literal characters that every match of the branch holds side by side; every match of the
// expression then holds one of them. Only printable ASCII characters count as literals, as
// lower case: they are the same bytes in a text whatever else it holds, and letter case folds
// them onto each other alone (with unicode matching, k and s also match the Kelvin sign and the
// long s, so they count as no literal there). A character repeated or made optional, a group,
// a bracket expression, a dot and an anchor end a run.
//
// Plain functions, any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The literals of pattern, a valid expression of the dialect, matched as characters when
// unicode is set (else as bytes); empty when some branch has none, or the pattern has no
// branch, as "" has: then no text can be ruled out.
std::vector<std::string> required_literals(std::string_view pattern, bool unicode);

// Whether text holds one of the literals, ASCII letter case aside (literals in lower case).
// True for no literals.
bool holds_any_literal(std::string_view text, const std::vector<std::string>& literals);
