#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ChannelDatabase.h"
#include "NodeSchema.h"

namespace cf {

// Everything an open list holds, copied out of the database so that another
// thread can store it while editing goes on: the node bytes in use, the slot
// lists of the three kinds, the favourite groups and the further user data,
// with the record layouts they are in.
struct RecoverySnapshot {
    NodeSchema schema;
    std::string originalPath;
    std::string kind;
    std::vector<uint8_t> nodes;                  // the node buffer's used bytes
    std::array<std::vector<uint32_t>, 3> slots;  // by kind, as the views hold them
    std::optional<FavoriteGroupSet> favorites;
    UserDataBlob userData;
};

// A plain copy; cheap enough for the user-interface thread.
RecoverySnapshot TakeRecoverySnapshot(const ChannelDatabase& db, const std::string& originalPath,
                                      const std::string& kind);

// The bytes of a recovery copy: the database as a plain default database
// (the ".ddd" form, whose size is bounded only by the node buffer) and the
// user-data chain as a ".ddf" carries it (empty when the list has neither
// favourite groups nor further items).
struct RecoveryFiles {
    std::vector<uint8_t> snapshot;
    std::vector<uint8_t> userData;
};

// Builds the files of snapshot. False when the nodes cannot be stored in any
// form a reader takes back; the reason goes to prompter.
bool BuildRecoveryFiles(const RecoverySnapshot& snapshot, Prompter& prompter, RecoveryFiles& out);

// The user-data chain of a list: the favourite-group item first, or, for a
// list without favourite groups, an item no reader takes for one, then the
// further items. Read back by ReadUserDataChain at offset 0.
std::vector<uint8_t> RecoveryUserDataChain(const std::optional<FavoriteGroupSet>& favorites,
                                           const UserDataBlob& userData);

}  // namespace cf
