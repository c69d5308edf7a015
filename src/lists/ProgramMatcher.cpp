/*
 * Pairs each subject program with at most one candidate by running three key rules in turn, each
 * backed by a hash index of the candidates that is built on first use. Each rule's key function
 * decides whether a program takes part and builds its key. The same function rebuilds candidate
 * keys to confirm hash hits. The m_taken flags are shared by all rules and persist across MatchAll
 * calls, so a candidate taken once stays taken.
 */
#include "ProgramMatcher.h"

#include <functional>
#include <limits>
#include <string_view>

namespace cf {

namespace {

// A field takes part only when both templates declare it.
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

uint64_t ProgramMatcher::Key::Hash() const {
    const uint64_t h = MixHash(a, b);
    return name ? MixHash(h, std::hash<std::string_view>()(*name)) : h;
}

ProgramMatcher::ProgramMatcher(const ProgramCatalog& candidates, const CatalogFields& subjectFields)
    : m_candidates(candidates.Programs()), m_use(Common(candidates.Fields(), subjectFields)) {
    m_taken.assign(m_candidates.size(), false);
}

bool ProgramMatcher::UsesTransportRule() const {
    return m_use.serviceId && (m_use.networkId || m_use.tsId);
}

bool ProgramMatcher::UsesFrequencyRule() const {
    return m_use.serviceId && (m_use.orbit || m_use.frq);
}

bool ProgramMatcher::TransportKey(const ProgramEntry& p, Key& key) const {
    // A zero network_id, t_s_id or Service ID counts as unknown. For example, network_id 1 and
    // t_s_id 1070 give a = 2^32 + 1070.
    if (!UsesTransportRule() || p.serviceId == 0) return false;
    if ((m_use.networkId && p.networkId == 0) || (m_use.tsId && p.tsId == 0)) return false;
    key = {(uint64_t(m_use.networkId ? p.networkId : 0) << 32) | (m_use.tsId ? p.tsId : 0),
           p.serviceId};
    return true;
}

// A program whose satellite or TP is missing has no place to compare.
bool ProgramMatcher::FrequencyKey(const ProgramEntry& p, Key& key) const {
    if (!UsesFrequencyRule() || p.serviceId == 0) return false;
    if (m_use.orbit && p.satSlot < 0) return false;
    if ((m_use.frq || m_use.pol) && p.tpSlot < 0) return false;
    // frq sits in the low 32 bits of b, so FromFrequencyBuckets can swap in each neighbouring
    // frequency. Unlike the transport rule, this rule allows zero orbit, pol and frq.
    key = {(uint64_t(m_use.orbit ? p.orbit : 0) << 32) | (m_use.pol ? p.pol : 0),
           (uint64_t(p.serviceId) << 32) | (m_use.frq ? p.frq : 0)};
    return true;
}

bool ProgramMatcher::NameKey(const ProgramEntry& p, Key& key) const {
    if (!m_use.name || p.foldedName.empty()) return false;
    // The key points at the entry's own string, so it is valid only while that catalog lives.
    key = {0, m_use.serviceType ? p.serviceType : 0, &p.foldedName};
    return true;
}

bool ProgramMatcher::NamedServiceKey(const ProgramEntry& p, Key& key) const {
    if (!NameKey(p, key)) return false;
    key.a = m_use.serviceId ? p.serviceId : 0;
    return true;
}

bool ProgramMatcher::SameKey(int candidate, const Key& key, KeyOf keyOf) const {
    Key other;
    // The candidate's key is rebuilt with the same rule, so a hash collision never passes as a
    // match.
    return (this->*keyOf)(m_candidates[size_t(candidate)], other) && other == key;
}

int ProgramMatcher::FirstUntaken(std::optional<ChainIndex>& index, const Key& key, KeyOf keyOf) {
    if (!index) {
        // Each index is built once, on its rule's first lookup, from every candidate that has a
        // key under that rule.
        index.emplace(m_candidates.size());
        for (size_t i = 0; i < m_candidates.size(); ++i) {
            Key own;
            if ((this->*keyOf)(m_candidates[i], own))
                index->Add(own.Hash(), int(i),
                           [&](int other) { return SameKey(other, own, keyOf); });
        }
    }
    return index->First(
        key.Hash(), [&](int item) { return SameKey(item, key, keyOf); },
        [&](int item) { return bool(m_taken[size_t(item)]); });
}

int ProgramMatcher::FromTransportBucket(const ProgramEntry& p) {
    Key key;
    if (!TransportKey(p, key)) return -1;
    return FirstUntaken(m_byTransport, key, &ProgramMatcher::TransportKey);
}

int ProgramMatcher::FromFrequencyBuckets(const ProgramEntry& p) {
    Key base;
    if (!FrequencyKey(p, base)) return -1;
    const int64_t frq = m_use.frq ? p.frq : 0;
    const int64_t spread = m_use.frq ? kFrequencyTolerance : 0;
    int best = -1;
    // Probes frq-2 through frq+2 and keeps the lowest candidate index, not the nearest frequency.
    // For frq 11494, with free candidate 12 at 11494 and candidate 7 at 11493, candidate 7 wins.
    // Without frq there is a single probe, at 0.
    for (int64_t f = frq - spread; f <= frq + spread; ++f) {
        if (f < 0 || f > std::numeric_limits<uint32_t>::max()) continue;
        Key key = base;
        key.b = (key.b & ~uint64_t(0xFFFFFFFF)) | uint64_t(f);
        const int candidate = FirstUntaken(m_byFrequency, key, &ProgramMatcher::FrequencyKey);
        if (candidate >= 0 && (best < 0 || candidate < best)) best = candidate;
    }
    return best;
}

int ProgramMatcher::FromNameBucket(const ProgramEntry& p) {
    Key key;
    if (!NameKey(p, key)) return -1;
    if (!m_use.serviceId || p.serviceId == 0)
        return FirstUntaken(m_byName, key, &ProgramMatcher::NameKey);
    // A program with a "Service ID" takes the first candidate of its name that
    // has none or the same one.
    int best = -1;
    // Candidates with a zero Service ID are keyed with a = 0, so these two probes find exactly
    // those candidates and the ones sharing this ID.
    for (const uint32_t sid : {0u, p.serviceId}) {
        key.a = sid;
        const int candidate = FirstUntaken(m_byNamedService, key, &ProgramMatcher::NamedServiceKey);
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

std::vector<int> ProgramMatcher::MatchAll(const ProgramCatalog& subject,
                                          std::vector<MatchRule>* rules) {
    const std::vector<ProgramEntry>& programs = subject.Programs();
    std::vector<int> result(programs.size(), -1);
    if (rules) rules->assign(programs.size(), MatchRule::None);
    using Finder = int (ProgramMatcher::*)(const ProgramEntry&);
    const std::pair<Finder, MatchRule> passes[] = {
        {&ProgramMatcher::FromTransportBucket, MatchRule::TransportStream},
        {&ProgramMatcher::FromFrequencyBuckets, MatchRule::Frequency},
        {&ProgramMatcher::FromNameBucket, MatchRule::Name},
    };
    // Each rule runs over every subject program before the next rule begins, so rule 1 claims its
    // pairs first.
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
