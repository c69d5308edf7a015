/*
 * Builds a Sort submenu of six actions, one for each field and direction, each handing run its
 * SortOrder. Name orders receive a locale collator made when the action fires.
 */
#include "SortMenu.h"

#include <QCollator>
#include <QMenu>
#include <memory>

namespace SortMenu {

cf::NameCompare LocaleNameCompare() {
    // The shared_ptr lets every copy of the returned std::function use one collator.
    auto collator = std::make_shared<QCollator>(QLocale());
    collator->setCaseSensitivity(Qt::CaseInsensitive);
    // "Channel 2" before "Channel 10", as a user reads them.
    collator->setNumericMode(true);
    return [collator](std::string_view a, std::string_view b) {
        // The result is negative, zero or positive. For example, "channel 2" against "Channel 10"
        // is negative.
        return collator->compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                                 QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())));
    };
}

QMenu* Add(QMenu& menu, const std::function<void(const cf::SortOrder&)>& run) {
    QMenu* sort = menu.addMenu(QStringLiteral("S&ort"));
    sort->setObjectName(QStringLiteral("sortMenu"));
    for (cf::SortField key :
         {cf::SortField::Name, cf::SortField::ServiceId, cf::SortField::TpFrequency}) {
        for (bool descending : {false, true}) {
            // compare starts null; only Name orders get one, when the action is triggered.
            const cf::SortOrder order{key, descending, nullptr};
            QAction* action = sort->addAction(QString::fromStdString(cf::SortName(order)));
            // The collator of the locale in force when the user sorts.
            QObject::connect(action, &QAction::triggered, sort, [run, order] {
                cf::SortOrder chosen = order;
                if (chosen.key == cf::SortField::Name) chosen.compare = LocaleNameCompare();
                run(chosen);
            });
        }
    }
    return sort;
}

}  // namespace SortMenu
