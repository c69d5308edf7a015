#pragma once

#include <functional>

#include "ProgramSort.h"

class QMenu;
class QWidget;

// The sort orders the editor offers, as a "Sort" submenu: by name, service ID
// or TP frequency, each ascending and descending. Names compare by the
// user's locale, without regard to case, numbers in them by value.
namespace SortMenu {

// Adds the submenu to menu; choosing an entry calls run with its order.
QMenu* Add(QMenu& menu, const std::function<void(const cf::SortOrder&)>& run);

// The editor's name comparison: a collator of the user's locale, case-insensitive.
cf::NameCompare LocaleNameCompare();

}  // namespace SortMenu
