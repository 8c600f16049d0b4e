// The table engine's field values: numbers of every width and their exact texts, long text,
// Visual FoxPro values.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "db_support.h"
#include "dbf_bytes.h"
#include "dbserver_test_util.h"
#include "platform/db/dbserver.h"
#include "platform/runtime/settings.h"
#include "test_env.h"

using namespace dbserver_test;

// Writes into N(5,2) values that fit, round or overflow, puts a 300-character text into C(300) and
// a six-character text into C(3), then checks the stored bytes and what reads back.
TEST(DbServer, NumbersTooLargeBecomeAsterisksAndLongTextSurvives) {
    const fs::path dir = mirvano_test::temp_dir("db-fit");
    const fs::path file = dir / "fit.dbf";
    std::string error;
    ASSERT_TRUE(db::DBCREATE(file.string(), structure({{"N", "N", 5, 2}, {"LONG", "C", 300, 0}, {"SHORT", "C", 3, 0}}), {}, {},
                             &error))
        << error;
    const std::string longText = std::string(150, 'a') + std::string(150, 'b');
    // Overflow is judged after rounding: 99.995 becomes 100.00, six characters, so it turns to
    // asterisks while 99.994 stays 99.99. -0.001 rounds to zero and is stored without its sign,
    // and 0.125 rounds up to 0.13.
    struct {
        double value;
        const char* stored;
    } numbers[] = {{123.456, "*****"}, {99.994, "99.99"}, {99.995, "*****"}, {-9.99, "-9.99"}, {-10, "*****"},
                   {-0.001, " 0.00"},  {0.125, " 0.13"}, {1e300, "*****"}};
    {
        DBSERVER t(file.string(), true, false);
        for (const auto& n : numbers) {
            ASSERT_TRUE(t.APPEND());
            ASSERT_TRUE(t.FIELDPUT(Value("N"), Value(n.value)));
            ASSERT_TRUE(t.FIELDPUT(Value("LONG"), Value(longText)));
            ASSERT_TRUE(t.FIELDPUT(Value("SHORT"), Value("abcdef")));
        }
        // FIELDPUT refuses a text for a number field and an unknown field name.
        EXPECT_FALSE(t.FIELDPUT(Value("N"), Value("12")));
        EXPECT_FALSE(t.FIELDPUT(Value("NOPE"), Value(1)));
    }
    const std::string bytes = dbtest::readFile(file);
    // LONG's descriptor starts at byte 64. Its length of 300 uses byte 16 for the low part and
    // byte 17, the decimals byte, for the high part, yet DBSTRUCT below reports 0 decimals.
    EXPECT_EQ(static_cast<unsigned char>(bytes[64 + 16]), 300 & 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[64 + 17]), 300 >> 8);
    // A record is the delete flag, N, LONG and SHORT, so N starts one byte into each record.
    const size_t header = 32 + 3 * 32 + 1, record = 1 + 5 + 300 + 3;
    for (size_t i = 0; i < std::size(numbers); ++i) {
        EXPECT_EQ(bytes.substr(header + i * record + 1, 5), numbers[i].stored) << numbers[i].value;
    }
    DBSERVER t(file.string(), true, true);
    ASSERT_TRUE(t.USED()) << t.Status();
    EXPECT_EQ(t.DBSTRUCT().at(2).at(3).num(), 300);
    EXPECT_EQ(t.DBSTRUCT().at(2).at(4).num(), 0);
    EXPECT_EQ(t.FIELDGET(Value("LONG")).str(), longText);
    // The six-character text was cut to the field's 3 bytes.
    EXPECT_EQ(t.FIELDGET(Value("SHORT")).str(), "abc");
    EXPECT_EQ(t.FIELDGET(Value("N")).num(), 0);  // asterisks read as no number
    t.CLOSE();

    DBTEST_REQUIRE_PYTHON("dbfread");
    const auto r = dbtest::runPython(dir, "import dbfread\nrec = next(iter(dbfread.DBF('" + file.string() +
                                              "')))\nprint(rec['LONG'].count('a'), rec['LONG'].count('b'), rec['SHORT'])\n");
    EXPECT_EQ(r.out, "150 150 abc\n");
}

