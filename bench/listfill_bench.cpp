// What the program list costs on a large database: 30,000 programs under four
// satellites of 250 TPs each. Prints the time to show "All Services" and one
// TP (tree selection, list fill and the repaint of the visible rows) and the
// time of Move Up / Move Down on a row, which rewrite two rows and refill nothing,
// and the time the find bar takes to refilter All Services on one typed character.

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "CChanForgeView.h"
#include "CRightPane.h"
#include "ChannelDatabase.h"
#include "NavigatorModel.h"
#include "NodeSchema.h"
#include "Profile.h"
#include "ProgramFilter.h"
#include "ProgramSort.h"
#include "SortMenu.h"
#include "ProgramListTableModel.h"
#include "Prompter.h"

namespace {

constexpr int kSatellites = 4;
constexpr int kTpsPerSatellite = 250;
constexpr int kProgramsPerTp = 30;  // 30,000 programs in all
constexpr int kRuns = 15;

// Succeeds only when the template both reads and parses; `&&` skips the parse when the read fails.
// The path is fixed at build time through CHANFORGE_SOURCE_DIR, so the program needs the source
// tree beside it.
bool LoadSchema(cf::NodeSchema& schema) {
    const std::string path = std::string(CHANFORGE_SOURCE_DIR) + "/templates/chanforge.h";
    cf::CommentState state;
    std::string text;
    return cf::ReadTemplateText(path, text, state) && schema.ParseTemplateText(text);
}

// Wraps the database so the build loop can set fields by their names. It keeps a reference, so the
// database must outlive it.
class Filler {
public:
    explicit Filler(cf::ChannelDatabase& db) : m_db(db) {}
    // The field index is looked up by name on every call, so each value set pays for that lookup
    // as well.
    void Set(int kind, int slot, const char* field, const std::string& value) {
        m_db.SetNodeData(kind, slot, m_db.FieldIndexByName(kind, field, true), value, true);
    }
    // Yields the new node's slot, or -1 when NewNode gives no node; BuildDatabase takes -1 to mean
    // the database is full.
    int New(int kind) {
        auto node = m_db.NewNode(kind);
        return node ? node->slot : -1;
    }

private:
    cf::ChannelDatabase& m_db;
};

// Programs are tied to their TP, and TPs to their satellite, only by equal sat_id and tp_id
// values. Frequencies run 10701 to 10950. Every fourth program (p = 4, 8, …, 28, seven per TP)
// gets Service Type "0", and p % 8 spreads Favorite Group over 0 to 7. Returns false at the first
// failed NewNode, leaving the database partly filled.
bool BuildDatabase(cf::ChannelDatabase& db) {
    Filler f(db);
    int programs = 0;
    for (int s = 1; s <= kSatellites; ++s) {
        const int sat = f.New(cf::kSatNode);
        if (sat < 0) return false;
        f.Set(cf::kSatNode, sat, "sat_id", std::to_string(s));
        f.Set(cf::kSatNode, sat, "satname", "Satellite " + std::to_string(s));
        for (int t = 1; t <= kTpsPerSatellite; ++t) {
            const int tp = f.New(cf::kTpNode);
            if (tp < 0) return false;
            f.Set(cf::kTpNode, tp, "sat_id", std::to_string(s));
            f.Set(cf::kTpNode, tp, "tp_id", std::to_string(t));
            f.Set(cf::kTpNode, tp, "frq", std::to_string(10700 + t));
            f.Set(cf::kTpNode, tp, "sym", "27500");
            for (int p = 1; p <= kProgramsPerTp; ++p) {
                const int prog = f.New(cf::kProgNode);
                if (prog < 0) return false;
                f.Set(cf::kProgNode, prog, "sat_id", std::to_string(s));
                f.Set(cf::kProgNode, prog, "tp_id", std::to_string(t));
                f.Set(cf::kProgNode, prog, "prog_id", std::to_string(p));
                // The counter is raised before use, so the names run "Program 1" to "Program
                // 30000" and are unique over the whole database.
                f.Set(cf::kProgNode, prog, "Service Name", "Program " + std::to_string(++programs));
                f.Set(cf::kProgNode, prog, "Service Type", p % 4 == 0 ? "0" : "1");
                f.Set(cf::kProgNode, prog, "Video Pid", std::to_string(100 + p));
                f.Set(cf::kProgNode, prog, "Audio Pid1", std::to_string(200 + p));
                f.Set(cf::kProgNode, prog, "Favorite Group", std::to_string(p % 8));
            }
        }
    }
    return true;
}

// Wall time and the CPU time of this thread: on a busy machine the wall time
// also counts the time other processes held the processor.
struct Figures {
    // The three figures are sorted independently, so the CPU median may come from a different run
    // than the wall median.
    double best = 0;
    double median = 0;
    double cpuMedian = 0;
};

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Runs must be at least 1, or front() reads an empty vector. The CPU start is read before the
// timer starts, so neither clock misses the run. With kRuns = 15 the median is sorted element 7.
template <typename Run>
Figures Measure(int runs, Run run) {
    std::vector<double> ms;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        const double cpuStart = ThreadCpuMs();
        timer.start();
        run();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(ThreadCpuMs() - cpuStart);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    // size / 2 picks the upper of the two middle values when the count is even: element 500 of
    // 1000.
    return {ms.front(), ms[ms.size() / 2], cpu[cpu.size() / 2]};
}

// Like Measure, with an untimed step before each run.
template <typename Setup, typename Run>
Figures MeasureAfter(int runs, Setup setup, Run run) {
    std::vector<double> ms;
    std::vector<double> cpu;
    for (int i = 0; i < runs; ++i) {
        setup();
        // With one run, best and cpuMedian are simply that run's wall and CPU time, so only run()
        // is timed and setup() is not.
        const Figures one = Measure(1, run);
        ms.push_back(one.best);
        cpu.push_back(one.cpuMedian);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    return {ms.front(), ms[ms.size() / 2], cpu[cpu.size() / 2]};
}

// The goal is only printed beside the figures; nothing compares against it.
void Print(const char* what, Figures f, const char* goal) {
    std::printf("%-44s wall best %7.3f median %7.3f ms, cpu median %7.3f ms  (goal %s)\n", what,
                f.best, f.median, f.cpuMedian, goal);
}

}  // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed to take effect. A platform the caller already
    // chose is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    cf::NodeSchema schema;
    if (!LoadSchema(schema)) {
        std::fprintf(stderr, "the bundled template does not parse\n");
        return 1;
    }
    cf::SilentPrompter prompter;
    cf::MemoryProfile profile;
    cf::ChannelDatabase db(schema, prompter);
    if (!BuildDatabase(db)) {
        std::fprintf(stderr, "the database is full before 30,000 programs\n");
        return 1;
    }
    // The tree is built after the database is filled, so it holds all satellites and TPs.
    cf::NavigatorModel nav(db);
    nav.BuildNavigatorTree();
    CRightPane pane(db, nav, profile);
    // The pane size decides how many rows are visible, and so what every repaint below costs.
    pane.resize(1000, 760);
    pane.show();
    // Lets the first show and layout finish before anything is timed.
    QApplication::processEvents();
    CChanForgeView& view = *pane.ProgramList();
    int refills = 0;
    // Each rowsInserted counts as one refill; the move benchmark expects none.
    QObject::connect(&view.TableModel(), &QAbstractItemModel::rowsInserted,
                     [&refills] { ++refills; });

