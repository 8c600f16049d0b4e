// The table engine's orders: filters, indexes (beyond the memory budget, of the filtered
// records, walked while written) and the collation of their keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "db_support.h"
#include "dbf_bytes.h"
#include "dbserver_test_util.h"
#include "platform/db/collation.h"
#include "platform/db/dbserver.h"
#include "platform/runtime/settings.h"
#include "test_env.h"

using namespace dbserver_test;

TEST(DbServer, FilterVisitsMatchingRecordsAndHidesRecordsWhoseTestFails) {
    const fs::path dir = mirvano_test::temp_dir("db-filter");
    // Records 1 to 6 in order: A 5, Anna 11, B 20, A 10.01, a 50, A 10.
    const fs::path file = makePeople(dir, {{"A", 5}, {"Anna", 11}, {"B", 20}, {"A", 10.01}, {"a", 50}, {"A", 10}});
    DBSERVER t(file.string(), true, true);
    ASSERT_TRUE(t.USED()) << t.Status();
    ASSERT_TRUE(t.SETFILTER(Value(), "AMOUNT > 10 .AND. NAME = 'A'")) << t.Status();
    std::vector<int64_t> seen;
    for (t.GOTOP(); !t.EOF(); t.SKIP()) seen.push_back(t.RECNO());
    // Only 2 and 4 pass: Anna matches 'A' as a prefix, the lower-case a of record 5 does not, and
    // record 6's 10 is not above 10.
    EXPECT_EQ(seen, (std::vector<int64_t>{2, 4}));
    EXPECT_EQ(t.COUNT(), 2);

    // A runtime error (text plus number) on the records with AMOUNT > 10 hides just those.
    ASSERT_TRUE(t.SETFILTER("iif(AMOUNT > 10, NAME + AMOUNT, .T.)")) << t.Status();
    seen.clear();
    for (t.GOTOP(); !t.EOF(); t.SKIP()) seen.push_back(t.RECNO());
    // Records 2, 3, 4 and 5 have AMOUNT above 10 and hit the error, so they are hidden; 1 and 6
    // take the .T. branch.
    EXPECT_EQ(seen, (std::vector<int64_t>{1, 6}));
    ASSERT_TRUE(t.SETFILTER("Recno() % 2 == 0 .AND. !Deleted()")) << t.Status();
    // Even record numbers 2, 4 and 6 hold Anna, A and A.
    EXPECT_EQ(visit(t), (std::vector<std::string>{"Anna", "A", "A"}));

    // An expression cut short is refused and leaves a message in Status.
    EXPECT_FALSE(t.SETFILTER("AMOUNT >"));
    EXPECT_FALSE(t.Status().empty());
    EXPECT_TRUE(t.CLEARFILTER());
    EXPECT_EQ(t.COUNT(), 6);
    // Backwards from the end and before the start.
    t.GOBOTTOM();
    EXPECT_EQ(t.RECNO(), 6);
    t.SKIP(-5);
    EXPECT_EQ(t.RECNO(), 1);
    // Skipping before the first record sets BOF and leaves the position on record 1.
    t.SKIP(-1);
    EXPECT_TRUE(t.BOF());
    EXPECT_EQ(t.RECNO(), 1);
}

