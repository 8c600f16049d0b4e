#pragma once
// The readings of a file with a header line gathered as candidates for the choice, and those
// that are no reading of it taken out before it.
#include <vector>

#include "engine/sdfchoice.h"
#include "engine/sdfcolumns.h"
#include "engine/sdfown.h"
#include "engine/sdfplain.h"

namespace engine::sdf {

// The readings weighed: this program's own layout where its values stand as written (or fit it
// as WrittenReading recognises it), and the plain reading the bands leave, each with its costs.
// A plain reading that holds the same values as the own layout is that reading.
std::vector<Candidate> candidatesOf(const HeaderColumns& columns, const OwnLayout& own, bool ownStands, bool ownWeak,
                                    bool asOwn, bool writtenFits, bool writtenWeak, const PlainReadings& plain,
                                    const PlainReadings::Outcome& plainOut, const std::vector<int>& ownCuts,
                                    bool namesOwn);

// Under another program's header line, this program's layout that parts a date, or the time of
// a timestamp ("13:0" | "7:17" under "Date and time"), is no reading of its own: beside others it
// pays for the pieces, alone it leaves the file refused ("2020-1" |
// "0-09" under "Order date"), or read in bytes where a report pads by them. This program's own
// files part a number from a text date that touches it ("2" | "9.5.2025"). Nor is it where it
// parts a word in three lines or more, or a word of letters in every line of fewer, at a column no
// line ends or starts a value at ("Mem:  1 An" | "n" under "      x   y", "Madri" | "d" and "Bad E" |
// "ms" under "Ship City"): under a header line this program never writes, a writer whose columns
// touch fills them alike in no more lines. In a
// file the reader is told is separated by a blank, where a value may fill the blank column before
// the next field, only where a column blank in every line parts the field before that word: the
// bands hold the word whole.
void dropPartedAlone(std::vector<Candidate>& candidates, const HeaderColumns& columns, const OwnLayout& own,
                     bool separated, SdfDecision& told);

// Under a header line this program may have written, its layout that parts a date in every
// line is another program's column of dates under a name of two words ("05.0" | "2.1999" under
// "DUE DATE"): no reading, so that the two words may be read as one name.
void dropDatesParted(std::vector<Candidate>& candidates, const OwnLayout& own, SdfDecision& told);

}  // namespace engine::sdf
