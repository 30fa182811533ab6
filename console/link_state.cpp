// SPDX-License-Identifier: MIT
#include "console/link_state.h"

#include "console/exit_codes.h"

// Paces the link doctor to one judgement a second and turns its verdict into an exit code. Judge
// moves next_ on before it asks the doctor, so a judgement without news uses up its second too.
int ConsoleLinkState::DueInMs(uint32_t tick) const {
    // Signed, so the wrap of the tick count does no harm: next_ 5 and tick 0xFFFFFFFB leave 10 ms.
    const auto left = static_cast<int32_t>(next_ - tick);
    return left > 0 ? left : 0;
}

bool ConsoleLinkState::Judge(uint32_t tick) {
    if (DueInMs(tick) > 0) return false;
    // The next second on the same beat, however late this one was judged.
    while (static_cast<int32_t>(next_ - tick) <= 0)
        next_ += kIntervalMs;
    const LinkHealth before = doctor_.Diagnosis().health;
    if (!doctor_.Judge(tick)) return false;
    return link_health_is_problem(before) || link_health_is_problem(doctor_.Diagnosis().health);
}

int link_state_exit_code(LinkHealth health) {
    switch (health) {
        case LinkHealth::kDecoding:
            return kExitOk;
        case LinkHealth::kNoData:
            return kExitNoData;
        case LinkHealth::kUndecodable:
            return kExitUndecodable;
        case LinkHealth::kLosingBytes:
            return kExitBytesLost;
        case LinkHealth::kNoTexts:
            return kExitNoTexts;
        case LinkHealth::kWaiting:
            break;
    }
    return kExitTooLittle;
}
