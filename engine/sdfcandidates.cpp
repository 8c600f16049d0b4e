#include "engine/sdfcandidates.h"

#include <algorithm>
#include <string>

namespace engine::sdf {

std::vector<Candidate> candidatesOf(const HeaderColumns& columns, const OwnLayout& own, bool ownStands, bool ownWeak,
                                    bool asOwn, bool writtenFits, bool writtenWeak, const PlainReadings& plain,
                                    const PlainReadings::Outcome& plainOut, const std::vector<int>& ownCuts,
                                    bool namesOwn) {
    std::vector<Candidate> out;
    if (columns.columns() == 1) {
        // one header word: one field, the whole line
        out.push_back({"one field", "", "the only reading", {}, {}});
        return out;
    }
    if (asOwn && (writtenFits || ownStands)) {
        // this program's layout: shown by values standing as written in lines padded as it pads
        // them, or recognised as a whole; shown only by text running on into text, it is
        // less likely than any other reading
        const bool weak = writtenFits ? writtenWeak : own.lettersCut() || ownWeak;
        const bool shown = writtenFits || (ownStands && own.padded());
        // Under a header line this program did not write (it writes names in capitals), lines
        // laid out as it lays them but with words that touch are another program's fixed
        // columns (a value that outgrew its report column, or fields written without blanks
        // between them): the words they cut are no evidence either way.
        const bool foreign = !weak && shown && !namesOwn && own.wordsCut() > 0;
        const int64_t layout = weak ? 2 : shown && !foreign ? 0 : 1;
        // shown only so, and with values of mixed kinds (a time alone cut is a cost, not such a
        // value), it is no reading of the file; nor where a cut leaves a number without the
        // digits before its decimal point, which this program never writes (`Prix EUR` over
        // `46.11`: `46` and `.11`)
        if (!own.bareDecimals() && (!weak || own.kindsCost() == own.loneTimesCut()))
            out.push_back({"own layout", foreign ? "under a header line not this program's" : "", "the only reading", ownCuts,
                           {own.kindsCost(), own.piecesOnly() + (namesOwn ? 0 : own.signsCut()), layout,
                            foreign ? 0 : own.wordsCut()}});
    }
    if (plainOut.readings > 0) {
        const bool alike = !out.empty() && columns.readAlike(ownCuts, plainOut.cuts);
        if (alike && (!writtenFits || writtenWeak)) out.clear();
        if (!alike || out.empty()) {
            Candidate c{"plain bands", std::string("standing ") + plainOut.standing,
                        plainOut.readings > 1 && plainOut.term == "tie" ? "tie: two plain readings cost the same"
                                                                         : plainOut.term,
                        plainOut.cuts,
                        {plain.kindsCost(plainOut.cuts), 0, 1, 0}};
            c.two = plainOut.readings > 1;
            out.push_back(c);
        }
    }
    return out;
}

void dropPartedAlone(std::vector<Candidate>& candidates, const HeaderColumns& columns, const OwnLayout& own,
                     bool separated, SdfDecision& told) {
    if (candidates.size() != 1 || candidates[0].name != "own layout") return;
    const std::vector<std::pair<int, int>> parted = own.wordsPartedUnshown();
    bool wordParted = !separated && !parted.empty();
    for (const auto& [a, z] : parted)
        for (int k = a + 1; k < z && separated && !wordParted; ++k) wordParted = !columns.used(k) && columns.used(k - 1);
    if (!own.datesCut() && !own.stampsCut() && !wordParted) return;
    candidates.clear();
    told.partedAlone = true;
    told.compared = {own.datesCut()    ? "own layout: parts a date under a header line not this program's"
                     : own.stampsCut() ? "own layout: parts a timestamp's time under a header line not this program's"
                                       : "own layout: parts a word the bands hold whole under a header line not this program's"};
}

void dropDatesParted(std::vector<Candidate>& candidates, const OwnLayout& own, SdfDecision& told) {
    if (!own.datesPartedThroughout()) return;
    const auto at = std::find_if(candidates.begin(), candidates.end(),
                                 [](const Candidate& c) { return c.name == "own layout"; });
    if (at == candidates.end()) return;
    candidates.erase(at);
    told.partedAlone = true;
    told.compared.push_back("own layout: parts a date in every line");
}

}  // namespace engine::sdf
