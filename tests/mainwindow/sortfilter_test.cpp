// Sorting, the record filter and ISINFILE: the key texts, the filter rewriting, the list
// lookup, the safe replacement of a sorted table, and whole runs through the main window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/filter.h"
#include "engine/isinfile.h"
#include "engine/report.h"
#include "engine/sort.h"
#include "form_fixture.h"
#include "mainwindow/dtamirvano.h"
#include "platform/db/dbserver.h"
#include "platform/gui/controls.h"
#include "platform/gui/window.h"
#include "platform/runtime/expr.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"
#include "test_env.h"
#include "ui/globals.h"
#include "widgets/statusbar2.h"

namespace fs = std::filesystem;
using engine::FieldDef;
using engine::ReportKind;

namespace {

using mirvano_test::readAll;
using mirvano_test::writeAll;


}  // namespace

// Each field type gets its own key text. A numeric field is shifted by ten to the power of its
// count of integer digits and zero-padded to its length plus one, so negatives sort before
// positives as text. PRICE N(8,2) has 5 integer digits, so it gets 100000.0 and width 9. RATE
// N(3,2) has none, so it gets 1.0 and width 4. A memo field gives no key.
TEST(SortKeys, KeyPartsByType) {
    struct Case {
        FieldDef f;
        std::string key;
    } cases[] = {
        {{"NAME", "C", 20, 0}, "NAME"},
        {{"PRICE", "N", 8, 2}, "StrZero(100000.0 + PRICE,9,2)"},
        {{"QTY", "N", 5, 0}, "StrZero(100000 + QTY,6,0)"},
        {{"RATE", "N", 3, 2}, "StrZero(1.0 + RATE,4,2)"},
        {{"ACTIVE", "L", 1, 0}, "Logic2Bin(ACTIVE)"},
        {{"BORN", "D", 8, 0}, "DToS(BORN)"},
        {{"NOTES", "M", 10, 0}, ""},
    };
    // The field name is streamed with each failure so the failing case can be told apart.
    for (const auto& c : cases) EXPECT_EQ(engine::keyPart(c.f), c.key) << c.f.name;

    // The structure is 1-based: NAME, QTY, NOTES (memo), CITY.
    const engine::FieldStructure s = {{"NAME", "C", 20, 0}, {"QTY", "N", 5, 0}, {"NOTES", "M", 10, 0}, {"CITY", "C", 9, 0}};
    // The numbers are combo positions, one above the field number, so 2 is NAME, 4 is NOTES and 5
    // is CITY. Item 1 adds no field.
    EXPECT_EQ(engine::inputSortKey(s, {2, 4, 5, 1}), "NAME +  + CITY");  // the memo field leaves its joiner
    // A leading empty slot (1) does not end the key, and 0 adds nothing either.
    EXPECT_EQ(engine::inputSortKey(s, {1, 3, 0, 0}), "StrZero(100000 + QTY,6,0)");
    // The same field chosen twice is kept twice.
    EXPECT_EQ(engine::inputSortKey(s, {2, 2, 1, 1}), "NAME + NAME");
    // A key made only of a memo field is empty.
    EXPECT_EQ(engine::inputSortKey(s, {1, 4, 1, 1}), "");
    // Output keys go by field name, and names not in the structure (GONE, empty) are skipped.
    EXPECT_EQ(engine::outputSortKey(s, {"GONE", "CITY", "", "NAME"}), "CITY + NAME");
    EXPECT_EQ(engine::outputSortKey(s, {"city", "", "", ""}), "");  // names compare exactly
}

