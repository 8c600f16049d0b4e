// SDF reports as the usual programs write them, read with a header line and compared with the
// table each was written from. A seeded generator makes random tables and sets them as
// `column`, Python, C's printf, Miller, pandas, R, psql and Fortran programs do (emulated, so
// that the test runs everywhere; the real `column` and `mlr` add rows where installed: the
// writers are in sdf_report_writers.h). It
// knows where every value stands, so it judges each report: plain (every field's text in a
// band of columns of its own, a blank column in every line between neighbouring bands, a value
// of several words one blank from a neighbour lined up with its header word's first or last
// letter), or falling under a limit README.md names. Per writer, nearly every plain report is
// to be read right, none read wrong while the analysis tells success, and every refusal names
// its line.
//
// MIRVANO_SDF_REPORTS_SEED and MIRVANO_SDF_REPORTS_TABLES change the seed and the tables per
// writer; MIRVANO_SDF_REPORTS_DUMP names a folder that receives every plain report refused and
// every report read wrong, to look at by hand; MIRVANO_SDF_CORPUS one that receives every report
// judged, with the table it was written from (sdf_corpus_dump.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sdfstructure.h"
#include "input_test_util.h"
#include "sdf_corpus_dump.h"
#include "sdf_report_writers.h"
#include "test_env.h"

namespace {

using engine::AnalysisStatus;
using engine::Charset;
using namespace sdf_reports;

// ---------------------------------------------------------------------------------------------
// Judging a report by its table

struct Placed {
    int field;  // -1: the index or row names
    size_t start, end;  // columns (from 0) of its text, in characters as the file's reader counts them
    bool words;
};

// Where each cell's text stands in its line: the cells follow one another, blanks between, so
// each non-empty one is the next text after the one before. False when a line does not hold
// the cells so (a real tool set them otherwise than expected).
bool placeCells(const Report& report, const Cells& cells, std::vector<std::vector<Placed>>& placed) {
    placed.assign(report.lines.size(), {});
    if (report.lines.size() != cells.size())
        return false;
    for (size_t l = 0; l < cells.size(); ++l) {
        const std::string& line = report.lines[l];
        std::vector<std::pair<int, std::string>> texts;
        if (report.indexed)
            texts.emplace_back(-1, report.labels[l]);
        for (size_t c = 0; c < cells[l].size(); ++c)
            texts.emplace_back(static_cast<int>(c), cells[l][c]);
        size_t at = 0;
        for (const auto& [field, text] : texts) {
            if (text.empty())
                continue;
            at = line.find_first_not_of(' ', at);
            if (at == std::string::npos || line.compare(at, text.size(), text) != 0)
                return false;
            const size_t start = chars(std::string_view(line).substr(0, at));
            placed[l].push_back({field, start, start + chars(text), text.find(' ') != std::string::npos});
            at += text.size();
            if (at < line.size() && line[at] != ' ')
                return false;
        }
        if (line.find_first_not_of(' ', at) != std::string::npos)
            return false;
    }
    return true;
}

// The limits README.md names, as readings of a report that may differ from its table.
struct Judgement {
    bool plain = false;
    // A value of several words, centred (lined up with neither end of its header word), beside
    // an empty next field in its line: [line][field] of each; it may be read as two values, its
    // last word in the next field.
    std::set<std::pair<size_t, size_t>> centredBesideEmpty;
    // A column without header word (an index, row names) beside a first field empty in every
    // line: it may be read as that field's values.
    bool indexBesideEmpty = false;
    // Padded by bytes of UTF-8 text with accents in it: read as its bytes stand where its lines
    // show it, else maybe as its characters stand.
    bool byBytes = false;
};

Judgement judge(const Report& report, const Cells& cells, const std::vector<std::vector<Placed>>& placed) {
    Judgement j;
    const size_t n = cells[0].size();
    std::vector<size_t> lo(n, SIZE_MAX), hi(n, 0), hStart(n), hEnd(n);
    bool bands = !report.indexed;
    for (const Placed& p : placed[0]) {
        hStart[p.field] = p.start;
        hEnd[p.field] = p.end;
    }
    for (const auto& line : placed)
        for (const Placed& p : line) {
            if (p.field < 0)
                continue;
            lo[p.field] = std::min(lo[p.field], p.start);
            hi[p.field] = std::max(hi[p.field], p.end);
        }
    for (size_t f = 0; f + 1 < n; ++f)
        bands = bands && hi[f] < lo[f + 1];
    // A value of several words one blank from a neighbour lines up with its header word.
    bool words = true;
    for (size_t l = 1; l < placed.size(); ++l) {
        const auto& line = placed[l];
        for (size_t i = 0; i < line.size(); ++i) {
            const Placed& p = line[i];
            if (!p.words || p.field < 0)
                continue;
            const bool nearLeft = i > 0 && line[i - 1].end + 1 == p.start;
            const bool nearRight = i + 1 < line.size() && p.end + 1 == line[i + 1].start;
            const bool lined = p.start == hStart[p.field] || p.end == hEnd[p.field];
            if ((nearLeft || nearRight) && !lined)
                words = false;
            const size_t f = static_cast<size_t>(p.field);
            if (!lined && f + 1 < n && cells[l][f + 1].empty())
                j.centredBesideEmpty.emplace(l, f);
        }
    }
    j.plain = bands && words;
    if (report.indexed) {
        j.indexBesideEmpty = true;
        for (size_t l = 1; l < cells.size(); ++l)
            j.indexBesideEmpty = j.indexBesideEmpty && cells[l][0].empty();
    }
    if (report.byBytes)
        for (const std::string& line : report.lines)
            j.byBytes = j.byBytes || line.size() != chars(line);
    return j;
}

// ---------------------------------------------------------------------------------------------
// Reading a report through the analysis

std::string toAnsi(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // every character the generator writes lies in Latin-1: two bytes in UTF-8
            out += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
            ++i;
        }
    }
    return out;
}

