#pragma once

#include <QObject>
#include <memory>

class CMainFrame;

namespace cf {
class EditStack;
class NavigatorCommands;
class ProgramListCommands;
}  // namespace cf

// The main window's edit history: one undo stack over its database, the
// program list's and the tree's commands as steps of it, and the document's
// modified flag following the stack's clean state. Undo and redo hand the
// tree, the list and the selection back to the widgets. One lives with the
// main window, as its child, created once the panes exist.
class EditSession : public QObject {
    Q_OBJECT

public:
    static EditSession& Of(CMainFrame& frame);
    ~EditSession() override;

    cf::EditStack& Stack() { return *m_stack; }
    cf::NavigatorCommands& NavigatorCommands() { return *m_navigatorCommands; }

    // Takes back the last step or does the next one again; false when there is none.
    bool Undo();
    bool Redo();

    // Unsaved edits exist: a step since the last save, or an edit made
    // outside the history.
    bool Modified() const;
    // A file was opened, imported or closed: the history starts anew, clean.
    void DocumentReplaced();
    // The document was saved (its own flag is clear): the present state is the saved one.
    void Saved();
    // The document's flag cleared by a save the window did not run itself
    // (the save offered before a download): taken as Saved.
    void FollowDocument();
    // An edit the history did not record: earlier steps could no longer be
    // taken back safely, so they are forgotten, and the document stays modified
    // until it is saved.
    void UnrecordedEdit();

Q_SIGNALS:
    // The history, its clean state or the modified state changed.
    void changed();

private:
    explicit EditSession(CMainFrame& frame);

    CMainFrame& m_frame;
    std::unique_ptr<cf::EditStack> m_stack;
    std::unique_ptr<class FrameEditHooks> m_hooks;
    std::unique_ptr<cf::ProgramListCommands> m_listCommands;
    std::unique_ptr<cf::NavigatorCommands> m_navigatorCommands;
    bool m_unrecorded = false;
};
