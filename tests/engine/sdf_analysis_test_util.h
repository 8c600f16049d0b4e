#pragma once
// Helpers of the SDF analysis tests: the options of an SDF input, a file's reading or refusal
// checked value by value, two analyses compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/sdfstructure.h"
#include "input_test_util.h"

namespace sdf_test {

inline engine::Options sdfOptions(bool header, bool blank, const std::string& lengths = "") {
    engine::Options o;
    o.inFormat = engine::Format::SDF;
    o.inHeader = header;
    o.inBlank = blank;
    o.inLenGiven = !lengths.empty();
    o.inLengths = lengths;
    return o;
}

// Analyses `content` with a header line: the values of each data line as the fields found
// cut them (trimmed), or, where `values` is empty, the refusal with `message` and `line`.
inline void expectReadOrRefused(const std::string& path, const std::string& content, bool blank,
                                const std::vector<std::vector<std::string>>& values, int message, long line) {
    input_test::writeFile(path, content);
    input_test::Handle file(path);
    engine::LineReader reader(file.h, engine::Charset::ANSI, engine::Charset::ANSI);
    engine::AnalysisResult r = engine::analyseSdf(reader, sdfOptions(true, blank), engine::nullRunContext());
    if (values.empty()) {
        ASSERT_EQ(r.status, engine::AnalysisStatus::Failed);
        EXPECT_EQ(r.message, message);
        EXPECT_EQ(r.record, line);
        return;
    }
    ASSERT_EQ(r.status, engine::AnalysisStatus::Ok) << r.message << " line " << r.record;
    std::string text;
    std::vector<std::string> read;
    ASSERT_TRUE(reader.nextAnalysis(text));  // the header
    for (const auto& expected : values) {
        ASSERT_TRUE(reader.nextAnalysis(text));
        engine::copySdf2ArrayOut(text, r.len, r.pos, r.structure.size(), engine::SdfColumns::Bytes, read);
        for (std::string& v : read) {
            v.erase(0, std::min(v.size(), v.find_first_not_of(' ')));
            v.erase(v.find_last_not_of(' ') + 1);
        }
        EXPECT_EQ(read, expected) << text;
    }
}

// The analysis `got` (in blocks, say) says all that `want` (in sequence) says.
inline void expectSameAnalysis(const engine::AnalysisResult& got, const engine::AnalysisResult& want) {
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.message, want.message);
    EXPECT_EQ(got.record, want.record);
    EXPECT_EQ(got.record2, want.record2);
    EXPECT_EQ(got.pos, want.pos);
    EXPECT_EQ(got.len, want.len);
    ASSERT_EQ(got.structure.size(), want.structure.size());
    for (size_t i = 0; i < want.structure.size(); ++i) {
        EXPECT_EQ(got.structure[i].name, want.structure[i].name) << i;
        EXPECT_EQ(got.structure[i].type, want.structure[i].type) << i;
        EXPECT_EQ(got.structure[i].length, want.structure[i].length) << i;
        EXPECT_EQ(got.structure[i].decimals, want.structure[i].decimals) << i;
    }
    EXPECT_EQ(engine::explainSdf(got.decision), engine::explainSdf(want.decision));
}

}  // namespace sdf_test
