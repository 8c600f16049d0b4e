// The files of a run: names no other run is given, erased by the run that made them and by
// no other; the file a name leads to through its links.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <thread>

#include "engine/outputfile.h"
#include "engine/report.h"
#include "engine/runcontext.h"
#include "platform/win/filehandle.h"
#include "platform/win/filelock.h"
#include "platform/win/plainfile.h"
#include "platform/win/profile.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

}  // namespace

TEST(RunFiles, TwoRunsInOneFolderGetNamesOfTheirOwnAndEraseOnlyTheirs) {
    const fs::path dir = mirvano_test::temp_dir("run-files");
    // A file of the form the names take, made by someone else, and the program's old fixed name.
    mirvano_test::writeAll(dir / "$indin-AAAAAA.ntx", "someone else's");
    mirvano_test::writeAll(dir / "$indin.ntx", "someone else's");
    std::string error;
    std::set<std::string> made;
    {
        engine::RunFiles a, b;
        for (int i = 0; i < 20; ++i) {
            for (engine::RunFiles* run : {&a, &b}) {
                const std::string name = run->make(dir.string(), "$indin-", ".ntx", &error);
                ASSERT_FALSE(name.empty()) << error;
                EXPECT_TRUE(made.insert(name).second) << name << " was given twice";
                EXPECT_EQ(fs::path(name).parent_path(), dir);
                EXPECT_EQ(fs::path(name).extension(), ".ntx");
                EXPECT_NE(name.find(".~mirvano-"), std::string::npos) << "the program's mark";
                EXPECT_EQ(fs::file_size(name), 0u);
            }
        }
        // A table of run a with its memo file, one handed over (renamed into place).
        const std::string table = a.make(dir.string(), "$tempout-", ".dbf", &error);
        mirvano_test::writeAll(fs::path(table).replace_extension(".dbt"), "memo");
        const std::string kept = b.make(dir.string(), "out.csv", "", &error);
        fs::rename(kept, dir / "out.csv");
        b.handOver(kept);
        a.eraseAll();
        EXPECT_FALSE(fs::exists(table));
        EXPECT_FALSE(fs::exists(fs::path(table).replace_extension(".dbt")));
        EXPECT_EQ(namesIn(dir).size(), 20u + 3u) << "run b's files stay while it runs";
    }
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"$indin-AAAAAA.ntx", "$indin.ntx", "out.csv"}));
}

TEST(RunFiles, AFolderThatTakesNoFileIsTold) {
    const fs::path dir = mirvano_test::temp_dir("run-files-none");
    engine::RunFiles run;
    std::string error;
    EXPECT_EQ(run.make((dir / "missing").string(), "$indin-", ".ntx", &error), "");
    EXPECT_EQ(error, "No such file or directory");
}

TEST(FollowLinks, ANameLeadsThroughItsLinksToTheFile) {
    const fs::path dir = mirvano_test::temp_dir("follow-links");
    fs::create_directories(dir / "real");
    mirvano_test::writeAll(dir / "real" / "out.csv", "x");
    fs::create_symlink("real/out.csv", dir / "one.csv");
    fs::create_symlink("one.csv", dir / "two.csv");
    fs::create_symlink(dir / "real" / "new.csv", dir / "dangling.csv");
    fs::create_symlink("loop.csv", dir / "loop.csv");
    struct Case {
        const char* name;
        fs::path file;
    } cases[] = {
        {"plain.csv", dir / "plain.csv"},
        {"one.csv", dir / "real/out.csv"},
        {"two.csv", dir / "real/out.csv"},
        {"dangling.csv", dir / "real" / "new.csv"},
        {"loop.csv", dir / "loop.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::path(engine::followLinks((dir / c.name).string())).lexically_normal(), c.file.lexically_normal());
    }
}

TEST(Replacement, WhatCannotBeReplacedInPlaceIsRefusedBeforeAnythingIsWritten) {
    const fs::path dir = mirvano_test::temp_dir("replacement");
    fs::create_directories(dir / "taken.csv");
    mirvano_test::writeAll(dir / "old.csv", "old");
    ::chmod((dir / "old.csv").c_str(), 0640);
    // A mark another program gave the file (where the file system keeps such marks).
    const bool marked = ::setxattr((dir / "old.csv").c_str(), "user.origin", "scanner", 7, 0) == 0;
    engine::RunFiles run;
    std::string temp, reason;
    // The reason in the program's words, which it gives the core in the user's language.
    engine::MessageTexts texts = engine::setMessageTexts([](int n) { return "message " + std::to_string(n); });
    EXPECT_EQ(engine::prepareReplacement((dir / "taken.csv").string(), run, &temp, &reason),
              engine::ReplaceRefusal::NotPlain);
    EXPECT_EQ(reason, "message 170");
    EXPECT_EQ(engine::prepareReplacement("/dev/null", run, &temp, &reason), engine::ReplaceRefusal::NotPlain);
    EXPECT_EQ(reason, "message 171");
    engine::setMessageTexts(std::move(texts));
    EXPECT_FALSE(fs::exists("/dev/null.~mirvano"));

    ASSERT_EQ(engine::prepareReplacement((dir / "old.csv").string(), run, &temp, &reason), engine::ReplaceRefusal::None);
    EXPECT_EQ(fs::path(temp).parent_path(), dir);
    mirvano_test::writeAll(temp, "new");
    std::string error;
    ASSERT_TRUE(engine::commitReplacement(temp, (dir / "old.csv").string(), &error)) << error;
    run.handOver(temp);
    EXPECT_EQ(mirvano_test::readAll(dir / "old.csv"), "new");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "old.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (marked) {
        char value[16] = {};
        EXPECT_EQ(::getxattr((dir / "old.csv").c_str(), "user.origin", value, sizeof value), 7);
        EXPECT_STREQ(value, "scanner");
    }
    EXPECT_EQ(namesIn(dir), (std::set<std::string>{"old.csv", "taken.csv"}));
}

