#pragma once

#include <QObject>

// Every Qt Test class of the ui_tests executable registers itself here:
//   class NavigatorTest : public QObject { Q_OBJECT ... };
//   CHANFORGE_UI_TEST(NavigatorTest)
// and the shared main() runs each class in turn. "ui_tests NavigatorTest [args]"
// runs one class, passing the remaining arguments to Qt Test.
namespace uitest {

using Factory = QObject* (*)();
int Register(const char* name, Factory factory);

}  // namespace uitest

#define CHANFORGE_UI_TEST(Class)                                          \
    namespace {                                                           \
    const int kUiTestRegistered_##Class =                                 \
        uitest::Register(#Class, []() -> QObject* { return new Class; }); \
    }
