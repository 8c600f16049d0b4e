// The record pass in blocks on worker threads, from text and from a table: what it writes,
// counts and tells is what the sequential run writes, counts and tells; a cancel or a failed
// write ends it as it ends the run in sequence.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/blocks.h"
#include "engine/filter.h"
#include "engine/isinfile.h"
#include "engine/loops.h"
#include "engine/runcontext.h"
#include "engine/sort.h"
#include "platform/db/dbserver.h"
#include "platform/win/filehandle.h"

#include "loops_test_util.h"
#include "test_env.h"

using namespace engine;
using namespace loops_test;
namespace fs = std::filesystem;

// Cut into blocks of a few bytes on three threads, so that records and values over several
// lines straddle the blocks' starts, a conversion writes the bytes and tells the lines the
// sequential run does; a cancel ends the output at a record boundary holding the count told.
TEST(Loops, BlocksOnThreadsWriteWhatTheSequentialRunWrites) {
    const auto dir = mirvano_test::temp_dir("loops-blocks");
    std::string text = "NAME;AMOUNT;BORN;ACTIVE;CITY\r\n";
    for (int i = 0; i < 400; ++i) {
        const std::string n = std::to_string(i);
        const std::string name = i % 7 == 0 ? "\"L" + n + "\r\nx\"" : i % 11 == 0 ? "\"S; " + n + "\"" : "\"N" + n + "\"";
        text += name + ";" + n + ",5;0" + std::to_string(1 + i % 9) + ".02.1970;" + (i % 2 ? ".T." : ".F.") +
                ";\"Oslo\"\r\n";
        if (i % 37 == 0) text += "\r\n";  // a line without data
    }
    const fs::path in = dir / "many.csv";
    mirvano_test::writeAll(in, text);

    for (Format f : {Format::CSV, Format::SDF, Format::DBF}) {
        LoopJob j = csvJob(f);
        j.options.outFrameNone = true;  // "S; n" loses its separator: a replacement, told by line
        const std::string ext = f == Format::CSV ? ".csv" : f == Format::SDF ? ".sdf" : ".dbf";
        const fs::path one = dir / ("one" + ext), blocks = dir / ("blocks" + ext);
        LoopResult a, b;
        {
            Threads t("1", nullptr);
            a = convert(j, in.string(), one.string());
        }
        CountingRunContext progress;
        {
            Threads t("3", "23");
            b = convert(j, in.string(), blocks.string(), progress);
        }
        SCOPED_TRACE(ext);
        // The bar moves block by block and ends full; the events are pumped all along.
        EXPECT_GT(progress.updates, 10);
        EXPECT_EQ(progress.finishes, 1);
        EXPECT_GT(progress.pumps, 10);
        EXPECT_EQ(a.end, LoopEnd::Completed);
        EXPECT_EQ(b.end, LoopEnd::Completed);
        EXPECT_EQ(a.count, 400u);
        EXPECT_EQ(b.count, a.count);
        EXPECT_EQ(b.lost.count, a.lost.count);
        EXPECT_EQ(b.lost.first, a.lost.first);
        EXPECT_EQ(tableBytes(blocks), tableBytes(one));
    }

    // The table written above as input, in blocks of records: to every output, the SDF one
    // with widths measured first; deleted records passed over as in sequence.
    {
        std::string bytes = readAll(dir / "one.dbf");
        const auto u16 = [&](size_t at) { return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8; };
        const size_t header = u16(8), length = u16(10);
        for (size_t k = 4; header + k * length < bytes.size() - 1; k += 9) bytes[header + k * length] = '*';
        mirvano_test::writeAll(dir / "one.dbf", bytes);
    }
    for (Format f : {Format::CSV, Format::SDF, Format::DBF}) {
        LoopJob j = peopleTableJob(f);
        j.options.outOptiSDF = true;
        const std::string ext = f == Format::CSV ? ".csv" : f == Format::SDF ? ".sdf" : ".dbf";
        const fs::path one = dir / ("t-one" + ext), blocks = dir / ("t-blocks" + ext);
        LoopResult a, b;
        {
            Threads t("1", nullptr);
            a = convert(j, (dir / "one.dbf").string(), one.string());
        }
        {
            Threads t("3", "7");
            b = convert(j, (dir / "one.dbf").string(), blocks.string());
        }
        SCOPED_TRACE("from dBase to " + ext);
        EXPECT_EQ(a.end, LoopEnd::Completed);
        EXPECT_EQ(b.end, LoopEnd::Completed);
        EXPECT_LT(a.count, 400u);
        EXPECT_EQ(b.count, a.count);
        EXPECT_EQ(tableBytes(blocks), tableBytes(one));
    }

    // Along an index, with and without a filter (the index then holding only what it passes,
    // or, where the filter reads the record's number, all records, tested as the walk goes),
    // deleted records passed over: stretches of the order on the workers write the sequential
    // walk's bytes. Another program puts a table of the same records in reverse order in the
    // input's place once the run has it open: the run reads the table it opened.
    const std::string table = readAll(dir / "one.dbf");
    std::string reversed = table;
    {
        const auto u16 = [&](size_t at) { return static_cast<unsigned char>(table[at]) | static_cast<unsigned char>(table[at + 1]) << 8; };
        const size_t header = u16(8), length = u16(10), records = (table.size() - header) / length;
        for (size_t k = 0; k < records; ++k)
            reversed.replace(header + k * length, length, table, header + (records - 1 - k) * length, length);
    }
    const fs::path input = dir / "s-in.dbf", other = dir / "s-other.dbf";
    for (const std::string& filter : {std::string(), std::string("AMOUNT > 100"), std::string("RECNO() % 3 == 1")}) {
        for (Format f : {Format::CSV, Format::DBF}) {
            const LoopJob j = peopleTableJob(f);
            const std::string ext = f == Format::CSV ? ".csv" : ".dbf";
            const fs::path one = dir / ("s-one" + ext), blocks = dir / ("s-blocks" + ext);
            fs::remove(one);
            fs::remove(blocks);
            int n = 0;
            auto sorted = [&](db::DBSERVER& t) {
                if (!filter.empty()) {
                    ASSERT_TRUE(t.SETFILTER(filter));
                }
                const fs::path index = dir / ("order" + std::to_string(++n) + ".ntx");
                ASSERT_TRUE(createIndex(t, index.string(), "NAME + CITY")) << t.Status();
                ASSERT_TRUE(t.SETINDEX(index.string()));
                fs::rename(other, input);
            };
            auto convertSorted = [&](const fs::path& out, CountingRunContext& context) {
                mirvano_test::writeAll(input, table);
                mirvano_test::writeAll(other, reversed);
                return convert(j, input.string(), out.string(), context, nullptr, sorted);
            };
            CountingRunContext ca, cb;
            LoopResult a, b;
            {
                Threads t("1", nullptr);
                a = convertSorted(one, ca);
            }
            {
                Threads t("3", "1");
                b = convertSorted(blocks, cb);
            }
            SCOPED_TRACE("sorted, filter \"" + filter + "\", to " + ext);
            EXPECT_EQ(a.end, LoopEnd::Completed);
            EXPECT_EQ(b.end, LoopEnd::Completed);
            EXPECT_GT(a.count, 100u);
            EXPECT_EQ(b.count, a.count);
            EXPECT_EQ(tableBytes(blocks), tableBytes(one));
            // A block a record: the events are pumped at least once for every so many blocks taken.
            EXPECT_GE(cb.pumps, static_cast<long>(b.count / kBlocksTakenAhead));
        }
    }

    // A record filter tested on the workers, each with a filter of its own, passes the records
    // it passes in sequence; one that reads the record's number stays in sequence.
    struct Filtered : LoopHooks {
        explicit Filtered(std::string text) : text_(std::move(text)) {}
        bool setFilterTextIn(std::string& filter) override {
            filter = rewriteFilter(text_, peopleStructure(), true);
            return filter_.compile(filter);
        }
        bool testFilterRec(const std::string&, const std::vector<std::string>& record) override {
            return filter_.test(record);
        }
        bool filterOnWorkers() const override { return true; }
        void addFilterCounts(long tested, long errors) override {
            filter_.tested += tested;
            filter_.errors += errors;
        }
        std::string text_;
        RecordFilter filter_;
    };
    registerIsInFile();
    const fs::path list = dir / "list.txt";
    mirvano_test::writeAll(list, "N12\r\nL14\r\nN300\r\nS; 33\r\n");
    const std::string inList = "ISINFILE(NAME, '" + list.string() + "', 1) .OR. ISINFILE(CITY, '" + list.string() + "')";
    for (const std::string& text : {std::string("AMOUNT > 100 .AND. LEFT(NAME, 1) <> 'S'"), std::string("RECNO() % 3 == 1"),
                                    std::string("AMOUNT > 'x'"), inList}) {
        SCOPED_TRACE(text);
        clearIsInFileCache();
        const fs::path one = dir / "f-one.csv", blocks = dir / "f-blocks.csv";
        fs::remove(one);
        fs::remove(blocks);
        Filtered a(text), b(text);
        CountingRunContext ca, cb;
        LoopResult ra, rb;
        {
            Threads t("1", nullptr);
            ra = convert(csvJob(Format::CSV), in.string(), one.string(), ca, &a);
        }
        clearIsInFileCache();
        {
            Threads t("3", "23");
            rb = convert(csvJob(Format::CSV), in.string(), blocks.string(), cb, &b);
        }
        EXPECT_EQ(rb.count, ra.count);
        EXPECT_EQ(readAll(blocks), readAll(one));
        EXPECT_EQ(b.filter_.tested, a.filter_.tested);
        EXPECT_EQ(b.filter_.errors, a.filter_.errors);
    }

    // Cancelled while blocks are on their way: whole records, as many as the count says.
    const fs::path whole = dir / "one.dbf", cut = dir / "cut.dbf";
    Threads t("3", "23");
    CountingRunContext cancel(6);
    LoopResult r = convert(csvJob(Format::DBF), in.string(), cut.string(), cancel);
    EXPECT_EQ(r.end, LoopEnd::Cancelled);
    EXPECT_GT(r.count, 0u);
    EXPECT_LT(r.count, 400u);
    db::DBSERVER part(cut.string(), true, true), all(whole.string(), true, true);
    ASSERT_EQ(part.LASTREC(), static_cast<int64_t>(r.count));
    for (int64_t k = 1; k <= part.LASTREC(); ++k) {
        part.GOTO(k);
        all.GOTO(k);
        for (int f = 1; f <= part.FCOUNT(); ++f) EXPECT_EQ(part.FIELDBYTES(f), all.FIELDBYTES(f)) << k;
    }

    // Likewise into text, from text and from a table, cancelled early and late: the output is
    // the first lines of the whole one (a record a line, its line breaks made blanks), as many
    // as the count says, whichever blocks the writer's thread had still to write.
    LoopJob fromTable = csvJob(Format::CSV);
    fromTable.options.inFormat = Format::DBF;
    for (const auto& [job, from] : {std::pair{csvJob(Format::CSV), in}, std::pair{fromTable, whole}}) {
        LoopJob j = job;
        j.options.outFrameNone = true;
        const fs::path full = dir / "c-full.csv", part = dir / "c-cut.csv";
        fs::remove(full);
        {
            Threads one("1", nullptr);
            ASSERT_EQ(convert(j, from.string(), full.string()).end, LoopEnd::Completed);
        }
        const std::string fullText = readAll(full);
        for (long pumps : {2L, 5L, 9L}) {
            SCOPED_TRACE(from.filename().string() + ", cancelled after " + std::to_string(pumps) + " pumps");
            fs::remove(part);
            CountingRunContext stop(pumps);
            LoopResult c = convert(j, from.string(), part.string(), stop);
            EXPECT_EQ(c.end, LoopEnd::Cancelled);
            const std::string cutText = readAll(part);
            size_t lines = 0;
            for (char ch : cutText) lines += ch == '\n';
            EXPECT_EQ(lines, c.count);
            EXPECT_LT(c.count, 400u);
            EXPECT_EQ(fullText.substr(0, cutText.size()), cutText);
        }
    }
}

