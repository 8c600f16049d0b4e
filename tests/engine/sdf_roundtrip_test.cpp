// SDF files this program writes with a header line, read back as a user reads them. A seeded
// generator makes random tables (several words, words ending in a number, two blanks inside a
// value, empty values, negative numbers, dates, logicals, accents and characters a code page
// lacks), writes each as a CSV file or a dBase table, converts it to SDF with the header line
// through the record loops, in every width mode and output character set, opens the SDF file
// with the header line on (and "optimized or separated by blanks" where a blank separates the
// fields), converts it to CSV as the program does and compares every name, type and value with
// what the SDF file holds.
//
// Beside the random tables, everyday lists (`everydayTable`): streets and products ending in a
// number that fill their field before a number field, cities of two words, dBase number fields
// wider than their values before a one-digit one, one-letter flags and one-digit levels; and
// logs (`logTable`): timestamps kept as text touched by the texts beside them. The tables are
// drawn in sdf_roundtrip_tables_support.cpp.
//
// A field of width 1 in plain mode that is not the last has no header word: where its column
// holds a character the file is read back (that column a field of its own) or refused with a
// line that shows it, never read with the character joined to another value; where it is blank
// in every line the file is read without that field.
//
// MIRVANO_SDF_ROUNDTRIP_SEED, MIRVANO_SDF_ROUNDTRIP_TABLES, MIRVANO_SDF_ROUNDTRIP_EVERYDAY_TABLES
// and MIRVANO_SDF_ROUNDTRIP_LOG_TABLES change the seed and the random, everyday and log tables
// per input format, width mode and character set; MIRVANO_SDF_ROUNDTRIP_KEEP names a folder that
// keeps a copy of every file refused or read wrong; MIRVANO_SDF_CORPUS one that receives every
// file written, with the table it holds (sdf_corpus_dump.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/analysis.h"
#include "engine/fieldlist.h"
#include "engine/loops.h"
#include "engine/runcontext.h"
#include "engine/sdfstructure.h"
#include "engine/tablefields.h"
#include "input_test_util.h"
#include "platform/db/dbserver.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/settings.h"
#include "platform/win/codepage.h"
#include "platform/win/filehandle.h"
#include "sdf_corpus_dump.h"
#include "sdf_roundtrip_tables.h"
#include "test_env.h"

