#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ChainIndex.h"
#include "ProgramCatalog.h"

namespace cf {

// Tolerance of the frequency rule, in MHz.
constexpr uint32_t kFrequencyTolerance = 2;

// Which rule paired two programs.
enum class MatchRule { None, TransportStream, Frequency, Name };

// Pairs the programs of one database with those of another. A program matches
//  1. by its TP's network_id and t_s_id and its "Service ID", all equal and
//     non-zero; else
//  2. by its satellite's sat_orbit, its TP's pol and frq (within 2 MHz) and
//     its "Service ID", equal and non-zero; else
//  3. by its name (trimmed, case folded, not empty) and its "Service Type";
//     two programs whose "Service ID"s are both non-zero and differ are never
//     one service, so they never pair by name.
// Each program takes at most one candidate and each candidate is taken at most
// once: rule 1 pairs all it can, then rule 2 the rest, then rule 3; within a
// rule a program (in its own order) takes the first candidate not yet taken,
// in the candidates' program order. A field that
// either template lacks is left out of the rules that use it; a rule left with
// no identifying field (no "Service ID"; rule 1 without both TP ids, rule 2
// without both sat_orbit and frq; rule 3 without a name) is not applied.
// Hash tables throughout: linear in the number of programs.
class ProgramMatcher {
public:
    explicit ProgramMatcher(const ProgramCatalog& candidates, const CatalogFields& subjectFields);
    explicit ProgramMatcher(const ProgramCatalog& candidates)
        : ProgramMatcher(candidates, candidates.Fields()) {}

    // Matches the programs of subject: entry i is the index into the
    // candidates' Programs() of the candidate of subject program i, or -1.
    // rules, when given, receives the rule of each pair.
    std::vector<int> MatchAll(const ProgramCatalog& subject,
                              std::vector<MatchRule>* rules = nullptr);

    // The candidates not taken so far.
    size_t UntakenCount() const { return m_taken.size() - m_takenCount; }

private:
    // A rule's key of one program: two words and, for the name rule, the name.
    struct Key {
        uint64_t a = 0, b = 0;
        const std::string* name = nullptr;
        bool operator==(const Key& o) const {
            return a == o.a && b == o.b && (name == o.name || (name && o.name && *name == *o.name));
        }
        uint64_t Hash() const;
    };

    using KeyOf = bool (ProgramMatcher::*)(const ProgramEntry&, Key&) const;

    bool UsesTransportRule() const;
    bool UsesFrequencyRule() const;
    bool TransportKey(const ProgramEntry& p, Key& key) const;
    bool FrequencyKey(const ProgramEntry& p, Key& key) const;
    bool NameKey(const ProgramEntry& p, Key& key) const;
    bool NamedServiceKey(const ProgramEntry& p, Key& key) const;
    int FromTransportBucket(const ProgramEntry& p);
    int FromFrequencyBuckets(const ProgramEntry& p);
    int FromNameBucket(const ProgramEntry& p);
    bool SameKey(int candidate, const Key& key, KeyOf keyOf) const;
    // The first candidate not yet taken with key under index, or -1.
    int FirstUntaken(std::optional<ChainIndex>& index, const Key& key, KeyOf keyOf);
    int Take(int candidate);

    const std::vector<ProgramEntry>& m_candidates;
    CatalogFields m_use;  // fields both sides have
    // Built when a rule is first asked: a list whose programs all pair by
    // rule 1 never indexes the other two.
    std::optional<ChainIndex> m_byTransport, m_byFrequency, m_byName;
    // The name rule's candidates by name, type and "Service ID" as well.
    std::optional<ChainIndex> m_byNamedService;
    std::vector<bool> m_taken;
    size_t m_takenCount = 0;
};

}  // namespace cf
