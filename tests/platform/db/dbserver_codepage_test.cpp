// The table engine's code pages: the character set by the ANSI mode and the language byte,
// copies that keep it, text handed over in any code page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db_support.h"
#include "dbf_bytes.h"
#include "dbserver_test_util.h"
#include "platform/db/dbserver.h"
#include "platform/runtime/settings.h"
#include "test_env.h"

using namespace dbserver_test;

TEST(DbServer, CharacterSetFollowsAnsiModeAndLanguageByte) {
    const fs::path dir = mirvano_test::temp_dir("db-ansi");
    const Value s = structure({{"NAME", "C", 8, 0}});
    rt::SetAnsi(false);
    const bool oemMade = db::DBCREATE((dir / "oem.dbf").string(), s);
    rt::SetAnsi(true);
    ASSERT_TRUE(oemMade);
    ASSERT_TRUE(db::DBCREATE((dir / "ansi.dbf").string(), s));
    for (const char* name : {"oem.dbf", "ansi.dbf"}) {
        DBSERVER t((dir / name).string(), true, false);
        ASSERT_TRUE(t.APPEND());
        ASSERT_TRUE(t.FIELDPUT(Value(1), Value("M\xfcller")));  // ANSI ü
    }
    const std::string oem = dbtest::readFile(dir / "oem.dbf"), ansi = dbtest::readFile(dir / "ansi.dbf");
    EXPECT_EQ(static_cast<unsigned char>(oem[29]), 0x02);
    EXPECT_EQ(static_cast<unsigned char>(ansi[29]), 0x03);
    EXPECT_EQ(oem.substr(32 + 32 + 1 + 1, 6), "M\x81ller");  // stored in code page 850
    EXPECT_EQ(ansi.substr(32 + 32 + 1 + 1, 6), "M\xfcller");
    {
        DBSERVER t((dir / "oem.dbf").string(), true, true);
        EXPECT_FALSE(t.INFO(25).log());
        EXPECT_EQ(t.FIELDGET(Value(1)).str(), "M\xfcller  ");
    }
    struct {
        unsigned char ldid;
        bool ansiFlag;
    } bytes[] = {{0x57, true}, {0x00, true}, {0x03, true}, {0x01, false}, {0x02, false}};
    for (const auto& b : bytes) {
        std::string patched = oem;
        patched[29] = static_cast<char>(b.ldid);
        dbtest::writeFile(dir / "x.dbf", patched);
        DBSERVER t((dir / "x.dbf").string(), true, true);
        EXPECT_EQ(t.INFO(25).log(), b.ansiFlag) << int(b.ldid);
    }
    DBTEST_REQUIRE_PYTHON("dbfread");
    const auto r = dbtest::runPython(dir, "import dbfread\nprint(next(iter(dbfread.DBF('" + (dir / "oem.dbf").string() +
                                              "')))['NAME'])\n");
    EXPECT_EQ(r.out, "M\xc3\xbcller\n");
}

// A copy of a table's structure keeps its language-driver byte, and a record's bytes are
// copied as they stand only into a table of the same code page: a DOS table in code page 437
// stays one through a sorted rewrite, and its text reads the same.
TEST(DbServer, ACopyOfTheStructureKeepsTheTablesCodePage) {
    const fs::path dir = mirvano_test::temp_dir("db-codepage");
    const std::string cent437 = std::string(" ") + "\x9B" + "      ";  // a cent sign in code page 437
    for (const unsigned char ldid : {0x01, 0x02, 0x64, 0x66, 0x65, 0xC9, 0x57, 0x00}) {
        const fs::path table = dir / "t.dbf", copy = dir / "copy.dbf";
        dbtest::writeFile(table, dbf_bytes::table(0x03, ldid, {{"NAME", 'C', 7, 0}}, {cent437}));
        fs::remove(copy);
        DBSERVER t(table.string(), true, false);
        ASSERT_TRUE(t.COPYSTRUCTURE(copy.string())) << t.Status();
        {
            DBSERVER c(copy.string(), true, false);
            EXPECT_EQ(c.CODEPAGE(), t.CODEPAGE()) << int(ldid);
            EXPECT_TRUE(c.SAMELAYOUT(t));
            ASSERT_TRUE(c.APPENDCOPY(t));
        }
        const std::string bytes = dbtest::readFile(copy);
        EXPECT_EQ(static_cast<unsigned char>(bytes[29]), ldid);
        EXPECT_EQ(bytes.substr(bytes.size() - 9, 8), cent437) << int(ldid);
    }
    // Into a table of another code page the text goes through the program's: the cent sign
    // of code page 437 is 0xBD in code page 850.
    dbtest::writeFile(dir / "dos.dbf", dbf_bytes::table(0x03, 0x01, {{"NAME", 'C', 7, 0}}, {cent437}));
    dbtest::writeFile(dir / "west.dbf", dbf_bytes::table(0x03, 0x02, {{"NAME", 'C', 7, 0}}, {}));
    DBSERVER dos((dir / "dos.dbf").string(), true, true), west((dir / "west.dbf").string(), true, false);
    EXPECT_EQ(dos.CODEPAGE(), 437u);
    EXPECT_EQ(west.CODEPAGE(), 850u);
    EXPECT_FALSE(west.SAMELAYOUT(dos));
    ASSERT_TRUE(west.APPENDCOPY(dos));
    ASSERT_TRUE(west.CLOSE());
    const std::string bytes = dbtest::readFile(dir / "west.dbf");
    EXPECT_EQ(bytes.substr(bytes.size() - 8, 7), "\xBD      ");
}

