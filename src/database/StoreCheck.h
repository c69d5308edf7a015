#pragma once

namespace cf {

class ChannelDatabase;

// A database that a writer would store in a form no reader takes back.
enum class StoreFault {
    None,
    TooManyNodes,  // a kind has more live nodes than the readers' index table holds
    Unpackable,    // a node does not pack into a stored record
    BadNodeId,     // a node's ids do not classify as its kind (a TP or program
                   // without its satellite's sat_id, a satellite with a tp_id...)
};

inline constexpr const char* kMsgBadNodeId = "Node ids do not match the node kind";

// The index table a kind is read into (kSatTable, kTpTable, kProgTable).
int TableOfKind(int kind);

// The first fault of db's live nodes, looked at as every writer stores them
// (satellites, TPs, programs); None when a reader would take them all back.
// Shows nothing: each writer shows its own message before writing anything.
StoreFault FindStoreFault(const ChannelDatabase& db);

}  // namespace cf
