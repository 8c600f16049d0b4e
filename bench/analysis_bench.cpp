// Analyses a CSV file (semicolon-separated, header line, decimal point), or an SDF file with a
// header line where its name ends in ".sdf", the way opening it does and prints the structure
// found and the time taken.
// Usage: analysis_bench <file> [ansi|oem|utf8|utf16, default ansi] [blank: "optimized or separated by
// blanks" ticked]
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/analysis.h"
#include "engine/lineio.h"
#include "engine/sdfstructure.h"
#include "platform/runtime/files.h"
#include "platform/runtime/settings.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file>\n", argv[0]);
        return 2;
    }
    rt::SetAnsi(true);  // as the program sets it at its start
    const int h = rt::FOpen(argv[1]);
    if (h < 0) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    engine::Options o;
    o.inFormat = engine::Format::CSV;
    o.inSeparator = ";";
    o.inFrame = "\"";
    o.inFrameText = true;
    o.inHeader = true;
    const std::string charset = argc > 2 ? argv[2] : "ansi";
    o.inCharset = charset == "utf8"    ? engine::Charset::UTF8
                  : charset == "utf16" ? engine::Charset::UTF16
                  : charset == "oem"   ? engine::Charset::OEM
                                       : engine::Charset::ANSI;
    const auto start = std::chrono::steady_clock::now();
    engine::LineReader reader(h, o.inCharset, engine::Charset::ANSI);
    const std::string name = argv[1];
    const bool sdf = name.size() > 4 && name.compare(name.size() - 4, 4, ".sdf") == 0;
    if (sdf) o.inFormat = engine::Format::SDF;
    o.inBlank = argc > 3 && std::string(argv[3]) == "blank";
    engine::AnalysisResult r = sdf ? engine::analyseSdf(reader, o, engine::nullRunContext())
                                   : engine::analyseCsv(reader, o, engine::nullRunContext());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rt::FClose(h);
    if (r.status != engine::AnalysisStatus::Ok) {
        std::fprintf(stderr, "seconds %.3f  analysis failed (message %d, record %ld, record2 %ld)\n", seconds, r.message,
                     r.record, r.record2);
        return 1;
    }
    std::printf("seconds %.3f  fields %zu  longest line %u  ", seconds, r.structure.size(), reader.lineMax());
    for (const engine::FieldDef& f : r.structure)
        std::printf("%s %s(%d,%d) ", f.name.c_str(), f.type.c_str(), f.length, f.decimals);
    std::printf("\n");
    return 0;
}