// Text in another code page than the program's: recoded from the table's own on the way out
// and back on the way in, what the other side lacks replaced by "?" and counted; a filter
// compares in that code page without counting; the table's own code page passes the bytes,
// and 0 gives the program's character set again (a Windows page other than ANSI as its
// bytes).
TEST(DbServer, TextInAnyCodePage) {
    const fs::path dir = mirvano_test::temp_dir("db-text-codepage");
    const std::string ivan866 = "\x88\xA2\xA0\xAD", ivan = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD";
    dbtest::writeFile(dir / "ru.dbf", dbf_bytes::table(0x03, 0x65, {{"NAME", 'C', 6, 0}},
                                                       {" " + ivan866 + "  ", " \x8F\xA5\xE2\xE0  "}));
    DBSERVER t((dir / "ru.dbf").string(), true, false);
    ASSERT_TRUE(t.USED()) << t.Status();
    EXPECT_EQ(t.textCodePage(), 0u);
    EXPECT_EQ(t.FIELDGET(1).str(), "????  ");  // the program's ANSI
    EXPECT_EQ(t.lostCharacters(), 4u);

    ASSERT_TRUE(t.setTextCodePage(65001));
    EXPECT_EQ(t.FIELDGET(1).str(), ivan + "  ");
    ASSERT_TRUE(t.SETFILTER("NAME = '" + ivan + "'"));
    EXPECT_EQ(t.RECNO(), 1);
    EXPECT_TRUE(t.SKIP());
    EXPECT_TRUE(t.EOF());
    ASSERT_TRUE(t.CLEARFILTER());
    EXPECT_EQ(t.lostCharacters(), 4u);
    // Into the table: "Zażółć" lacks all four letters in code page 866, "Олег" none.
    ASSERT_TRUE(t.APPEND());
    ASSERT_TRUE(t.PUTSTRING(1, "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87"));
    EXPECT_EQ(t.FIELDBYTES(1), "Za????");
    ASSERT_TRUE(t.FIELDPUT(Value(1), Value("\xD0\x9E\xD0\xBB\xD0\xB5\xD0\xB3")));
    EXPECT_EQ(t.FIELDBYTES(1), "\x8E\xAB\xA5\xA3  ");
    EXPECT_EQ(t.lostCharacters(), 8u);

    ASSERT_TRUE(t.setTextCodePage(866));
    EXPECT_FALSE(t.recodes());
    EXPECT_EQ(t.FIELDGET(1).str(), "\x8E\xAB\xA5\xA3  ");
    ASSERT_TRUE(t.setTextCodePage(1251));
    EXPECT_EQ(t.FIELDGET(1).str(), "\xCE\xEB\xE5\xE3  ");
    EXPECT_FALSE(t.setTextCodePage(2));  // no code page
    EXPECT_EQ(t.textCodePage(), 1251u);
    EXPECT_EQ(t.lostCharacters(), 8u);
    ASSERT_TRUE(t.setTextCodePage(0));
    EXPECT_EQ(t.FIELDGET(1).str(), "????  ");

    dbtest::writeFile(dir / "win.dbf", dbf_bytes::table(0x03, 0xC9, {{"NAME", 'C', 4, 0}}, {" \xC8\xE2\xE0\xED"}));
    DBSERVER w((dir / "win.dbf").string(), true, true);
    EXPECT_EQ(w.FIELDGET(1).str(), "\xC8\xE2\xE0\xED");
    ASSERT_TRUE(w.setTextCodePage(65001));
    EXPECT_EQ(w.FIELDGET(1).str(), ivan);
}

// With ANSI mode off, a Windows table's text reaches the program's OEM 850 from the code page
// the table names: a Central European "Ő" that 850 lacks is replaced and counted, not taken for
// the "Õ" of 1252, and an "ä" both pages have arrives as itself.
TEST(DbServer, AWindowsTableInOemModeIsRecodedFromItsOwnCodePage) {
    const bool ansi = rt::IsAnsi();
    rt::SetAnsi(false);
    const fs::path dir = mirvano_test::temp_dir("db-oem-mode");
    dbtest::writeFile(dir / "ce.dbf", dbf_bytes::table(0x03, 0xC8, {{"NAME", 'C', 2, 0}}, {" \xD5\xE4"}));
    {
        DBSERVER t((dir / "ce.dbf").string(), true, true);
        EXPECT_EQ(t.CODEPAGE(), 1250u);
        EXPECT_EQ(t.FIELDGET(1).str(), "?\x84");
        EXPECT_EQ(t.lostCharacters(), 1u);
    }
    rt::SetAnsi(ansi);
}
