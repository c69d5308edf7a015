#include "ProgramListSeam.h"

#include "CChanForgeView.h"
#include "CMainFrame.h"
#include "CRightPane.h"
#include "CSwitchView.h"
#include "NodeSchema.h"

namespace ProgramListSeam {

QWidget* CreateRightPane(CMainFrame& frame, QWidget* parent) {
    auto* pane = new CRightPane(frame.Database(), frame.Navigator(), frame.GetProfile(), parent);
    pane->ProgramList()->SetModifiedHandler([&frame] { frame.SetModifiedFlag(true); });
    return pane;
}

CChanForgeView* Find(QWidget* rightPane) {
    auto* pane = qobject_cast<CRightPane*>(rightPane);
    return pane ? pane->ProgramList() : nullptr;
}

QAbstractItemView* ItemView(CChanForgeView* list) { return list; }

void Fill(CChanForgeView* list, cf::NavNode* node) {
    if (list) list->FillProgramList(node);
}

void Clear(CChanForgeView* list) {
    if (list) list->ClearList();
}

void RenameGroup(CChanForgeView* list) {
    if (list) list->RunCommand(cf::ListCommand::RenameGroup);
}

void RebuildColumns(CChanForgeView* list) {
    if (list) list->SetUpColumns(cf::kProgNode);
}

QList<QWidget*> FocusPanes(QWidget* rightPane) {
    auto* pane = qobject_cast<CRightPane*>(rightPane);
    if (!pane) return {rightPane};
    return {pane->SwitchView(), pane->ProgramList()};
}

}  // namespace ProgramListSeam
