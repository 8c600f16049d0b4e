#pragma once
// The steps of the SDF analysis that more than one of its files take.
#include "engine/analysis.h"

namespace engine::sdf {

// The analysis of the lines from the reader's start, without naming the lines of a refusal.
// `rowNumbered` receives the first line whose row number, of a column without a header word
// left of the first one, a reading would join to the value after it (0 where the lines hold
// none).
AnalysisResult analyseSdfLines(LineReader& reader, const Options& o, RunContext& context, long* rowNumbered = nullptr);

// A refusal names lines that show it by themselves: the first line that the header line alone
// with it leaves without a reading (or with two), else the line the file's analysis named
// with the first other line that together with it does. Each is judged by the same analysis,
// and the message says what those lines leave: none (151) or two readings (144).
void nameRefusedLines(LineReader& reader, const Options& o, RunContext& context, AnalysisResult& r);

}  // namespace engine::sdf