// A write that fails on the writer's thread ends the pass there, as it ends the sequential
// one: the run fails with the reason and never finishes the bar, from text and from a table
// (blocks larger than the writer's buffer, so each block's write reaches the device).
TEST(Loops, AWriteThatFailsInBlocksEndsTheRun) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "/dev/full is missing";
    const auto dir = mirvano_test::temp_dir("loops-blocks-full");
    std::string text = "NAME;AMOUNT;BORN;ACTIVE;CITY\r\n";
    for (int i = 0; i < 40000; ++i)
        text += "\"N" + std::to_string(i) + "\";" + std::to_string(i % 1000) + ",5;01.02.1970;.T.;\"Oslo\"\r\n";
    const fs::path in = dir / "big.csv", table = dir / "big.dbf";
    mirvano_test::writeAll(in, text);
    {
        Threads one("1", nullptr);
        ASSERT_EQ(convert(csvJob(Format::DBF), in.string(), table.string()).end, LoopEnd::Completed);
    }
    LoopJob fromTable = csvJob(Format::CSV);
    fromTable.options.inFormat = Format::DBF;
    struct Case {
        LoopJob job;
        fs::path from;
        const char* block;  // bytes of text, records of a table: some 300 kB of output
    };
    for (const char* threads : {"1", "3"}) {
        for (const Case& c : {Case{csvJob(Format::CSV), in, "300000"}, Case{fromTable, table, "9000"}}) {
            const auto& [job, from, block] = c;
            SCOPED_TRACE(std::string(threads) + " thread(s) from " + from.filename().string());
            Threads t(threads, block);
            CountingRunContext context;
            LoopResult r = convert(job, from.string(), "/dev/full", context);
            EXPECT_EQ(r.end, LoopEnd::WriteFailed);
            EXPECT_FALSE(r.error.empty());
            EXPECT_EQ(context.finishes, 0);
        }
    }
}

