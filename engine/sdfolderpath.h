#pragma once
// The older path of a file with a header line: where no plain reading and no reading of this
// program's layout fits, the boundaries are placed by the values' alignments under their
// words and repaired by the runs of columns blank in every line.
#include <string>
#include <string_view>
#include <vector>

#include "engine/sdfcolumns.h"

namespace engine::sdf {

// Two readings that keep every value whole: message 144 with the first line that shows them
// apart, the header word of the field in doubt and the two columns it may start at.
void tellTwoReadings(AnalysisResult& r, const HeaderColumns::Whole& whole, std::string_view header);

// Places every boundary by the alignments and the runs of blank columns (`cuts`); false where
// `r` holds the outcome (refused, cancelled or failed).
bool readOlderPath(LineReader& reader, RunContext& context, HeaderColumns& columns, const std::string& header,
                   std::vector<int>& cuts, AnalysisResult& r);

}  // namespace engine::sdf
