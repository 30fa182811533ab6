// SPDX-License-Identifier: MIT
// A ListView that records what it was told, as short texts ("count 3", "visible 2",
// "repaint 2", "delete"), so tests can state the exact sequence a piece sends to the list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/model/list/list_view.h"

class RecordingListView : public ListView {
  public:
    void SetItemCount(int32_t count) override {
        itemCount = count;
        calls.push_back("count " + std::to_string(count));
    }
    void MakeVisible(int32_t position) override {
        calls.push_back("visible " + std::to_string(position));
    }
    void RepaintItem(int32_t position) override {
        calls.push_back("repaint " + std::to_string(position));
    }
    void DeleteAllItems() override {
        itemCount = 0;
        calls.push_back("delete");
    }

    // The calls since the last Take, which forgets them.
    std::vector<std::string> Take() {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

    std::vector<std::string> calls;
    int32_t itemCount = 0;
};
