/*
 * Picks the cheapest candidate reading by comparing the cost arrays term by term, so the first
 * term that differs decides. Every candidate's costs are written into `told`, along with the
 * winner's and runner-up's costs and the name of the deciding term. A tie between the two cheapest
 * refuses the choice.
 */
#include "engine/sdfchoice.h"

namespace engine::sdf {

namespace {

std::vector<std::pair<std::string, long long>> costsOf(const Candidate& c) {
    std::vector<std::pair<std::string, long long>> out;
    for (size_t t = 0; t < kCostTerms.size(); ++t) out.emplace_back(kCostTerms[t].name, c.cost[t]);
    return out;
}

}  // namespace

int chooseCandidate(const std::vector<Candidate>& candidates, SdfDecision& told) {
    if (candidates.empty()) return -1;
    size_t best = 0;
    // std::array's < compares term by term, and the strict < keeps the earlier candidate when
    // costs are equal.
    for (size_t i = 1; i < candidates.size(); ++i)
        if (candidates[i].cost < candidates[best].cost) best = i;
    // the next: the cheapest of the others
    int next = -1;
    for (size_t i = 0; i < candidates.size(); ++i)
        if (i != best && (next < 0 || candidates[i].cost < candidates[static_cast<size_t>(next)].cost))
            next = static_cast<int>(i);
    for (const Candidate& c : candidates) {
        std::string line = c.name + (c.note.empty() ? "" : " " + c.note) + ":";
        for (size_t t = 0; t < kCostTerms.size(); ++t)
            line += (t ? ", " : " ") + std::string(kCostTerms[t].name) + " " + std::to_string(c.cost[t]);
        if (c.two) line += " (two readings)";
        told.compared.push_back(line);
    }
    told.winnerCost = costsOf(candidates[best]);
    // Only a lone candidate takes its `alone` text; with rivals, the tie check or the first
    // differing term below sets decidedBy.
    if (candidates.size() == 1) told.decidedBy = candidates[best].alone;
    if (next >= 0) told.runnerUpCost = costsOf(candidates[static_cast<size_t>(next)]);
    // Equal in every term means no reading is chosen, even though `best` was found.
    if (next >= 0 && candidates[static_cast<size_t>(next)].cost == candidates[best].cost) {
        told.decidedBy = "tie: " + candidates[best].name + " and " + candidates[static_cast<size_t>(next)].name +
                         " cost the same";
        return -1;
    }
    // The first term that differs names the decision: {0,0,1,0} against {0,0,2,0} is decided by
    // "not this program's layout".
    if (next >= 0)
        for (size_t t = 0; t < kCostTerms.size(); ++t)
            if (candidates[best].cost[t] != candidates[static_cast<size_t>(next)].cost[t]) {
                told.decidedBy = kCostTerms[t].name;
                break;
            }
    return static_cast<int>(best);
}

}  // namespace engine::sdf
