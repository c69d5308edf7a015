/*
 * Builds the window's edit history: one EditStack over the frame's database, hooks that capture
 * and restore the tree and list selection around each step, and command objects for the navigator
 * and, when a program list exists, the list, all recording into that stack. The modified state
 * combines the stack's clean mark with a flag for edits made outside it. Of creates the session on
 * first use and finds the same child afterwards.
 */
#include "EditSession.h"

#include "CChanForgeView.h"
#include "CMainFrame.h"
#include "CNavigator.h"
#include "Document.h"
#include "EditStack.h"
#include "EditViewState.h"
#include "NavigatorCommands.h"
#include "ProgramListCommands.h"

// What an undo or redo brings back in the widgets: the tree's selected item,
// the listed node and the list's selected rows.
class FrameEditHooks : public cf::EditViewHooks {
public:
    explicit FrameEditHooks(CMainFrame& frame) : m_frame(frame) {}

    cf::EditViewState Capture() const override {
        cf::EditViewState state;
        cf::NavigatorModel& navigator = m_frame.Navigator();
        state.selectedItem = cf::ItemPath(navigator.SelectedItem());
        // Without a program list the list fields keep their defaults.
        if (CChanForgeView* list = m_frame.GetProgramList()) {
            state.listNode = cf::ItemPath(cf::ItemOfNode(navigator, list->List().CurrentNode()));
            state.selectedRows = list->SelectedRows();
            state.currentRow = list->CurrentRow();
        }
        return state;
    }

    void Restore(const cf::EditViewState& state, bool treeChanged) override {
        CChanForgeView* list = m_frame.GetProgramList();
        // Models are restored before the widgets, so the tree's expansion and selection and the
        // list's rows apply to the restored content.
        cf::RestoreModels(m_frame.Navigator(), list ? &list->List() : nullptr, state,
                          treeChanged);
        if (CNavigator* tree = m_frame.GetNavigator()) {
            if (treeChanged) tree->ExpandToSatellites();
            tree->ShowModelSelection();
        }
        if (list) list->SelectRows(state.selectedRows, state.currentRow);
    }

private:
    CMainFrame& m_frame;
};

EditSession::EditSession(CMainFrame& frame)
    : QObject(&frame),
      m_frame(frame),
      m_stack(std::make_unique<cf::EditStack>(frame.Database())),
      m_hooks(std::make_unique<FrameEditHooks>(frame)),
      m_navigatorCommands(std::make_unique<cf::NavigatorCommands>(*m_stack, frame.Navigator())) {
    setObjectName(QStringLiteral("editSession"));
    m_stack->SetViewHooks(m_hooks.get());
    m_stack->SetChangedHandler([this] { Q_EMIT changed(); });
    // A program list that appears after construction gets no commands from this session.
    if (CChanForgeView* list = frame.GetProgramList()) {
        m_listCommands = std::make_unique<cf::ProgramListCommands>(*m_stack, list->List());
        list->SetCommands(m_listCommands.get());
    }
}

EditSession::~EditSession() {
    // Detaches the list before the commands it points to are destroyed with this session.
    if (CChanForgeView* list = m_frame.GetProgramList()) list->SetCommands(nullptr);
}

EditSession& EditSession::Of(CMainFrame& frame) {
    // Only direct children are searched; a new session is owned by the frame as its QObject
    // parent.
    if (auto* session = frame.findChild<EditSession*>(QString(), Qt::FindDirectChildrenOnly))
        return *session;
    return *new EditSession(frame);
}

bool EditSession::Undo() { return m_stack->Undo(); }

bool EditSession::Redo() { return m_stack->Redo(); }

// An unrecorded edit keeps the document modified even when undo reaches the clean point.
bool EditSession::Modified() const { return m_unrecorded || !m_stack->IsClean(); }

void EditSession::DocumentReplaced() {
    m_unrecorded = false;
    m_stack->Clear();
}

void EditSession::Saved() {
    m_unrecorded = false;
    m_stack->SetClean();
}

void EditSession::FollowDocument() {
    // Only a change from modified to clean is followed; a set document flag never makes the
    // session modified here.
    if (!m_frame.Doc().ModifiedFlag() && Modified()) Saved();
}

void EditSession::UnrecordedEdit() {
    m_unrecorded = true;
    m_stack->Clear();
}
