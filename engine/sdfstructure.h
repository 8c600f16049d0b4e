#pragma once
// Finding the columns of an SDF input (fixed-width fields without separators) and inferring
// their types: from widths the user gives, from the word positions of a header line, or from
// the columns that hold data in any line.
#include <string>
#include <string_view>
#include <vector>

#include "engine/analysis.h"

namespace engine {

// Marks with "*" every column where the line has a byte other than the blank; the mask
// grows to the longest line and never shrinks.
void addToColumnMask(std::string_view line, std::string& mask);

// Marks with "*" every column whose byte and the byte before it are both other than the blank
// in the line: a column that a value runs into from the column before.
void addToJoinMask(std::string_view line, std::string& joined);

// Fills starts, widths and names of every entry from the words of a header line
// (`headerMode`) or the runs of "*" of a column mask. In header mode a field runs up to the
// next word (one column short of it when `blankSeparated`), the last to the end of the line.
// A name that differs from its word is added to `renamed` where one is given.
void struct2Array(std::string_view line, FieldStructure& structure, std::vector<int>& pos, std::vector<int>& len,
                  bool headerMode, bool blankSeparated, std::vector<NameChange>* renamed = nullptr);

// Finds the columns and infers the structure of an SDF input read from its start; rewinds it
// on success. Message 63 when no column can be found; 151 when the lines leave no reading that
// keeps each field's values apart, 144 when they leave two, 147 when a column has no header
// word: each with the line (`record`) that with the header line alone shows it, or two lines
// (`record`, `record2`) that together do.
AnalysisResult analyseSdf(LineReader& reader, const Options& options, RunContext& context);

// The decision an analysis took, in two lines for whoever asks why these columns.
std::string explainSdf(const SdfDecision& decision);

}  // namespace engine
