// The table engine: tables written here and read back here and by other readers, other
// programs' tables, damaged tables, structures a new table refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "db_support.h"
#include "dbf_bytes.h"
#include "dbserver_test_util.h"
#include "platform/db/dbserver.h"
#include "platform/runtime/settings.h"
#include "test_env.h"

using namespace dbserver_test;

// Creates six fields, one of each basic type, and writes three rows of edge values: a negative
// price, an empty date, an empty memo, a 700-byte memo, a leap day and the largest five-digit
// quantity. It then checks the raw bytes, reads the rows back through DBSERVER and finally through
// Python's dbfread.
TEST(DbServer, WrittenTableReadsBackTypedHereAndInDbfread) {
    const fs::path dir = mirvano_test::temp_dir("db-write");
    const fs::path file = dir / "typed.dbf";
    std::string error;
    ASSERT_TRUE(db::DBCREATE(file.string(),
                             structure({{"NAME", "C", 12, 0}, {"PRICE", "N", 8, 2}, {"QTY", "N", 5, 0}, {"BORN", "D", 8, 0},
                                        {"OK", "L", 1, 0}, {"NOTES", "M", 10, 0}}),
                             {}, {}, &error))
        << error;
    // Longer than the 20 characters past which the dbfread check below prints a memo's length
    // instead of its text.
    const std::string longMemo(700, 'x');
    {
        // The writing instance lives in its own scope so it is gone before the file's bytes are
        // read; CLOSE is asserted so that a failed write reports its status.
        DBSERVER t(file.string(), true, false);
        ASSERT_TRUE(t.USED()) << t.Status();
        struct {
            const char* name;
            double price;
            double qty;
            rt::Date born;
            bool ok;
            const char* notes;
        } rows[] = {{"Alpha", 12.5, 3, rt::Date::fromYMD(1999, 12, 31), true, "first memo"},
                    {"Beta", -7.25, -42, rt::Date(), false, ""},
                    {"Gamma", 2.675, 99999, rt::Date::fromYMD(2024, 2, 29), true, longMemo.c_str()}};
        for (const auto& r : rows) {
            ASSERT_TRUE(t.APPEND());
            ASSERT_TRUE(t.FIELDPUT(Value("NAME"), Value(r.name)));
            ASSERT_TRUE(t.FIELDPUT(Value("PRICE"), Value(r.price)));
            ASSERT_TRUE(t.FIELDPUT(Value("QTY"), Value(r.qty)));
            ASSERT_TRUE(t.FIELDPUT(Value("BORN"), Value(r.born)));
            ASSERT_TRUE(t.FIELDPUT(Value("OK"), Value(r.ok)));
            ASSERT_TRUE(t.FIELDPUT(Value("NOTES"), Value(std::string(r.notes)))) << t.Status();
        }
        ASSERT_TRUE(t.CLOSE()) << t.Status();
    }
    // Byte 0 is the version byte, the same 0x83 the dbf module's db3 tables carry in the test
    // further down. The last byte is the end-of-file marker. Byte 4 is the low byte of the
    // little-endian record count, 3 here.
    const std::string bytes = dbtest::readFile(file);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x83);
    EXPECT_EQ(bytes.back(), '\x1A');
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 3);

    DBSERVER t(file.string(), true, true);
    ASSERT_TRUE(t.USED()) << t.Status();
    EXPECT_EQ(t.FCOUNT(), 6);
    EXPECT_EQ(t.LASTREC(), 3);
    // DBSTRUCT counts rows and columns from 1: row 2 is PRICE, column 2 its type and column 4 its
    // decimals. Row 3, QTY, would also give "N" but has 0 decimals, so the second check pins the
    // row.
    EXPECT_EQ(t.DBSTRUCT().at(2).at(2).str(), "N");
    EXPECT_EQ(t.DBSTRUCT().at(2).at(4).num(), 2);
    t.GOTOP();
    EXPECT_EQ(t.FIELDGET(Value("NAME")).str(), "Alpha       ");  // padded to the field
    EXPECT_EQ(t.FIELDGET(Value("PRICE")).num(), 12.5);
    EXPECT_EQ(t.FIELDGET(Value("BORN")).date(), rt::Date::fromYMD(1999, 12, 31));
    EXPECT_TRUE(t.FIELDGET(Value("OK")).log());
    // Field names match regardless of case: "notes" finds NOTES.
    EXPECT_EQ(t.FIELDGET(Value("notes")).str(), "first memo");
    t.SKIP();
    // Fields are also addressed by their 1-based position: 2 is PRICE, 3 QTY, 4 BORN, 5 OK.
    EXPECT_EQ(t.FIELDGET(Value(2)).num(), -7.25);
    EXPECT_EQ(t.FIELDGET(Value(3)).num(), -42);
    // A default rt::Date written into a date field reads back empty, and dbfread sees it as None
    // below.
    EXPECT_TRUE(t.FIELDGET(Value(4)).date().empty());
    EXPECT_FALSE(t.FIELDGET(Value(5)).log());
    t.SKIP();
    // The double nearest 2.675 lies just below it, so rounding the binary value would give 2.67;
    // the stored 2.68 shows the rounding works on the decimal text.
    EXPECT_EQ(t.FIELDGET(Value("PRICE")).num(), 2.68);  // half away from zero on the decimal form
    EXPECT_EQ(t.FIELDGET(Value("NOTES")).str(), std::string(700, 'x'));
    // Skipping past the last record sets EOF, and a field read there gives blanks: NAME comes back
    // as its 12 spaces.
    t.SKIP();
    EXPECT_TRUE(t.EOF());
    EXPECT_EQ(t.FIELDGET(Value("NAME")).str(), std::string(12, ' '));
    t.CLOSE();

    // From here the test needs the dbfread module. dbfread strips NAME's padding, so the names
    // print bare, and `or ''` turns a missing memo into an empty string.
    DBTEST_REQUIRE_PYTHON("dbfread");
    const auto r = dbtest::runPython(dir, "import dbfread\n"
                                          "for rec in dbfread.DBF('" + file.string() + "', encoding='cp1252'):\n"
                                          "    notes = rec['NOTES'] or ''\n"
                                          "    print(repr([rec['NAME'], rec['PRICE'], rec['QTY'], rec['BORN'], rec['OK'],"
                                          " len(notes) if len(notes) > 20 else notes]))\n");
    EXPECT_EQ(r.out,
              "['Alpha', 12.5, 3, datetime.date(1999, 12, 31), True, 'first memo']\n"
              "['Beta', -7.25, -42, None, False, '']\n"
              "['Gamma', 2.68, 99999, datetime.date(2024, 2, 29), True, 700]\n");
}