// A lone quote makes the reader read lines ahead; a character the output lacks on such a line
// counts once, with the record that holds it, however the file is cut into blocks.
TEST(Loops, LostCharactersOnLinesReadAheadCountOnceWithTheirRecord) {
    const auto dir = mirvano_test::temp_dir("loops-ahead");
    std::string text = "A;B\r\n";
    for (int i = 0; i < 60; ++i) text += "v" + std::to_string(i) + ";\"\r\n\xc5\x82" + std::to_string(i) + ";2\r\n";
    const fs::path in = dir / "ahead.csv";
    mirvano_test::writeAll(in, text);
    LoopJob j;
    j.options.inFormat = Format::CSV;
    j.options.inCharset = Charset::UTF8;
    j.options.inHeader = true;
    j.options.outFormat = Format::DBF;  // an ANSI table: the reader recodes into ANSI
    j.structIn = {{"A", "C", 10, 0}, {"B", "C", 10, 0}};
    j.posIn = {1, 2};
    j.out.fields = j.structIn;
    j.out.pos = j.posIn;
    LoopResult a, b;
    {
        Threads t("1", nullptr);
        a = convert(j, in.string(), (dir / "one.dbf").string());
    }
    {
        Threads t("3", "23");
        b = convert(j, in.string(), (dir / "blocks.dbf").string());
    }
    EXPECT_EQ(a.count, 120u);
    EXPECT_EQ(a.lost.count, 60u);
    EXPECT_EQ(a.lost.first, 3);  // the line that holds it, not the one that read it ahead
    EXPECT_EQ(b.lost.count, a.lost.count);
    EXPECT_EQ(b.lost.first, a.lost.first);
    EXPECT_EQ(tableBytes(dir / "blocks.dbf"), tableBytes(dir / "one.dbf"));

    // A header word's character names a field only: it reaches no output and is not counted.
    mirvano_test::writeAll(in, "A;B\xe2\x98\x83\r\n1;2\r\n3;4\r\n");
    {
        Threads t("1", nullptr);
        a = convert(j, in.string(), (dir / "h-one.dbf").string());
    }
    {
        Threads t("3", "3");
        b = convert(j, in.string(), (dir / "h-blocks.dbf").string());
    }
    EXPECT_EQ(a.count, 2u);
    EXPECT_EQ(a.lost.count, 0u);
    EXPECT_EQ(b.lost.count, 0u);
}

