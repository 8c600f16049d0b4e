#pragma once
// Helpers of the record loops' tests: the jobs of the shared fixtures, a conversion between
// files, a dBase input and an outside reader of a table, the threads and blocks of a pass, and
// a text input converted as the program converts it, in sequence and in blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/analysis.h"
#include "engine/loops.h"
#include "engine/runcontext.h"
#include "engine/sdfstructure.h"
#include "platform/db/dbserver.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/settings.h"
#include "platform/win/filehandle.h"
#include "test_env.h"

namespace loops_test {

using namespace engine;
namespace fs = std::filesystem;
using mirvano_test::readAll;

inline std::string fixture(const std::string& name) { return mirvano_test::fixture("engine/" + name); }

// The structure of people.csv and people.sdf as the analysis finds it.
inline FieldStructure peopleStructure() {
    return {{"NAME", "C", 9, 0}, {"AMOUNT", "N", 7, 2}, {"BORN", "D", 10, 0}, {"ACTIVE", "L", 3, 0}, {"CITY", "C", 5, 0}};
}

inline LoopJob csvJob(Format out) {
    LoopJob job;
    job.options.inFormat = Format::CSV;
    job.options.inDecComma = true;
    job.options.inHeader = true;
    job.options.outFormat = out;
    job.structIn = peopleStructure();
    job.posIn = {1, 2, 3, 4, 5};
    job.out.fields = job.structIn;
    job.out.pos = job.posIn;
    job.table = "people";
    return job;
}

inline LoopJob sdfJob(Format out) {
    LoopJob job = csvJob(out);
    job.options.inFormat = Format::SDF;
    job.posIn = {1, 11, 19, 30, 34};
    job.lenIn = {9, 7, 10, 3, 5};
    job.out.pos = job.posIn;
    job.out.len = job.lenIn;
    return job;
}

inline std::vector<db::FieldInfo> infos(const FieldStructure& fields) {
    std::vector<db::FieldInfo> out;
    for (const auto& f : fields) out.push_back({f.name, f.type[0], f.length, f.decimals});
    return out;
}

// Runs one conversion between files; a dBase output is created from the output field list
// unless it exists.
inline LoopResult convert(const LoopJob& job, const std::string& in, const std::string& out, RunContext& context,
                   LoopHooks* hooks = nullptr, const std::function<void(db::DBSERVER&)>& prepareTableIn = {}) {
    LoopHooks none;
    LoopHooks& h = hooks ? *hooks : none;
    const Options& o = job.options;
    win::FileHandle hIn = -1, hOut = -1;
    std::unique_ptr<LineReader> reader;
    std::unique_ptr<LineWriter> writer;
    std::unique_ptr<db::DBSERVER> tableIn, tableOut;
    LoopInput input;
    LoopOutput output;
    if (o.inFormat == Format::DBF) {
        tableIn = std::make_unique<db::DBSERVER>(in, true, true);
        EXPECT_TRUE(tableIn->USED()) << in;
        if (prepareTableIn) prepareTableIn(*tableIn);
        input.table = tableIn.get();
    } else {
        hIn = win::OpenFile(in, 0);
        EXPECT_GE(hIn, 0) << in;
        reader = std::make_unique<LineReader>(hIn, o.inCharset, workingEncoding(o));
        reader->setLineMax(4096);
        input.reader = reader.get();
    }
    if (o.outFormat == Format::DBF) {
        if (!fs::exists(out)) {
            EXPECT_TRUE(db::DBCREATE(out, infos(job.out.fields)));
        }
        tableOut = std::make_unique<db::DBSERVER>(out, true, false);
        EXPECT_TRUE(tableOut->USED()) << out;
        output.table = tableOut.get();
    } else {
        hOut = fs::exists(out) ? win::OpenFile(out, 2) : win::CreateFile(out);
        EXPECT_GE(hOut, 0) << out;
        win::SetFilePointer(hOut, 0, win::FILE_END, &output.startBytes);
        writer = std::make_unique<LineWriter>(hOut, workingEncoding(o), o.outCharset);
        output.writer = writer.get();
    }
    LoopResult result = runConversion(job, input, output, context, h);
    writer.reset();
    if (hIn >= 0) win::CloseHandle(hIn);
    if (hOut >= 0) win::CloseHandle(hOut);
    return result;
}

inline LoopResult convert(const LoopJob& job, const std::string& in, const std::string& out) {
    CountingRunContext context;
    return convert(job, in, out, context);
}

// The records of a dBase table as dbfread reads them, one line per record.
inline std::string dbfread(const fs::path& table) {
    std::string cmd = "/usr/bin/python3 -c \"import dbfread,sys\n"
                      "t=dbfread.DBF(sys.argv[1],encoding='cp1252',char_decode_errors='strict')\n"
                      "print([(f.name,f.type,f.length,f.decimal_count) for f in t.fields])\n"
                      "[print(list(r.values())) for r in t]\" " +
                      table.string() + " 2>&1";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return "popen failed";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

inline bool haveDbfread() { return std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") == 0; }

// A dBase input with a memo field and a text holding line breaks.
inline void makeDbaseInput(const fs::path& path) {
    rt::SetAnsi(true);
    ASSERT_TRUE(db::DBCREATE(path.string(), std::vector<db::FieldInfo>{{"NAME", 'C', 10, 0},
                                                                       {"AMOUNT", 'N', 8, 2},
                                                                       {"BORN", 'D', 8, 0},
                                                                       {"ACTIVE", 'L', 1, 0},
                                                                       {"NOTES", 'M', 10, 0},
                                                                       {"CITY", 'C', 8, 0}}));
    db::DBSERVER t(path.string(), true, false);
    ASSERT_TRUE(t.USED());
    struct Row {
        const char* name;
        double amount;
        rt::Date born;
        bool active;
        const char* notes;
        const char* city;
    };
    const Row rows[] = {
        {"  M\xfcller", 1234.5, rt::Date::fromYMD(1970, 2, 1), true, "first", "K\xf6ln"},
        {"  Li", -0.25, rt::Date(), false, "", "Two\r\nRow"},
        {"  Smith;Jr", 7, rt::Date::fromYMD(2016, 12, 20), true, "x", ""},
    };
    for (const auto& r : rows) {
        ASSERT_TRUE(t.APPEND());
        t.FIELDPUT(rt::Value("NAME"), rt::Value(r.name));
        t.FIELDPUT(rt::Value("AMOUNT"), rt::Value(r.amount));
        t.FIELDPUT(rt::Value("BORN"), rt::Value(r.born));
        t.FIELDPUT(rt::Value("ACTIVE"), rt::Value(r.active));
        t.FIELDPUT(rt::Value("NOTES"), rt::Value(r.notes));
        t.FIELDPUT(rt::Value("CITY"), rt::Value(r.city));
    }
    t.CLOSE();
}

inline FieldStructure dbaseStructure() {
    return {{"NAME", "C", 10, 0}, {"AMOUNT", "N", 8, 2}, {"BORN", "D", 8, 0},
            {"ACTIVE", "L", 1, 0}, {"NOTES", "M", 10, 0}, {"CITY", "C", 8, 0}};
}

// A dBase input of `structure`, every field to the output.
inline LoopJob tableJob(Format out, const FieldStructure& structure, const std::string& table) {
    LoopJob job;
    job.options.inFormat = Format::DBF;
    job.options.outFormat = out;
    job.structIn = structure;
    job.out.fields = job.structIn;
    job.table = table;
    return job;
}

inline LoopJob dbfJob(Format out) { return tableJob(out, dbaseStructure(), "dbase"); }
// people.csv's records written to a table.
inline LoopJob peopleTableJob(Format out) { return tableJob(out, peopleStructure(), "people"); }

// The environment variables that choose the threads and blocks of a pass, for one scope.
class Threads {
public:
    Threads(const char* threads, const char* blockBytes) {
        setenv("MIRVANO_THREADS", threads, 1);
        if (blockBytes)
            setenv("MIRVANO_BLOCK_BYTES", blockBytes, 1);
        else
            unsetenv("MIRVANO_BLOCK_BYTES");
    }
    ~Threads() {
        unsetenv("MIRVANO_THREADS");
        unsetenv("MIRVANO_BLOCK_BYTES");
    }
};

// A table's bytes without its date of last change.
inline std::string tableBytes(const fs::path& table) {
    std::string b = readAll(table);
    return b.size() > 4 ? b.substr(0, 1) + b.substr(4) : b;
}

// A text input converted as the program converts it: the analysis, then the record loop, in
// sequence or in blocks; a CSV output has ";" and every value framed, an SDF output one blank
// between its columns.
struct TextRun {
    AnalysisResult analysis;
    LoopResult result;
    std::string output;
};

inline TextRun convertText(const std::string& in, const fs::path& out, const Options& options, Format format = Format::CSV) {
    TextRun run;
    {
        win::FileHandle h = win::OpenFile(in, 0);
        LineReader reader(h, options.inCharset, Charset::ANSI);
        run.analysis = options.inFormat == Format::SDF ? analyseSdf(reader, options, nullRunContext())
                                                       : analyseCsv(reader, options, nullRunContext());
        win::CloseHandle(h);
    }
    if (run.analysis.status != AnalysisStatus::Ok) return run;
    LoopJob job;
    job.options = options;
    job.options.outFormat = format;
    job.options.outSeparator = ";";
    job.options.outFrameAll = true;
    job.options.outBlankSDF = true;
    job.options.inColumns = run.analysis.columns;  // as the form takes them from the analysis
    job.structIn = run.analysis.structure;
    job.posIn = run.analysis.pos;
    job.lenIn = run.analysis.len;
    job.out.fields = job.structIn;
    job.out.pos = job.posIn;
    job.out.len = job.lenIn;
    fs::remove(out);
    run.result = convert(job, in, out.string());
    run.output = format == Format::DBF ? tableBytes(out) : readAll(out);
    return run;
}

// The same in sequence and in blocks of a few bytes on three threads: both must write the same.
inline TextRun convertBoth(const std::string& in, const fs::path& out, const Options& options, Format format = Format::CSV) {
    TextRun one, blocks;
    {
        Threads t("1", nullptr);
        one = convertText(in, out, options, format);
    }
    {
        Threads t("3", "5");
        blocks = convertText(in, out.parent_path() / ("blocks-" + out.filename().string()), options, format);
    }
    EXPECT_EQ(blocks.analysis.status, one.analysis.status);
    EXPECT_EQ(blocks.analysis.message, one.analysis.message);
    EXPECT_EQ(blocks.analysis.record, one.analysis.record);
    EXPECT_EQ(blocks.analysis.structure, one.analysis.structure);
    EXPECT_EQ(blocks.result.end, one.result.end);
    EXPECT_EQ(blocks.result.count, one.result.count);
    // What the run tells, counted in blocks, is what it tells in sequence.
    for (const auto& [b, o] : {std::pair{blocks.result.lost, one.result.lost}, std::pair{blocks.result.wide, one.result.wide},
                               std::pair{blocks.result.dittos, one.result.dittos}}) {
        EXPECT_EQ(b.count, o.count);
        EXPECT_EQ(b.first, o.first);
    }
    EXPECT_EQ(blocks.output, one.output) << "read in blocks";
    return one;
}

}  // namespace loops_test