// ogrinfo lists every feature's fields. makePeople gives row i the date (2000+i)/(1+i)/(1+i),
// hence 2000/01/01 and 2001/02/02, and row 0 an OK of true, which GDAL shows as the string T.
TEST(DbServer, GdalReadsWhatWeWrite) {
    if (!fs::exists("/usr/bin/ogrinfo")) GTEST_SKIP() << "GDAL's ogrinfo is missing";
    const fs::path dir = mirvano_test::temp_dir("db-gdal");
    const fs::path file = makePeople(dir, {{"Zoe", 1234.5}, {"Anna", -0.5}});
    const auto r = dbtest::runCommand("/usr/bin/ogrinfo -ro -al -q " + file.string());
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char* expected : {"NAME (String) = Zoe", "AMOUNT (Real) = 1234.50", "AMOUNT (Real) = -0.50",
                                 "BORN (Date) = 2000/01/01", "BORN (Date) = 2001/02/02", "OK (String) = T"}) {
        EXPECT_NE(r.out.find(expected), std::string::npos) << expected << "\n" << r.out;
    }
}

// The dbf module appends three records and deletes the second. The table must report the ANSI flag
// in INFO(25) for cp1252, count 3 records in LASTREC but only 2 in COUNT, and leave the deleted
// one out of a walk.
TEST(DbServer, ReadsDbfModuleTableWithMemoAndDeletedRecord) {
    DBTEST_REQUIRE_PYTHON("dbf");
    const fs::path dir = mirvano_test::temp_dir("db-pydbf");
    const auto r = dbtest::runPython(dir, "import dbf, datetime\n"
                                          "t = dbf.Table('" + (dir / "memo.dbf").string() + "', 'NAME C(10); AMOUNT N(8,2); "
                                          "BORN D; OK L; NOTES M', dbf_type='db3', codepage='cp1252')\n"
                                          "t.open(dbf.READ_WRITE)\n"
                                          "t.append(('one', 1.5, datetime.date(2001,2,3), True, 'memo one'))\n"
                                          "t.append(('two', -2.25, None, False, 'gone'))\n"
                                          "t.append(('three', 3, datetime.date(2020,12,31), None, 'x' * 1500))\n"
                                          "dbf.delete(t[1])\n"
                                          "t.close()\n");
    ASSERT_EQ(r.status, 0) << r.out;
    DBSERVER t((dir / "memo.dbf").string(), true, true);
    ASSERT_TRUE(t.USED()) << t.Status();
    EXPECT_TRUE(t.INFO(25).log());
    EXPECT_EQ(t.LASTREC(), 3);
    EXPECT_EQ(t.COUNT(), 2);
    EXPECT_EQ(visit(t), (std::vector<std::string>{"one", "three"}));
    t.GOTOP();
    EXPECT_EQ(t.FIELDGET(Value("NOTES")).str(), "memo one");
    EXPECT_EQ(t.FIELDGET(Value("BORN")).date(), rt::Date::fromYMD(2001, 2, 3));
    t.SKIP();
    // From record 1, SKIP passes over deleted record 2 and lands on 3.
    EXPECT_EQ(t.RECNO(), 3);
    EXPECT_EQ(t.FIELDGET(Value("NOTES")).str(), std::string(1500, 'x'));
    // AMOUNT was appended as the integer 3 into N(8,2) and reads back as 3.
    EXPECT_EQ(t.FIELDGET(Value("AMOUNT")).num(), 3);
    ASSERT_TRUE(t.GOTO(2));  // a view may still go to the deleted record by number
    EXPECT_TRUE(t.DELETED());
    EXPECT_EQ(t.FIELDGET(Value("NOTES")).str(), "gone");
}

