#pragma once
// The choice among the readings of a file with a header line: each reading a candidate with
// its costs, compared tier by tier in one order, the cheapest read.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/analysis.h"

namespace engine::sdf {

// The terms a candidate costs, in the order they decide: a term decides only where every term
// before it costs both readings the same, and no count of a later term outweighs an earlier
// one. Each names the file it was made for.
struct CostTerm {
    const char* name;
    const char* madeFor;
};
inline constexpr std::array<CostTerm, 4> kCostTerms{{
    // ColumnKinds::cost: values of another kind than most of their column's, of several numbers,
    // led by a number or a date into words
    {"kinds", "\"qty     price\" over \"37527 5127.12\": cut at the words, \"37527 51\" is two numbers"},
    // OwnLayout::piecesOnly: values of fields that hold nothing but pieces of a number or a date
    // parted at their cuts; under a header line in small letters also OwnLayout::signsCut
    {"fields of word pieces only", "\"lat        item\" over \"        1966-06-15\": not \"196\" | \"6-06-15\""},
    // 0 where the values stand as this program writes them in lines it padded (OwnLayout) or fit
    // its layout as WrittenReading recognises it; 2 where that shows only by text running on
    // into text, by numbers flush left, by fields without name blank in every line or by texts
    // kept with leading blanks; 1 for any other reading, and for this program's layout with
    // words touching under a header line in small letters, which this program does not write
    // (its cut words then not counted: another program's fixed columns may cut them as well)
    {"not this program's layout", "\"NAME      QT\" over \"Bob Berg 212\": \"Bob Berg 2\" | \"12\" as written"},
    // lines in which a cut parts a word
    {"words cut", "\" k     b\" over \"Main 2928.7\" in lines not padded: not \"Main 29\" | \"28.7\""},
}};

// the index of "not this program's layout"
inline constexpr size_t kOwnLayoutTerm = 2;

struct Candidate {
    std::string name;
    std::string note;       // told after its name ("standing with their words")
    std::string alone;      // what decided where it is the only candidate
    std::vector<int> cuts;  // the byte each field from the second starts at
    std::array<int64_t, kCostTerms.size()> cost{};
    bool two = false;  // the generator left two readings at this cost
};

// The index of the cheapest candidate, or -1 where the two cheapest cost the same in every
// term; `told` receives what was compared, both costs and the term that decided.
int chooseCandidate(const std::vector<Candidate>& candidates, SdfDecision& told);

}  // namespace engine::sdf