TEST(DbServer, IndexOrdersByCollationAndNegativeNumbers) {
    const fs::path dir = mirvano_test::temp_dir("db-index");
    const fs::path file = dir / "prices.dbf";
    ASSERT_TRUE(db::DBCREATE(file.string(), structure({{"NAME", "C", 8, 0}, {"PRICE", "N", 8, 2}})));
    struct {
        const char* name;
        double price;
    } rows[] = {{"b", 3}, {"B", -12.5}, {"\xc4pfel", 1}, {"apple", 0}, {"b", -0.01}, {"B", 99999.99}, {"Zebra", -9999.99},
                {"apfel", 1}, {"B", -12.5}};
    {
        DBSERVER t(file.string(), true, false);
        for (const auto& r : rows) {
            t.APPEND();
            t.FIELDPUT(Value(1), Value(r.name));
            t.FIELDPUT(Value(2), Value(r.price));
        }
    }
    DBSERVER t(file.string(), true, true);
    const std::string ntx = (dir / "$indin.ntx").string();
    // Adding 100000 lifts every price to a positive 9-character string, so text order follows
    // numeric order: -9999.99 gives 090000.01, -12.5 gives 099987.50, 3 gives 100003.00 and
    // 99999.99 gives 199999.99.
    ASSERT_TRUE(t.CREATEINDEX(ntx, "NAME + StrZero(100000.0 + PRICE,9,2)")) << t.Status();
    ASSERT_TRUE(t.SETINDEX(ntx)) << t.Status();
    std::vector<int64_t> order;
    // Records 2 and 9 have identical keys and come out in record order.
    for (t.GOTOP(); !t.EOF(); t.SKIP()) order.push_back(t.RECNO());
    // apfel/Äpfel sort together (by bytes among themselves), then apple; B and b by price.
    EXPECT_EQ(order, (std::vector<int64_t>{8, 3, 4, 2, 9, 5, 1, 6, 7}));
    // One step back from EOF reaches the last key in index order, record 7, not the file's last
    // record.
    t.SKIP(-1);
    EXPECT_EQ(t.RECNO(), 7);

    // Index order and filter together.
    ASSERT_TRUE(t.SETFILTER("PRICE < 0"));
    order.clear();
    for (t.GOTOP(); !t.EOF(); t.SKIP()) order.push_back(t.RECNO());
    // Only negative prices pass, still in index order: records 2, 9, 5 and 7.
    EXPECT_EQ(order, (std::vector<int64_t>{2, 9, 5, 7}));
    t.CLEARFILTER();
    // Clearing the index puts the walk back in record-number order.
    EXPECT_TRUE(t.CLEARINDEX(0));
    order.clear();
    for (t.GOTOP(); !t.EOF(); t.SKIP()) order.push_back(t.RECNO());
    EXPECT_EQ(order, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // A key that does not compile, or fails at run time, is refused.
    EXPECT_FALSE(t.CREATEINDEX(ntx, "NAME +  + PRICE"));
    // This key compiles but adds a number to text, which fails when evaluated on the records.
    EXPECT_FALSE(t.CREATEINDEX(ntx, "NAME + PRICE"));
    EXPECT_FALSE(t.SETINDEX((dir / "missing.ntx").string()));
}

TEST(DbServer, IndexBeyondTheMemoryBudgetMergesRuns) {
    const fs::path dir = mirvano_test::temp_dir("db-merge");
    const fs::path file = dir / "many.dbf";
    ASSERT_TRUE(db::DBCREATE(file.string(), structure({{"KEY", "C", 6, 0}})));
    // A fixed seed makes the 3000 keys the same on every run.
    std::mt19937 gen(7);
    std::vector<std::string> keys;
    {
        DBSERVER t(file.string(), false, false);
        for (int i = 0; i < 3000; ++i) {
            std::string k;
            // Three characters drawn from twelve, padded below to the field's width of 6 as
            // FIELDGET returns them.
            for (int j = 0; j < 3; ++j) k += "aAbB\xe4\xc4zZ09 -"[gen() % 12];
            keys.push_back(k + "   ");
            t.APPEND();
            t.FIELDPUT(Value(1), Value(k));
        }
    }
    const size_t before = db::IndexMemoryBudget();
    // 4096 bytes is far below 3000 keys of 6 bytes, so the build must write sorted runs and merge
    // them; the old budget is restored before any assertion.
    db::SetIndexMemoryBudget(4096);
    DBSERVER t(file.string(), true, true);
    const bool built = t.CREATEINDEX((dir / "k.ntx").string(), "KEY");
    db::SetIndexMemoryBudget(before);
    ASSERT_TRUE(built) << t.Status();
    ASSERT_TRUE(t.SETINDEX((dir / "k.ntx").string()));
    std::vector<std::pair<std::string, int64_t>> seen;
    for (t.GOTOP(); !t.EOF(); t.SKIP()) seen.emplace_back(t.FIELDGET(Value(1)).str(), t.RECNO());
    ASSERT_EQ(seen.size(), keys.size());
    // Order is by collation, with equal keys in record-number order.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end(), [](const auto& a, const auto& b) {
        const int c = db::collation::compare(a.first, b.first);
        return c != 0 ? c < 0 : a.second < b.second;
    }));
    size_t wrong = 0;
    // Each key read in index order must equal the one written for that record number.
    for (const auto& [key, recno] : seen) wrong += key != keys[static_cast<size_t>(recno - 1)];
    EXPECT_EQ(wrong, 0u) << "a record read in key order holds another record's bytes";
    // Only the finished index is left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
    // The directory holds just many.dbf and k.ntx.
    EXPECT_EQ(files, 2);
}

