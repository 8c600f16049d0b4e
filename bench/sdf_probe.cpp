// How the SDF analysis reads each file given: one canonical line per file, so that two builds
// of the analysis can be compared file by file (bench/sdf_differential.sh builds this program
// at an older commit as well and diffs the two outputs).
//
//   sdf_probe [--charset ANSI|OEM|UTF8|UTF16] [--blank] [--no-header] FILE...
//   sdf_probe --list LIST
//
// LIST holds one file a line: "CHARSET BLANK PATH" (BLANK 0 or 1; PATH to the end of the line).
// Each file is analysed as the program opens an SDF input (header line on unless --no-header,
// the blank option as given) and printed as a JSON object on one line:
//   {"file":PATH,"status":"read","fields":[[NAME,TYPE,LENGTH,DECIMALS,[VALUE,...]],...]}
//   {"file":PATH,"status":"refused","message":N,"line":L,"line2":L2,"field":F,"first":A,"second":B}
// Values are the data lines cut at the fields found, in UTF-8, blanks trimmed on both sides.
// With MIRVANO_SDF_EXPLAIN set, standard error gets "PATH<TAB>READING<TAB>TERM" for each file.
// The program uses only what every build of the analysis offers (analyseSdf, the result's
// structure, starts and widths, copySdf2ArrayOut), so that it compiles against older ones.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/analysis.h"
#include "engine/lineio.h"
#include "engine/runcontext.h"
#include "engine/sdfstructure.h"
#include "platform/runtime/files.h"
#include "platform/runtime/settings.h"

namespace {

std::string json(const std::string& s) {
    std::string o = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            o += '\\';
            o += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            o += buf;
        } else {
            o += static_cast<char>(c);
        }
    }
    return o + "\"";
}

std::string trimmed(std::string v) {
    v.erase(0, std::min(v.size(), v.find_first_not_of(' ')));
    v.erase(v.find_last_not_of(' ') + 1);
    return v;
}

bool charsetOf(const std::string& name, engine::Charset& c) {
    if (name == "ANSI") c = engine::Charset::ANSI;
    else if (name == "OEM") c = engine::Charset::OEM;
    else if (name == "UTF8" || name == "UTF-8") c = engine::Charset::UTF8;
    else if (name == "UTF16" || name == "UTF-16") c = engine::Charset::UTF16;
    else return false;
    return true;
}

// Cuts a line as the reading counts its columns: in bytes or cells where it found them so; a
// build without them cuts by characters.
template <class Reading>
void cutAsRead(const Reading& r, std::string_view line, size_t n, std::vector<std::string>& cut) {
    if constexpr (requires { r.columns; })
        engine::copySdf2ArrayOut(line, r.len, r.pos, n, r.columns, cut);
    else if constexpr (requires { r.bytes; })
        engine::copySdf2ArrayOut(line, r.len, r.pos, n, !r.bytes, cut);
    else
        engine::copySdf2ArrayOut(line, r.len, r.pos, n, true, cut);
}

std::string probe(const std::string& path, engine::Charset charset, bool blank, bool header) {
    const int h = rt::FOpen(path);
    if (h == -1)
        return "{\"file\":" + json(path) + ",\"status\":\"unopened\"}";
    engine::Options o;
    o.inFormat = engine::Format::SDF;
    o.inCharset = charset;
    o.inHeader = header;
    o.inBlank = blank;
    engine::AnalysisResult r;
    {
        // as the program's open operation reads the input: lines as ANSI text
        engine::LineReader reader(h, charset, engine::Charset::ANSI);
        r = engine::analyseSdf(reader, o, engine::nullRunContext());
    }
    // MIRVANO_SDF_EXPLAIN set: on standard error, one line a file, the reading read and the term
    // that decided (where the build tells them)
    if constexpr (requires { r.decision.decidedBy; })
        if (std::getenv("MIRVANO_SDF_EXPLAIN"))
            std::cerr << path << "\t" << r.decision.winner << "\t" << r.decision.decidedBy << "\n";
    std::string s = "{\"file\":" + json(path);
    if (r.status != engine::AnalysisStatus::Ok) {
        s += ",\"status\":\"refused\",\"message\":" + std::to_string(r.message) + ",\"line\":" + std::to_string(r.record) +
             ",\"line2\":" + std::to_string(r.record2) + ",\"field\":" + json(r.field) +
             ",\"first\":" + std::to_string(r.first) + ",\"second\":" + std::to_string(r.second) + "}";
        rt::FClose(h);
        return s;
    }
    const size_t n = r.structure.size();
    std::vector<std::vector<std::string>> values(n);
    rt::FClose(h);
    const int h2 = rt::FOpen(path);
    engine::LineReader lines(h2, charset, engine::Charset::UTF8);
    // as the conversion: a ruler under the header line is the header's, found in the columns
    // the reading counts
    if constexpr (requires { lines.setColumns(r.columns); }) lines.setColumns(r.columns);
    if constexpr (requires { lines.skipReportFrame(header); }) lines.skipReportFrame(header);
    std::string line;
    std::vector<std::string> cut;
    bool first = true;
    while (lines.next(line)) {
        if (first && header) {
            first = false;
            continue;
        }
        first = false;
        // as the conversion: a line of white space, or the end-of-file byte, is no record
        if (line.find_first_not_of(" \t\f\x1a") == std::string::npos) continue;
        cutAsRead(r, line, n, cut);
        for (size_t i = 0; i < n; ++i)
            values[i].push_back(trimmed(cut[i]));
    }
    rt::FClose(h2);
    s += ",\"status\":\"read\",\"fields\":[";
    for (size_t i = 0; i < n; ++i) {
        const engine::FieldDef& f = r.structure[i];
        s += std::string(i ? "," : "") + "[" + json(f.name) + "," + json(f.type) + "," + std::to_string(f.length) + "," +
             std::to_string(f.decimals) + ",[";
        for (size_t v = 0; v < values[i].size(); ++v)
            s += (v ? "," : "") + json(values[i][v]);
        s += "]]";
    }
    return s + "]}";
}

int usage() {
    std::cerr << "usage: sdf_probe [--charset ANSI|OEM|UTF8|UTF16] [--blank] [--no-header] FILE...\n"
                 "       sdf_probe --list LIST   (lines \"CHARSET BLANK PATH\")\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    rt::SetAnsi(true);  // as the program sets it at its start
    engine::Charset charset = engine::Charset::ANSI;
    bool blank = false, header = true;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--blank") {
            blank = true;
        } else if (a == "--no-header") {
            header = false;
        } else if (a == "--charset" && i + 1 < argc) {
            if (!charsetOf(argv[++i], charset))
                return usage();
        } else if (a == "--list" && i + 1 < argc) {
            std::ifstream list(argv[++i]);
            if (!list)
                return usage();
            for (std::string l; std::getline(list, l);) {
                const size_t a1 = l.find(' '), a2 = a1 == std::string::npos ? a1 : l.find(' ', a1 + 1);
                engine::Charset c;
                if (a2 == std::string::npos || !charsetOf(l.substr(0, a1), c))
                    return usage();
                std::cout << probe(l.substr(a2 + 1), c, l.substr(a1 + 1, a2 - a1 - 1) == "1", header) << "\n";
            }
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else {
            files.push_back(a);
        }
    }
    for (const std::string& f : files)
        std::cout << probe(f, charset, blank, header) << "\n";
    return 0;
}
