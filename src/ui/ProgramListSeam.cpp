/*
 * Thin wrappers through which the main window reaches the right pane and its program list. Each
 * list function does nothing for a null list. A widget that is not a CRightPane yields a null list
 * from Find, and is its own only pane in FocusPanes.
 */
#include "ProgramListSeam.h"

#include "CChanForgeView.h"
#include "CMainFrame.h"
#include "CRightPane.h"
#include "CSwitchView.h"
#include "NodeSchema.h"

namespace ProgramListSeam {

QWidget* CreateRightPane(CMainFrame& frame, QWidget* parent) {
    // The list's edits are steps of the window's history, which marks the
    // document modified (see EditSession).
    return new CRightPane(frame.Database(), frame.Navigator(), frame.GetProfile(), parent);
}

CChanForgeView* Find(QWidget* rightPane) {
    auto* pane = qobject_cast<CRightPane*>(rightPane);
    return pane ? pane->ProgramList() : nullptr;
}

// CChanForgeView is itself an item view, so the pointer is returned unchanged, null staying null.
QAbstractItemView* ItemView(CChanForgeView* list) { return list; }

void Fill(CChanForgeView* list, cf::NavNode* node) {
    if (list) list->FillProgramList(node);
}

void Clear(CChanForgeView* list) {
    if (list) list->ClearList();
}

void AddRowsToGroup(CChanForgeView* list, const std::vector<int>& rows, cf::NavNode* group) {
    if (list) list->AddRowsToGroup(rows, group);
}

void RenameGroup(CChanForgeView* list) {
    if (list) list->RunCommand(cf::ListCommand::RenameGroup);
}

void RebuildColumns(CChanForgeView* list) {
    // The columns are built for the program node kind of the schema.
    if (list) list->SetUpColumns(cf::kProgNode);
}

QList<QWidget*> FocusPanes(QWidget* rightPane) {
    auto* pane = qobject_cast<CRightPane*>(rightPane);
    // Any other widget is the single pane F6 visits.
    if (!pane) return {rightPane};
    return {pane->SwitchView(), pane->ProgramList()};
}

}  // namespace ProgramListSeam
