#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "Prompter.h"
#include "RecoverySnapshot.h"

namespace cf {

class RecoveryStore;

// Writes recovery copies on a thread of its own, so that storing a large list
// never holds up editing. Snapshots are taken by the caller; one posted while
// another waits replaces it, as only the newest matters. The store is only
// touched by the writer's thread, or by Discard once that thread is idle.
class RecoveryWriter {
public:
    // Called on the writer's thread after each write: whether it succeeded.
    using DoneHandler = std::function<void(bool written)>;

    explicit RecoveryWriter(RecoveryStore& store);
    // Finishes a running write, drops a waiting one; the store keeps its copy.
    ~RecoveryWriter();

    void SetDoneHandler(DoneHandler handler);

    // Stores snapshot as the copy, stamped with writtenAt (seconds since the epoch).
    void Post(RecoverySnapshot snapshot, int64_t writtenAt);
    // Drops a waiting snapshot, waits for a running write, then deletes the copy.
    void Discard();
    // Returns once no snapshot waits and none is being written.
    void WaitIdle();

private:
    void Run();
    void WriteOne(const RecoverySnapshot& snapshot, int64_t writtenAt);

    RecoveryStore& m_store;
    SilentPrompter m_silent;  // a background write shows no message box
    DoneHandler m_done;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<RecoverySnapshot> m_pending;
    int64_t m_pendingTime = 0;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace cf
