#pragma once

#include <QList>
#include <vector>

class CChanForgeView;
class CMainFrame;
class QAbstractItemView;
class QWidget;

namespace cf {
struct NavNode;
}

// Where the main window meets the right pane and its program list: creating
// the pane, finding the list in it and the few list operations the window and
// the navigator call. Every function accepts a null list.
namespace ProgramListSeam {

QWidget* CreateRightPane(CMainFrame& frame, QWidget* parent);
CChanForgeView* Find(QWidget* rightPane);
// The list as an item view (for printing), or null.
QAbstractItemView* ItemView(CChanForgeView* list);
// Shows the programs of node (null: an empty list).
void Fill(CChanForgeView* list, cf::NavNode* node);
// Forgets all rows (a file was closed).
void Clear(CChanForgeView* list);
// Rows of the list dropped on a favourite group's tree item join the group.
void AddRowsToGroup(CChanForgeView* list, const std::vector<int>& rows, cf::NavNode* group);
// Rename Group on the navigator's selected favourite group.
void RenameGroup(CChanForgeView* list);
// The schema was reloaded: the columns are built anew.
void RebuildColumns(CChanForgeView* list);
// The panes of the right pane that F6 visits, top to bottom.
QList<QWidget*> FocusPanes(QWidget* rightPane);

}  // namespace ProgramListSeam