// The rows are record 1 2014-06-15 3.5, record 2 2015-01-02 -20, record 3 2013-12-31 0 and record
// 4 2014-06-14 -0.5. By date they run 3,4,1,2. By amount they run -20, -0.5, 0, 3.5, which is
// 2,4,3,1. -20 becomes 99980.00 and still fits width 9.
TEST(SortKeys, DateKeysOrderByCalendarAndNumbersBySign) {
    auto dir = mirvano_test::temp_dir("sort-keys");
    const std::string table = (dir / "t.dbf").string();
    ASSERT_TRUE(db::DBCREATE(table, std::vector<db::FieldInfo>{{"BORN", 'D', 8, 0}, {"AMOUNT", 'N', 8, 2}}));
    {
        db::DBSERVER t(table, true, false);
        const struct {
            int y, m, d;
            double amount;
        } rows[] = {{2014, 6, 15, 3.5}, {2015, 1, 2, -20}, {2013, 12, 31, 0}, {2014, 6, 14, -0.5}};
        for (const auto& r : rows) {
            ASSERT_TRUE(t.APPEND());
            t.FIELDPUT(rt::Value("BORN"), rt::Value(rt::Date::fromYMD(r.y, r.m, r.d)));
            t.FIELDPUT(rt::Value("AMOUNT"), rt::Value(r.amount));
        }
        // The appended rows are committed before the table is opened again below.
        t.COMMIT();
    }
    db::DBSERVER t(table, true, true);
    // Builds an index on the field's key part, reads the record numbers in index order, then drops
    // the index so the next field's order is read through its own index alone.
    auto order = [&](const FieldDef& f) {
        const std::string index = (dir / (f.name + ".ntx")).string();
        EXPECT_TRUE(t.CREATEINDEX(index, engine::keyPart(f)));
        EXPECT_TRUE(t.SETINDEX(index));
        std::vector<int64_t> recnos;
        for (t.GOTOP(); !t.EOF(); t.SKIP()) recnos.push_back(t.RECNO());
        t.CLEARINDEX(0);
        return recnos;
    };
    EXPECT_EQ(order({"BORN", "D", 8, 0}), (std::vector<int64_t>{3, 4, 1, 2}));
    EXPECT_EQ(order({"AMOUNT", "N", 8, 2}), (std::vector<int64_t>{2, 4, 3, 1}));
}

// A failed replacement must undo every rename it already made, because each loop pass reuses the
// same four files and needs them back as they were.
TEST(SortReplace, AFailedRenameLeavesTableAndMemoAsTheyWere) {
    auto dir = mirvano_test::temp_dir("sort-replace");
    const std::string target = (dir / "out.dbf").string(), temp = (dir / "$tempout.dbf").string();
    writeAll(target, "old table");
    writeAll(dir / "out.dbt", "old memo");
    writeAll(temp, "new table");
    writeAll(dir / "$tempout.dbt", "new memo");
    // Every rename but the n-th succeeds: each step of the replacement is made to fail once.
    for (int failAt = 1; failAt <= 3; ++failAt) {
        int calls = 0;
        // The hook returns the function it replaced. The counter makes exactly the failAt-th
        // rename of this call fail, with an error text that must reach the caller.
        auto previous = engine::setRenameFunction([&](const std::string& from, const std::string& to, std::string* error) {
            if (++calls == failAt) {
                if (error) *error = "injected";
                return false;
            }
            return std::rename(from.c_str(), to.c_str()) == 0;
        });
        std::string why;
        EXPECT_FALSE(engine::replaceTable(temp, target, &why)) << failAt;
        // Restored at once, so the next pass installs a fresh counter and the successful run below
        // uses a real rename.
        engine::setRenameFunction(previous);
        EXPECT_EQ(why, "injected");
        EXPECT_EQ(readAll(target), "old table") << failAt;
        EXPECT_EQ(readAll(dir / "out.dbt"), "old memo") << failAt;
        EXPECT_EQ(readAll(temp), "new table") << failAt;
        EXPECT_EQ(readAll(dir / "$tempout.dbt"), "new memo") << failAt;
    }
    // Replaced whole, with nothing left beside it, and a file of the user's that merely has a
    // name a memo file's backup could have is not touched.
    writeAll(dir / "out.dbt.~old", "the user's");
    std::string why;
    // The hook is the previous one again here, so this run shows a full replacement.
    ASSERT_TRUE(engine::replaceTable(temp, target, &why)) << why;
    EXPECT_EQ(readAll(target), "new table");
    EXPECT_EQ(readAll(dir / "out.dbt"), "new memo");
    EXPECT_EQ(readAll(dir / "out.dbt.~old"), "the user's");
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    // The three files are out.dbf, out.dbt and the user's out.dbt.~old. No temporary file and no
    // backup made by the replacement is left.
    EXPECT_EQ(files, 3u);

    // The memo files swapped names, and then the table cannot take its place (a folder
    // stands there): the memo files swap back.
    fs::remove(target);
    // With a directory at the target's name, the table's rename fails after the memo files were
    // swapped.
    fs::create_directory(target);
    // The earlier successful run consumed the temporary files, so they are written anew.
    writeAll(temp, "new table");
    writeAll(dir / "$tempout.dbt", "new memo");
    writeAll(dir / "out.dbt", "old memo");
    EXPECT_FALSE(engine::replaceTable(temp, target, &why));
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(readAll(dir / "out.dbt"), "old memo");
    EXPECT_EQ(readAll(dir / "$tempout.dbt"), "new memo");
    EXPECT_EQ(readAll(temp), "new table");
}

