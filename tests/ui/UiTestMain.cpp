/*
 * Gathers test classes in a registry filled by static registrations, then main() runs each one, or
 * only the class named by a first non-option argument, through QTest::qExec and exits with 1 if
 * any test failed.
 */
#include "UiTestMain.h"

#include <QApplication>
#include <QTest>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Entry {
    const char* name;
    uitest::Factory factory;
};

// A function-local static is built on first use, whatever order other files' registrations run in.
std::vector<Entry>& Registry() {
    static std::vector<Entry> entries;
    return entries;
}

}  // namespace

int uitest::Register(const char* name, Factory factory) {
    Registry().push_back({name, factory});
    return static_cast<int>(Registry().size());
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);

    // An optional first argument naming a class runs that class alone.
    const char* only = nullptr;
    std::vector<char*> args(argv, argv + argc);
    if (argc > 1 && argv[1][0] != '-') {
        only = argv[1];
        args.erase(args.begin() + 1);
    }
    int failures = 0;
    bool ran = false;
    for (const Entry& entry : Registry()) {
        if (only && std::strcmp(only, entry.name) != 0) continue;
        ran = true;
        std::unique_ptr<QObject> test(entry.factory());
        // qExec returns that class's failure count.
        failures += QTest::qExec(test.get(), static_cast<int>(args.size()), args.data());
    }
    // A misspelled class name fails the run instead of passing with nothing run.
    if (only && !ran) {
        qWarning("No test class named %s", only);
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