    // Selecting a tree item: its slot list, the fill and the repaint of what is on screen.
    auto show = [&](cf::NavItem* item) {
        // repaint() paints the viewport at once rather than scheduling it, so the paint falls
        // inside the timed call.
        view.FillProgramList(nav.SelectItem(item));
        view.viewport()->repaint();
    };
    cf::NavItem* all = nav.AllServicesItem();
    // Child index 2 of the satellite root, then its child at kTpsPerSatellite / 2 = 125: a TP in
    // the middle of the tree.
    cf::NavItem* tp = nav.SatelliteRootItem()->child(2)->child(kTpsPerSatellite / 2);

    // Live nodes minus 4 satellites and 1,000 TPs; this is 30,000 when only the built nodes are
    // live.
    std::printf("programs: %d, rows listed for All Services: ",
                db.LiveNodeCount() - kSatellites - kSatellites * kTpsPerSatellite);
    // This untimed first show also warms up the list before the timed runs.
    show(all);
    std::printf("%d\n", view.model()->rowCount());
    Print("All Services (select, fill, repaint)", Measure(kRuns, [&] { show(all); }), "< 100 ms");
    Print("All Services, list fill alone",
          Measure(kRuns, [&] { view.FillProgramList(all->node()); }), "-");
    Print("one TP (select, fill, repaint)", Measure(kRuns, [&] { show(tp); }), "< 20 ms");
    // The three lines below split the TP figure into the tree's slot list, the fill and the
    // repaint.
    Print("  of which the TP's slot list (tree)", Measure(kRuns, [&] { nav.SelectItem(tp); }), "-");
    Print("  of which the list fill", Measure(kRuns, [&] { view.FillProgramList(tp->node()); }),
          "-");
    Print("  of which the repaint", Measure(kRuns, [&] { view.viewport()->repaint(); }), "-");
    std::printf("rows listed for the TP: %d\n", view.model()->rowCount());