// Records go in as c, a, b with a long memo each. After the rewrite in NAME order the natural
// order is a, b, c, and each memo still belongs to its own name.
TEST(SortReplace, RewriteKeepsMemoTextsWithTheirRecords) {
    auto dir = mirvano_test::temp_dir("sort-memo");
    const std::string table = (dir / "m.dbf").string();
    ASSERT_TRUE(db::DBCREATE(table, std::vector<db::FieldInfo>{{"NAME", 'C', 5, 0}, {"NOTE", 'M', 10, 0}}));
    {
        db::DBSERVER t(table, true, false);
        for (const char* n : {"c", "a", "b"}) {
            t.APPEND();
            t.FIELDPUT(rt::Value("NAME"), rt::Value(n));
            t.FIELDPUT(rt::Value("NOTE"), rt::Value(std::string("memo of ") + n + std::string(600, '.')));
        }
    }
    {
        db::DBSERVER t(table, true, false);
        ASSERT_TRUE(t.CREATEINDEX((dir / "i.ntx").string(), "NAME"));
        ASSERT_TRUE(t.SETINDEX((dir / "i.ntx").string()));
        engine::CountingRunContext context;
        // Rewrites the table through a temporary copy named beside it. The copy and its memo file
        // must be gone afterwards.
        auto r = engine::rewriteInOrder(t, (dir / "$tempout.dbf").string(), context);
        EXPECT_EQ(r.end, engine::RewriteEnd::Completed) << r.error;
        EXPECT_EQ(r.count, 3u);
    }
    db::DBSERVER t(table, true, true);
    std::string seen;
    for (t.GOTOP(); !t.EOF(); t.SKIP()) {
        // NAME is C(5) and comes back padded, hence the trim.
        const std::string name = rt::AllTrim(t.FIELDGET(rt::Value("NAME")).str());
        seen += name;
        EXPECT_EQ(t.FIELDGET(rt::Value("NOTE")).str(), "memo of " + name + std::string(600, '.'));
    }
    EXPECT_EQ(seen, "abc");
    EXPECT_FALSE(fs::exists(dir / "$tempout.dbf"));
    EXPECT_FALSE(fs::exists(dir / "$tempout.dbt"));
}