// The memo kinds and character sets other programs write: dBase III .dbt, FoxPro .fpt;
// OEM tables come back in ANSI.
TEST(DbServer, ReadsMemoKindsAndCodePagesOfOtherPrograms) {
    // For each writer kind and code page the test builds a two-row table: an umlaut name, a
    // negative decimal and a memo of 200 repeats of an umlaut word. It then checks the version
    // byte and the ANSI flag, and checks that text comes back in cp1252 bytes whatever the table's
    // own code page.
    DBTEST_REQUIRE_PYTHON("dbf");
    const fs::path dir = mirvano_test::temp_dir("db-kinds");
    struct {
        const char* type;
        const char* codepage;
        unsigned char version;
        bool ansi;
    } cases[] = {{"db3", "cp1252", 0x83, true}, {"db3", "cp437", 0x83, false}, {"clp", "cp850", 0x83, false},
                 {"fp", "cp1252", 0xF5, true},  {"vfp", "cp1252", 0x30, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.codepage);
        const fs::path file = dir / (std::string(c.type) + c.codepage + ".dbf");
        const auto r = dbtest::runPython(dir, "import dbf\n"
                                              "t = dbf.Table('" + file.string() + "', 'NAME C(10); QTY N(5,1); NOTES M', "
                                              "dbf_type='" + c.type + "', codepage='" + c.codepage + "')\n"
                                              "t.open(dbf.READ_WRITE)\n"
                                              "t.append(('M\\u00fcller', -2.5, 'N\\u00f6te ' * 200))\n"
                                              "t.append(('Smith', 7, 'short'))\n"
                                              "t.close()\n");
        ASSERT_EQ(r.status, 0) << r.out;
        // The expected version byte differs by writer kind; the .fpt and .dbt memo files that
        // follow from it must both be read.
        EXPECT_EQ(static_cast<unsigned char>(dbtest::readFile(file)[0]), c.version);
        DBSERVER t(file.string(), true, true);
        ASSERT_TRUE(t.USED()) << t.Status();
        EXPECT_EQ(t.INFO(25).log(), c.ansi);
        // \xfc is ü in cp1252, and the name is padded to the 10-byte field.
        EXPECT_EQ(t.FIELDGET(Value("NAME")).str(), "M\xfcller    ");
        EXPECT_EQ(t.FIELDGET(Value("QTY")).num(), -2.5);
        std::string notes;
        for (int i = 0; i < 200; ++i) notes += "N\xf6te ";
        // The memo is 1000 bytes, so it must be read whole across whatever block size the writer
        // used.
        EXPECT_EQ(t.FIELDGET(Value("NOTES")).str(), notes);
        t.SKIP();
        EXPECT_EQ(t.FIELDGET(Value("NOTES")).str(), "short");
        t.SKIP();
        EXPECT_TRUE(t.EOF());
    }
}

