#include "ProgramMatcher.h"

#include <limits>

namespace cf {

namespace {

CatalogFields Common(const CatalogFields& a, const CatalogFields& b) {
    CatalogFields c;
    c.orbit = a.orbit && b.orbit;
    c.frq = a.frq && b.frq;
    c.pol = a.pol && b.pol;
    c.networkId = a.networkId && b.networkId;
    c.tsId = a.tsId && b.tsId;
    c.serviceId = a.serviceId && b.serviceId;
    c.serviceType = a.serviceType && b.serviceType;
    c.name = a.name && b.name;
    return c;
}

}  // namespace

ProgramMatcher::ProgramMatcher(const ProgramCatalog& candidates, const CatalogFields& subjectFields)
    : m_use(Common(candidates.Fields(), subjectFields)) {
    const std::vector<ProgramEntry>& programs = candidates.Programs();
    m_taken.assign(programs.size(), false);
    for (size_t i = 0; i < programs.size(); ++i) {
        const ProgramEntry& p = programs[i];
        const int index = static_cast<int>(i);
        Key key;
        std::string name;
        if (TransportKey(p, key)) m_byTransport[key].candidates.push_back(index);
        if (FrequencyKey(p, key)) {
            key.b = (key.b << 32) | p.frq;
            m_byFrequency[key].candidates.push_back(index);
        }
        if (NameKey(p, name)) m_byName[std::move(name)].candidates.push_back(index);
    }
}

bool ProgramMatcher::UsesTransportRule() const {
    return m_use.serviceId && (m_use.networkId || m_use.tsId);
}

bool ProgramMatcher::UsesFrequencyRule() const { return m_use.serviceId && (m_use.orbit || m_use.frq); }

bool ProgramMatcher::TransportKey(const ProgramEntry& p, Key& key) const {
    if (!UsesTransportRule() || p.serviceId == 0) return false;
    if ((m_use.networkId && p.networkId == 0) || (m_use.tsId && p.tsId == 0)) return false;
    key.a = (uint64_t(m_use.networkId ? p.networkId : 0) << 32) | (m_use.tsId ? p.tsId : 0);
    key.b = p.serviceId;
    return true;
}

// The key without the frequency, which the callers add; a program whose
// satellite or TP is missing has no place to compare.
bool ProgramMatcher::FrequencyKey(const ProgramEntry& p, Key& key) const {
    if (!UsesFrequencyRule() || p.serviceId == 0) return false;
    if (m_use.orbit && p.satSlot < 0) return false;
    if ((m_use.frq || m_use.pol) && p.tpSlot < 0) return false;
    key.a = (uint64_t(m_use.orbit ? p.orbit : 0) << 32) | (m_use.pol ? p.pol : 0);
    key.b = p.serviceId;
    return true;
}

bool ProgramMatcher::NameKey(const ProgramEntry& p, std::string& key) const {
    if (!m_use.name || p.foldedName.empty()) return false;
    key = p.foldedName;
    key.push_back('\0');
    key += std::to_string(m_use.serviceType ? p.serviceType : 0);
    return true;
}

int ProgramMatcher::FirstUntaken(Bucket& bucket) {
    while (bucket.next < bucket.candidates.size() && m_taken[size_t(bucket.candidates[bucket.next])])
        ++bucket.next;
    return bucket.next < bucket.candidates.size() ? bucket.candidates[bucket.next] : -1;
}

int ProgramMatcher::FromFrequencyBuckets(const ProgramEntry& p) {
    Key base;
    if (!FrequencyKey(p, base)) return -1;
    const int64_t frq = m_use.frq ? p.frq : 0;
    const int64_t spread = m_use.frq ? kFrequencyTolerance : 0;
    int best = -1;
    for (int64_t f = frq - spread; f <= frq + spread; ++f) {
        if (f < 0 || f > std::numeric_limits<uint32_t>::max()) continue;
        Key key = base;
        key.b = (key.b << 32) | uint64_t(f);
        auto it = m_byFrequency.find(key);
        if (it == m_byFrequency.end()) continue;
        const int candidate = FirstUntaken(it->second);
        if (candidate >= 0 && (best < 0 || candidate < best)) best = candidate;
    }
    return best;
}

int ProgramMatcher::Take(int candidate) {
    if (candidate >= 0) {
        m_taken[size_t(candidate)] = true;
        ++m_takenCount;
    }
    return candidate;
}

int ProgramMatcher::FromTransportBucket(const ProgramEntry& p) {
    Key key;
    if (!TransportKey(p, key)) return -1;
    auto it = m_byTransport.find(key);
    return it == m_byTransport.end() ? -1 : FirstUntaken(it->second);
}

int ProgramMatcher::FromNameBucket(const ProgramEntry& p) {
    std::string name;
    if (!NameKey(p, name)) return -1;
    auto it = m_byName.find(name);
    return it == m_byName.end() ? -1 : FirstUntaken(it->second);
}

std::vector<int> ProgramMatcher::MatchAll(const ProgramCatalog& subject, std::vector<MatchRule>* rules) {
    const std::vector<ProgramEntry>& programs = subject.Programs();
    std::vector<int> result(programs.size(), -1);
    if (rules) rules->assign(programs.size(), MatchRule::None);
    using Finder = int (ProgramMatcher::*)(const ProgramEntry&);
    const std::pair<Finder, MatchRule> passes[] = {
        {&ProgramMatcher::FromTransportBucket, MatchRule::TransportStream},
        {&ProgramMatcher::FromFrequencyBuckets, MatchRule::Frequency},
        {&ProgramMatcher::FromNameBucket, MatchRule::Name},
    };
    for (const auto& [find, rule] : passes) {
        for (size_t i = 0; i < programs.size(); ++i) {
            if (result[i] >= 0) continue;
            result[i] = Take((this->*find)(programs[i]));
            if (result[i] >= 0 && rules) (*rules)[i] = rule;
        }
    }
    return result;
}

}  // namespace cf
