#include "ProgramListSeam.h"

#include <QLabel>

// Until the right pane with its switch bar and program list is part of the
// build, the window shows an empty pane in its place and the list operations
// do nothing.
namespace ProgramListSeam {

QWidget* CreateRightPane(CMainFrame&, QWidget* parent) {
    auto* pane = new QLabel(parent);
    pane->setObjectName(QStringLiteral("rightPane"));
    pane->setFocusPolicy(Qt::StrongFocus);
    return pane;
}

CChanForgeView* Find(QWidget*) { return nullptr; }

QAbstractItemView* ItemView(CChanForgeView*) { return nullptr; }

void Fill(CChanForgeView*, cf::NavNode*) {}

void Clear(CChanForgeView*) {}

void RenameGroup(CChanForgeView*) {}

void RebuildColumns(CChanForgeView*) {}

QList<QWidget*> FocusPanes(QWidget* rightPane) { return {rightPane}; }

}  // namespace ProgramListSeam
