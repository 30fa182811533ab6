// SPDX-License-Identifier: MIT
// How long work that runs from start to end (writing or reading a file) tells how far it has
// come, and learns that it is to stop: it calls the function now and then with the units done
// and the units in all, and stops soon when the answer is false. An empty function never stops
// anything. Called on the thread that does the work.
#pragma once

#include <cstdint>
#include <functional>

using WorkProgress = std::function<bool(uint64_t done, uint64_t total)>;
