#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ChannelDatabase.h"

namespace cf::test {

// Builds a channel list by hand on any template with the usual field names:
// satellites by name and orbit, TPs by frequency, polarisation and stream ids,
// programs by name, service id and type. Ids count up from 1 per parent.
class ListBuilder {
public:
    explicit ListBuilder(ChannelDatabase& db);

    // Returns the new satellite's sat_id.
    uint32_t Satellite(const std::string& name, uint32_t orbit);
    // Returns the new TP's tp_id.
    uint32_t Tp(uint32_t satId, uint32_t frq, uint32_t pol, uint32_t networkId, uint32_t tsId,
                uint32_t sym = 27500);
    // Returns the new program's slot.
    int Program(uint32_t satId, uint32_t tpId, const std::string& name, uint32_t serviceId,
                uint32_t serviceType = 1);

private:
    void Set(int kind, int slot, const char* field, uint32_t value);
    void SetName(int kind, int slot, const char* field, const std::string& name);

    ChannelDatabase& m_db;
    uint32_t m_nextSat = 1;
    std::map<uint32_t, uint32_t> m_nextTp;
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> m_nextProg;
};

// A list of about `programs` programs on 4 satellites with 20 programs per TP,
// every service id distinct within its TP; seed varies names and stream ids.
void FillList(ChannelDatabase& db, int programs, uint32_t seed = 1);

// The names of the live programs in program order.
std::vector<std::string> ProgramNames(const ChannelDatabase& db);

// A text field of a live node by field name (declaration order), or "".
std::string FieldText(const ChannelDatabase& db, int kind, int slot, const char* field);

// The live slots of a view in order.
std::vector<int> LiveSlots(const ChannelDatabase& db, int kind);

}  // namespace cf::test