// Builds a one-memo table here, then turns it into a dBase IV table by hand: the version byte
// becomes 0x8B and a new .dbt is written. The record keeps the block number the engine gave its
// placeholder memo, and the hand-made .dbt puts the new text at block 1, byte 512.
TEST(DbServer, ReadsDbaseIvMemo) {
    const fs::path dir = mirvano_test::temp_dir("db-dbase4");
    const fs::path file = dir / "four.dbf";
    ASSERT_TRUE(db::DBCREATE(file.string(), structure({{"NOTES", "M", 10, 0}})));
    {
        DBSERVER t(file.string(), true, false);
        ASSERT_TRUE(t.APPEND());
        ASSERT_TRUE(t.FIELDPUT(Value(1), Value("placeholder")));
    }
    std::string table = dbtest::readFile(file);
    table[0] = '\x8B';
    std::string memo(1024, '\0');
    memo[0] = 2;          // next free block
    memo[20] = 0, memo[21] = 2;  // block size 512
    // The 0x1A byte inside the text must come back, so the reader has to go by the stored length
    // rather than stop at that byte.
    const std::string text = "dBase IV memo with \x1A inside";
    // Block 1 starts at byte 512 with its header. The length at 516 counts the header's 8 bytes,
    // so 8 + 27 = 35 for this text, and the text itself follows at 520.
    memo.replace(512, 4, "\xFF\xFF\x08\x00");
    memo[516] = static_cast<char>(8 + text.size());
    memo.replace(520, text.size(), text);
    dbtest::writeFile(file, table);
    dbtest::writeFile(dir / "four.dbt", memo);
    DBSERVER t(file.string(), true, true);
    ASSERT_TRUE(t.USED()) << t.Status();
    EXPECT_EQ(t.FIELDGET(Value(1)).str(), text);
}

