// Fixture and helpers shared by the import and navigator tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ChannelDatabase.h"
#include "DatabaseBuilders.h"
#include "DatabaseFiles.h"
#include "DefaultDatabaseFile.h"
#include "FieldAccess.h"
#include "ImportBuilders.h"
#include "NavigatorModel.h"
#include "Profile.h"
#include "Prompter.h"
#include "TestSchemas.h"

namespace cf::test {

// A database with its navigator, a profile, a recording prompter and a scratch folder.
struct ImportFixture {
    explicit ImportFixture(const NodeSchema& s = BundledSchema()) : schema(s), db(schema, prompter) {}

    const NodeSchema& schema;
    RecordingPrompter prompter;
    MemoryProfile profile;
    ChannelDatabase db;
    NavigatorModel nav{db};
    ScratchDir dir;

    std::string Write(const std::string& name, const std::string& bytes) {
        std::string path = dir.File(name);
        EXPECT_TRUE(WriteScratchFile(path, bytes));
        return path;
    }
    // The text a field reads as (declaration-order name); "?" when unreadable.
    std::string Get(int kind, int slot, const char* name) const {
        std::string text;
        if (!db.GetNodeData(kind, slot, db.FieldIndexByName(kind, name, true), text, 0, true))
            return "?";
        return text;
    }
    uint32_t Number(int kind, int slot, const char* name) const {
        return TextToNumber(Get(kind, slot, name));
    }
    std::vector<int> Live(int kind) const {
        std::vector<int> slots;
        for (int s = 0; s < db.View(kind).count(); ++s)
            if (db.View(kind).IsLive(s)) slots.push_back(s);
        return slots;
    }
    // Appends a node and sets named fields (declaration-order names).
    int Add(int kind, std::initializer_list<std::pair<const char*, std::string>> fields) {
        auto node = db.NewNode(kind);
        if (!node) return -1;
        for (const auto& [name, value] : fields)
            db.SetNodeData(kind, node->slot, db.FieldIndexByName(kind, name, true), value, true);
        return node->slot;
    }
};

inline std::string NodeLine(const NavItem& item, int depth) {
    const NavNode* n = item.node();
    char line[512];
    std::snprintf(line, sizeof line, "%*s%s | kind %u id %u tp %u slot %u | parent node %s | parent item %s",
                  depth * 2, "", item.text().c_str(), n ? n->kind : 99u, n ? n->id : 0u,
                  n ? n->tpId : 0u, n ? n->slotOrGroup : 0u,
                  n && n->parentNode ? n->parentNode->name.c_str() : "-",
                  n && n->parentItem ? n->parentItem->text().c_str() : "-");
    std::string text = line;
    if (n && (n->kind == kNavSatellite || n->kind == kNavTransponder) && n->name != item.text())
        text += " | name differs: " + n->name;
    return text;
}

inline void DumpItem(const NavItem& item, int depth, std::string& out) {
    out += NodeLine(item, depth) + "\n";
    for (int i = 0; i < item.childCount(); ++i) {
        const NavItem& child = *item.child(i);
        if (child.parent() != &item || child.row() != i) out += "!! broken link\n";
        DumpItem(child, depth + 1, out);
    }
}

// Every item with its text and all its node's fields, one line each, indented.
inline std::string DumpTree(const NavigatorModel& nav) {
    std::string out;
    for (int i = 0; i < nav.topLevelCount(); ++i) DumpItem(*nav.topLevel(i), 0, out);
    return out;
}

// The tree a navigator builds from db's content alone.
inline std::string RebuiltTree(ChannelDatabase& db) {
    NavigatorModel fresh(db);
    fresh.BuildNavigatorTree();
    return DumpTree(fresh);
}

// Live node bytes of every kind in view order, for comparing two databases.
inline std::vector<std::vector<uint8_t>> LiveNodeBytes(const ChannelDatabase& db) {
    std::vector<std::vector<uint8_t>> nodes;
    for (int kind : {kSatNode, kTpNode, kProgNode}) {
        const uint32_t size = db.NodeSize(kind);
        for (int s = 0; s < db.View(kind).count(); ++s)
            if (const uint8_t* node = db.NodeAddress(kind, s)) nodes.emplace_back(node, node + size);
    }
    return nodes;
}

// Saves the imported database as ".udf", ".ddf" and ".ddd", loads each file into
// a fresh database and expects the same nodes in the same order, and the same
// favourite-group names from the files that keep them.
inline void ExpectSavedFilesReadBackEqual(ImportFixture& f) {
    const auto nodes = LiveNodeBytes(f.db);
    ASSERT_FALSE(nodes.empty());
    for (const char* name : {"saved.udf", "saved.ddf", "saved.ddd"}) {
        const std::string path = f.dir.File(name);
        const std::string ext = path.substr(path.size() - 3);
        ASSERT_TRUE(ext == "udf" ? SaveUserFile(f.db, path)
                                 : SaveDefaultFile(f.db, f.profile, path, ext == "ddd"))
            << name;
        RecordingPrompter prompter;
        ChannelDatabase loaded(f.schema, prompter);
        ASSERT_TRUE(ext == "udf" ? LoadUserFile(loaded, f.profile, path)
                                 : LoadDefaultFile(loaded, path, ext == "ddd"))
            << name;
        EXPECT_TRUE(LiveNodeBytes(loaded) == nodes) << name << ": nodes differ";
        if (ext != "ddd") {
            ASSERT_TRUE(loaded.FavoriteGroups().has_value()) << name;
            EXPECT_EQ(loaded.FavoriteGroups()->names, f.db.FavoriteGroups()->names) << name;
        }
        EXPECT_TRUE(prompter.shown().empty()) << name;
    }
}

// An "All Code" image whose default area holds a small database and whose
// user area is erased, with room for a few thousand nodes in each.
inline std::string ImageWithRoom(ImportFixture& f, const std::string& name) {
    RecordingPrompter prompter;
    ChannelDatabase small(f.schema, prompter);
    FillDatabase(small, 1, 1, 1);
    std::vector<uint8_t> area;
    DefaultAreaLayout layout;
    MemoryProfile none;
    EXPECT_TRUE(BuildDefaultDatabase(small, none, false, nullptr, area, layout));
    area.resize(0x40000 - 128, 0xFF);
    ImageBuilder image;
    image.Add(kTestBootId, FirmwareBytes(0x400, 1), true)
        .Add(kTestDefaultId, area)
        .AddUser(std::vector<uint8_t>(0x80000, 0xFF), true)
        .Add(kTestCodeId, FirmwareBytes(0x400, 2), true);
    const std::string path = f.dir.File(name);
    EXPECT_TRUE(WriteBytes(path, image.Build()));
    return path;
}

// Saves the imported database into both areas of an image and reads each back.
inline void ExpectImageAreasReadBackEqual(ImportFixture& f) {
    const auto nodes = LiveNodeBytes(f.db);
    const std::string path = ImageWithRoom(f, "flash.abs");
    ASSERT_TRUE(SaveUserIntoImage(f.db, path));
    ASSERT_TRUE(SaveDefaultIntoImage(f.db, f.profile, path));
    for (bool user : {true, false}) {
        RecordingPrompter prompter;
        ChannelDatabase loaded(f.schema, prompter);
        ASSERT_TRUE(user ? LoadUserFromImage(loaded, path) : LoadDefaultFromImage(loaded, path))
            << (user ? "user" : "default") << " area: " << ::testing::PrintToString(prompter.shown());
        EXPECT_TRUE(LiveNodeBytes(loaded) == nodes) << (user ? "user" : "default") << " area";
    }
    EXPECT_TRUE(f.prompter.shown().empty()) << ::testing::PrintToString(f.prompter.shown());
}

// A template with very large records, for filling the node buffer quickly.
inline const char* kBulkyTemplate = R"(
typedef struct /*#tp_node@*/ {
    UINT32 sat_id /*# pos:1 @*/;
    UINT32 tp_id /*# pos:2 @*/;
    UINT32 frq:16 /*# pos:3 @*/;
    UINT32 sym:16 /*# pos:4 @*/;
    UINT32 pol /*# pos:5 @*/;
} TP;
typedef struct /*#sat_node@*/ {
    UINT32 sat_id /*# pos:1 @*/;
    UINT32 sat_orbit /*# pos:2 @*/;
    UINT16 name_len;
    char satname[30] /*# type:string | pos:3 @*/;
} SAT;
typedef struct /*#prog_node@*/ {
    UINT32 sat_id /*# pos:1 @*/;
    UINT32 tp_id /*# pos:2 @*/;
    UINT32 prog_id /*# pos:3 @*/;
    UINT32 video_pid /*# name:Video Pid | pos:4 @*/;
    UINT32 bulk[25000] /*# pos:5 @*/;
    UINT16 name_len;
    char service_name[30] /*# name:Service Name | type:string | pos:6 @*/;
} PROG;
typedef struct /*#def_prog_node@*/ {
    UINT32 sat_id /*# pos:1 @*/;
} DEF;
)";

inline const NodeSchema& BulkySchema() {
    static const NodeSchema schema = SchemaFromText(kBulkyTemplate);
    return schema;
}

}  // namespace cf::test