// Fields are referenced by position in the record array. A is the 11th field, so it becomes
// aFeld[11]. F1 is not rewritten inside F10 nor inside the literal 'F1'. Names match regardless of
// case. Numbers go through val, with a comma-to-dot replacement when the flag is set. Logicals
// compare against '.T.', and dates go through CtoD.
TEST(RecordFilter, FieldNamesAreRewrittenAsWholeIdentifiers) {
    engine::FieldStructure s;
    for (int i = 1; i <= 10; ++i) s.push_back({"F" + std::to_string(i), "C", 10, 0});
    s.push_back({"A", "C", 5, 0});
    s.push_back({"AMOUNT", "N", 8, 2});
    s.push_back({"ACTIVE", "L", 1, 0});
    s.push_back({"BIRTH", "D", 8, 0});
    struct Case {
        std::string in;
        bool comma;
        std::string out;
    } cases[] = {
        {"F10 = 'x' .AND. F1 = 'F1'", false, "aFeld[10] = 'x' .AND. aFeld[1] = 'F1'"},
        {"AllTrim(A) == 'a'", false, "AllTrim(aFeld[11]) == 'a'"},
        {"AMOUNT > 10 .AND. ACTIVE", true, "val(StrTran(aFeld[12],',','.')) > 10 .AND. iif(aFeld[13] == '.T.',TRUE,FALSE)"},
        {"amount > 10", false, "val(aFeld[12]) > 10"},
        {"BIRTH < 2000.01.01", false, "CtoD(aFeld[14]) < 2000.01.01"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::rewriteFilter(c.in, s, c.comma), c.out) << c.in;
}

TEST(RecordFilter, CompiledOnceAndFailuresCounted) {
    const engine::FieldStructure s = {{"F1", "C", 5, 0}, {"F10", "N", 5, 0}};
    engine::RecordFilter f;
    // Passed records: "abc" = 'a' holds because = compares by prefix, and 4 > 3. The second record
    // fails 2 > 3, and the third fails on "x".
    ASSERT_TRUE(f.compile(engine::rewriteFilter("F1 = 'a' .AND. F10 > 3", s, false)));
    std::vector<std::vector<std::string>> records = {{"abc", "4"}, {"abc", "2"}, {"x", "9"}};
    std::string passed;
    for (const auto& r : records) passed += f.test(r) ? "1" : "0";
    EXPECT_EQ(passed, "100");
    EXPECT_FALSE(f.failedEverywhere());
    // An element beyond the record fails that record only.
    ASSERT_TRUE(f.compile("Len(aFeld[3]) > 0"));
    EXPECT_FALSE(f.test({"a", "1"}));
    EXPECT_TRUE(f.test({"a", "1", "z"}));
    EXPECT_FALSE(f.failedEverywhere());
    // For one-character strings this divides by zero. Each record's evaluation fails, which counts
    // as a rejection, and after two such records failedEverywhere is true.
    ASSERT_TRUE(f.compile("1 / (Len(aFeld[1]) - 1) > 0"));
    EXPECT_FALSE(f.test({"a"}));
    EXPECT_FALSE(f.test({"b"}));
    EXPECT_TRUE(f.failedEverywhere());
    // An incomplete expression is refused at compile time, not at test time.
    EXPECT_FALSE(f.compile("aFeld[1] = "));
}

// Only text inside quotes is converted to the working charset; names and operators stay as typed.
// A UTF8 target leaves the text unchanged.
TEST(RecordFilter, LiteralsTakeTheWorkingEncoding) {
    const std::string typed = "NAME = 'M\xC3\xBCller' .AND. \"\xC3\xA9\" $ CITY";
    EXPECT_EQ(engine::literalsToEncoding(typed, engine::Charset::ANSI), "NAME = 'M\xFCller' .AND. \"\xE9\" $ CITY");
    EXPECT_EQ(engine::literalsToEncoding(typed, engine::Charset::OEM), "NAME = 'M\x81ller' .AND. \"\x82\" $ CITY");
    EXPECT_EQ(engine::literalsToEncoding(typed, engine::Charset::UTF8), typed);
}

// names.txt has a padded "Smith", "AB", an empty line and "ABC". The date settings below decide
// how "15.06.2014" in other.txt is read.
TEST(IsInFile, ModesTypesAndTheCache) {
    auto dir = mirvano_test::temp_dir("isinfile");
    const std::string text = (dir / "names.txt").string(), other = (dir / "other.txt").string();
    writeAll(text, "  Smith  \r\nAB\r\n\r\nABC\r\n");
    writeAll(other, "abc\n7\nt\n  F \nyes\n15.06.2014\n");
    rt::SetDateCountry(5);
    rt::SetCentury(true);
    engine::clearIsInFileCache();
    // An empty file name with nothing cached finds nothing.
    EXPECT_FALSE(engine::ISINFILE(rt::Value("Smith"), "", 1));  // nothing loaded yet
    struct Case {
        const char* u;
        int mode;
        bool match;
    } exact[] = {{"Smith", 0, true}, {" Smith ", 0, true}, {"smith", 0, false}};
    for (const auto& c : exact) {
        // Clearing before each case makes the file load in mode 0, where entries keep their case
        // but the padding on both sides does not matter.
        engine::clearIsInFileCache();  // mode 0 loads the entries unchanged
        EXPECT_EQ(engine::ISINFILE(rt::Value(c.u), text, c.mode), c.match) << c.u << " " << c.mode;
    }
    engine::clearIsInFileCache();
    // Modes seen here: 1 is equality ignoring case. In 2 the value starts with an entry. In 3 an
    // entry starts with the value. In 4 an entry contains the value. In 5 the value contains an
    // entry. The empty line is not kept as an entry, or A would match in mode 2. An empty or blank
    // value never matches.
    const Case upper[] = {{"smith", 1, true}, {"ABC", 2, true}, {"ABX", 2, true}, {"A", 2, false},
                          {"A", 3, true},     {"ABCD", 3, false}, {"B", 4, true},  {"XABCX", 5, true},
                          {"X", 5, false},    {"ab", 6, false},  {"", 1, false},  {"   ", 4, false}};
    for (const auto& c : upper) EXPECT_EQ(engine::ISINFILE(rt::Value(c.u), text, c.mode), c.match) << c.u << " " << c.mode;
    // A missing file leaves the list; an empty name searches it.
    EXPECT_FALSE(engine::ISINFILE(rt::Value("SMITH"), (dir / "missing.txt").string(), 1));
    EXPECT_TRUE(engine::ISINFILE(rt::Value("SMITH"), "", 1));

    // Numbers are compared with entries read as numbers, so 7 finds "7" and 8 finds nothing.
    EXPECT_TRUE(engine::ISINFILE(rt::Value(0), other, 1));  // "abc" is the number 0
    EXPECT_TRUE(engine::ISINFILE(rt::Value(7), "", 1));
    EXPECT_FALSE(engine::ISINFILE(rt::Value(8), "", 1));
    engine::clearIsInFileCache();
    EXPECT_TRUE(engine::ISINFILE(rt::Value(true), other, 1));
    EXPECT_TRUE(engine::ISINFILE(rt::Value(false), other, 1));
    engine::clearIsInFileCache();
    // "15.06.2014" is read with the date settings made above, so it matches June 15 and not the
    // day after.
    EXPECT_TRUE(engine::ISINFILE(rt::Value(rt::Date::fromYMD(2014, 6, 15)), other, 1));
    EXPECT_FALSE(engine::ISINFILE(rt::Value(rt::Date::fromYMD(2014, 6, 16)), other, 1));
    // An array value never matches.
    EXPECT_FALSE(engine::ISINFILE(rt::Value::array(), other, 1));

    // Through a filter expression, with the defaults of the missing arguments.
    engine::registerIsInFile();
    engine::clearIsInFileCache();
    // The function name is matched regardless of case. With the mode left out, 'smith' matches the
    // padded "Smith", so the default does not compare case-sensitively as mode 0 does.
    rt::Value v = rt::Evaluate("IsInFile('smith', '" + text + "')", rt::EmptyScope());
    EXPECT_TRUE(v.log());
    // The entries were loaded uppercased by the call before. In mode 0 'ab' does not match "AB",
    // and the result is still a logical false rather than an error.
    v = rt::Evaluate("ISINFILE('ab', '', 0)", rt::EmptyScope());
    EXPECT_TRUE(v.isLogical() && !v.log());
    // The cache is shared by every test, so it is left empty.
    engine::clearIsInFileCache();
}

// Whole runs through the main window: sort and filter together, for text and dBase input.
namespace {

class SortFilterWindowTest : public FormFixture {
protected:
    void SetUp() override {
        startForm("sortfilter-window");
        rt::SetDateCountry(5);
        rt::SetCentury(true);
        format(true, "CSV");
        format(false, "CSV");
        press("RADIOGRENZETEXTOUT", true);
        // The first line of the input is taken as the header naming the fields.
        form->lInHeader = true;
        // Six records over three cities. Amounts above 10 are held by A, B, D, E and F, which
        // makes five.
        writeAll(dir / "people.csv",
                 "NAME;CITY;BORN;AMOUNT\r\n"
                 "A;Paris;15.06.2014;20\r\n"
                 "B;Leeds;02.01.2015;30\r\n"
                 "C;Paris;01.01.2013;5\r\n"
                 "D;Leeds;15.06.2014;11\r\n"
                 "E;Paris;02.01.2015;12\r\n"
                 "F;Turin;10.10.2010;50\r\n");
    }
    void sortBy(const std::vector<std::string>& names) {
        gui::COMBOBOX* combos[] = {form->ODCCOMBOSORTIER1, form->ODCCOMBOSORTIER2, form->ODCCOMBOSORTIER3,
                                   form->ODCCOMBOSORTIER4};
        // Names past the given ones set item 1, the empty choice, so an earlier run's sort fields
        // do not linger.
        for (size_t i = 0; i < 4; ++i)
            combos[i]->CURRENTITEMNO(i < names.size() ? combos[i]->FINDITEM(names[i]) : 1);
        form->ODCCHECKSORT->CHECKED(!names.empty());
    }
    void filterBy(const std::string& text, bool on = true) {
        form->ODCSINGLEDATENSATZ->TEXTVALUE(text);
        form->ODCCHECKDATENSATZ->CHECKED(on);
    }
    std::string namesOfTable(const fs::path& table) {
        db::DBSERVER t(table.string(), true, true);
        std::string names;
        // Names in the table's natural order, trimmed, as one string.
        for (t.GOTOP(); !t.EOF(); t.SKIP()) names += rt::AllTrim(t.FIELDGET(rt::Value("NAME")).str());
        return names;
    }
    // Whether an index, a sorted copy or a replacement of a run is still there.
    bool tempFilesLeft() {
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            // Any of these substrings in a name marks a file left over from a run.
            for (const char* f : {"$indin", "$indout", "$tempout", "~mirvano"})
                if (name.find(f) != std::string::npos) return true;
        }
        return false;
    }

};

}  // namespace