void trim(std::string& v) {
    v.erase(0, std::min(v.size(), v.find_first_not_of(' ')));
    v.erase(v.find_last_not_of(' ') + 1);
}

enum class Verdict { Right, Refused, Wrong };

struct Outcome {
    Verdict verdict = Verdict::Right;
    engine::AnalysisResult analysis;
    Cells read;          // the data lines' values as read, where the analysis told success
    std::string detail;  // what was read wrong
    bool namesALine = false;
    bool lineAloneReads = false;  // the named line (or two lines) with the header alone reads
};

std::string bytesOf(const std::vector<std::string>& lines, bool ansi, const char* end) {
    std::string s;
    for (const std::string& l : lines)
        s += (ansi ? toAnsi(l) : l) + end;
    return s;
}

// Lines are delivered in UTF-8, as a conversion to UTF-8 reads them, and cut by characters.
engine::AnalysisResult analyse(engine::LineReader& reader, Charset charset) {
    engine::Options o;
    o.inFormat = engine::Format::SDF;
    o.inHeader = true;
    o.inCharset = charset;
    return engine::analyseSdf(reader, o, engine::nullRunContext());
}

Outcome readReport(const std::string& path, const Report& report, const Cells& expected, bool ansi, const char* end) {
    const Charset charset = ansi ? Charset::ANSI : Charset::UTF8;
    input_test::writeFile(path, bytesOf(report.lines, ansi, end));
    Outcome out;
    input_test::Handle file(path);
    engine::LineReader reader(file.h, charset, Charset::UTF8);
    out.analysis = analyse(reader, charset);
    const engine::AnalysisResult& r = out.analysis;
    if (r.status != AnalysisStatus::Ok) {
        out.verdict = Verdict::Refused;
        const long line = r.record;
        const long line2 = r.record2;
        const auto inReport = [&](long l) { return l >= 2 && l <= static_cast<long>(report.lines.size()); };
        out.namesALine = inReport(line) && (!line2 || (inReport(line2) && line2 != line));
        if (out.namesALine) {
            // the lines named, in the report's order, with the header line alone
            const long first = line2 ? std::min(line, line2) : line;
            std::vector<std::string> lines = {report.lines[0], report.lines[static_cast<size_t>(first - 1)]};
            if (line2)
                lines.push_back(report.lines[static_cast<size_t>(std::max(line, line2) - 1)]);
            input_test::writeFile(path + ".alone", bytesOf(lines, ansi, end));
            input_test::Handle alone(path + ".alone");
            engine::LineReader aloneReader(alone.h, charset, Charset::UTF8);
            out.lineAloneReads = analyse(aloneReader, charset).status == AnalysisStatus::Ok;
        }
        return out;
    }
    const size_t n = expected[0].size();
    if (r.structure.size() != n) {
        out.verdict = Verdict::Wrong;
        out.detail = std::to_string(r.structure.size()) + " fields for " + std::to_string(n) + " header words";
        return out;
    }
    std::string line;
    std::vector<std::string> values;
    reader.next(line);  // the header
    out.read.push_back(expected[0]);
    for (size_t l = 1; l < expected.size(); ++l) {
        if (!reader.next(line)) {
            out.verdict = Verdict::Wrong;
            out.detail = "the file ended at line " + std::to_string(l + 1);
            return out;
        }
        engine::copySdf2ArrayOut(line, r.len, r.pos, n, r.columns, values);
        for (std::string& v : values)
            trim(v);
        out.read.push_back(values);
        for (size_t f = 0; f < n && out.verdict == Verdict::Right; ++f)
            if (values[f] != expected[l][f]) {
                out.verdict = Verdict::Wrong;
                out.detail = "line " + std::to_string(l + 1) + " field " + std::to_string(f + 1) + " (" +
                             expected[0][f] + "): \"" + values[f] + "\" for \"" + expected[l][f] + "\"";
            }
    }
    return out;
}

