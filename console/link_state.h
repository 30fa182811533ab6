// SPDX-License-Identifier: MIT
// The link doctor (diagnosis/link_doctor.h) in the console: the link judged once a second while
// the trace runs, and which changes of the judgement are news. The doctor's own start
// ("waiting") is not, nor is a change between waiting and decoding: the rows show that the link
// works; every change into or out of a problem is. The live trace says it as the link's other
// messages (console/live.cpp): the state's sentence on standard error and, in JSON Lines, an
// event object among the rows:
//   {"t":1.002,"event":"link-state","text":"Bytes arrive but do not decode ...",
//    "detail":"undecodable"}
//
// One thread (the console's main thread).
#pragma once

#include <cstdint>
#include <string>

#include "diagnosis/link_doctor.h"

class ConsoleLinkState {
  public:
    ConsoleLinkState(const MessageTable* table, DoctorSetup setup, uint32_t start)
        : doctor_(table, std::move(setup), start), next_(start + kIntervalMs) {}

    LinkDoctor& Doctor() { return doctor_; }

    // Milliseconds from tick until the next judgement is due (0 when it is).
    int DueInMs(uint32_t tick) const;
    // Judges when due; true when the state changed in a way worth saying (Diagnosis() has it).
    bool Judge(uint32_t tick);
    const LinkDiagnosis& Diagnosis() const { return doctor_.Diagnosis(); }

  private:
    static constexpr uint32_t kIntervalMs = 1000;
    LinkDoctor doctor_;
    uint32_t next_;
};

// The exit code of --diagnose for the state judged at its end (console/exit_codes.h): 0
// receiving and decoding, 10 no data, 11 bytes that do not decode, 12 bytes lost, 13 messages
// without texts, 14 too little received to judge.
int link_state_exit_code(LinkHealth health);
