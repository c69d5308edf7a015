#pragma once

#include <string>

#include "ChannelDatabase.h"
#include "NodeSchema.h"
#include "Profile.h"
#include "Prompter.h"

namespace cf::test {

// A small template with every feature the database code looks at: ids leading
// each record, a 4-bit Number, a name with its length, and the program's
// counted groups (audio, cas, provider name).
inline const char* kMiniTemplate = R"(
typedef struct /*#tp_node@*/ {
    UINT32 sat_id /*# pos:1 | masked:1 @*/;
    UINT32 tp_id /*# pos:2 | masked:1 @*/;
    UINT32 frq /*# pos:3 @*/;
} TP;
typedef struct /*#sat_node@*/ {
    UINT32 sat_id /*# pos:1 | masked:1 @*/;
    UINT32 orbit:16 /*# pos:2 @*/;
    UINT32 spare:16;
    UINT16 name_len;
    char satname[14] /*# type:string | pos:3 @*/;
} SAT;
typedef struct /*#prog_node@*/ {
    UINT32 sat_id /*# pos:1 | masked:1 @*/;
    UINT32 tp_id /*# pos:2 | masked:1 @*/;
    UINT32 prog_id /*# pos:3 | masked:1 @*/;
    UINT32 level:28 /*# pos:4 @*/;
    UINT32 nibble:4 /*# pos:5 @*/;
    UINT16 audio_count;
    UINT16 audio_pid[2];
    UINT16 audio_lang[2];
    UINT16 cas_count;
    UINT16 cas_sysid[3];
    UINT16 name_len;
    char service_name[18] /*# name:Service Name | type:string | pos:6 @*/;
    UINT16 provider_name_len;
    char service_provider_name[10] /*# type:string | pos:7 @*/;
} PROG;
)";

// A database over a schema, with a recording prompter.
struct DatabaseFixture {
    explicit DatabaseFixture(const NodeSchema& s) : schema(s), db(schema, prompter) {}
    const NodeSchema& schema;
    RecordingPrompter prompter;
    ChannelDatabase db;

    // Appends a node and sets named fields (declaration-order names).
    int Add(int kind, std::initializer_list<std::pair<const char*, std::string>> fields) {
        auto node = db.NewNode(kind);
        if (!node) return -1;
        for (const auto& [name, value] : fields)
            db.SetNodeData(kind, node->slot, db.FieldIndexByName(kind, name, true), value, true);
        return node->slot;
    }
    std::string Get(int kind, int slot, const char* name) {
        std::string text;
        db.GetNodeData(kind, slot, db.FieldIndexByName(kind, name, true), text, 0, true);
        return text;
    }
};

}  // namespace cf::test
