/*
 * Opens each of the program list's modal dialogs over the database found from the parent widget,
 * runs it with exec and turns its result into a bool or an optional. When no database can be
 * found, ProgramInfo, AskIndex and EditGroup give up with false or none and open nothing.
 * RenameGroup still opens its dialog in that case, with a room of zero.
 */
#include "ProgramListDialogs.h"

#include "CChanForgeView.h"
#include "CMainFrame.h"
#include "ChannelDatabase.h"
#include "FavoriteGroupEditDialog.h"
#include "GroupRenameDialog.h"
#include "IndexDialog.h"
#include "ProgramInfoDialog.h"

namespace {

// The database the list shows: the list's own, or the main window's.
cf::ChannelDatabase* DatabaseOf(QWidget* parent) {
    // A list view as parent wins over the main window, so the dialog works on that list's own
    // database; with neither, the callers get null.
    if (auto* view = qobject_cast<CChanForgeView*>(parent)) return &view->List().Database();
    if (CMainFrame* frame = CMainFrame::Instance()) return &frame->Database();
    return nullptr;
}

}  // namespace

bool QtProgramListDialogs::ProgramInfo(QWidget* parent, ProgramDialogMode mode,
                                       const cf::ProgramTarget& target,
                                       const cf::GroupLabelTable& labels, int filter) {
    cf::ChannelDatabase* db = DatabaseOf(parent);
    // A target without a node has no slot list to edit or insert into, so it is refused like a
    // missing database.
    if (!db || !target.node) return false;
    // Insert maps to Insert; every other mode, Edit included, opens the program for editing.
    const cf::ProgramInfoMode infoMode = mode == ProgramDialogMode::Insert
                                             ? cf::ProgramInfoMode::Insert
                                             : cf::ProgramInfoMode::Edit;
    ProgramInfoDialog dialog(*db, infoMode, *target.node, target.position, labels, filter, parent);
    // The dialog stores the values itself before it ends accepted, so only its result is reported
    // here.
    return dialog.exec() == QDialog::Accepted;
}

std::optional<int64_t> QtProgramListDialogs::AskIndex(QWidget* parent) {
    cf::ChannelDatabase* db = DatabaseOf(parent);
    if (!db) return std::nullopt;
    IndexDialog dialog(db->prompter(), parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Value();
}

bool QtProgramListDialogs::EditGroup(QWidget* parent, cf::NavNode& groupNode) {
    cf::ChannelDatabase* db = DatabaseOf(parent);
    if (!db) return false;
    FavoriteGroupEditDialog dialog(*db, groupNode, parent);
    return dialog.exec() == QDialog::Accepted;
}

std::optional<std::string> QtProgramListDialogs::RenameGroup(QWidget* parent,
                                                             const std::string& name) {
    // The edit holds no more than the stored name's field.
    cf::ChannelDatabase* db = DatabaseOf(parent);
    // With no database or no favourite-group table the room is zero, and it is passed on to the
    // dialog as it is.
    const size_t room =
        db && db->FavoriteGroups() ? db->FavoriteGroups()->NameRoom() : size_t(0);
    GroupRenameDialog dialog(name, room, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Name();
}
