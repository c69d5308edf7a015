#pragma once

// Helpers for the edit-dialog tests: a database in the bundled template's
// layout, typing into edits and choosing list entries as a user does, and
// answering a dialog that a command opens modally.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "ChannelDatabase.h"
#include "DialogControls.h"
#include "Prompter.h"
#include "TestSchemas.h"

namespace dialogtest {

// A database over the bundled template with a recording prompter.
struct Db {
    Db() : db(cf::test::BundledSchema(), prompter) {}

    // Appends a node and sets fields by their declared names; returns its slot.
    int Add(int kind, std::initializer_list<std::pair<const char*, std::string>> fields) {
        auto node = db.NewNode(kind);
        if (!node) return -1;
        for (const auto& [name, value] : fields)
            db.SetNodeData(kind, node->slot, db.FieldIndexByName(kind, name, true), value, true);
        return node->slot;
    }
    std::string Get(int kind, int slot, const char* field) const {
        std::string text;
        db.GetNodeData(kind, slot, db.FieldIndexByName(kind, field, true), text, 0, true);
        return text;
    }
    uint32_t Number(int kind, int slot, const char* field) const {
        return db.GetNodeNumber(kind, slot, db.FieldIndexByName(kind, field, true), true)
            .value_or(0xDEADBEEF);
    }

    cf::RecordingPrompter prompter;
    cf::ChannelDatabase db;
};

template <class T>
T* ControlOf(const QWidget* dialog, int id) {
    return qobject_cast<T*>(dialogs::FindControl(dialog, id));
}
template <class T, class Id>
T* ControlOf(const QWidget* dialog, Id id) {
    return ControlOf<T>(dialog, static_cast<int>(id));
}

// Replaces an edit's text by typing, as a user does (the validator applies).
inline void TypeInto(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    bool ascii = true;
    for (QChar c : text) ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x7F;
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else if (ascii)
        QTest::keyClicks(edit, text);
    else
        edit->insert(text);  // the test keyboard types ASCII only
}

// Chooses entry index of a drop-down list by opening it and clicking the entry.
inline bool ClickEntry(QComboBox* list, int index) {
    list->showPopup();
    QAbstractItemView* view = list->view();
    if (!view->isVisible()) return false;
    const QRect rect = view->visualRect(view->model()->index(index, list->modelColumn()));
    view->scrollTo(view->model()->index(index, list->modelColumn()));
    const QRect shown = view->visualRect(view->model()->index(index, list->modelColumn()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      (shown.isValid() ? shown : rect).center());
    return !view->isVisible();
}

inline QStringList Texts(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* text : texts) list << QString::fromUtf8(text);
    return list;
}

// The texts of a list's entries.
inline QStringList Entries(const QComboBox* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) texts << list->itemText(i);
    return texts;
}

inline void Click(const QWidget* dialog, int id) {
    auto* button = ControlOf<QAbstractButton>(dialog, id);
    if (!button) qFatal("no button with id %d", id);
    QTest::mouseClick(button, Qt::LeftButton);
}
inline void ClickOk(const QWidget* dialog) { Click(dialog, dialogs::kOkId); }
inline void ClickCancel(const QWidget* dialog) { Click(dialog, dialogs::kCancelId); }

// Runs action on the modal dialog of type T as soon as a command opens it.
// When none of that type appears within a few seconds, every modal dialog is
// rejected (so the test cannot hang) and *failed is set.
template <class T>
void OnModal(std::function<void(T&)> action, bool* failed = nullptr) {
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action, failed] {
        QWidget* modal = QApplication::activeModalWidget();
        if (T* dialog = qobject_cast<T*>(modal)) {
            timer->stop();
            timer->deleteLater();
            action(*dialog);
            return;
        }
        if (clock->elapsed() < 5000) return;
        timer->stop();
        timer->deleteLater();
        if (failed) *failed = true;
        if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
    });
    timer->start(10);
}

}  // namespace dialogtest