TEST(DbServer, ReadsVisualFoxProTypes) {
    DBTEST_REQUIRE_PYTHON("dbf");
    const fs::path dir = mirvano_test::temp_dir("db-vfp");
    const auto r = dbtest::runPython(dir, "import dbf, datetime\n"
                                          "t = dbf.Table('" + (dir / "fox.dbf").string() + "', 'N I; D B; Y Y; T T; F F(10,3); "
                                          "M M; C C(5)', dbf_type='vfp', codepage='cp1252')\n"
                                          "t.open(dbf.READ_WRITE)\n"
                                          "t.append((-123456, 2.5, 1.0625, datetime.datetime(2021,3,4,5,6,7), 1.25, 'fox memo', 'ab'))\n"
                                          "t.close()\n");
    ASSERT_EQ(r.status, 0) << r.out;
    DBSERVER t((dir / "fox.dbf").string(), true, true);
    ASSERT_TRUE(t.USED()) << t.Status();
    EXPECT_EQ(t.FIELDGET(Value("N")).num(), -123456);
    EXPECT_EQ(t.FIELDGET(Value("D")).num(), 2.5);
    EXPECT_EQ(t.FIELDGET(Value("Y")).num(), 1.0625);
    EXPECT_EQ(t.FIELDGET(Value("T")).str(), "2021-03-04 05:06:07");
    EXPECT_EQ(t.FIELDGET(Value("F")).num(), 1.25);
    EXPECT_EQ(t.FIELDGET(Value("M")).str(), "fox memo");
    EXPECT_EQ(t.FIELDGET(Value("C")).str(), "ab   ");
}

// GDAL takes the field types from the .csvt file beside the CSV and writes the table in CP1252.
// The UTF-8 ü in the CSV therefore comes back as the single byte \xfc, padded to NAME's 12 bytes,
// and the empty day reads as an empty date.
TEST(DbServer, ReadsOgr2ogrTable) {
    if (!fs::exists("/usr/bin/ogr2ogr")) GTEST_SKIP() << "GDAL's ogr2ogr is missing";
    const fs::path dir = mirvano_test::temp_dir("db-ogr");
    dbtest::writeFile(dir / "in.csv", "name,price,day,count\nM\xc3\xbcller,-3.5,2019/07/14,7\nSmith,10.25,,-2\n");
    dbtest::writeFile(dir / "in.csvt", "String(12),Real(9.2),Date,Integer(6)\n");
    const auto r = dbtest::runCommand("/usr/bin/ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=CP1252 " + (dir / "out.dbf").string() +
                                      " " + (dir / "in.csv").string());
    ASSERT_EQ(r.status, 0) << r.out;
    DBSERVER t((dir / "out.dbf").string(), true, true);
    ASSERT_TRUE(t.USED()) << t.Status();
    EXPECT_TRUE(t.INFO(25).log());
    ASSERT_EQ(t.FCOUNT(), 4);
    EXPECT_EQ(t.FIELDGET(Value("NAME")).str(), "M\xfcller      ");
    EXPECT_EQ(t.FIELDGET(Value("PRICE")).num(), -3.5);
    EXPECT_EQ(t.FIELDGET(Value("DAY")).date(), rt::Date::fromYMD(2019, 7, 14));
    EXPECT_EQ(t.FIELDGET(Value("COUNT")).num(), 7);
    t.SKIP();
    EXPECT_EQ(t.FIELDGET(Value("PRICE")).num(), 10.25);
    EXPECT_TRUE(t.FIELDGET(Value("DAY")).date().empty());
    EXPECT_EQ(t.FIELDGET(Value("COUNT")).num(), -2);
}