TEST_F(SortFilterWindowTest, SortedAndFilteredFromTextAndFromDbase) {
    engine::ReportRecorder rec;
    ASSERT_TRUE(open(dir / "people.csv"));
    // The filter drops C. Leeds holds D (2014) and B (2015), Paris holds A (2014) and E (2015),
    // and Turin holds F, which gives DBAEF. Sorting BORN as text would put "02.01.2015" before
    // "15.06.2014".
    sortBy({"CITY", "BORN"});
    filterBy("AMOUNT > 10");
    format(false, "DBF");
    write(dir / "sorted.dbf");
    ASSERT_TRUE(form->lLastWriteOk) << rec.lastError();
    // The last transient report gives the count of records written.
    EXPECT_NE(rec.of(ReportKind::Transient).back().find("5 data records"), std::string::npos);
    // The output is closed before the table is read back.
    form->CLOSEOUTPUT();
    EXPECT_EQ(namesOfTable(dir / "sorted.dbf"), "DBAEF");  // Leeds 2014 before Leeds 2015
    EXPECT_FALSE(tempFilesLeft());
    // Again over the existing table, which is replaced by the new sorted one.
    write(dir / "sorted.dbf");
    ASSERT_TRUE(form->lLastWriteOk) << rec.lastError();
    form->CLOSEOUTPUT();
    EXPECT_EQ(namesOfTable(dir / "sorted.dbf"), "DBAEF");
    EXPECT_FALSE(tempFilesLeft());
    // Only people.csv and sorted.dbf remain: no memo file and no backup.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);  // input and table

    // The unsorted table as dBase input, sorted and filtered through the input index.
    sortBy({});
    filterBy("", false);
    write(dir / "plain.dbf");
    ASSERT_TRUE(form->lLastWriteOk) << rec.lastError();
    format(true, "DBF");
    ASSERT_TRUE(open(dir / "plain.dbf")) << rec.lastError();
    sortBy({"CITY", "BORN"});
    filterBy("AMOUNT > 10");
    format(false, "CSV");
    write(dir / "sorted.csv");
    ASSERT_TRUE(form->lLastWriteOk) << rec.lastError();
    std::string csv = readAll(dir / "sorted.csv"), firsts;
    // Collects the first character of each line, past a leading quote. The break stops the loop
    // after a last line without a newline, since npos + 1 would wrap to 0 and start over.
    for (size_t at = 0; at < csv.size(); at = csv.find('\n', at) + 1) {
        firsts += csv[at] == '"' ? csv[at + 1] : csv[at];
        if (csv.find('\n', at) == std::string::npos) break;
    }
    // Exactly five letters means every line is a record, in the same order as the dBase run gave.
    EXPECT_EQ(firsts, "DBAEF") << csv;
    form->CLOSEOUTPUT();
    EXPECT_FALSE(tempFilesLeft());
}

