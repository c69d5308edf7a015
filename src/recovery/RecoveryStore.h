#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "RecoveryInfo.h"
#include "RecoverySnapshot.h"

namespace cf {

class ChannelDatabase;

// $XDG_STATE_HOME/ChanForge/recovery, or ~/.local/state/ChanForge/recovery
// when XDG_STATE_HOME is unset or not absolute; "" when neither is known.
std::string DefaultRecoveryDir();

// Recovery copies live in one folder, one per editor process. A copy named
// BASE ("<pid>-<start time>") is the side file BASE.info, the files it names
// (BASE.<n>.ddd and BASE.<n>.udc) and the lock file BASE.lock, which its
// process holds locked (flock) for as long as it runs. A copy whose lock can
// be taken was left by a process that has ended.

// A copy left by an ended process. While this object exists it holds the
// copy's lock, so no other editor offers, takes or deletes the same copy.
// Destroying it releases the lock and keeps the files ("Later").
class RecoveryCopy {
public:
    RecoveryCopy(std::string dir, std::string base, RecoveryInfo info, int lockFd);
    RecoveryCopy(RecoveryCopy&& other) noexcept;
    RecoveryCopy& operator=(RecoveryCopy&& other) noexcept;
    RecoveryCopy(const RecoveryCopy&) = delete;
    RecoveryCopy& operator=(const RecoveryCopy&) = delete;
    ~RecoveryCopy();

    const RecoveryInfo& Info() const { return m_info; }
    const std::string& Base() const { return m_base; }

    // Loads the copy into db: the nodes, then the favourite groups and user
    // data. False after the reader's message; db is reset then.
    bool Load(ChannelDatabase& db) const;

    // Deletes the copy's files, the side file first and the lock file last.
    void Discard();

private:
    void Release();

    std::string m_dir;
    std::string m_base;
    RecoveryInfo m_info;
    int m_lockFd = -1;
};

// The recovery copy of this process, and the copies other processes left.
// Writing and deleting are not thread-safe against each other: one thread at
// a time (RecoveryWriter serialises them).
class RecoveryStore {
public:
    explicit RecoveryStore(std::string dir);
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;
    // Deletes this process's copy and its lock file.
    ~RecoveryStore();

    const std::string& Dir() const { return m_dir; }
    // Name of this process's copy; "" until the first write claimed it.
    const std::string& Base() const { return m_base; }
    // Whether a copy is in place; may be asked from any thread.
    bool HasCopy() const { return m_hasCopy; }

    // Writes files as the copy of originalPath, then the side file that names
    // them (each through a temporary file renamed into place), and only then
    // deletes the files of the previous copy, so a crash at any moment leaves
    // one complete copy. False when the folder or a file cannot be written.
    bool Write(const RecoveryFiles& files, const std::string& originalPath, const std::string& kind,
               int64_t writtenAt);

    // Deletes this process's copy (kept: the lock, for the next write).
    void Delete();

    // The copies that ended processes left, newest first, each locked for the
    // caller. Lock files and half-written files of ended processes that never
    // completed a copy are deleted on the way; a side file that cannot be read
    // is left alone.
    std::vector<RecoveryCopy> DeadCopies() const;

private:
    bool Claim();
    void DeleteFiles(const std::string& keepA, const std::string& keepB) const;

    std::string m_dir;
    std::string m_base;
    int m_lockFd = -1;
    unsigned m_sequence = 0;
    std::string m_snapshotFile;
    std::string m_userDataFile;
    std::atomic<bool> m_hasCopy = false;
};

}  // namespace cf
