/*
 * Runs one worker thread that waits on m_wake for a pending snapshot. The worker takes the
 * snapshot under the mutex, builds and stores it with the mutex released, then reports through the
 * done handler and signals m_idle. Post overwrites any snapshot still waiting. WaitIdle and
 * Discard block on m_idle until m_busy clears.
 */
#include "RecoveryWriter.h"

#include "RecoveryStore.h"

namespace cf {

RecoveryWriter::RecoveryWriter(RecoveryStore& store)
    : m_store(store), m_thread([this] { Run(); }) {}

RecoveryWriter::~RecoveryWriter() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        // Dropped so that Run stops without writing it.
        m_pending.reset();
    }
    m_wake.notify_all();
    m_thread.join();
}

void RecoveryWriter::SetDoneHandler(DoneHandler handler) {
    std::lock_guard lock(m_mutex);
    m_done = std::move(handler);
}

void RecoveryWriter::Post(RecoverySnapshot snapshot, int64_t writtenAt) {
    {
        std::lock_guard lock(m_mutex);
        m_pending = std::move(snapshot);
        m_pendingTime = writtenAt;
    }
    m_wake.notify_all();
}

void RecoveryWriter::WaitIdle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_busy && !m_pending; });
}

void RecoveryWriter::Discard() {
    std::unique_lock lock(m_mutex);
    m_pending.reset();
    // The mutex stays held through Delete, so Run cannot start the next write until the copy is
    // gone.
    m_idle.wait(lock, [this] { return !m_busy; });
    // Under the lock: no write can start until the copy is gone.
    m_store.Delete();
}

void RecoveryWriter::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_pending; });
        // Stop is checked before pending, so a waiting snapshot is never written after the
        // destructor asks to stop.
        if (m_stop) break;
        RecoverySnapshot snapshot = std::move(*m_pending);
        const int64_t writtenAt = m_pendingTime;
        m_pending.reset();
        m_busy = true;
        // Unlocked during the write, so Post can replace the pending snapshot meanwhile.
        lock.unlock();
        WriteOne(snapshot, writtenAt);
        lock.lock();
        m_busy = false;
        m_idle.notify_all();
    }
    m_busy = false;
    m_idle.notify_all();
}

void RecoveryWriter::WriteOne(const RecoverySnapshot& snapshot, int64_t writtenAt) {
    RecoveryFiles files;
    const bool written = BuildRecoveryFiles(snapshot, m_silent, files) &&
                         m_store.Write(files, snapshot.originalPath, snapshot.kind, writtenAt);
    DoneHandler done;
    {
        std::lock_guard lock(m_mutex);
        // Copied under the lock and called outside it, so the handler may call Post or
        // SetDoneHandler without deadlock.
        done = m_done;
    }
    if (done) done(written);
}

}  // namespace cf
