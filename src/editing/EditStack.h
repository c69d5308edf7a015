#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "EditViewState.h"

namespace cf {

class ChannelDatabase;
class DatabaseDelta;
class DatabaseRecorder;

// Steps the history keeps at most; the oldest goes first.
constexpr size_t kDefaultUndoLimit = 1000;

// The undo history of one database. Every edit runs through Execute, which
// records what the edit changed (the changed byte runs of the node buffer and
// of the slot views, the favourite groups and the used size when they changed;
// never a copy of the whole buffer) as one named step. Undo and Redo write
// those runs back and let the view hooks rebuild the tree and the list.
// Not thread-safe: the thread that owns the database uses it.
class EditStack {
public:
    explicit EditStack(ChannelDatabase& db);
    ~EditStack();
    EditStack(const EditStack&) = delete;
    EditStack& operator=(const EditStack&) = delete;

    // Who captures and restores the tree and list around a step (null: none,
    // as in the command-line tool). Not owned.
    void SetViewHooks(EditViewHooks* hooks) { m_hooks = hooks; }
    EditViewHooks* ViewHooks() const { return m_hooks; }
    // Called after every change of the history or of its clean state.
    void SetChangedHandler(std::function<void()> handler) { m_onChanged = std::move(handler); }

    // Runs edit as one step named name ("Delete 3 Channels"). edit returns true
    // to keep what it did, false to have every change it made to the database
    // taken back. True when a step was recorded: edit returned true and the
    // database changed. Any core edit fits, a whole-database one included.
    // Called while a step runs, it runs edit inside that step.
    bool Execute(const std::string& name, const std::function<bool()>& edit);

    bool CanUndo() const { return m_index > 0; }
    bool CanRedo() const { return m_index < m_steps.size(); }
    // Name of the step Undo / Redo would take back / do again; empty when none.
    std::string UndoText() const;
    std::string RedoText() const;
    // Takes back the last step (or does the next one again) and restores the
    // tree, the list and the selection it had. False when there is none.
    bool Undo();
    bool Redo();

    // Forgets every step; the present state becomes the clean one. For open,
    // close and import.
    void Clear();
    // The present state is the saved one.
    void SetClean();
    // True while the database is in the state of the last SetClean/Clear.
    // Undoing or redoing back to it makes it clean again; a step recorded after
    // undoing past it makes that state unreachable until the next save.
    bool IsClean() const { return m_clean == static_cast<long>(m_index); }

    // Steps held, and how many of them are done (the rest can be redone).
    size_t Count() const { return m_steps.size(); }
    size_t Index() const { return m_index; }
    // At most limit steps are kept (at least 1): steps that can be redone are
    // dropped first (the farthest first), then the oldest done ones.
    void SetLimit(size_t limit);
    size_t Limit() const { return m_limit; }
    // Bytes the recorded steps hold (their runs and copies, with bookkeeping).
    size_t MemoryUsage() const;

private:
    struct Step;
    void Push(std::unique_ptr<Step> step);
    void Restore(const EditViewState& state, bool treeChanged);
    void Changed();

    ChannelDatabase& m_db;
    std::unique_ptr<DatabaseRecorder> m_recorder;
    EditViewHooks* m_hooks = nullptr;
    std::function<void()> m_onChanged;
    std::deque<std::unique_ptr<Step>> m_steps;
    size_t m_index = 0;
    long m_clean = 0;
    size_t m_limit = kDefaultUndoLimit;
    bool m_running = false;
};

}  // namespace cf