// The analysis' messages by what they say.
std::string messageName(int message) {
    switch (message) {
    case 63: return "63 no columns";
    case 101: return "101 no reading";
    case 151: return "151 no reading";
    case 144: return "144 two readings";
    case 147: return "147 a column without header word";
    default: return std::to_string(message);
    }
}

// Whether a report read wrong was read as a limit README.md names allows.
bool readAsALimitAllows(const Judgement& j, const Report& report, const Cells& expected, const Cells& read,
                        bool readInBytes) {
    // padded by bytes, yet read as its characters stand
    if (j.byBytes && !readInBytes)
        return true;
    if (read.size() != expected.size())
        return false;
    for (size_t l = 1; l < expected.size(); ++l) {
        std::vector<std::string> allowed = expected[l];
        if (j.indexBesideEmpty)
            allowed[0] = report.labels[l];
        for (size_t f = 0; f + 1 < allowed.size(); ++f) {
            // the last word of a centred value in the next, empty field
            const size_t blank = allowed[f].rfind(' ');
            if (j.centredBesideEmpty.count({l, f}) && read[l][f] != allowed[f] && blank != std::string::npos) {
                allowed[f + 1] = allowed[f].substr(blank + 1);
                allowed[f].erase(blank);
            }
        }
        if (read[l] != allowed)
            return false;
    }
    return true;
}

std::string reason(const engine::AnalysisResult& r) {
    std::string s = "message " + messageName(r.message) + " at line " + std::to_string(r.record);
    if (r.record2)
        s += " and " + std::to_string(r.record2);
    if (!r.field.empty())
        s += " (" + r.field + " at column " + std::to_string(r.first) + " or " + std::to_string(r.second) + ")";
    return s;
}

// ---------------------------------------------------------------------------------------------
// The run

struct Tally {
    int files = 0, right = 0, refused = 0, wrong = 0;
    int plain = 0, plainRight = 0, plainRefused = 0, plainWrong = 0;
    int wrongInLimits = 0, wrongOutsideLimits = 0;
    int refusedNamingNoLine = 0, namedLineAloneReads = 0;
    std::vector<std::string> noReadingLinesAloneRead;  // refusals for no reading whose lines read alone
    std::vector<std::string> indexNotTold;  // an index or row names refused for another cause
    int unplaced = 0;           // reports whose cells the judge could not find (a real tool set them otherwise)
    int matchesEmulation = -1;  // real tools: reports equal to the emulation's
    std::map<int, int> messages;  // refusals by message
    std::vector<std::string> plainRefusals, wrongs;
    std::vector<std::string> refusals;  // every refusal, with its reason (the writers of product tables)
    // Number columns whose values line up on their right (all ending in one column, not all of
    // one length), in reports read right: how many, and how many of them were typed as text.
    int rightNumbers = 0, rightNumbersText = 0;
    std::vector<std::string> numbersAsText;
    std::string firstMismatch;  // real tools: the first report that differs from the emulation, both ways
};