// Builds a good one-record table with a memo, then breaks its header one way at a time. Each copy
// must fail to open with a status naming the reason. The object must then stay inert: at EOF, with
// nil fields and a refused SKIP, and still holding the reason afterwards.
TEST(DbServer, MalformedTablesFailToOpenWithAReason) {
    const fs::path dir = mirvano_test::temp_dir("db-bad");
    std::string error;
    const fs::path good = dir / "good.dbf";
    ASSERT_TRUE(db::DBCREATE(good.string(), structure({{"NAME", "C", 10, 0}, {"NOTES", "M", 10, 0}}), {}, {}, &error)) << error;
    {
        // The size check below relies on the table being written out once t leaves this scope.
        DBSERVER t(good.string(), false, false);
        ASSERT_TRUE(t.APPEND());
        ASSERT_TRUE(t.FIELDPUT(Value("NAME"), Value("x")));
        ASSERT_TRUE(t.FIELDPUT(Value("NOTES"), Value("memo")));
    }
    const std::string bytes = dbtest::readFile(good);
    const std::string memo = dbtest::readFile(dir / "good.dbt");
    // 32 header bytes, two 32-byte field descriptors, one terminator byte, one 21-byte record
    // (delete flag plus two 10-byte fields) and the end-of-file byte: 151 in all.
    ASSERT_EQ(bytes.size(), 32u + 64 + 1 + 21 + 1);

    // Returns a copy of the good table with the given bytes written from offset at onward.
    auto patched = [&bytes](size_t at, std::initializer_list<unsigned char> with) {
        std::string b = bytes;
        size_t i = at;
        for (unsigned char c : with) b[i++] = static_cast<char>(c);
        return b;
    };
    // Offsets used below: bytes 8-9 hold the header length (0x7FFF lies past the file, 16 is less
    // than one descriptor), byte 96 is the descriptor terminator and byte 48 the first field's
    // length. Bytes 10-11 hold the record length, and 5 is under 21. Byte 108 is NOTES, after the
    // record's delete flag and 10-byte NAME starting at 97; its block number becomes ten 9s.
    struct Case {
        const char* what;
        std::string table;
        std::string reason;
    } cases[] = {
        {"truncated header", bytes.substr(0, 20), "truncated"},
        {"header length beyond the file", patched(8, {0xFF, 0x7F}), "header length"},
        {"header length below a descriptor", patched(8, {0x10, 0x00}), "header length"},
        {"descriptor without terminator", patched(96, {'X'}), "terminator"},
        {"field length 0", patched(32 + 16, {0x00}), "length 0"},
        {"record length shorter than the fields", patched(10, {0x05, 0x00}), "record length"},
        {"memo block beyond the memo file", patched(97 + 11, {'9', '9', '9', '9', '9', '9', '9', '9', '9', '9'}), "memo block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / "bad.dbf";
        dbtest::writeFile(file, c.table);
        // The good memo file goes beside every bad table, so only the table's damage can cause the
        // failure.
        dbtest::writeFile(dir / "bad.dbt", memo);
        DBSERVER t(file.string(), true, true);
        EXPECT_FALSE(t.USED());
        EXPECT_NE(t.Status().find(c.reason), std::string::npos) << t.Status();
        EXPECT_TRUE(t.EOF());
        EXPECT_TRUE(t.FIELDGET(Value(1)).isNil());
        EXPECT_FALSE(t.SKIP());
        EXPECT_NE(t.Status().find(c.reason), std::string::npos) << "the reason is kept: " << t.Status();
    }
    // A record count beyond the file: the complete record is read, the claimed count told.
    for (const auto& [table, claimed] : {std::pair{patched(4, {0x02, 0x00, 0x00, 0x00}), int64_t{2}},
                                         std::pair{patched(4, {0xFF, 0xFF, 0xFF, 0xFF}), int64_t{0xFFFFFFFF}}}) {
        // Offset 4 holds the record count. Both 2 and 0xFFFFFFFF exceed the one whole record in
        // the file, so LASTREC gives 1 while CLAIMEDCOUNT keeps the header's figure.
        dbtest::writeFile(dir / "bad.dbf", table);
        dbtest::writeFile(dir / "bad.dbt", memo);
        DBSERVER t((dir / "bad.dbf").string(), true, true);
        ASSERT_TRUE(t.USED()) << t.Status();
        EXPECT_EQ(t.LASTREC(), 1);
        EXPECT_EQ(t.CLAIMEDCOUNT(), claimed);
        EXPECT_EQ(t.FIELDGET(Value("NOTES")).str(), "memo");
    }
    // Without its .dbt, a table with a memo field must refuse to open, and the status must name
    // the memo file.
    fs::remove(dir / "bad.dbt");
    dbtest::writeFile(dir / "bad.dbf", bytes);
    DBSERVER t((dir / "bad.dbf").string(), true, true);
    EXPECT_FALSE(t.USED());
    EXPECT_NE(t.Status().find("memo file"), std::string::npos) << t.Status();
}

// Every cut of a table and its memo file, and every header byte set to 0x00 and 0xFF, either
// fails to open or reads without touching memory outside the file's bytes.
TEST(DbServer, DamagedTablesNeverReadOutsideTheirBytes) {
    // NAME's length of 300 needs more than one byte, and the memos are 0, 600 and 1200 bytes long,
    // so the damage below hits a multi-byte length and memos of several sizes.
    const fs::path dir = mirvano_test::temp_dir("db-damage");
    const fs::path good = dir / "good.dbf";
    ASSERT_TRUE(db::DBCREATE(good.string(), structure({{"NAME", "C", 300, 0}, {"N", "N", 6, 2}, {"NOTES", "M", 10, 0}})));
    {
        DBSERVER t(good.string(), false, false);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(t.APPEND());
            ASSERT_TRUE(t.FIELDPUT(Value("NAME"), Value(std::string(290, 'a' + i))));
            ASSERT_TRUE(t.FIELDPUT(Value("N"), Value(i * 1.5)));
            ASSERT_TRUE(t.FIELDPUT(Value("NOTES"), Value(std::string(600 * i, 'm'))));
        }
    }
    const std::string table = dbtest::readFile(good), memo = dbtest::readFile(dir / "good.dbt");
    // A table that fails to open must carry a status. One that opens has every field of every
    // record read; the values are ignored, and only the reads finishing matters.
    auto readAll = [&dir](const std::string& t, const std::string& m) {
        dbtest::writeFile(dir / "d.dbf", t);
        dbtest::writeFile(dir / "d.dbt", m);
        DBSERVER d((dir / "d.dbf").string(), true, true);
        if (!d.USED()) {
            EXPECT_FALSE(d.Status().empty());
            return;
        }
        for (d.GOTOP(); !d.EOF(); d.SKIP()) {
            for (int f = 1; f <= d.FCOUNT(); ++f) d.FIELDGET(Value(f));
        }
    };
    // Every length of the table from 0 to one byte short is tried with the good memo; the memo is
    // cut in steps of 97 bytes.
    for (size_t cut = 0; cut < table.size(); ++cut) readAll(table.substr(0, cut), memo);
    for (size_t cut = 0; cut < memo.size(); cut += 97) readAll(table, memo.substr(0, cut));
    // 32 + 3 * 32 + 1 = 129 bytes is the whole header: the fixed part, three field descriptors and
    // the terminator.
    for (size_t at = 0; at < 32 + 3 * 32 + 1; ++at) {
        for (char byte : {'\x00', '\xFF'}) {
            std::string t = table;
            t[at] = byte;
            readAll(t, memo);
        }
    }
}