// An index built with only the records the table's filter passes, on several threads and in
// runs beyond the memory budget: a walk along it gives exactly the records a full index and
// the filter give, in the same order; a record appended after the build is still tested.
TEST(DbServer, AnIndexOfTheFilteredRecordsWalksAsTheFullIndexAndTheFilter) {
    const fs::path dir = mirvano_test::temp_dir("db-filtered-index");
    const fs::path file = dir / "t.dbf";
    ASSERT_TRUE(db::DBCREATE(file.string(), structure({{"KEY", "C", 4, 0}, {"N", "N", 6, 0}})));
    std::mt19937 gen(3);
    {
        DBSERVER t(file.string(), false, false);
        for (int i = 0; i < 20000; ++i) {
            t.APPEND();
            // Keys are one of 8 letters followed by one of 3, 24 keys in all; N runs from 0 to
            // 999.
            t.FIELDPUT(Value(1), Value(std::string(1, "abcdefgh"[gen() % 8]) + std::string(1, "xyz"[gen() % 3])));
            t.FIELDPUT(Value(2), Value(static_cast<double>(gen() % 1000)));
        }
    }
    const auto walk = [](DBSERVER& t) {
        std::vector<int64_t> recnos;
        for (t.GOTOP(); !t.EOF(); t.SKIP()) recnos.push_back(t.RECNO());
        return recnos;
    };
    const unsigned threadsBefore = db::IndexThreads();
    const size_t budgetBefore = db::IndexMemoryBudget();
    db::SetIndexThreads(4);
    db::SetIndexMemoryBudget(8192);
    // About one record in three passes on N, and the 'cx' key removes roughly one in 24 more,
    // leaving some 6400, above the 3000 asserted below.
    const std::string filter = "N % 3 == 1 .AND. KEY <> 'cx'";
    DBSERVER full(file.string(), true, true);
    ASSERT_TRUE(full.SETFILTER(filter));
    ASSERT_TRUE(full.CREATEINDEX((dir / "full.ntx").string(), "KEY")) << full.Status();
    ASSERT_TRUE(full.SETINDEX((dir / "full.ntx").string()));
    DBSERVER part(file.string(), true, true);
    ASSERT_TRUE(part.SETFILTER(filter));
    // full.ntx was built without the third argument and this one with it set to true; the size
    // check below expects this one to hold only passing records.
    ASSERT_TRUE(part.CREATEINDEX((dir / "part.ntx").string(), "KEY", true)) << part.Status();
    ASSERT_TRUE(part.SETINDEX((dir / "part.ntx").string()));
    // Threads and budget are restored once both builds are done, before the walks are compared.
    db::SetIndexThreads(threadsBefore);
    db::SetIndexMemoryBudget(budgetBefore);
    const std::vector<int64_t> expected = walk(full);
    ASSERT_GT(expected.size(), 3000u);
    EXPECT_EQ(walk(part), expected);
    EXPECT_LT(fs::file_size(dir / "part.ntx"), fs::file_size(dir / "full.ntx") / 2) << "only the passing records";
    {
        DBSERVER w(file.string(), true, false);
        // Record 20001 (N = 1) passes the filter and record 20002 (N = 2) does not; w has no index
        // open.
        for (const auto& [key, n] : {std::pair<const char*, double>{"aa", 1}, {"aa", 2}}) {
            w.APPEND();
            w.FIELDPUT(Value(1), Value(std::string(key)));
            w.FIELDPUT(Value(2), Value(n));
        }
    }
    const std::vector<int64_t> after = walk(part);
    ASSERT_EQ(after.size(), expected.size() + 1);
    // The passing record is expected last in the walk, not at the place its key 'aa' would take,
    // and the other is filtered out.
    EXPECT_EQ(after.back(), 20001) << "the appended record that passes, tested; the other left out";
}

