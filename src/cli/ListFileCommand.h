#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ArgParser.h"
#include "ChannelDatabase.h"
#include "Command.h"
#include "NavigatorModel.h"
#include "OpenDatabaseFile.h"
#include "Profile.h"

namespace cf {

// A database a list command has read, with the navigator the reader fills.
struct OpenedList {
    OpenedList(const NodeSchema& schema, Prompter& prompter)
        : db(schema, prompter), navigator(db) {}
    ChannelDatabase db;
    NavigatorModel navigator;
};

// The common part of the commands that read lists and write one: the schema
// option, the read options of every kind the editor opens, and saving through
// the editor's savers (temporary file and rename).
class ListFileCommand : public Command {
protected:
    struct Session {
        ParsedArgs parsed;
        OpenChoices choices;
        NodeSchema schema;
        MemoryProfile profile;
    };

    // The options help every list command ends with.
    static std::string CommonOptionsHelp();

    // Parses args by spec (to which the schema and read options are added) and
    // loads the schema. False with status set after the one-line message.
    bool Prepare(const std::vector<std::string>& args, ArgSpec spec, CommandContext& ctx,
                 Session& session, int& status) const;
    // Reads path; null after the reader's message and "cannot load PATH".
    std::unique_ptr<OpenedList> Open(CommandContext& ctx, const Session& session,
                                     const std::string& path) const;
    // Saves db read from in to out by out's extension; false after "cannot save OUT".
    bool Save(CommandContext& ctx, Session& session, ChannelDatabase& db, const std::string& in,
              const std::string& out) const;
};

}  // namespace cf