// The number widths other writers make (GDAL's N(24,15), fractions in N(5,4)) are created,
// written and read back the same by dbfread and GDAL.
TEST(DbServer, NumberFieldsOfEveryWidthOtherWritersMake) {
    const fs::path dir = mirvano_test::temp_dir("db-numbers");
    const fs::path file = dir / "wide.dbf";
    std::string error;
    ASSERT_TRUE(db::DBCREATE(file.string(),
                             structure({{"REAL", "N", 24, 15}, {"FRAC", "N", 5, 4}, {"BIG", "N", 30, 0}, {"FL", "F", 24, 15}}),
                             {}, {}, &error))
        << error;
    {
        db::DBSERVER t(file.string(), true, false);
        ASSERT_TRUE(t.USED()) << t.Status();
        // For 123.456 the row gets FRAC 0.1234, which fits N(5,4) as .1234, BIG 1e20 and FL
        // 246.912. For -0.5 it gets 0.125, -1e25 and -1.0.
        for (double v : {123.456, -0.5}) {
            ASSERT_TRUE(t.APPEND());
            EXPECT_TRUE(t.FIELDPUT(Value(1), Value(v)));
            EXPECT_TRUE(t.FIELDPUT(Value(2), Value(v < 0 ? 0.125 : 0.1234)));
            EXPECT_TRUE(t.FIELDPUT(Value(3), Value(v < 0 ? -1e25 : 1e20)));
            EXPECT_TRUE(t.FIELDPUT(Value(4), Value(v * 2)));
        }
    }
    db::DBSERVER t(file.string(), true, true);
    ASSERT_TRUE(t.USED()) << t.Status();
    t.GOTOP();
    EXPECT_EQ(t.FIELDGET(Value(1)).num(), 123.456);
    EXPECT_EQ(t.FIELDGET(Value(2)).num(), 0.1234);
    EXPECT_EQ(t.FIELDGET(Value(3)).num(), 1e20);
    t.SKIP();
    EXPECT_EQ(t.FIELDGET(Value(2)).num(), 0.125);
    t.CLOSE();

    // Each reader prints floats. -1e25 needs 26 digits and fits BIG's 30.
    const std::string expected = "123.456 0.1234 1e+20 246.912\n-0.5 0.125 -1e+25 -1.0\n";
    if (dbtest::pythonHas("dbfread")) {
        const auto r = dbtest::runPython(dir, "import dbfread\nfor r in dbfread.DBF('" + file.string() +
                                                  "'):\n    print(*[float(v) for v in r.values()])\n");
        EXPECT_EQ(r.out, expected);
    }
    // GDAL converts the table to CSV on stdout and Python parses it, skipping the header row.
    if (dbtest::runCommand("ogr2ogr --version").status == 0) {
        const auto r = dbtest::runCommand("ogr2ogr -f CSV /vsistdout/ " + file.string() +
                                          " | /usr/bin/python3 -c \"import sys,csv\n"
                                          "for r in list(csv.reader(sys.stdin))[1:]: print(*[float(v) for v in r])\"");
        EXPECT_EQ(r.out, expected);
    }
}

// Identifiers of 17 digits in number fields (as GDAL writes 64-bit integers) are stored and
// read as their text: a double would change their last digits.
TEST(DbServer, NumberFieldsTakeAndGiveTheExactText) {
    const fs::path dir = mirvano_test::temp_dir("db-exact");
    const fs::path file = dir / "ids.dbf";
    ASSERT_TRUE(db::DBCREATE(file.string(), structure({{"ID", "N", 18, 0}, {"AMOUNT", "N", 20, 2}})));
    {
        db::DBSERVER t(file.string(), true, false);
        ASSERT_TRUE(t.APPEND());
        // PUTNUMBERTEXT stores the text itself: 17 digits lie beyond what a double holds exactly.
        EXPECT_TRUE(t.PUTNUMBERTEXT(1, "12345678901234567"));
        EXPECT_TRUE(t.PUTNUMBERTEXT(2, "-1234567890123456.25"));
        ASSERT_TRUE(t.APPEND());
        EXPECT_TRUE(t.PUTNUMBERTEXT(1, "5.5"));  // more decimals than the field's: kept, not rounded
        EXPECT_TRUE(t.PUTNUMBERTEXT(2, "7"));    // fewer: in the field's form
        // A text that is not a number is refused, and so is the empty text.
        EXPECT_FALSE(t.PUTNUMBERTEXT(1, "12a"));
        EXPECT_FALSE(t.PUTNUMBERTEXT(1, ""));
        EXPECT_FALSE(t.FIELDPUT(Value(1), Value("12")));  // FIELDPUT keeps its types
    }
    db::DBSERVER t(file.string(), true, true);
    t.GOTOP();
    EXPECT_EQ(t.NUMBERTEXT(1), "12345678901234567");
    EXPECT_EQ(t.NUMBERTEXT(2), "-1234567890123456.25");
    t.SKIP();
    EXPECT_EQ(t.NUMBERTEXT(1), "5.5");
    // The integer 7 is stored in the field's own form, so it reads back with AMOUNT's two
    // decimals.
    EXPECT_EQ(t.NUMBERTEXT(2), "7.00");
    t.CLOSE();
    if (dbtest::pythonHas("dbfread")) {
        const auto r = dbtest::runPython(dir, "import dbfread\nfor r in dbfread.DBF('" + file.string() +
                                                  "'):\n    print(*r.values())\n");
        // dbfread turns the amount into a Python float, so -1234567890123456.25 prints as
        // -1234567890123456.2; NUMBERTEXT above kept every digit.
        EXPECT_EQ(r.out, "12345678901234567 -1234567890123456.2\n5.5 7.0\n");
    }
}

