// SPDX-License-Identifier: MIT
// File permissions checked as another user (nobody) while the object lives, so that a test run
// as root sees what a user sees: root reads every file and creates files in every folder. For
// other users it does nothing. Changes the file-system identity of the calling thread only.
#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

namespace testing_support {

class AsOtherUser {
  public:
    AsOtherUser() : root_(::geteuid() == 0) {
        if (root_) ::setfsuid(65534);
    }
    ~AsOtherUser() {
        if (root_) ::setfsuid(0);
    }
    AsOtherUser(const AsOtherUser&) = delete;
    AsOtherUser& operator=(const AsOtherUser&) = delete;

  private:
    bool root_;
};

}  // namespace testing_support
