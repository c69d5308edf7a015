/*
 * Reports when a recovery copy is due: kSettleMs after the latest edit, but no later than
 * kLongestDelayMs after the first edit.
 */
#include "RecoverySchedule.h"

#include <algorithm>

namespace cf {

void RecoverySchedule::Edited(int64_t now) {
    if (!m_first) m_first = now;
    m_last = now;
}

std::optional<int64_t> RecoverySchedule::Due() const {
    if (!m_first) return std::nullopt;
    return std::min(m_last + kSettleMs, *m_first + kLongestDelayMs);
}

}  // namespace cf