TEST_F(SortFilterWindowTest, FiltersThatRejectAllOrCannotBeEvaluated) {
    engine::ReportRecorder rec;
    ASSERT_TRUE(open(dir / "people.csv"));
    filterBy("AMOUNT > 1000");
    write(dir / "none.csv");
    EXPECT_TRUE(form->lLastWriteOk) << rec.lastError();
    // A filter that rejects every record still writes successfully, with a count of 0.
    EXPECT_EQ(rec.of(ReportKind::Transient).back().substr(0, 2), "0 ");

    // Passes the check with its samples, fails on every record (every CITY has five letters).
    rec.clear();
    // Each CITY (Paris, Leeds, Turin) has five letters, so every record divides by zero.
    filterBy("1 / (Len(CITY) - 5) > 0");
    write(dir / "broken.csv");
    // Failing on every record fails the write, unlike the rejection of every record above.
    EXPECT_FALSE(form->lLastWriteOk);
    EXPECT_EQ(rec.lastError(), "The data record filter could not be evaluated for any data record");

    rec.clear();
    filterBy("", true);
    write(dir / "empty.csv");
    // An empty filter with the box checked is refused before the output is opened.
    EXPECT_EQ(rec.lastError(), form->message(26));
    EXPECT_FALSE(form->lOutOpen);

    rec.clear();
    // Filter text with the box unchecked gives a message, but the write still succeeds.
    filterBy("AMOUNT > 1000", false);
    write(dir / "all.csv");
    EXPECT_EQ(rec.lastError(), form->message(45));
    EXPECT_TRUE(form->lLastWriteOk);
}