// Each structure breaks one rule: no fields, an 11-character name, length 0, N(4,4) with no room
// for the point, a number 256 wide, the unknown type X, two names differing only in case, two
// 40000-byte fields together, and an entry that is a bare name instead of a four-element array.
TEST(DbServer, StructureErrorsRefuseCreation) {
    const fs::path dir = mirvano_test::temp_dir("db-create");
    const std::string file = (dir / "t.dbf").string();
    const Value bad[] = {
        structure({}),
        structure({{"TOOLONGNAME", "C", 5, 0}}),
        structure({{"A", "C", 0, 0}}),
        structure({{"A", "N", 4, 4}}),  // no room for the point
        structure({{"A", "N", 256, 0}}),
        structure({{"A", "X", 5, 0}}),
        structure({{"A", "C", 5, 0}, {"a", "N", 5, 0}}),
        structure({{"A", "C", 40000, 0}, {"B", "C", 40000, 0}}),
        Value::array({Value("A")}),
    };
    // Every refusal must give an error text and leave no file behind.
    for (const Value& s : bad) {
        std::string error;
        EXPECT_FALSE(db::DBCREATE(file, s, {}, {}, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(fs::exists(file));
    }
    // A path whose directory does not exist is refused as well.
    EXPECT_FALSE(db::DBCREATE((dir / "no/such/dir/t.dbf").string(), structure({{"A", "C", 1, 0}})));
}