struct Writer {
    std::string name;
    Profile profile;
    std::function<Report(const Table&, std::mt19937_64&)> write;
    // The cells a writer shows for the table's values ("-" for Miller's empty ones).
    std::function<std::string(size_t, const std::string&)> shown = {};
    bool real = false;
    // Every report, plain or not, counts: at least 99 % read right, none read wrong.
    bool strict = false;
    // Centres its numbers: those that end in one column do so by chance, not right-aligned.
    bool centred = false;
};

std::string dumpDir() {
    const char* d = std::getenv("MIRVANO_SDF_REPORTS_DUMP");
    return d ? d : "";
}

std::string slug(const std::string& name) {
    std::string s;
    for (char c : name)
        s += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return s;
}

// The type of every number column whose values line up on their right: a right-aligned column
// of numbers is a number field, whatever blanks its neighbours leave.
void tallyRightNumbers(Tally& t, const std::string& id, const Table& table, const Cells& cells,
                       const std::vector<std::vector<Placed>>& placed, const engine::AnalysisResult& analysis) {
    for (size_t c = 0; c < table.columns.size(); ++c) {
        if (!table.numeric(c) || c >= analysis.structure.size())
            continue;
        std::set<size_t> ends, lengths;
        bool asTable = true;  // the cells show the table's numbers (Miller shows "-" for none)
        for (size_t l = 1; l < cells.size(); ++l) {
            asTable = asTable && cells[l][c] == table.columns[c].values[l - 1];
            for (const Placed& p : placed[l])
                if (p.field == static_cast<int>(c)) {
                    ends.insert(p.end);
                    lengths.insert(p.end - p.start);
                }
        }
        if (!asTable || ends.size() != 1 || lengths.size() < 2)
            continue;
        ++t.rightNumbers;
        if (analysis.structure[c].type != "N") {
            ++t.rightNumbersText;
            if (t.numbersAsText.size() < 5)
                t.numbersAsText.push_back(id + ": " + table.columns[c].header + " typed " + analysis.structure[c].type +
                                          "(" + std::to_string(analysis.structure[c].length) + ")");
        }
    }
}

// The report and its table, for the differential run: the cells (line 0 the header words),
// whether the report is plain, and what README.md's limits allow it to be read as otherwise.
void dumpReport(const std::string& corpus, const Writer& w, int number, const Report& report, const Judgement& j,
                const Cells& expected, bool ansi, const char* end) {
    const std::string name = slug(w.name) + "-" + std::to_string(number);
    input_test::writeFile(corpus + "/" + name + ".txt", bytesOf(report.lines, ansi, end));
    std::string s = "{\"writer\":" + sdf_corpus::json(w.name) + ",\"mode\":\"report\",\"charset\":\"" +
                    (ansi ? "ANSI" : "UTF8") + "\",\"blank\":0,\"plain\":" + (j.plain ? "true" : "false") +
                    ",\"by_bytes\":" + (j.byBytes ? "true" : "false") + ",\"labels\":" +
                    (j.indexBesideEmpty ? sdf_corpus::json(report.labels) : std::string("null")) +
                    ",\"centred_beside_empty\":[";
    bool first = true;
    for (const auto& [line, field] : j.centredBesideEmpty) {
        s += (first ? "[" : ",[") + std::to_string(line) + "," + std::to_string(field) + "]";
        first = false;
    }
    s += "],\"cells\":[";
    for (size_t l = 0; l < expected.size(); ++l)
        s += (l ? "," : "") + sdf_corpus::json(expected[l]);
    input_test::writeFile(corpus + "/" + name + ".json", s + "]}\n");
}

