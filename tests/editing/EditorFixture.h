#pragma once

#include <string>
#include <vector>

#include "ChannelDatabase.h"
#include "DatabaseBuilders.h"
#include "DefaultDatabaseFile.h"
#include "EditStack.h"
#include "EditViewState.h"
#include "NavigatorCommands.h"
#include "NavigatorModel.h"
#include "Profile.h"
#include "ProgramListCommands.h"
#include "ProgramListModel.h"
#include "Prompter.h"
#include "TestSchemas.h"

namespace cf::test {

// Everything the edit layer works on, as the editor holds it: a database of
// satellites, TPs and programs in the bundled layout with favourite groups,
// the tree, the list, the stack with the models' hooks, and both command sets.
struct Editor {
    explicit Editor(int sats = 2, int tpsPerSat = 3, int progsPerTp = 5)
        : db(BundledSchema(), prompter), nav(db), list(db, nav, profile), hooks(nav, &list),
          stack(db), listCommands(stack, list), navCommands(stack, nav) {
        for (int g = 0; g < 4; ++g)
            profile.set(kFavorGroupSection, "FavGroup" + std::to_string(g), "Group " + std::to_string(g + 1));
        FillDatabase(db, sats, tpsPerSat, progsPerTp);
        db.CreateDefaultFavoriteGroups(profile);
        Distinguish();
        nav.BuildNavigatorTree();
        stack.SetViewHooks(&hooks);
    }

    // Programs get names out of alphabetical order ("N<slot>" behind a letter),
    // alternate TV and radio, service IDs falling with the slot, groups 1 and 2
    // for every third program; TPs get frequencies by their slot.
    void Distinguish() {
        const NodeView& programs = db.View(kProgNode);
        for (int slot = 0; slot < programs.count(); ++slot) {
            if (!programs.IsLive(slot)) continue;
            const char letter = static_cast<char>((slot % 2 ? 'a' : 'A') + (slot * 7) % 26);
            Set(kProgNode, slot, "Service Name", std::string(1, letter) + "N" + std::to_string(slot));
            Set(kProgNode, slot, "Service Type", slot % 2 ? "0" : "1");
            Set(kProgNode, slot, "Service ID", std::to_string(1000 - slot));
            Set(kProgNode, slot, "Favorite Group", slot % 3 == 0 ? "3" : "0");
        }
        const NodeView& tps = db.View(kTpNode);
        for (int slot = 0; slot < tps.count(); ++slot)
            if (tps.IsLive(slot)) Set(kTpNode, slot, "frq", std::to_string(12000 - 100 * slot));
    }

    void Set(int kind, int slot, const char* field, const std::string& value) {
        db.SetNodeData(kind, slot, db.FieldIndexByName(kind, field, true), value, true);
    }
    std::string Get(int kind, int slot, const char* field) const {
        std::string text;
        db.GetNodeData(kind, slot, db.FieldIndexByName(kind, field, true), text, 0, true);
        return text;
    }

    // Selects the item at path as the tree does and lists its programs.
    NavNode* Show(const std::vector<int>& path) {
        NavNode* node = nav.SelectItem(ItemAtPath(nav, path));
        list.FillProgramList(node);
        return node;
    }
    NavItem* Item(const std::vector<int>& path) const { return ItemAtPath(nav, path); }

    // The names the list shows, top to bottom.
    std::vector<std::string> Rows() const {
        std::vector<std::string> names;
        for (int r = 0; r < list.RowCount(); ++r) names.push_back(list.CellText(r, 1));
        return names;
    }
    // Names of the live programs in program-view order (the receiver's order).
    std::vector<std::string> ViewOrder() const {
        std::vector<std::string> names;
        const NodeView& programs = db.View(kProgNode);
        for (int slot = 0; slot < programs.count(); ++slot)
            if (programs.IsLive(slot)) names.push_back(Get(kProgNode, slot, "Service Name"));
        return names;
    }

    RecordingPrompter prompter;
    MemoryProfile profile;
    ChannelDatabase db;
    NavigatorModel nav;
    ProgramListModel list;
    ModelViewHooks hooks;
    EditStack stack;
    ProgramListCommands listCommands;
    NavigatorCommands navCommands;
};

// What must come back exactly: the packed database with its favourite groups,
// the node buffer's used bytes, every view's slots, the tree's items, the
// selection, the list's node and its rows.
struct Snapshot {
    std::vector<uint8_t> packed;
    std::vector<uint8_t> used;
    std::vector<std::vector<uint32_t>> views;
    std::vector<std::string> tree;
    EditViewState view;
    std::vector<std::string> rows;
    bool operator==(const Snapshot&) const = default;
};

inline void DumpTree(const NavItem* item, int depth, std::vector<std::string>& out) {
    out.push_back(std::string(size_t(depth), ' ') + item->text());
    for (int i = 0; i < item->childCount(); ++i) DumpTree(item->child(i), depth + 1, out);
}

inline Snapshot Take(Editor& e) {
    Snapshot s;
    DefaultAreaLayout layout;
    BuildDefaultDatabase(e.db, e.profile, false, nullptr, s.packed, layout);
    s.used.assign(e.db.BufferData(), e.db.BufferData() + e.db.UsedSize());
    for (int kind = 0; kind < 3; ++kind) s.views.push_back(e.db.View(kind).slots);
    for (int i = 0; i < e.nav.topLevelCount(); ++i) DumpTree(e.nav.topLevel(i), 0, s.tree);
    s.view = e.hooks.Capture();
    s.rows = e.Rows();
    return s;
}

}  // namespace cf::test