// A pass's blocks are of one size for every file, so the blocks in flight hold as much of a
// file of a gigabyte as of one of ten megabytes; a file of a few blocks at that size converts
// as in sequence, from text and from a table.
TEST(Loops, BlocksAreOfOneSizeForEveryFileSize) {
    unsetenv("MIRVANO_BLOCK_BYTES");
    const LineReader text(win::INVALID_FILE_HANDLE, Charset::UTF8, Charset::ANSI);
    constexpr int64_t MiB = int64_t{1} << 20;
    for (unsigned workers : {2u, 8u, 64u}) {
        for (int64_t size : {5 * MiB, 100 * MiB, 1024 * MiB, 64 * 1024 * MiB}) {
            SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(size) + " bytes");
            const int64_t perText = size / static_cast<int64_t>(textBlockCount(text, size, workers));
            const int64_t perTable = size / static_cast<int64_t>(tableBlockCount(size / 200, 200, workers));
            for (int64_t per : {perText, perTable}) {
                EXPECT_GE(per, MiB / 4);
                EXPECT_LE(per, MiB);
            }
        }
        EXPECT_EQ(textBlockCount(text, MiB - 1, workers), 1u);  // less than two blocks: in sequence
    }

    const auto dir = mirvano_test::temp_dir("loops-block-size");
    std::string csv = "NAME;AMOUNT;BORN;ACTIVE;CITY\r\n";
    for (int i = 0; i < 150000; ++i)
        csv += (i % 5000 == 0 ? std::string("\"L\r\nx\"") : "\"N" + std::to_string(i) + "\"") + ";" +
               std::to_string(i % 10000) + ",5;0" + std::to_string(1 + i % 9) + ".02.1970;" + (i % 2 ? ".T." : ".F.") +
               ";\"Oslo\"\r\n";
    const fs::path in = dir / "big.csv";
    mirvano_test::writeAll(in, csv);
    const auto both = [&](const LoopJob& j, const fs::path& from, const std::string& name) {
        LoopResult a, b;
        {
            Threads t("1", nullptr);
            a = convert(j, from.string(), (dir / ("one" + name)).string());
        }
        {
            Threads t("4", nullptr);
            b = convert(j, from.string(), (dir / ("blocks" + name)).string());
        }
        SCOPED_TRACE(name);
        EXPECT_EQ(a.end, LoopEnd::Completed);
        EXPECT_EQ(a.count, 150000u);
        EXPECT_EQ(b.count, a.count);
        EXPECT_EQ(b.lost.count, a.lost.count);
        EXPECT_EQ(tableBytes(dir / ("blocks" + name)), tableBytes(dir / ("one" + name)));
    };
    both(csvJob(Format::CSV), in, ".csv");
    both(csvJob(Format::DBF), in, ".dbf");
    LoopJob fromTable = csvJob(Format::CSV);
    fromTable.options.inFormat = Format::DBF;
    both(fromTable, dir / "one.dbf", "-table.csv");
}