TEST_F(SortFilterWindowTest, LiteralsTypedInTheFormMatchAnsiData) {
    engine::ReportRecorder rec;
    // The data holds the name in single-byte ANSI form, while the filter below is typed as UTF-8.
    // Records 1 and 3 must match.
    writeAll(dir / "ansi.csv", "NAME;AMOUNT\r\nM\xFCller;1\r\nMuller;2\r\nM\xFCller;3\r\n");
    press("RADIOANSIIN", true);
    ASSERT_TRUE(open(dir / "ansi.csv"));
    filterBy("NAME = 'M\xC3\xBCller'");
    format(false, "DBF");
    write(dir / "ansi.dbf");
    ASSERT_TRUE(form->lLastWriteOk) << rec.lastError();
    // Records 1 and 3 match, so the count is 2.
    EXPECT_EQ(rec.of(ReportKind::Transient).back().substr(0, 2), "2 ");
    form->CLOSEOUTPUT();
    // The same filter on the table as dBase input.
    format(true, "DBF");
    ASSERT_TRUE(open(dir / "ansi.dbf"));
    // AMOUNT > 1 leaves only the record with amount 3.
    filterBy("AMOUNT > 1 .AND. NAME = 'M\xC3\xBCller'");
    format(false, "CSV");
    write(dir / "back.csv");
    ASSERT_TRUE(form->lLastWriteOk) << rec.lastError();
    EXPECT_EQ(rec.of(ReportKind::Transient).back().substr(0, 2), "1 ");
}