void tallyReport(Tally& t, const Writer& w, int number, const Report& report, const Table& table,
                 std::mt19937_64& rng, const std::string& path) {
    const Cells cells = cellsOf(table, w.shown);
    std::vector<std::vector<Placed>> placed;
    ++t.files;
    if (!placeCells(report, cells, placed)) {
        ++t.unplaced;
        return;
    }
    const Judgement j = judge(report, cells, placed);
    const bool ansi = report.byBytes ? false : w.name.find("1252") != std::string::npos ? true : chance(rng, 0.5);
    const char* end = chance(rng, 0.5) ? "\r\n" : "\n";
    Cells expected = cells;
    for (auto& line : expected)
        for (std::string& v : line)
            trim(v);
    const Outcome o = readReport(path, report, expected, ansi, end);
    if (const std::string corpus = sdf_corpus::dir("reports"); !corpus.empty())
        dumpReport(corpus, w, number, report, j, expected, ansi, end);
    const std::string id = w.name + " #" + std::to_string(number) + (ansi ? " 1252" : " UTF-8") +
                           (end[0] == '\r' ? " CRLF" : " LF");
    auto keep = [&](std::vector<std::string>& list, const std::string& what) {
        list.push_back(id + ": " + what);
        const std::string dir = dumpDir();
        if (!dir.empty()) {
            std::filesystem::create_directories(dir);
            input_test::writeFile(dir + "/" + slug(w.name) + "-" + std::to_string(number) + ".txt",
                                  bytesOf(report.lines, ansi, end));
        }
    };
    if (j.plain)
        ++t.plain;
    switch (o.verdict) {
    case Verdict::Right:
        ++t.right;
        if (j.plain)
            ++t.plainRight;
        if (!w.centred)
            tallyRightNumbers(t, id, table, cells, placed, o.analysis);
        break;
    case Verdict::Refused:
        ++t.refused;
        ++t.messages[o.analysis.message];
        if (!o.namesALine)
            ++t.refusedNamingNoLine;
        if (o.lineAloneReads) {
            ++t.namedLineAloneReads;
            if (o.analysis.message == 101 || o.analysis.message == 151)  // no reading
                t.noReadingLinesAloneRead.push_back(w.name + " #" + std::to_string(number) + ": " + reason(o.analysis));
        }
        if (report.indexed && o.analysis.message != 147)
            t.indexNotTold.push_back(w.name + " #" + std::to_string(number) + ": " + reason(o.analysis));
        if (w.strict)
            t.refusals.push_back(id + ": " + reason(o.analysis) +
                                 (o.namesALine ? " | " + report.lines[static_cast<size_t>(o.analysis.record) - 1] : ""));
        if (j.plain) {
            ++t.plainRefused;
            const size_t line = static_cast<size_t>(o.analysis.record);
            keep(t.plainRefusals, reason(o.analysis) + (o.namesALine ? "\n      | " + report.lines[0] +
                                                                          "\n      | " + report.lines[line - 1]
                                                                    : std::string()));
        }
        break;
    case Verdict::Wrong: {
        ++t.wrong;
        if (j.plain)
            ++t.plainWrong;
        const bool limits = readAsALimitAllows(j, report, expected, o.read, o.analysis.columns == engine::SdfColumns::Bytes);
        if (limits) {
            ++t.wrongInLimits;
        } else {
            ++t.wrongOutsideLimits;
            keep(t.wrongs, std::string(j.plain ? "plain, " : "") + o.detail);
        }
        break;
    }
    }
}

std::vector<Writer> emulatedWriters() {
    const Profile oneWordFull{false, false, false};
    const Profile oneWord{false, true, true};
    const Profile any{};
    const Profile textEmpty{true, false, true};
    Profile printfProfile{true, false, true, 2};
    Profile rProfile{true, false, true, -1, true};
    return {
        {"column -t (and -R)", oneWordFull,
         [](const Table& t, std::mt19937_64& rng) { return columnT(t, randomRight(rng, t.columns.size())); }},
        {"Python str.center, one-word values", oneWord, [](const Table& t, std::mt19937_64&) { return pythonCenter(t); },
         {}, false, false, true},
        {"column -t -s TAB", any,
         [](const Table& t, std::mt19937_64&) { return columnT(t, std::vector<bool>(t.columns.size())); }},
        {"Python str.format, header like its column", any,
         [](const Table& t, std::mt19937_64&) { return pythonFormat(t, false); }},
        {"Python str.format, header left", any, [](const Table& t, std::mt19937_64&) { return pythonFormat(t, true); }},
        {"C printf in 1252", printfProfile, [](const Table& t, std::mt19937_64&) { return cPrintf(t, false); }},
        {"C printf in UTF-8", printfProfile, [](const Table& t, std::mt19937_64&) { return cPrintf(t, true); }},
        {"Miller --opprint", any, [](const Table& t, std::mt19937_64&) { return millerPprint(t, false); }, millerShown},
        {"Miller --opprint --right", any, [](const Table& t, std::mt19937_64&) { return millerPprint(t, true); },
         millerShown},
        {"pandas to_string(index=False)", textEmpty,
         [](const Table& t, std::mt19937_64&) { return pandasToString(t, false); }},
        {"pandas to_string()", textEmpty, [](const Table& t, std::mt19937_64&) { return pandasToString(t, true); }},
        {"R print, without row names", rProfile, [](const Table& t, std::mt19937_64&) { return rPrint(t, false); }},
        {"R print, with row names", rProfile, [](const Table& t, std::mt19937_64&) { return rPrint(t, true); }},
        {"psql-like aligned, no borders", any, [](const Table& t, std::mt19937_64&) { return psqlAligned(t); }},
        {"Fortran-like Iw Fw.d Aw", textEmpty, [](const Table& t, std::mt19937_64& rng) { return fortranFormat(t, rng); }},
    };
}

