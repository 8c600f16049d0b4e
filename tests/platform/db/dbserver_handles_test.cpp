// The table engine's handles of one table: appends seen by other handles, a kept count,
// failed writes, copies of the structure, notifications.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <vector>

#include "db_support.h"
#include "dbf_bytes.h"
#include "dbserver_test_util.h"
#include "platform/db/dbserver.h"
#include "platform/runtime/settings.h"
#include "test_env.h"

using namespace dbserver_test;

// Shown here by behaviour: a (true, false) handle can append and write, a (true, true) handle
// refuses both, and a (false, false) open succeeds only when no other handle holds the file.
TEST(DbServer, SecondHandleSeesAppendsAndExclusiveOpenIsRefused) {
    const fs::path dir = mirvano_test::temp_dir("db-shared");
    const fs::path file = makePeople(dir, {{"one", 1}});
    DBSERVER writer(file.string(), true, false);
    DBSERVER reader(file.string(), true, true);
    ASSERT_TRUE(writer.USED() && reader.USED());
    // A temporary handle that is refused while the two shared ones are open, and destroyed at
    // once.
    EXPECT_FALSE(DBSERVER(file.string(), false, false).USED());
    ASSERT_TRUE(writer.APPEND());
    // The reader sees the new record without a commit: one seeded record plus one appended gives
    // 2.
    EXPECT_EQ(reader.LASTREC(), 2);
    ASSERT_TRUE(writer.FIELDPUT(Value("NAME"), Value("two")));
    ASSERT_TRUE(writer.APPEND());
    ASSERT_TRUE(writer.FIELDPUT(Value("NAME"), Value("three")));
    ASSERT_TRUE(writer.COMMIT());
    EXPECT_EQ(visit(reader), (std::vector<std::string>{"one", "two", "three"}));
    const std::string bytes = dbtest::readFile(file);
    // In the dBASE header, bytes 4 to 7 hold the record count low byte first, so three records
    // show as 3 here; the file ends with the 0x1A end-of-file byte.
    EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 3);
    EXPECT_EQ(bytes.back(), '\x1A');
    EXPECT_FALSE(reader.FIELDPUT(Value("NAME"), Value("x")));
    EXPECT_FALSE(reader.APPEND());
    writer.CLOSE();
    reader.CLOSE();
    // The exclusive open succeeds only once both shared handles are closed, and it then keeps a
    // shared open out.
    DBSERVER exclusive(file.string(), false, false);
    EXPECT_TRUE(exclusive.USED()) << exclusive.Status();
    EXPECT_FALSE(DBSERVER(file.string(), true, true).USED());
}