TEST_F(SortFilterWindowTest, FilterWithListFileAndNamesSharingAPrefix) {
    engine::ReportRecorder rec;
    std::string csv = "F1;F10\r\n";
    // Twelve records numbered 0 to 11. Odd numbers are Paris and even ones Oslo.
    for (int i = 0; i < 12; ++i) csv += std::to_string(i) + ";" + (i % 2 ? "Paris" : "Oslo") + "\r\n";
    writeAll(dir / "noheader.csv", csv);
    writeAll(dir / "cities.txt", "paris\r\n");
    ASSERT_TRUE(open(dir / "noheader.csv"));
    ASSERT_EQ(form->aStructIn.size(), 2u);
    // Fields named like this need whole-identifier rewriting, so that F10 becomes aFeld[2] and not
    // aFeld[1] followed by 0.
    form->aStructIn[0].name = "F1";  // a header that names the fields as the numbering would
    form->aStructIn[1].name = "F10";
    engine::clearIsInFileCache();
    // F1 > 5 keeps 6 to 11, and only the odd ones are Paris. "paris" in the list matches "Paris"
    // because the mode left out is not case-sensitive.
    filterBy("F1 > 5 .AND. IsInFile(F10, '" + (dir / "cities.txt").string() + "')");
    write(dir / "out.csv");
    ASSERT_TRUE(form->lLastWriteOk) << rec.lastError();
    EXPECT_EQ(rec.of(ReportKind::Transient).back().substr(0, 2), "3 ");  // 7, 9 and 11
    engine::clearIsInFileCache();
}

TEST_F(SortFilterWindowTest, AFailedRenameOfTheSortedTableKeepsTheOutput) {
    engine::ReportRecorder rec;
    ASSERT_TRUE(open(dir / "people.csv"));
    format(false, "DBF");
    // Produces out.dbf with ABCDEF, which is the state the failed append must restore.
    write(dir / "out.dbf");
    ASSERT_TRUE(form->lLastWriteOk) << rec.lastError();
    form->CLOSEOUTPUT();
    const std::string before = readAll(dir / "out.dbf");

    // Appending to it, sorted: the sorted copy cannot be renamed over the table.
    press("RADIOAUSGERGAENZEN", true);
    radio("RADIOAUSGERGAENZEN")->PRESSED(true);
    sortBy({"CITY"});
    auto previous = engine::setRenameFunction([](const std::string& from, const std::string& to, std::string* error) {
        // Only the rename of the sorted copy's table fails, so any memo renames go through and
        // must be undone.
        if (from.find("$tempout") != std::string::npos && from.ends_with(".dbf")) {
            if (error) *error = "injected";
            return false;
        }
        return std::rename(from.c_str(), to.c_str()) == 0;
    });
    write(dir / "out.dbf");
    // Restored before the expectations, so later tests rename normally.
    engine::setRenameFunction(previous);
    EXPECT_FALSE(form->lLastWriteOk);
    EXPECT_FALSE(form->lOutOpen);
    EXPECT_NE(rec.lastError().find("injected"), std::string::npos) << rec.lastError();
    // The append is taken back: the table as it was, so that a second run does not add the
    // records twice.
    EXPECT_EQ(namesOfTable(dir / "out.dbf"), "ABCDEF");
    // The failed run also removes its index, sorted copy and temporary files.
    EXPECT_FALSE(tempFilesLeft());
    EXPECT_TRUE(readAll(dir / "out.dbf") == before) << "the table changed";
}
