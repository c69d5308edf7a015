#pragma once

class CMainFrame;

// What the main window's status bar says about the program list: a lasting
// count of the listed programs and the selection on its right, and passing
// remarks (what an import left out, what Enter did) in its message area. It
// also keeps the tree's favourite-group counts in step with the edits.
namespace StatusFeedback {

// Wires the list, the tree and the edit history to the status bar; once,
// after the panes and the edit history exist.
void Connect(CMainFrame& frame);
// After a file was opened: an import's summary in the status bar, and a
// message when it yielded no program at all.
void ReportImport(CMainFrame& frame);

}  // namespace StatusFeedback