// Number texts as other writers store them go into a number field so that they read back as
// the same number: as they stand where the field's own form would not fit or would drop
// digits, in the field's form otherwise.
TEST(DbServer, NumberTextsOtherWritersStoreReadBackAsTheSameNumber) {
    const fs::path dir = mirvano_test::temp_dir("db-number-texts");
    const fs::path file = dir / "n.dbf";
    ASSERT_TRUE(db::DBCREATE(file.string(), structure({{"A", "N", 5, 4}, {"B", "N", 4, 2}, {"C", "N", 8, 2}, {"D", "N", 3, 0}})));
    // Field A is N(5,4). There 0.500 in the field's form would be 0.5000, six characters, so the
    // leading zero goes and .5000 is stored; 1 would be 1.0000, too wide, so it is kept as it
    // stands. In C, 1.2345 keeps its four decimals rather than rounding to 1.23. In D, N(3,0), 2.5
    // is kept because rounding would drop a digit; 12.5 does not fit, so it takes the field's
    // form, 13; 1234 fits neither way and becomes asterisks.
    const struct {
        int field;
        const char* text;
        const char* stored;
    } cases[] = {
        {1, ".1234", ".1234"},       {1, "0.500", ".5000"},     {1, "1", "    1"},
        {2, "-.50", "-.50"},         {2, "-0.5", "-.50"},       {2, ".5", "0.50"},
        {3, "123456.5", "123456.5"}, {3, "12345678", "12345678"}, {3, "1.2345", "  1.2345"},
        {3, "7", "    7.00"},        {3, "007.5", "    7.50"},  {4, "2.5", "2.5"},
        {4, "12.5", " 13"},          {4, "1234", "***"},
    };
    DBSERVER t(file.string(), true, false);
    for (const auto& c : cases) {
        ASSERT_TRUE(t.APPEND());
        EXPECT_TRUE(t.PUTNUMBERTEXT(c.field, c.text)) << c.text;
        // FIELDBYTES gives the field's raw bytes in the current record, blanks included.
        EXPECT_EQ(t.FIELDBYTES(c.field), c.stored) << c.text;
    }
}

// Integer, currency and double fields give their exact texts; a date and time gives its
// milliseconds and carries a full day's count into the date.
TEST(DbServer, VisualFoxProValuesAsTheirExactTexts) {
    using dbf_bytes::le;
    const fs::path dir = mirvano_test::temp_dir("db-vfp-texts");
    // The day count the T field stores.
    const uint32_t day = 2459278;  // 4 March 2021
    // Rows are built byte by byte in little-endian. Row 1 holds extreme negative or tiny values
    // and a time 300 ms before midnight. Row 2 holds a time of 86400500 ms, a whole day plus 500,
    // which must carry into 5 March. Row 3 holds zeros and a NaN double.
    dbtest::writeFile(dir / "fox.dbf",
                      dbf_bytes::table(0x30, 0x03, {{"I", 'I', 4, 0}, {"Y", 'Y', 8, 4}, {"B", 'B', 8, 0}, {"T", 'T', 8, 0}},
                                       {" " + le(0x80000000u, 4) + le(0x8000000000000000ull, 8) + le(-2.5e-7) + le(day, 4) + le(86399700, 4),
                                        " " + le(7, 4) + le(12345, 8) + le(1e22) + le(day, 4) + le(86400500, 4),
                                        " " + le(0, 4) + le(0, 8) + le(std::nan("")) + le(0, 8)}));
    DBSERVER t((dir / "fox.dbf").string(), true, true);
    ASSERT_TRUE(t.USED()) << t.Status();
    // Currency has four implied decimals: 12345 reads as 1.2345, and the lowest 64-bit value as
    // -922337203685477.5808. A NaN double and a zero date-time both give empty texts.
    const std::vector<std::vector<std::string>> expected = {
        {"-2147483648", "-922337203685477.5808", "-0.00000025", "2021-03-04 23:59:59.700"},
        {"7", "1.2345", "10000000000000000000000", "2021-03-05 00:00:00.500"},
        {"0", "0.0000", "", ""},
    };
    for (const auto& row : expected) {
        ASSERT_FALSE(t.EOF());
        // NUMBERTEXT covers the first three fields; the date-time is read as text through
        // FIELDGET.
        for (int f = 1; f <= 3; ++f) EXPECT_EQ(t.NUMBERTEXT(f), row[static_cast<size_t>(f - 1)]);
        EXPECT_EQ(t.FIELDGET(Value(4)).str(), row[3]);
        t.SKIP();
    }
}