// What a run tells, counted record by record on the workers' blocks and in sequence alike:
// numbers too wide for the length given to their field (written as asterisks into every
// output) and lone quotes read as data where a frame would also give whole records, each with
// the line of the first, the records before and after such lines cut into blocks of a few bytes.
TEST(Loops, ToldValuesCountAlikeInBlocksAndInSequence) {
    const auto dir = mirvano_test::temp_dir("loops-told");
    std::string text = "NAME;AMOUNT;CITY\r\n";
    for (int i = 0; i < 200; ++i) {
        if (i == 150)  // three ditto marks, each in a record both readings keep whole
            text += "Dora;1,5;\"\r\nEmil;1,5;\"\r\nFritz;1,5;\"\r\nGerd;1,5;\"\r\nHans;1,5;Rom\r\n";
        text += "N" + std::to_string(i) + ";" + (i % 9 == 4 ? "99,99" : std::to_string(i % 50) + ",25") + ";Bonn\r\n";
    }
    const fs::path in = dir / "told.csv";
    mirvano_test::writeAll(in, text);
    Options o;
    o.inHeader = true;
    o.inFrameText = true;
    o.inDecComma = true;
    o.inLenGiven = true;
    o.inLengths = "6 4";  // AMOUNT: 4 places and 1 decimal, too few for 99,99
    for (Format f : {Format::CSV, Format::SDF, Format::DBF}) {
        SCOPED_TRACE(static_cast<int>(f));
        const TextRun run = convertBoth(in.string(), dir / "out", o, f);
        ASSERT_EQ(run.result.end, LoopEnd::Completed);
        EXPECT_EQ(run.result.wide.count, 22u);
        EXPECT_EQ(run.result.wide.first, 6);
        EXPECT_EQ(run.result.dittos.count, 3u);
        EXPECT_EQ(run.result.dittos.first, 152);
    }
}