    show(all);
    // A middle row (15,000 of 30,000) leaves room to move both down and up.
    const int row = view.model()->rowCount() / 2;
    view.SelectRow(row);
    const int refillsBefore = refills;
    const int moves = 1000;
    // Each run moves down and then up, so the row should end where it started and the order be
    // restored. The halving below gives the cost of one move out of the 2 × 1000.
    Figures move = Measure(moves, [&] {
        view.RunCommand(cf::ListCommand::MoveDown);
        view.RunCommand(cf::ListCommand::MoveUp);
        view.viewport()->repaint();
    });
    move.best /= 2;
    move.median /= 2;
    move.cpuMedian /= 2;
    Print("Move Up / Move Down on a row (with repaint)", move, "no refill");
    std::printf("refills during %d moves: %d, selected row afterwards: %d (started at %d)\n",
                2 * moves, refills - refillsBefore, view.GetSelectedRow(), row);
    // The exit status depends only on this: 1 if any move refilled the list. The timings never
    // fail the program.
    const bool movesRefilled = refills != refillsBefore;

    // The find bar over All Services: what one typed character costs, with the
    // repaint of the rows on screen.
    show(all);
    auto find = [&](const char* text) {
        view.SetFindText(QString::fromLatin1(text));
        view.viewport()->repaint();
    };
    // The setup clears the find text and refills All Services, so each timed "7" filters a freshly
    // filled list.
    Print("find: first character after a fill",
          MeasureAfter(kRuns, [&] { find(""); view.FillProgramList(all->node()); },
                       [&] { find("7"); }),
          "< 30 ms");
    // Same setup, timing only the reading of the row names.
    Print("  of which reading the names",
          MeasureAfter(kRuns, [&] { find(""); view.FillProgramList(all->node()); },
                       [&] { cf::ListRowNames(view.List()); }),
          "-");
    // The setup types "Program 1" first, so each run measures adding one character; the next line
    // measures removing it.
    Print("find: one more character (\"Program 1\" + \"2\")",
          MeasureAfter(kRuns, [&] { find("Program 1"); }, [&] { find("Program 12"); }), "< 30 ms");
    Print("find: a character deleted (\"Program 12\")",
          MeasureAfter(kRuns, [&] { find("Program 12"); }, [&] { find("Program 1"); }), "< 30 ms");
    Print("find: the text cleared (all rows again)",
          MeasureAfter(kRuns, [&] { find("Program 1"); }, [&] { find(""); }), "< 30 ms");
    // Prints the matching count, then clears the text so the sort below sees every row.
    find("Program 12");
    std::printf("rows shown for \"Program 12\": %d\n", view.model()->rowCount());
    find("");

    // Sort by Name of every row with the collator the editor uses (one step
    // of the list's history each; the order alternates so that each run sorts).
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Toggled before each sort, so the first run sorts descending and each of the 5 runs reverses
    // the order rather than re-sorting a sorted list. The median is run 2.
    bool descending = false;
    Print("Sort by Name, all rows (locale collator)",
          MeasureAfter(5, [&] { view.selectAll(); },
                       [&] {
                           descending = !descending;
                           view.Sort({cf::SortField::Name, descending, SortMenu::LocaleNameCompare()});
                           view.viewport()->repaint();
                       }),
          "-");
    // Reports only whether the moves refilled the list.
    return movesRefilled ? 1 : 0;
}