// Products and street addresses ending in numbers beside number columns.
std::vector<Writer> productWriters() {
    Profile any{};
    any.products = true;
    Profile printfProfile{true, false, true, 2};
    printfProfile.products = true;
    Profile rProfile{true, false, true, -1, true};
    rProfile.products = true;
    return {
        {"products: Miller --opprint", any, [](const Table& t, std::mt19937_64&) { return millerPprint(t, false); },
         millerShown, false, true},
        {"products: Miller --opprint --right", any,
         [](const Table& t, std::mt19937_64&) { return millerPprint(t, true); }, millerShown, false, true},
        {"products: C printf(\"%-*s %*s\")", printfProfile,
         [](const Table& t, std::mt19937_64&) { return cPrintf(t, false); }, {}, false, true},
        {"products: R print(right = FALSE)", rProfile, [](const Table& t, std::mt19937_64&) { return rPrintLeft(t); },
         {}, false, true},
        {"products: R print(right = TRUE)", rProfile, [](const Table& t, std::mt19937_64&) { return rPrint(t, false); },
         {}, false, true},
    };
}

int envNumber(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

void printTable(const std::vector<std::pair<std::string, Tally>>& rows, unsigned seed, int tables, int productTables) {
    std::ostringstream s;
    s << "\nSDF reports, seed " << seed << ", " << tables << " tables per emulated writer, " << productTables
      << " per writer of product tables\n\n";
    s << "| writer | files | read right | refused | read wrong, success told (outside limits) | plain | plain read right"
         " | plain refused | refusals naming no line | named line reads alone | right-aligned number columns typed text"
         " (of those read) |\n";
    s << "|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const auto& [name, t] : rows) {
        s << "| " << name << " | " << t.files << " | " << t.right << " | " << t.refused << " | " << t.wrong << " ("
          << t.wrongOutsideLimits << ") | " << t.plain << " | " << t.plainRight << " | " << t.plainRefused << " | "
          << t.refusedNamingNoLine << " | " << t.namedLineAloneReads << " | " << t.rightNumbersText << " ("
          << t.rightNumbers << ") |";
        if (t.unplaced)
            s << " " << t.unplaced << " set otherwise than emulated, not judged;";
        if (t.matchesEmulation >= 0)
            s << " " << t.matchesEmulation << " equal to the emulation;";
        for (const auto& [message, count] : t.messages)
            s << " " << count << " x " << messageName(message) << ";";
        s << "\n";
    }
    for (const auto& [name, t] : rows) {
        for (const std::string& r : t.plainRefusals)
            s << "plain, refused: " << r << "\n";
        for (const std::string& r : t.wrongs)
            s << "read wrong, success told: " << r << "\n";
        for (const std::string& r : t.refusals)
            s << "refused: " << r << "\n";
        for (const std::string& r : t.numbersAsText)
            s << "right-aligned numbers typed as text: " << r << "\n";
        s << t.firstMismatch;
    }
    std::cout << s.str() << std::flush;
}