namespace {

// An access control list as the kernel keeps it in its extended attribute: the owner, one
// named user, the owning group, the mask and the others, with their permissions.
std::string aclValue(uint16_t owner, uint32_t user, uint16_t userPerm, uint16_t group, uint16_t mask, uint16_t other) {
    std::string v;
    auto put32 = [&v](uint32_t x) { v.append(reinterpret_cast<const char*>(&x), 4); };
    auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) {
        v.append(reinterpret_cast<const char*>(&tag), 2);
        v.append(reinterpret_cast<const char*>(&perm), 2);
        put32(id);
    };
    put32(2);  // the format's version
    entry(0x01, owner, 0xFFFFFFFF);
    entry(0x02, userPerm, user);
    entry(0x04, group, 0xFFFFFFFF);
    entry(0x10, mask, 0xFFFFFFFF);
    entry(0x20, other, 0xFFFFFFFF);
    return v;
}

std::string attribute(const fs::path& file, const char* name) {
    char value[256];
    const ssize_t n = ::getxattr(file.c_str(), name, value, sizeof value);
    return n < 0 ? std::string() : std::string(value, static_cast<size_t>(n));
}

}  // namespace

// A replaced output in a folder whose default access control list lets another user in keeps
// the old file's access: none of the folder's list where the old file had no list (its memo
// file alike), its own list where it had one.
TEST(Replacement, AReplacedFileKeepsItsOwnAccessNotTheFoldersDefault) {
    const fs::path dir = mirvano_test::temp_dir("replacement-acl");
    const std::string folderDefault = aclValue(6, 65534, 7, 4, 7, 0);
    if (::setxattr(dir.c_str(), "system.posix_acl_default", folderDefault.data(), folderDefault.size(), 0) != 0)
        GTEST_SKIP() << "the file system keeps no access control lists";
    const std::string ownList = aclValue(6, 65533, 4, 4, 4, 0);
    struct Case {
        const char* output;
        const char* checked;  // the file whose access is looked at: the output or its memo file
        bool ownList;
    } cases[] = {
        {"plain.csv", "plain.csv", false},
        {"listed.csv", "listed.csv", true},
        {"table.dbf", "table.dbf", false},
        {"table.dbf", "table.dbt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " / " + c.checked);
        const fs::path output = dir / c.output, checked = dir / c.checked;
        const bool memo = std::string(c.output) != c.checked;
        mirvano_test::writeAll(output, "old");
        if (memo) mirvano_test::writeAll(checked, "old memo");
        for (const fs::path& f : {output, checked}) {
            ::removexattr(f.c_str(), "system.posix_acl_access");
            ::chmod(f.c_str(), 0640);
        }
        if (c.ownList) {
            ASSERT_EQ(::setxattr(checked.c_str(), "system.posix_acl_access", ownList.data(), ownList.size(), 0), 0);
        }
        engine::RunFiles run;
        std::string temp, reason, error;
        ASSERT_EQ(engine::prepareReplacement(output.string(), run, &temp, &reason), engine::ReplaceRefusal::None) << reason;
        mirvano_test::writeAll(temp, "new");
        if (memo) mirvano_test::writeAll(fs::path(temp).replace_extension(".dbt"), "new memo");
        ASSERT_TRUE(engine::commitReplacement(temp, output.string(), &error)) << error;
        run.handOver(temp);
        EXPECT_EQ(mirvano_test::readAll(checked), memo ? "new memo" : "new");
        EXPECT_EQ(attribute(checked, "system.posix_acl_access"), c.ownList ? ownList : std::string());
        struct stat st {};
        ASSERT_EQ(::stat(checked.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
}

// A run holds its output against every other open file description of it, this process's
// own included: without waiting it is told at once; waiting, it polls its run context (the
// pump and the cancel test) until a cancel ends the wait, and holds the file once it is
// free. Its own handles on a held file are duplicates of the held descriptor.
TEST(HoldTarget, AHeldFileIsWaitedForThroughTheRunContextOrTakenWhenFree) {
    const fs::path dir = mirvano_test::temp_dir("hold-target");
    const std::string out = (dir / "out.csv").string();
    mirvano_test::writeAll(out, "old");
    // A reader's shared lock (the table engine's, on an input) keeps no writer out.
    const int reader = ::open(out.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(reader, LOCK_SH | LOCK_NB), 0);
    EXPECT_FALSE(win::heldElsewhere(out));
    const int other = mirvano_test::holdAsARun(out);
    ASSERT_GE(other, 0);
    EXPECT_TRUE(win::heldElsewhere(out));
    win::ExclusiveFile lock;
    int told = 0;
    engine::CountingRunContext now;
    EXPECT_EQ(engine::holdTarget(out, lock, false, now, [&] { ++told; }), win::Hold::Busy);
    EXPECT_EQ(now.pumps, 0);
    engine::CountingRunContext cancelling(4);
    EXPECT_EQ(engine::holdTarget(out, lock, true, cancelling, [&] { ++told; }), win::Hold::Busy);
    EXPECT_EQ(told, 1) << "told once";
    EXPECT_EQ(cancelling.pumps, 4);
    EXPECT_FALSE(lock.held());
    ::close(other);

    EXPECT_EQ(engine::holdTarget(out, lock, true, cancelling, nullptr), win::Hold::Held);
    EXPECT_FALSE(lock.created());
    EXPECT_FALSE(win::heldElsewhere(out)) << "held by this process";
    const int dup = win::duplicateHeld(out, true);
    ASSERT_GE(dup, 0);
    struct stat a {}, b {};
    ::fstat(dup, &a);
    ::fstat(lock.fd(), &b);
    EXPECT_EQ(a.st_ino, b.st_ino);
    ::close(dup);
    // Another open file description is refused, as another process would be.
    EXPECT_EQ(mirvano_test::holdAsARun(out), -1);
    lock.release();
    const int again = mirvano_test::holdAsARun(out);
    EXPECT_GE(again, 0);
    ::close(again);
    ::close(reader);

    // A file not there is made, exclusively, and held before its first byte.
    const std::string fresh = (dir / "new.dbf").string();
    EXPECT_EQ(engine::holdTarget(fresh, lock, true, now, nullptr), win::Hold::Held);
    EXPECT_TRUE(lock.created());
    EXPECT_EQ(fs::file_size(fresh), 0u);
    EXPECT_TRUE(lock.stillNamed(fresh));
}

// A run killed while its table and memo file took their places one after the other (SIGKILL
// before either, between the two, after both) leaves a pair that the next run's clean-up makes
// whole: the old table with its old memo file, or the new table with its new one, never the
// old table beside the new memo file; and none of the run's files stays.
TEST(Replacement, ATableAndMemoReplacedByAKilledRunAreLeftAPair) {
    const fs::path dir = mirvano_test::temp_dir("replacement-swap");
    const fs::path table = dir / "out.dbf", memo = dir / "out.dbt";
    const fs::path tempTable = dir / "out.~mirvano-abc123.dbf", tempMemo = dir / "out.~mirvano-abc123.dbt";
    enum class KilledAt { BeforeEither, BetweenThem, AfterBoth };
    for (const KilledAt at : {KilledAt::BeforeEither, KilledAt::BetweenThem, KilledAt::AfterBoth}) {
        SCOPED_TRACE(static_cast<int>(at));
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        mirvano_test::writeAll(table, "old table");
        mirvano_test::writeAll(memo, "old memo");
        mirvano_test::writeAll(tempTable, "new table");
        mirvano_test::writeAll(tempMemo, "new memo");
        const pid_t child = ::fork();
        if (child == 0) {
            // The run, killed: no destructor runs.
            engine::TableSwapNote note(tempTable.string(), tempMemo.string(), table.string(), memo.string());
            if (at != KilledAt::BeforeEither) win::SwapNames(tempMemo.string(), memo.string());
            if (at == KilledAt::AfterBoth) win::SwapNames(tempTable.string(), table.string());
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(fs::exists(dir / "out.~mirvano-abc123.swap"));
        // The next run starts after the killed one's files were last changed.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        engine::sweepStaleRunFiles(dir.string(), engine::runStartTime());
        const bool replaced = at == KilledAt::AfterBoth;
        EXPECT_EQ(mirvano_test::readAll(table), replaced ? "new table" : "old table");
        EXPECT_EQ(mirvano_test::readAll(memo), replaced ? "new memo" : "old memo");
        EXPECT_EQ(namesIn(dir), (std::set<std::string>{"out.dbf", "out.dbt"}));
    }

    // A note that cannot be read (a power cut, a hand) does not say which memo file is the old
    // one: the clean-up then keeps the run's files, so the old memo file is not lost.
    for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
    mirvano_test::writeAll(table, "old table");
    mirvano_test::writeAll(memo, "new memo");
    mirvano_test::writeAll(tempTable, "new table");
    mirvano_test::writeAll(tempMemo, "old memo");
    mirvano_test::writeAll(dir / "out.~mirvano-abc123.swap", "");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    engine::sweepStaleRunFiles(dir.string(), engine::runStartTime());
    EXPECT_EQ(mirvano_test::readAll(tempMemo), "old memo");
    EXPECT_EQ(namesIn(dir).size(), 5u);
}

// A link another user planted in a shared sticky folder (/tmp) for a name a program run by root
// writes: the system refuses to follow it (fs.protected_symlinks), and so do our own ways of
// following links, whatever the system is set to, or the file it leads to is replaced.
TEST(FollowLinks, ALinkAnotherUserPlantedInAStickyFolderIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can make links of other users to test with";
    const mirvano_test::KernelLinkProtectionOff kernel;
    RecordProperty("kernel", kernel.said());
    std::cout << "[   NOTE   ] ran with " << kernel.said() << std::endl;
    const fs::path dir = mirvano_test::temp_dir("planted-links");
    const fs::path victim = dir / "victim.ini", fresh = dir / "new.ini";
    mirvano_test::writeAll(victim, "[S]\nK=old\n");
    const fs::path shared = dir / "shared", mine = dir / "mine", given = dir / "given";
    for (const fs::path& d : {shared, mine, given}) fs::create_directories(d);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(mine, fs::perms::all);
    // A sticky folder anybody may write that belongs to the link's owner: his to point as he likes.
    fs::permissions(given, fs::perms::all | fs::perms::sticky_bit);
    ASSERT_EQ(::chown(given.c_str(), 65534, 65534), 0);
    const auto link = [&](const fs::path& at, uid_t owner, const fs::path& to) {
        fs::create_symlink(to, at);
        EXPECT_EQ(::lchown(at.c_str(), owner, owner), 0);
        return at;
    };
    // Links to the folder the files lie in, on the way to them.
    const fs::path plantedDir = link(shared / "d", 65534, dir), ownDir = link(shared / "ownd", 0, dir),
                   givenDir = link(given / "gd", 65534, dir);
    const struct {
        fs::path name, file, link;  // the name, the file it leads to, the link on the way
        bool followed;
    } cases[] = {
        {link(shared / "planted", 65534, victim), victim, shared / "planted", false},
        {link(shared / "own", 0, victim), victim, shared / "own", true},
        {link(mine / "open", 65534, victim), victim, mine / "open", true},
        {link(given / "given", 65534, victim), victim, given / "given", true},
        {plantedDir / "victim.ini", victim, plantedDir, false},
        {plantedDir / "new.ini", fresh, plantedDir, false},
        {ownDir / "victim.ini", victim, ownDir, true},
        {givenDir / "new.ini", fresh, givenDir, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.string());
        int refused = -1;
        const std::string to = engine::followLinks(c.name.string(), &refused);
        EXPECT_EQ(refused, c.followed ? 0 : EACCES);
        EXPECT_EQ(fs::path(to), c.followed ? c.file : c.name);
        const auto reset = [&] {
            fs::remove(fresh);
            mirvano_test::writeAll(victim, "[S]\nK=old\n");
        };
        const auto was = [&] { return fs::exists(c.file) ? mirvano_test::readAll(c.file) : std::string("none"); };
        reset();
        const std::string before = was();
        std::string error;
        EXPECT_EQ(win::replaceFileWith(c.name.string(), "new", &error), c.followed) << error;
        EXPECT_EQ(was(), c.followed ? "new" : before);
        reset();
        // Nor is a settings file read through it: the file it leads to is not the user's.
        std::string value;
        EXPECT_EQ(win::GetPrivateProfileString("S", "K", value, c.name.string()), c.followed && c.file == victim);
        EXPECT_EQ(win::profileReadFault(c.name.string()), c.followed ? (c.file == victim ? 0 : ENOENT) : EACCES);
        EXPECT_EQ(win::WritePrivateProfileString("S", "K", "new", c.name.string()), c.followed);
        // A file made anew takes the line ends a new settings file gets.
        EXPECT_EQ(was(), !c.followed ? before : c.file == victim ? "[S]\nK=new\n" : "[S]\r\nK=new\r\n");
        EXPECT_TRUE(fs::is_symlink(c.link));
    }
}