// A kept count: the records the table held when it was kept, by every walk (in order, filtered,
// through an index built then, from the end); others' appends show again once it is let go.
TEST(DbServer, AKeptCountHidesOtherHandlesAppendsUntilLetGo) {
    const fs::path dir = mirvano_test::temp_dir("db-kept");
    const fs::path file = makePeople(dir, {{"one", 1}, {"two", 2}});
    DBSERVER reader(file.string(), true, true);
    DBSERVER writer(file.string(), true, false);
    ASSERT_TRUE(reader.USED() && writer.USED());
    // Fixes the reader's count at the 2 records present now, before the writer adds two more.
    reader.keepCount(true);
    for (const char* name : {"late", "later"}) {
        ASSERT_TRUE(writer.APPEND());
        ASSERT_TRUE(writer.FIELDPUT(Value("NAME"), Value(name)));
    }
    ASSERT_TRUE(writer.COMMIT());
    EXPECT_EQ(reader.LASTREC(), 2);
    EXPECT_EQ(reader.COUNT(), 2);
    EXPECT_EQ(visit(reader), (std::vector<std::string>{"one", "two"}));
    ASSERT_TRUE(reader.SETFILTER("AMOUNT < 5"));
    EXPECT_EQ(visit(reader), (std::vector<std::string>{"one", "two"}));
    reader.CLEARFILTER();
    const std::string ntx = (dir / "kept.ntx").string();
    // An index built while the count is kept holds only those two records.
    ASSERT_TRUE(reader.CREATEINDEX(ntx, "NAME")) << reader.Status();
    ASSERT_TRUE(reader.SETINDEX(ntx)) << reader.Status();
    EXPECT_EQ(visit(reader), (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(reader.CLEARINDEX(0));
    reader.GOBOTTOM();
    EXPECT_EQ(reader.RECNO(), 2);
    // Record 3 exists in the file but lies past the kept count, so going there lands at EOF.
    reader.GOTO(3);
    EXPECT_TRUE(reader.EOF());
    reader.keepCount(false);
    // Letting go makes both later appends visible: 2 + 2 = 4.
    EXPECT_EQ(reader.LASTREC(), 4);
    EXPECT_EQ(visit(reader), (std::vector<std::string>{"one", "two", "late", "later"}));
}

TEST(DbServer, FailedWritesAreReported) {
    const fs::path dir = mirvano_test::temp_dir("db-full");
    const fs::path file = dir / "full.dbf";
    ASSERT_TRUE(db::DBCREATE(file.string(), structure({{"TEXT", "C", 100, 0}})));
    // A file size limit stands in for a full disk.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    // Each record takes 101 bytes (deletion flag plus the 100-byte field) after a 65-byte header,
    // so about (153600 - 65) / 101 ≈ 1520 records fit, well under the 5000 tried.
    limit.rlim_cur = 150 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    bool appended = true;
    bool closed = true;
    std::string status;
    {
        DBSERVER t(file.string(), true, false);
        for (int i = 0; i < 5000 && appended; ++i) {
            appended = t.APPEND() && t.FIELDPUT(Value(1), Value("record " + std::to_string(i)));
        }
        // Close is expected to fail as well, and Status to hold a message containing "cannot".
        closed = t.CLOSE();
        status = t.Status();
    }
    // Limit and handler are put back before any check, so later tests run without them.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(appended);
    EXPECT_FALSE(closed);
    EXPECT_NE(status.find("cannot"), std::string::npos) << status;
}

TEST(DbServer, CopyStructureNotificationsAndFullPath) {
    const fs::path dir = mirvano_test::temp_dir("db-copy");
    const fs::path file = makePeople(dir, {{"one", 1}, {"two", 2}});
    DBSERVER t(file.string(), true, false);
    ASSERT_TRUE(t.COPYSTRUCTURE((dir / "$tempout.dbf").string())) << t.Status();
    // Opened by name without the extension; FULLPATH below shows it resolves to the .dbf file.
    DBSERVER copy((dir / "$tempout").string(), false, false);
    ASSERT_TRUE(copy.USED()) << copy.Status();
    EXPECT_EQ(copy.LASTREC(), 0);
    EXPECT_TRUE(copy.EOF());
    EXPECT_TRUE(copy.BOF());
    ASSERT_EQ(copy.FCOUNT(), t.FCOUNT());
    for (int i = 1; i <= t.FCOUNT(); ++i) {
        // Each field's first four DBSTRUCT columns must match the source's by same().
        for (size_t k = 1; k <= 4; ++k) EXPECT_TRUE(copy.DBSTRUCT().at(i).at(k).same(t.DBSTRUCT().at(i).at(k)));
    }
    EXPECT_EQ(copy.FULLPATH(), (dir / "$tempout.dbf").string());

    std::vector<db::Notify> got;
    const int id = t.attach([&got](db::Notify n) { got.push_back(n); });
    // While suspended, moves and appends deliver nothing; resuming delivers a single Refresh in
    // their place.
    t.SUSPENDNOTIFICATION();
    t.GOTOP();
    t.SKIP();
    t.APPEND();
    EXPECT_TRUE(got.empty());
    t.RESETNOTIFICATION();
    EXPECT_EQ(got, (std::vector<db::Notify>{db::Notify::Refresh}));
    t.SKIP();
    EXPECT_EQ(got.back(), db::Notify::RecordChanged);
    // After detach the listener gets nothing more, so the count stays at 2.
    t.detach(id);
    t.GOTOP();
    EXPECT_EQ(got.size(), 2u);
    EXPECT_TRUE(t.CLOSE());
    EXPECT_FALSE(t.USED());
    EXPECT_EQ(t.FULLPATH(), file.string());
}