// A long walk along an index reads records gathered ahead of it: what is written on the way,
// and jumps out of the walk, must still see every record as it stands.
TEST(DbServer, WritingWhileWalkingAnIndexKeepsEveryRecord) {
    const fs::path dir = mirvano_test::temp_dir("db-walk");
    const fs::path file = dir / "walk.dbf";
    ASSERT_TRUE(db::DBCREATE(file.string(), structure({{"KEY", "N", 6, 0}, {"MARK", "C", 4, 0}})));
    const int n = 5000;
    DBSERVER t(file.string(), false, false);
    for (int i = 0; i < n; ++i) {
        t.APPEND();
        // 7919 shares no factor with 5000, so keys 0 to 4999 each occur once, scattered: record 2
        // (i = 1) gets 2919.
        t.PUTNUMBER(1, (i * 7919) % n);  // a key order unlike the file's
        t.PUTSTRING(2, "new");
    }
    // Six zero-padded digits make text order match numeric order.
    ASSERT_TRUE(t.CREATEINDEX((dir / "w.ntx").string(), "StrZero(KEY,6,0)")) << t.Status();
    ASSERT_TRUE(t.SETINDEX((dir / "w.ntx").string()));
    int step = 0;
    double previous = -1;
    for (t.GOTOP(); !t.EOF(); t.SKIP(), ++step) {
        const double key = t.FIELDGET(1).num();
        // Strictly rising keys show the walk reached the next key after each write.
        ASSERT_GT(key, previous) << "at step " << step;
        previous = key;
        // Steps 0, 3, ..., 4998 are marked, 1667 records, which is (5000 + 2) / 3 in integer
        // division.
        if (step % 3 == 0) t.PUTSTRING(2, "seen");
        // 2502 is a multiple of 3, so this record was just marked; record 1 holds key 0 because i
        // = 0 gives 0.
        if (step == 2502) {  // away and back: the record as written, the walk going on
            const int64_t here = t.RECNO();
            t.GOTO(1);
            EXPECT_EQ(t.FIELDGET(1).num(), 0);
            t.GOTO(here);
            EXPECT_EQ(t.FIELDGET(2).str(), "seen");
        }
    }
    EXPECT_EQ(step, n);
    t.CLEARINDEX();
    int seen = 0;
    for (t.GOTOP(); !t.EOF(); t.SKIP()) seen += t.FIELDGET(2).str() == "seen";
    EXPECT_EQ(seen, (n + 2) / 3);
}

TEST(DbServer, CollationGroupsCaseAndAccents) {
    struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"A", "a", -1},           {"a", "\xc4", -1},    {"\xe4z", "B", -1},  {"\xdf", "t", -1},   {"9", "A", -1},
        {" ", "-", -1},           {"AB", "AB  ", 0},    {"AB", "ABC", -1},   {"\xdeorn", "Zz", 1}, {"\x9a", "s", 1},
        {"\xe9t\xe9", "ETE", 1},  {"\xe9tz", "ETE", 1}, {"Oe", "\xd6", 1},
    };
    // Among the cases, trailing spaces compare equal (AB against AB with two spaces) and a text
    // precedes a longer one it starts.
    for (const auto& c : cases) {
        const int got = db::collation::compare(c.a, c.b);
        // compare may return any magnitude, so only its sign is checked.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    }
    // The packed words an index sorts by first never contradict the full comparison.
    std::mt19937 gen(3);
    for (int k = 0; k < 200000; ++k) {
        std::string a, b;
        for (size_t i = gen() % 20; i > 0; --i) a += static_cast<char>(gen() % 256);
        // b starts with a random-length piece of a, so the two often share leading bytes and the
        // check goes on to the word taken with from = 8.
        b = a.substr(0, gen() % (a.size() + 1));
        for (size_t i = gen() % 20; i > 0; --i) b += static_cast<char>(gen() % 256);
        const int full = db::collation::compare(a, b);
        for (size_t from : {size_t{0}, size_t{8}}) {
            const uint64_t pa = db::collation::prefix(a, from), pb = db::collation::prefix(b, from);
            // The first pair of words that differ decides; their order must match the full
            // comparison, and later words are not checked.
            if (pa != pb) {
                ASSERT_EQ(pa < pb, full < 0) << "word from " << from;
                break;
            }
        }
    }
}
