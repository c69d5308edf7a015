#pragma once

#include <cstdint>
#include <optional>

namespace cf {

// When the recovery copy of an edited list is written: once edits have
// settled (a few seconds after the last one), and no later than a fixed time
// after the first edit the copy does not hold yet, so that a long run of
// edits is still kept regularly. Times are milliseconds of a steady clock.
class RecoverySchedule {
public:
    static constexpr int64_t kSettleMs = 3000;
    static constexpr int64_t kLongestDelayMs = 30000;

    // An edit at now that the copy does not hold yet.
    void Edited(int64_t now);
    // The copy was taken (or is no longer wanted): nothing is due.
    void Clear() { m_first.reset(); }
    // When the next copy is due; none while no edit waits.
    std::optional<int64_t> Due() const;

private:
    std::optional<int64_t> m_first;
    int64_t m_last = 0;
};

}  // namespace cf