namespace {

using engine::AnalysisStatus;
using engine::Charset;
using engine::Format;
namespace fs = std::filesystem;

using namespace sdf_roundtrip;

// ---------------------------------------------------------------------------------------------
// Inputs

void writeCsv(const Table& t, const std::string& path) {
    std::string s;
    for (size_t c = 0; c < t.columns.size(); ++c)
        s += (c ? ";" : "") + t.columns[c].name;
    s += "\r\n";
    for (size_t r = 0; r < t.rows; ++r) {
        for (size_t c = 0; c < t.columns.size(); ++c) {
            const Column& col = t.columns[c];
            const std::string& v = col.values[r];
            if (c)
                s += ";";
            s += col.kind == Kind::Text ? "\"" + v + "\"" : col.kind == Kind::Date && !v.empty() ? dottedDate(v) : v;
        }
        s += "\r\n";
    }
    input_test::writeFile(path, s);
}

bool writeTable(const Table& t, const std::string& path) {
    std::vector<db::FieldInfo> fields;
    for (const Column& c : t.columns) {
        const char type = c.kind == Kind::Text ? 'C' : c.kind == Kind::Date ? 'D' : c.kind == Kind::Logical ? 'L' : 'N';
        fields.push_back({c.name, type, c.length, c.decimals});
    }
    fs::remove(path);
    if (!db::DBCREATE(path, fields))
        return false;
    db::DBSERVER table(path, true, false);
    if (!table.USED())
        return false;
    for (size_t r = 0; r < t.rows; ++r) {
        if (!table.APPEND())
            return false;
        for (size_t c = 0; c < t.columns.size(); ++c) {
            const Column& col = t.columns[c];
            const std::string& v = col.values[r];
            const int number = static_cast<int>(c + 1);
            if (v.empty())
                continue;  // left blank: no value
            switch (col.kind) {
            case Kind::Text: {
                std::string ansi;
                win::ConvertMultiByte(win::CP_UTF8, 1252, v, ansi);
                table.FIELDPUT(number, rt::Value(ansi));
                break;
            }
            case Kind::Int:
            case Kind::Float: table.FIELDPUT(number, rt::Value(std::strtod(v.c_str(), nullptr))); break;
            case Kind::Date: table.FIELDPUT(number, rt::Value(rt::SToD(v))); break;
            case Kind::Logical: table.FIELDPUT(number, rt::Value(v == ".T.")); break;
            }
        }
    }
    table.CLOSE();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Conversions as the program runs them

struct Run {
    engine::LoopJob job;
    engine::LoopResult result;
};

// Runs the record loops of `job` from `in` to the new text file `out`.
engine::LoopResult convert(const engine::LoopJob& job, const std::string& in, const std::string& out,
                           engine::SdfWidths* widths = nullptr) {
    const engine::Options& o = job.options;
    engine::LoopHooks hooks;
    auto once = [&](bool measure) {
        win::FileHandle hIn = -1, hOut = -1;
        std::unique_ptr<engine::LineReader> reader;
        std::unique_ptr<engine::LineWriter> writer;
        std::unique_ptr<db::DBSERVER> table;
        engine::LoopInput input;
        engine::LoopOutput output;
        engine::LoopResult result;
        if (o.inFormat == Format::DBF) {
            table = std::make_unique<db::DBSERVER>(in, true, true);
            input.table = table.get();
        } else {
            hIn = win::OpenFile(in, 0);
            reader = std::make_unique<engine::LineReader>(hIn, o.inCharset, engine::workingEncoding(o));
            reader->setLineMax(4096);
            input.reader = reader.get();
        }
        if (measure) {
            *widths = engine::computeSdfWidths(job, input, engine::nullRunContext(), hooks);
        } else {
            fs::remove(out);
            hOut = win::CreateFile(out);
            writer = std::make_unique<engine::LineWriter>(hOut, engine::workingEncoding(o), o.outCharset);
            output.writer = writer.get();
            result = engine::runConversion(job, input, output, engine::nullRunContext(), hooks);
            writer.reset();
            win::CloseHandle(hOut);
        }
        if (hIn >= 0)
            win::CloseHandle(hIn);
        return result;
    };
    if (widths)
        once(true);
    return once(false);
}

// The structure of a text input as the open operation finds it (lines read as ANSI text).
engine::AnalysisResult analyse(const std::string& path, const engine::Options& o) {
    input_test::Handle file(path);
    engine::LineReader reader(file.h, o.inCharset, Charset::ANSI);
    reader.setLineMax(4096);
    return o.inFormat == Format::SDF ? engine::analyseSdf(reader, o, engine::nullRunContext())
                                     : engine::analyseCsv(reader, o, engine::nullRunContext());
}

// The lines of a text file in UTF-8.
std::vector<std::string> linesOf(const std::string& path, Charset charset) {
    input_test::Handle file(path);
    engine::LineReader reader(file.h, charset, Charset::UTF8);
    std::vector<std::string> lines;
    for (std::string line; reader.next(line);)
        lines.push_back(line);
    return lines;
}

// A CSV line of ";"-separated values, text framed by double quotes: the values and whether
// each was framed.
std::vector<std::pair<std::string, bool>> splitCsv(const std::string& line) {
    std::vector<std::pair<std::string, bool>> out;
    size_t i = 0;
    for (;;) {
        std::string v;
        bool framed = false;
        if (i < line.size() && line[i] == '"') {
            framed = true;
            const size_t close = line.find('"', i + 1);
            v = line.substr(i + 1, close - i - 1);
            i = close + 1;
        }
        const size_t sep = line.find(';', i);
        v += line.substr(i, sep == std::string::npos ? std::string::npos : sep - i);
        out.emplace_back(v, framed);
        if (sep == std::string::npos)
            break;
        i = sep + 1;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// What the written SDF file holds

const char* charsetName(Charset c) {
    switch (c) {
    case Charset::ANSI: return "ANSI";
    case Charset::OEM: return "OEM";
    case Charset::UTF8: return "UTF-8";
    case Charset::UTF16: return "UTF-16";
    }
    return "?";
}

const char* modeName(engine::SdfMode m) {
    return m == engine::SdfMode::Plain ? "plain" : m == engine::SdfMode::Blank ? "separated by a blank" : "optimised";
}

// A text as the output's character set gives it back: characters it lacks replaced as the
// code-page functions replace them ("?", or a look-alike between ANSI and OEM).
std::string asWritten(const std::string& utf8, bool fromAnsiTable, Charset out) {
    if (out == Charset::UTF8 || out == Charset::UTF16)
        return utf8;
    std::string ansi, bytes, back;
    if (out == Charset::OEM && fromAnsiTable) {
        win::ConvertMultiByte(win::CP_UTF8, 1252, utf8, ansi);
        bytes = win::Ansi2Oem(ansi);
    } else {
        win::ConvertMultiByte(win::CP_UTF8, out == Charset::ANSI ? 1252 : 850, utf8, bytes);
    }
    win::ConvertMultiByte(out == Charset::ANSI ? 1252 : 850, win::CP_UTF8, bytes, back);
    return back;
}

std::string trimmed(std::string v) {
    v.erase(0, std::min(v.size(), v.find_first_not_of(' ')));
    v.erase(v.find_last_not_of(' ') + 1);
    return v;
}

// One field of the written file: its header word ("" where the field has none), its column's
// width, and the value of each record as the file holds it.
struct Written {
    std::string word;
    char type = 'C';
    int width = 0;
    int decimals = 0;
    std::vector<std::string> values;  // text trimmed; numbers, dates ("dd.mm.yyyy"), logicals as texts
};

// The written fields from the output field list and its widths, as the header line and the
// record lines lay them out.
std::vector<Written> writtenFields(const Table& t, const engine::FieldStructure& fields, const engine::SdfWidths& w,
                                   engine::SdfMode mode, bool dbase, Charset out) {
    std::vector<Written> result;
    for (size_t i = 0; i < fields.size(); ++i) {
        const engine::FieldDef& f = fields[i];
        const Column& col = t.columns[i];
        const bool last = i + 1 == fields.size();
        Written x;
        x.type = f.type[0];
        x.decimals = f.decimals;
        const int m = w.max[i], lead = mode == engine::SdfMode::Optimised && !w.lead.empty() ? w.lead[i] : 0;
        int room = 0;
        switch (x.type) {
        case 'D': x.width = 10; room = mode == engine::SdfMode::Plain && !last ? 9 : 10; break;
        case 'L': x.width = 3; room = mode == engine::SdfMode::Plain && !last ? 2 : 3; break;
        case 'N':
            x.width = mode == engine::SdfMode::Plain ? f.length : m;
            room = x.width;
            break;
        default:
            x.width = mode == engine::SdfMode::Optimised ? m - lead : mode == engine::SdfMode::Plain ? f.length : m;
            room = x.width;
            break;
        }
        // In plain mode the blank after a name takes its field's last place; in optimised mode
        // the last field's name has one place more.
        if ((x.type == 'C' || x.type == 'N') && x.width > 0) {
            if (mode == engine::SdfMode::Plain && !last)
                room = x.width - 1;
            else if (mode == engine::SdfMode::Optimised && last)
                room = x.width + 1;
        }
        x.word = f.name.substr(0, static_cast<size_t>(std::max(0, room)));
        for (size_t r = 0; r < t.rows; ++r) {
            const std::string& v = col.values[r];
            switch (x.type) {
            case 'D': x.values.push_back(v.empty() ? "" : dottedDate(v)); break;
            case 'L': x.values.push_back(dbase && v.empty() ? "" : v == ".T." ? ".T." : ".F."); break;
            case 'N': x.values.push_back(v); break;
            default: {
                // a text field holds the input's text: a CSV file's date as it stands there
                const std::string text = !dbase && col.kind == Kind::Date && !v.empty() ? dottedDate(v) : v;
                x.values.push_back(trimmed(asWritten(text, dbase, out)));
                break;
            }
            }
        }
        result.push_back(std::move(x));
    }
    return result;
}

bool sameNumber(const std::string& read, const std::string& written, int decimals) {
    if (read.empty() || written.empty())
        return trimmed(read).empty() && written.empty();
    char* end = nullptr;
    const double a = std::strtod(read.c_str(), &end);
    if (*end)
        return false;
    return std::fabs(a - std::strtod(written.c_str(), nullptr)) < 0.5 * std::pow(10.0, -decimals) + 1e-9;
}

// ---------------------------------------------------------------------------------------------
// The run

// Typed: every name and value read right, but a number, date or logical field typed otherwise.
// A file whose field of width 1 without header word holds a character is read back (that field
// a field of its own, every value as written) or refused with a line where it does (RefusedRight);
// read otherwise with success told, it is read wrong, unless in every such line that field
// follows a text field whose value reaches its last column or one of the two before (a text
// holds two blanks inside as it stands), holds a digit after a number field, or comes first
// touching a text: there the lines hold the bytes of a table without that field (the text's
// last letter or word, the number's last digit, the text's first letter), a limit README.md
// names, tallied apart (Limit).
enum class Verdict { Right, RefusedRight, Refused, Wrong, Typed, Limit };

void PrintTo(Verdict v, std::ostream* os) {
    *os << (v == Verdict::Right          ? "read right"
            : v == Verdict::RefusedRight ? "refused as due"
            : v == Verdict::Refused      ? "refused"
            : v == Verdict::Typed        ? "typed otherwise"
            : v == Verdict::Limit        ? "width-1 field beside text or after a number"
                                         : "read wrong");
}

struct Case {
    bool dbase = false;
    engine::SdfMode mode = engine::SdfMode::Plain;
    Charset charset = Charset::ANSI;
    int number = 0;
};

struct Outcome {
    Verdict verdict = Verdict::Right;
    std::string detail;
};

// The written file and its table, for the differential run: the fields as written (a field
// without header word has the word ""), the name each is read by, the lines whose field
// without header word holds a character, and whether each such line falls under the limit.
void dumpCase(const std::string& corpus, const Case& c, const std::vector<Written>& fields, const std::set<long>& wordless,
              bool inLimit, const std::string& sdf, const engine::Options& ro) {
    std::string name = std::string(c.dbase ? "dBase" : "CSV") + "-" +
                       (c.mode == engine::SdfMode::Plain ? "plain" : c.mode == engine::SdfMode::Blank ? "blank" : "optimised") +
                       "-" + charsetName(c.charset) + "-" + std::to_string(c.number);
    fs::copy_file(sdf, fs::path(corpus) / (name + ".sdf"), fs::copy_options::overwrite_existing);
    engine::FieldStructure names;
    std::string s = "{\"writer\":" + sdf_corpus::json(c.dbase ? "dBase" : "CSV") + ",\"mode\":" +
                    sdf_corpus::json(c.mode == engine::SdfMode::Plain   ? "plain"
                                     : c.mode == engine::SdfMode::Blank ? "blank"
                                                                        : "optimised") +
                    ",\"charset\":" + sdf_corpus::json(c.charset == Charset::UTF8    ? "UTF8"
                                                       : c.charset == Charset::UTF16 ? "UTF16"
                                                                                     : charsetName(c.charset)) +
                    ",\"blank\":" + (ro.inBlank ? "1" : "0") + ",\"fields\":[";
    for (size_t i = 0; i < fields.size(); ++i) {
        const Written& f = fields[i];
        std::string read;
        if (!f.word.empty() && f.width > 0) {
            names.push_back({});
            read = names.back().name = engine::makeFieldName(names, names.size(), f.word);
        }
        s += std::string(i ? "," : "") + "{\"word\":" + sdf_corpus::json(f.word) + ",\"name\":" + sdf_corpus::json(read) +
             ",\"type\":\"" + f.type + "\",\"width\":" + std::to_string(f.width) + ",\"decimals\":" +
             std::to_string(f.decimals) + ",\"values\":" + sdf_corpus::json(f.values) + "}";
    }
    s += "],\"wordless\":[";
    bool first = true;
    for (long l : wordless) {
        s += (first ? "" : ",") + std::to_string(l);
        first = false;
    }
    s += std::string("],\"in_limit\":") + (inLimit ? "true" : "false") + "}\n";
    input_test::writeFile((fs::path(corpus) / (name + ".json")).string(), s);
}

Outcome roundTrip(const Case& c, const Table& t, const fs::path& dir) {
    const std::string in = (dir / (c.dbase ? "in.dbf" : "in.csv")).string();
    const std::string sdf = (dir / "out.sdf").string();
    const std::string back = (dir / "back.csv").string();
    fs::remove(back);
    Outcome o;
    bool inLimit = false;  // set where a field without header word holds a character (see Limit)
    std::string readDespite;  // read though a field without header word holds a character: where
    auto fail = [&](Verdict v, const std::string& what) {
        o.verdict = !readDespite.empty() && inLimit ? Verdict::Limit : v;
        o.detail = readDespite + what;
        return o;
    };

    engine::LoopJob write;
    engine::Options& wo = write.options;
    wo.outFormat = Format::SDF;
    wo.outCharset = c.charset;
    wo.outHeader = true;
    wo.outOptiSDF = c.mode == engine::SdfMode::Optimised;
    wo.outBlankSDF = c.mode == engine::SdfMode::Blank;
    write.table = "out";
    if (c.dbase) {
        if (!writeTable(t, in))
            return fail(Verdict::Wrong, "the dBase input could not be made");
        wo.inFormat = Format::DBF;
        db::DBSERVER table(in, true, true);
        write.structIn = engine::tableStructure(table);
    } else {
        writeCsv(t, in);
        wo.inFormat = Format::CSV;
        wo.inCharset = Charset::UTF8;
        wo.inHeader = true;
        const engine::AnalysisResult r = analyse(in, wo);
        if (r.status != AnalysisStatus::Ok)
            return fail(Verdict::Wrong, "the CSV input could not be analysed: message " + std::to_string(r.message));
        write.structIn = r.structure;
        write.posIn = r.pos;
    }
    const engine::FieldList list = engine::buildFieldList(write.structIn, write.posIn, write.lenIn, false, {}, Format::SDF);
    write.out = list;
    if (write.out.fields.size() != t.columns.size())
        return fail(Verdict::Wrong, "the output field list lost fields");
    engine::SdfWidths widths;
    const engine::LoopResult wr = convert(write, in, sdf, &widths);
    if (wr.end != engine::LoopEnd::Completed)
        return fail(Verdict::Wrong, "the SDF output could not be written: " + wr.error);
    const std::vector<Written> fields = writtenFields(t, write.out.fields, widths, c.mode, c.dbase, c.charset);

    // A field of width 1 in plain mode, not the last, has no header word: the lines that hold
    // a character in its column.
    std::set<long> wordless;
    // in each such line, the character may as well be the text's last letter or word, the
    // number's last digit or the text's first letter (see Limit)
    inLimit = true;
    std::vector<const Written*> expected;
    const std::vector<std::string> written = linesOf(sdf, c.charset);
    // whether the line's second character (after a first field of width 1) is no blank
    const auto secondTaken = [&](size_t r) {
        if (r + 1 >= written.size()) return false;
        const std::string& l = written[r + 1];
        size_t k = 1;
        while (k < l.size() && (static_cast<unsigned char>(l[k]) & 0xC0) == 0x80) ++k;
        return k < l.size() && l[k] != ' ';
    };
    for (size_t i = 0; i < fields.size(); ++i) {
        const Written& f = fields[i];
        if (f.width <= 0)
            continue;  // no column at all
        if (f.word.empty()) {
            for (size_t r = 0; r < t.rows; ++r)
                if (!f.values[r].empty()) {
                    wordless.insert(static_cast<long>(r) + 2);
                    const auto characters = [](const std::string& v) {
                        return static_cast<int>(std::count_if(v.begin(), v.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
                    };
                    // a digit after a number field's value (right-aligned to its last column)
                    // continues that number just as well
                    const bool digitAfterNumber = i > 0 && fields[i - 1].type == 'N' &&
                                                  f.values[r].find_first_not_of("0123456789") == std::string::npos;
                    // a first field's character touching the text after it is as well that
                    // text's first letter, as a report's first column under a centred name
                    const bool firstBeforeText = i == 0 && fields.size() > 1 && fields[1].type == 'C' && secondTaken(r);
                    const bool afterText = i > 0 && fields[i - 1].type == 'C' &&
                                           characters(fields[i - 1].values[r]) >= fields[i - 1].width - 2;
                    inLimit = inLimit && (firstBeforeText || afterText || digitAfterNumber);
                }
            continue;
        }
        expected.push_back(&f);
    }

    engine::Options ro;
    ro.inFormat = Format::SDF;
    ro.inCharset = c.charset;
    ro.inHeader = true;
    ro.inBlank = c.mode != engine::SdfMode::Plain;
    if (const std::string corpus = sdf_corpus::dir("roundtrip"); !corpus.empty())
        dumpCase(corpus, c, fields, wordless, inLimit, sdf, ro);
    const engine::AnalysisResult r = analyse(sdf, ro);
    if (!wordless.empty() && r.status == AnalysisStatus::Ok) {
        // Read back only with that field as a field of its own, every value as written; any
        // other reading joins or moves a value with success told.
        expected.clear();
        for (const Written& f : fields)
            if (f.width > 0)
                expected.push_back(&f);
        readDespite = "read with success, though a field without header word holds a character in line " +
                      std::to_string(*wordless.begin()) + " (fields";
        for (const Written& f : fields)
            readDespite += " " + (f.word.empty() ? std::string("-") : f.word) + ":" + f.type + std::to_string(f.width);
        readDespite += "): ";
    } else if (!wordless.empty()) {
        if (!wordless.count(r.record))
            return fail(Verdict::Refused, "refused with message " + std::to_string(r.message) + " at line " +
                                              std::to_string(r.record) + ", not a line whose field without header word holds a character (" +
                                              std::to_string(*wordless.begin()) + ")");
        return fail(Verdict::RefusedRight, "");
    }
    if (r.status != AnalysisStatus::Ok)
        return fail(Verdict::Refused, "refused with message " + std::to_string(r.message) + " at line " +
                                          std::to_string(r.record) + (r.record2 ? " and " + std::to_string(r.record2) : "") +
                                          (r.field.empty() ? "" : " (" + r.field + " at column " + std::to_string(r.first) +
                                                                      " or " + std::to_string(r.second) + ")"));

    // Names and types.
    if (r.structure.size() != expected.size())
        return fail(Verdict::Wrong, std::to_string(r.structure.size()) + " fields read for " +
                                        std::to_string(expected.size()) + " written");
    engine::FieldStructure names;
    for (size_t i = 0; i < expected.size(); ++i) {
        names.push_back({});
        const engine::FieldDef& f = r.structure[i];
        if (expected[i]->word.empty()) {  // no header word: any name the reader gives it
            names.back().name = f.name;
            continue;
        }
        names.back().name = engine::makeFieldName(names, i + 1, expected[i]->word);
        if (f.name != names.back().name)
            return fail(Verdict::Wrong, "field " + std::to_string(i + 1) + " named " + f.name + " for " + names.back().name);
    }

    // Values, through a conversion to CSV with text framed.
    engine::LoopJob read;
    read.options = ro;
    read.options.outFormat = Format::CSV;
    read.options.outCharset = Charset::UTF8;
    read.options.outFrameText = true;
    read.structIn = r.structure;
    read.posIn = r.pos;
    read.lenIn = r.len;
    read.out = engine::buildFieldList(read.structIn, read.posIn, read.lenIn, false, {}, Format::CSV);
    read.table = "back";
    const engine::LoopResult rr = convert(read, sdf, back);
    if (rr.end != engine::LoopEnd::Completed)
        return fail(Verdict::Wrong, "the SDF file could not be converted back: " + rr.error);
    const std::vector<std::string> lines = linesOf(back, Charset::UTF8);
    if (lines.size() != t.rows)
        return fail(Verdict::Wrong, std::to_string(lines.size()) + " records read for " + std::to_string(t.rows));
    for (size_t l = 0; l < lines.size(); ++l) {
        const auto values = splitCsv(lines[l]);
        if (values.size() != expected.size())
            return fail(Verdict::Wrong, "line " + std::to_string(l + 2) + ": " + std::to_string(values.size()) + " values");
        for (size_t i = 0; i < expected.size(); ++i) {
            const Written& f = *expected[i];
            const std::string& v = values[i].first;
            const std::string& want = f.values[l];
            bool same = false;
            switch (f.type) {
            case 'N': same = sameNumber(v, want, f.decimals); break;
            case 'L':
                same = want.empty() ? trimmed(v).empty() : !trimmed(v).empty() && (v == ".T." || v == "T") == (want == ".T.");
                break;
            default: same = trimmed(v) == want; break;
            }
            if (!same)
                return fail(Verdict::Wrong, "line " + std::to_string(l + 2) + " field " + r.structure[i].name + " (" +
                                                r.structure[i].type + "): \"" + v + "\" for \"" + want + "\"");
        }
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        const engine::FieldDef& f = r.structure[i];
        const char want = expected[i]->type;
        bool any = false;
        for (const std::string& v : expected[i]->values)
            any = any || !v.empty();
        if (want != 'C' && any && f.type != std::string(1, want))
            return fail(Verdict::Typed, "field " + f.name + " typed " + f.type + "(" + std::to_string(f.length) + "," +
                                            std::to_string(f.decimals) + ") for " + std::string(1, want));
    }
    return o;
}

int envNumber(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

constexpr unsigned kSeed = 20261213;
constexpr int kTables = 50;
constexpr int kEverydayTables = 25;
constexpr int kLogTables = 10;

struct Tally {
    int right = 0, refusedRight = 0, refused = 0, wrong = 0, typed = 0, limit = 0;
    int everyday = 0, everydayFailed = 0;  // the everyday tables among them, and those refused or read wrong
    std::vector<std::string> limits;  // the files read within the limit, shown apart
    std::vector<std::string> shown;
    int shownRefused = 0, shownWrong = 0;
};

TEST(SdfRoundTrip, EveryWrittenFileReadsBackInEveryWidthModeAndCharacterSet) {
    rt::SetAnsi(true);
    const unsigned seed = static_cast<unsigned>(envNumber("MIRVANO_SDF_ROUNDTRIP_SEED", kSeed));
    const int tables = envNumber("MIRVANO_SDF_ROUNDTRIP_TABLES", kTables);
    const int everydayTables = envNumber("MIRVANO_SDF_ROUNDTRIP_EVERYDAY_TABLES", kEverydayTables);
    const int logTables = envNumber("MIRVANO_SDF_ROUNDTRIP_LOG_TABLES", kLogTables);
    const fs::path dir = mirvano_test::temp_dir("sdfroundtrip");
    const engine::SdfMode modes[] = {engine::SdfMode::Plain, engine::SdfMode::Blank, engine::SdfMode::Optimised};
    const Charset charsets[] = {Charset::ANSI, Charset::OEM, Charset::UTF8, Charset::UTF16};
    std::map<std::string, Tally> tallies;
    std::vector<std::string> order;
    std::map<std::string, std::string> failed;  // every file refused or read wrong: "wrong", "refused", "typed"
    int failures = 0;
    for (bool dbase : {false, true})
        for (size_t m = 0; m < std::size(modes); ++m)
            for (size_t s = 0; s < std::size(charsets); ++s) {
                const std::string row = std::string(dbase ? "dBase" : "CSV") + " | " + modeName(modes[m]) + " | " +
                                        charsetName(charsets[s]);
                order.push_back(row);
                Tally& tally = tallies[row];
                std::mt19937_64 rng(seed * 1000003ULL + (dbase ? 100 : 0) + m * 10 + s);
                // the everyday tables draw from seeds of their own, so the random ones stay as they were
                std::mt19937_64 everydayRng(seed * 1000003ULL + 500 + (dbase ? 100 : 0) + m * 10 + s);
                std::mt19937_64 logRng(seed * 1000003ULL + 700 + (dbase ? 100 : 0) + m * 10 + s);
                for (int n = 0; n < tables + everydayTables + logTables; ++n) {
                    const Case c{dbase, modes[m], charsets[s], n};
                    const bool everyday = n >= tables && n < tables + everydayTables;
                    const Outcome o = roundTrip(c,
                                                n >= tables + everydayTables ? logTable(logRng, dbase)
                                                : everyday                   ? everydayTable(everydayRng, dbase)
                                                                             : randomTable(rng, dbase),
                                                dir);
                    tally.everyday += everyday;
                    switch (o.verdict) {
                    case Verdict::Right: ++tally.right; break;
                    case Verdict::RefusedRight: ++tally.refusedRight; break;
                    case Verdict::Refused: ++tally.refused; break;
                    case Verdict::Wrong: ++tally.wrong; break;
                    case Verdict::Typed: ++tally.typed; break;
                    case Verdict::Limit: ++tally.limit; break;
                    }
                    if (o.verdict == Verdict::Limit) {
                        if (tally.limits.size() < 2) {
                            std::string s2 = row + " #" + std::to_string(n) + " (seed " + std::to_string(seed) +
                                             "): width-1 field beside text or after a number: " + o.detail + "\n";
                            for (const std::string& line : linesOf((dir / "out.sdf").string(), charsets[s]))
                                s2 += "      | " + line + "\n";
                            tally.limits.push_back(s2);
                        }
                        continue;
                    }
                    if (o.verdict == Verdict::Right || o.verdict == Verdict::RefusedRight)
                        continue;
                    ++failures;
                    tally.everydayFailed += everyday;
                    if (const char* keep = std::getenv("MIRVANO_SDF_ROUNDTRIP_KEEP")) {
                        std::string name = row + " #" + std::to_string(n) + ".sdf";
                        std::replace(name.begin(), name.end(), '|', '-');
                        fs::copy_file(dir / "out.sdf", fs::path(keep) / name, fs::copy_options::overwrite_existing);
                    }
                    failed[row + " #" + std::to_string(n)] =
                        o.verdict == Verdict::Refused ? "refused" : o.verdict == Verdict::Typed ? "typed" : "wrong";
                    // the first two refusals and the first three wrong readings of each row, with their files
                    const bool wrong = o.verdict == Verdict::Wrong || o.verdict == Verdict::Typed;
                    int& shownSoFar = wrong ? tally.shownWrong : tally.shownRefused;
                    if (shownSoFar >= (wrong ? 3 : 2))
                        continue;
                    ++shownSoFar;
                    std::string s2 = row + " #" + std::to_string(n) + " (seed " + std::to_string(seed) + "): " +
                                     (o.verdict == Verdict::Wrong   ? "read wrong: "
                                      : o.verdict == Verdict::Typed ? "values right, typed otherwise: "
                                                                    : "refused: ") +
                                     o.detail + "\n";
                    for (const std::string& line : linesOf((dir / "out.sdf").string(), charsets[s]))
                        s2 += "      | " + line + "\n";
                    if (wrong) {  // what the conversion to CSV made of it
                        const std::vector<std::string> back = linesOf((dir / "back.csv").string(), Charset::UTF8);
                        for (size_t l = 0; l < back.size() && l < 8; ++l)
                            s2 += "  csv | " + back[l] + "\n";
                    }
                    tally.shown.push_back(s2);
                }
            }
    std::ostringstream s;
    s << "\nSDF round trip, seed " << seed << ", " << tables << " tables per input, width mode and character set\n\n";
    s << "| input | width mode | character set | read right | refused as due (field without header word) | refused |"
         " read wrong, success told | values right, a number, date or logical field typed otherwise |"
         " width-1 field beside text or after a number, read with it (a limit) |"
         " of them everyday tables: files, refused or read wrong |\n"
         "|---|---|---|---|---|---|---|---|---|---|\n";
    for (const std::string& row : order) {
        const Tally& t = tallies[row];
        s << "| " << row << " | " << t.right << " | " << t.refusedRight << " | " << t.refused << " | " << t.wrong << " | "
          << t.typed << " | " << t.limit << " | " << t.everyday << ", " << t.everydayFailed << " |\n";
    }
    for (const std::string& row : order)
        for (const std::string& shown : tallies[row].shown)
            s << shown;
    s << "\nRead with a width-1 field's character after a text or a number (a limit, not counted as failures):\n";
    for (const std::string& row : order)
        for (const std::string& shown : tallies[row].limits)
            s << shown;
    s << "\nEvery file refused or read wrong:\n";
    for (const auto& [name, verdict] : failed) s << "    {\"" << name << "\", \"" << verdict << "\"},\n";
    std::cout << s.str() << std::flush;
    EXPECT_EQ(failures, 0) << "files written with a header line that were refused or read wrong (seed " << seed << ")";
}

// The tables a user tries first: a name of two words beside a number, and a table of text,
// number, date and logical fields with an empty number, date and logical; each in every width
// mode and character set.
TEST(SdfRoundTrip, SmallTablesOfEveryFieldTypeReadBack) {
    rt::SetAnsi(true);
    const fs::path dir = mirvano_test::temp_dir("sdfroundtripsmall");
    Table csv;
    csv.rows = 2;
    csv.columns = {{"NAME", Kind::Text, 0, 0, {"Main Street", "Bay"}},
                   {"AMOUNT", Kind::Float, 0, 2, {"1.5", "22.25"}},
                   {"CITY", Kind::Text, 0, 0, {"Rom", "Bonn"}}};
    Table dbase;
    dbase.rows = 3;
    dbase.columns = {{"NAME", Kind::Text, 10, 0, {"abc", "AB", "CDE"}},
                     {"AMOUNT", Kind::Float, 8, 2, {"3.5", "-12.25", ""}},
                     {"BORN", Kind::Date, 8, 0, {"20161220", "", "20000101"}},
                     {"ACTIVE", Kind::Logical, 1, 0, {".T.", ".F.", ""}}};
    for (const auto& [table, isDbase] : {std::pair<const Table&, bool>{csv, false}, {dbase, true}})
        for (engine::SdfMode mode : {engine::SdfMode::Plain, engine::SdfMode::Blank, engine::SdfMode::Optimised})
            for (Charset charset : {Charset::ANSI, Charset::OEM, Charset::UTF8, Charset::UTF16}) {
                const Outcome o = roundTrip(Case{isDbase, mode, charset, 0}, table, dir);
                std::string file;
                for (const std::string& line : linesOf((dir / "out.sdf").string(), charset))
                    file += "      | " + line + "\n";
                EXPECT_EQ(o.verdict, Verdict::Right) << (isDbase ? "dBase" : "CSV") << ", " << modeName(mode) << ", "
                                                     << charsetName(charset) << ": " << o.detail << "\n" << file;
            }
}

}  // namespace
