#pragma once

#include <iosfwd>

#include "Command.h"

namespace cf {

class ChannelDatabase;

// list FILE [--json] [--area user|default]: every satellite, TP and program with
// all its template fields, in database order, and the favourite-group names.
class ListCommand : public Command {
public:
    std::string Name() const override { return "list"; }
    std::string Summary() const override;
    std::string Help() const override;
    int Run(const std::vector<std::string>& args, CommandContext& ctx) const override;
};

// The JSON form: one object with "satellites", "transponders" and "programs" (the
// live nodes in view slot order, each {"slot": n, "fields": {name: value}}, a
// Number as its decimal text, a String decoded, an Array as an array of its
// element texts) and "favorite_groups" (the group names; empty without a set).
void WriteDatabaseJson(const ChannelDatabase& db, std::ostream& out);
// The same content as text, one node per line.
void WriteDatabaseText(const ChannelDatabase& db, std::ostream& out);

}  // namespace cf
