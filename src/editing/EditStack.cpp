#include "EditStack.h"

#include <algorithm>

#include "DatabaseDelta.h"

namespace cf {

struct EditStack::Step {
    std::string name;
    DatabaseDelta delta;
    EditViewState before;  // restored by Undo
    EditViewState after;   // restored by Redo
};

namespace {

size_t StateBytes(const EditViewState& s) {
    return (s.selectedItem.capacity() + s.listNode.capacity() + s.selectedRows.capacity()) *
           sizeof(int);
}

}  // namespace

EditStack::EditStack(ChannelDatabase& db)
    : m_db(db), m_recorder(std::make_unique<DatabaseRecorder>(db)) {}

EditStack::~EditStack() = default;

bool EditStack::Execute(const std::string& name, const std::function<bool()>& edit) {
    if (m_running) return edit();
    EditViewState before = m_hooks ? m_hooks->Capture() : EditViewState{};
    m_running = true;
    m_recorder->Begin();
    const bool keep = edit();
    DatabaseDelta delta = m_recorder->End();
    m_running = false;
    if (delta.Empty()) return false;
    if (!keep) {
        // What a failed or cancelled edit changed is taken back at once.
        delta.Apply(m_db, false);
        Restore(before, delta.TreeChanged());
        return false;
    }
    auto step = std::make_unique<Step>();
    step->name = name;
    step->delta = std::move(delta);
    step->before = std::move(before);
    if (m_hooks) step->after = m_hooks->Capture();
    Push(std::move(step));
    return true;
}

void EditStack::Push(std::unique_ptr<Step> step) {
    if (m_clean > static_cast<long>(m_index)) m_clean = -1;  // the saved state is gone for good
    m_steps.erase(m_steps.begin() + static_cast<std::ptrdiff_t>(m_index), m_steps.end());
    m_steps.push_back(std::move(step));
    ++m_index;
    SetLimit(m_limit);
    Changed();
}

void EditStack::SetLimit(size_t limit) {
    m_limit = std::max<size_t>(limit, 1);
    // Steps that can be redone go first, the farthest first: the done ones
    // are what the database holds now, and a redo needs every step before it.
    while (m_steps.size() > m_limit && m_steps.size() > m_index) {
        m_steps.pop_back();
        if (m_clean > static_cast<long>(m_steps.size())) m_clean = -1;
    }
    while (m_steps.size() > m_limit) {
        m_steps.pop_front();
        if (m_index > 0) --m_index;
        // A clean state before the dropped step can no longer be reached.
        m_clean = m_clean > 0 ? m_clean - 1 : -1;
    }
}

std::string EditStack::UndoText() const { return CanUndo() ? m_steps[m_index - 1]->name : std::string(); }

std::string EditStack::RedoText() const { return CanRedo() ? m_steps[m_index]->name : std::string(); }

bool EditStack::Undo() {
    if (!CanUndo() || m_running) return false;
    Step& step = *m_steps[m_index - 1];
    // Redo comes back to the view as it is now: the step's result as the
    // view showed it (and whatever the user selected since).
    if (m_hooks) step.after = m_hooks->Capture();
    m_running = true;
    step.delta.Apply(m_db, false);
    --m_index;
    Restore(step.before, step.delta.TreeChanged());
    m_running = false;
    Changed();
    return true;
}

bool EditStack::Redo() {
    if (!CanRedo() || m_running) return false;
    Step& step = *m_steps[m_index];
    m_running = true;
    step.delta.Apply(m_db, true);
    ++m_index;
    Restore(step.after, step.delta.TreeChanged());
    m_running = false;
    Changed();
    return true;
}

void EditStack::Restore(const EditViewState& state, bool treeChanged) {
    if (m_hooks) m_hooks->Restore(state, treeChanged);
}

void EditStack::Clear() {
    m_steps.clear();
    m_index = 0;
    m_clean = 0;
    Changed();
}

void EditStack::SetClean() {
    m_clean = static_cast<long>(m_index);
    Changed();
}

size_t EditStack::MemoryUsage() const {
    size_t bytes = 0;
    for (const auto& step : m_steps)
        bytes += sizeof(Step) + step->name.capacity() + step->delta.MemoryUsage() +
                 StateBytes(step->before) + StateBytes(step->after);
    return bytes;
}

void EditStack::Changed() {
    if (m_onChanged) m_onChanged();
}

}  // namespace cf