// Every writer's row against what is asked of it: the strict ones read right at 99 % and
// never wrong, every one with its plain reports read and no value cut outside README's limits.
void expectRows(const std::vector<std::pair<std::string, Tally>>& rows, const std::set<std::string>& strict) {
    for (const auto& [name, t] : rows) {
        SCOPED_TRACE(name);
        if (strict.count(name)) {
            EXPECT_GE(t.right * 100, t.files * 99) << "reports read right";
            EXPECT_EQ(t.wrong, 0) << "reports read wrong, success told";
        }
        EXPECT_EQ(t.rightNumbersText, 0) << "right-aligned number columns typed as text";
        EXPECT_EQ(t.unplaced, 0) << "reports the judge could not place";
        EXPECT_GE(t.plainRight * 100, t.plain * 99) << "plain reports read right";
        EXPECT_EQ(t.wrongOutsideLimits, 0) << "reports read wrong, success told, outside README's limits";
        EXPECT_EQ(t.refusedNamingNoLine, 0) << "refusals that name no line of the report";
        for (const std::string& r : t.noReadingLinesAloneRead)
            ADD_FAILURE() << "refused for no reading, the lines named read with the header line alone: " << r;
        for (const std::string& r : t.indexNotTold)
            ADD_FAILURE() << "a report with an index or row names refused without saying a column has no header word: " << r;
    }
}

TEST(SdfReports, EveryWriterReadsPlainReportsAndNeverCutsAValue) {
    const unsigned seed = static_cast<unsigned>(envNumber("MIRVANO_SDF_REPORTS_SEED", 20261212));
    const int tables = envNumber("MIRVANO_SDF_REPORTS_TABLES", 250);
    const int realTables = std::max(1, tables / 3);
    const auto dir = mirvano_test::temp_dir("sdfreports");
    const std::string path = (dir / "report.txt").string();
    std::vector<std::pair<std::string, Tally>> rows;

    const int productTables = envNumber("MIRVANO_SDF_REPORTS_PRODUCT_TABLES", 300);
    std::vector<Writer> writers = emulatedWriters();
    const size_t emulated = writers.size();
    for (Writer& w : productWriters())
        writers.push_back(std::move(w));
    for (size_t i = 0; i < writers.size(); ++i) {
        const Writer& w = writers[i];
        // the product writers draw from seeds of their own, so the rows before them stay as they were
        std::mt19937_64 rng(seed * 1000003ULL + (i < emulated ? i : 200 + i - emulated));
        Tally t;
        for (int n = 0; n < (w.strict ? productTables : tables); ++n) {
            const Table table = randomTable(rng, w.profile);
            tallyReport(t, w, n, w.write(table, rng), table, rng, path);
        }
        rows.emplace_back(w.name, std::move(t));
    }

    const std::vector<RealTool> reals = realTools();
    for (size_t i = 0; i < reals.size(); ++i) {
        const RealTool& real = reals[i];
        if (!installed(real.tool)) {
            std::cout << real.name << ": " << real.tool << " is not installed, no row\n";
            continue;
        }
        std::mt19937_64 rng(seed * 1000003ULL + 100 + i);
        Tally t;
        t.matchesEmulation = 0;
        const Writer w{real.name, real.profile, {}, real.shown, true, real.strict};
        for (int n = 0; n < realTables; ++n) {
            const Table table = randomTable(rng, real.profile);
            Report emulated, report;
            const std::string command = real.command(table, rng, (dir / "tool-input.txt").string(), emulated);
            ASSERT_TRUE(runTool(command, report.lines)) << command;
            if (report.lines == emulated.lines) {
                ++t.matchesEmulation;
            } else if (t.firstMismatch.empty()) {
                t.firstMismatch = real.name + " #" + std::to_string(n) + " differs from the emulation:\n";
                for (const std::string& l : report.lines)
                    t.firstMismatch += "  tool      | " + l + "\n";
                for (const std::string& l : emulated.lines)
                    t.firstMismatch += "  emulation | " + l + "\n";
            }
            tallyReport(t, w, n, report, table, rng, path);
        }
        rows.emplace_back(real.name, std::move(t));
    }

    printTable(rows, seed, tables, productTables);
    std::set<std::string> strict;
    for (const Writer& w : writers)
        if (w.strict)
            strict.insert(w.name);
    for (const RealTool& real : reals)
        if (real.strict)
            strict.insert(real.name);
    expectRows(rows, strict);
}

}  // namespace
