// Runs of the program that meet in one folder, as separate processes: two batches appending
// into one table or text file at once, a run killed with SIGKILL whose temporary files a later
// run clears away (and nothing else), and a wildcard batch beside a run's temporary files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "batch_util.h"
#include "test_env.h"

namespace fs = std::filesystem;
using batch_test::Keys;
using batch_test::operator+;
using mirvano_test::readAll;
using mirvano_test::writeAll;

namespace {

constexpr const char* kMarker = ".~mirvano-";

std::string appendSettings(const Keys& keys) {
    std::string s = "[Config]\r\nProgIdent=mirvano\r\nLanguage=english\r\nFileHandling=append\r\n";
    for (const auto& [k, v] : keys) s += k + "=" + v + "\r\n";
    return s;
}

const Keys kCsvOut = {{"FileFormatOut", "csv"}, {"CharacterSetOut", "ansi"}, {"CsvSeparatorOut", "semi"},
                      {"CsvFieldFrameOut", "no"}, {"HeaderLineOut", "no"}};

// `count` records named `tag` and a number, with a header line.
std::string records(const std::string& tag, int count) {
    std::string s = "NAME;NUM\r\n";
    for (int i = 0; i < count; ++i) s += "\"" + tag + std::to_string(10000 + i) + "\";" + std::to_string(100 + i) + "\r\n";
    return s;
}

// Starts the program on `in out job` in `dir` without a shell, so that a signal reaches it.
pid_t startProgram(const fs::path& dir, const std::string& in, const std::string& out, const std::string& job,
                   const std::string& log) {
    fs::create_directories(dir / "home");
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("HOME", (dir / "home").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::string program = batch_test::program().string();
        ::execl(program.c_str(), program.c_str(), in.c_str(), out.c_str(), job.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// Writes `name`.csv of `count` records (tagged by the name's first letter, upper case) and
// converts it into table `table` with the settings new.mcf, both in `dir`.
bool makeTable(const fs::path& dir, const std::string& name, const std::string& table, int count) {
    writeAll(dir / (name + ".csv"), records(std::string(1, static_cast<char>(std::toupper(name[0]))), count));
    writeAll(dir / "new.mcf", batch_test::settings(batch_test::kCsvIn + batch_test::kDbfOut));
    return batch_test::runBatch(dir, name + ".csv", table, (dir / "new.mcf").string()) == 0;
}

std::set<std::string> markedNames(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(kMarker) != std::string::npos) names.insert(e.path().filename().string());
    return names;
}

// A file another live process holds as a run holds its files (this test process, through a
// descriptor of its own), its time stamp set `age` seconds back (negative: ahead).
struct Held {
    int fd = -1;
    Held(const fs::path& p, int age) {
        if (!fs::exists(p)) writeAll(p, "held");
        setAge(p, age);
        fd = mirvano_test::holdAsARun(p);
    }
    ~Held() { ::close(fd); }
    static void setAge(const fs::path& p, int age) {
        struct timeval times[2] {};
        ::gettimeofday(&times[0], nullptr);
        times[0].tv_sec -= age;
        times[1] = times[0];
        ::utimes(p.c_str(), times);
    }
};

// Runs the program on `in out job` in `dir` and, as soon as it begins its output (the file
// under its temporary name appears), stops it, calls `meanwhile` (another program at work on
// the input) and lets it go on. Gives the exit status, or -2 where the run ended before it
// could be stopped.
template <class Meanwhile>
int runInterrupted(const fs::path& dir, const std::string& in, const std::string& out, const std::string& job,
                   Meanwhile meanwhile) {
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, dir.c_str(), IN_CREATE) < 0) return -1;
    fs::remove(dir / out);
    const pid_t pid = startProgram(dir, in, out, job, (dir / "log-run").string());
    bool begun = false;
    int ended = 0;
    pid_t reaped = 0;
    while (!begun && (reaped = ::waitpid(pid, &ended, WNOHANG)) == 0) {
        struct pollfd p {watch, POLLIN, 0};
        if (::poll(&p, 1, 1) <= 0) continue;
        alignas(struct inotify_event) char buf[4096];
        const ssize_t n = ::read(watch, buf, sizeof buf);
        for (ssize_t i = 0; i < n;) {
            const auto* e = reinterpret_cast<const struct inotify_event*>(buf + i);
            if (e->len && std::string(e->name).rfind(out, 0) == 0) begun = true;
            i += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
        }
        if (begun) ::kill(pid, SIGSTOP);
    }
    ::close(watch);
    int stopped = 0;
    if (begun) ::waitpid(pid, &stopped, WUNTRACED);
    if (WIFSTOPPED(stopped)) meanwhile();
    ::kill(pid, SIGCONT);
    const int status = reaped == pid ? batch_test::exitStatus(ended) : batch_test::finish(pid);
    return WIFSTOPPED(stopped) ? status : -2;
}

}  // namespace

// Two batches append into one dBase table, and into one CSV file, at the same moment: each
// holds the target from its first look at it to its end, so the second waits for the first
// and counts from the header the first left. Every record is there exactly once, or, where
// one run was refused, the file holds exactly the other's. Checked round by round with
// dbfread and Python's csv module.
TEST(ConcurrentRuns, TwoBatchesAppendingIntoOneFileKeepEveryRecordOnce) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program is not built or python3-dbfread is missing";
    const fs::path dir = mirvano_test::temp_dir("two-writers");
    constexpr int kRecords = 400, kRounds = 50;  // three-digit numbers, as the old record's
    writeAll(dir / "a.csv", records("A", kRecords));
    writeAll(dir / "b.csv", records("B", kRecords));
    writeAll(dir / "base.csv", records("OLD", 1));
    writeAll(dir / "new.mcf", batch_test::settings(batch_test::kCsvIn + batch_test::kDbfOut));
    ASSERT_EQ(batch_test::runBatch(dir, "base.csv", "base.dbf", (dir / "new.mcf").string()), 0) << readAll(dir / "log");
    writeAll(dir / "dbf.mcf", appendSettings(batch_test::kCsvIn + batch_test::kDbfOut));
    writeAll(dir / "csv.mcf", appendSettings(batch_test::kCsvIn + kCsvOut));
    fs::create_directories(dir / "rounds");
    std::string expected;  // per round: the file and what each run's exit status says it holds
    for (const char* kind : {"dbf", "csv"}) {
        const std::string target = std::string("t.") + kind, job = (dir / (std::string(kind) + ".mcf")).string();
        for (int round = 0; round < kRounds; ++round) {
            fs::remove(dir / target);
            if (std::string(kind) == "dbf") fs::copy_file(dir / "base.dbf", dir / target);
            else writeAll(dir / target, "OLD10000;100\r\n");
            const pid_t a = startProgram(dir, "a.csv", target, job, (dir / "log-a").string());
            const pid_t b = startProgram(dir, "b.csv", target, job, (dir / "log-b").string());
            const int sa = batch_test::finish(a), sb = batch_test::finish(b);
            ASSERT_TRUE(sa == 0 || sb == 0) << readAll(dir / "log-a") << readAll(dir / "log-b");
            const std::string kept = std::string("rounds/") + kind + std::to_string(round);
            fs::rename(dir / target, dir / kept);
            expected += kept + " " + (sa == 0 ? "A" : "") + (sb == 0 ? "B" : "") + "\n";
            EXPECT_EQ(markedNames(dir), std::set<std::string>{}) << "round " << round;
        }
    }
    writeAll(dir / "expected", expected);
    // Each file: the old record first, then each named run's records exactly once, whole.
    writeAll(dir / "check.py",
             "import csv, sys, dbfread\n"
             "n = " + std::to_string(kRecords) + "\n"
             "bad = []\n"
             "for line in open('expected'):\n"
             "    name, runs = (line.split() + [''])[:2]\n"
             "    if name.startswith('rounds/dbf'):\n"
             "        rows = [(r['NAME'], int(r['NUM'])) for r in dbfread.DBF(name)]\n"
             "    else:\n"
             "        rows = [(r[0], int(r[1])) for r in csv.reader(open(name, newline='', encoding='cp1252'), delimiter=';')]\n"
             "    want = [('OLD10000', 100)] + [(t + str(10000 + i), 100 + i) for t in runs for i in range(n)]\n"
             "    if rows[:1] != want[:1] or sorted(rows) != sorted(want):\n"
             "        bad.append('%s: %d records for runs %r' % (name, len(rows), runs))\n"
             "print('\\n'.join(bad) if bad else 'ok')\n");
    EXPECT_EQ(batch_test::command("cd '" + dir.string() + "' && /usr/bin/python3 check.py"), "ok\n");
}

// A run killed with SIGKILL in the middle of a sorted replacement leaves its temporary files
// behind (no handler runs). The next run in that folder removes them, and only them: a file
// of the program's kind that a live process holds, one changed after that run started, a
// memo file whose table is held, and names without the program's mark all stay, as does the
// output the killed run was replacing.
TEST(ConcurrentRuns, ALaterRunClearsAwayWhatAKilledRunLeftAndNothingElse) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program is not built or python3-dbfread is missing";
    const fs::path dir = mirvano_test::temp_dir("killed-run");
    ASSERT_TRUE(makeTable(dir, "small", "out.dbf", 3)) << readAll(dir / "log");
    const std::string outBefore = readAll(dir / "out.dbf");
    std::string big = "NAME;NUM\r\n";
    for (int i = 0; i < 600000; ++i) big += "\"n" + std::to_string((i * 7919LL) % 600000) + "\";" + std::to_string(i) + "\r\n";
    writeAll(dir / "big.csv", big);
    writeAll(dir / "sorted.mcf", batch_test::settings(batch_test::kCsvIn + batch_test::kDbfOut +
                                                      Keys{{"SortConditionUse", "yes"}, {"SortConditionGroup", "NAME"}}));
    const pid_t pid = startProgram(dir, "big.csv", "out.dbf", (dir / "sorted.mcf").string(), (dir / "log-killed").string());
    // Killed once it has made its files.
    std::set<std::string> left;
    for (int i = 0; i < 20000 && left.empty(); ++i) {
        left = markedNames(dir);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before it was killed: " << readAll(dir / "log-killed");
    left = markedNames(dir);
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(readAll(dir / "out.dbf"), outBefore);

    // What must stay: held by a live process, changed after the next run starts, a memo file
    // whose table is held, and files without the program's mark.
    const Held live(dir / "live.~mirvano-AAAAAA.ntx", 3600);
    const Held liveTable(dir / "other.~mirvano-BBBBBB.dbf", 3600);
    writeAll(dir / "other.~mirvano-BBBBBB.dbt", "memo of a live table");
    Held::setAge(dir / "other.~mirvano-BBBBBB.dbt", 3600);
    writeAll(dir / "fresh.~mirvano-CCCCCC.dbf", "changed after the run started");
    Held::setAge(dir / "fresh.~mirvano-CCCCCC.dbf", -3600);
    // Another program's files, some holding the mark in a shape no run gives its files.
    const std::vector<std::string> others = {"$tempout-DDDDDD.dbf", "notes.~old", "mirvano-EEEEEE.dbf",
                                             "notes.~mirvano-mine.txt", "Budget.~mirvano-2025.xlsx",
                                             "plain.~mirvano-FFFFFF.csv"};
    for (const std::string& name : others) {
        writeAll(dir / name, "someone else's");
        Held::setAge(dir / name, 3600);
    }
    const std::set<std::string> kept = {"live.~mirvano-AAAAAA.ntx", "other.~mirvano-BBBBBB.dbf",
                                        "other.~mirvano-BBBBBB.dbt", "fresh.~mirvano-CCCCCC.dbf",
                                        "notes.~mirvano-mine.txt", "Budget.~mirvano-2025.xlsx",
                                        "plain.~mirvano-FFFFFF.csv"};

    ASSERT_EQ(batch_test::runBatch(dir, "small.csv", "second.dbf", (dir / "new.mcf").string()), 0) << readAll(dir / "log");
    EXPECT_EQ(markedNames(dir), kept) << "the killed run left " << left.size() << " files";
    for (const std::string& name : others) EXPECT_TRUE(fs::exists(dir / name)) << name;
    EXPECT_EQ(readAll(dir / "out.dbf"), outBefore);
}

// A run killed outright (SIGKILL: the kernel's last word to a process, an out-of-memory kill)
// while it makes a new sorted table, at several moments of the run: under the output's name
// there is then no table at all, an empty file, or the whole table sorted, never a part of it
// or an unsorted copy that a later run would convert as if it were whole.
TEST(ConcurrentRuns, ARunKilledOutrightLeavesNoPartOfANewOutput) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program is not built or python3-dbfread is missing";
    const fs::path dir = mirvano_test::temp_dir("killed-new");
    constexpr int kRecords = 200000;
    std::string big = "NAME;NUM\r\n";
    for (int i = 0; i < kRecords; ++i) big += "\"n" + std::to_string(100000 + (i * 7919LL) % kRecords) + "\";" + std::to_string(i) + "\r\n";
    writeAll(dir / "big.csv", big);
    writeAll(dir / "sorted.mcf", batch_test::settings(batch_test::kCsvIn + batch_test::kDbfOut +
                                                      Keys{{"SortConditionUse", "yes"}, {"SortConditionGroup", "NAME"}}));
    const std::string check =
        "/usr/bin/python3 -c \"import dbfread,sys; n=[r['NAME'] for r in dbfread.DBF(sys.argv[1])]; "
        "print(len(n), n == sorted(n))\" '" + (dir / "new.dbf").string() + "'";
    int killedMidway = 0;
    for (const int afterMs : {0, 20, 60, 120, 250, 500}) {
        fs::remove(dir / "new.dbf");
        const pid_t pid = startProgram(dir, "big.csv", "new.dbf", (dir / "sorted.mcf").string(), (dir / "log-killed").string());
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::error_code ec;
        const auto size = fs::file_size(dir / "new.dbf", ec);
        if (ec || size == 0) {
            ++killedMidway;
            continue;
        }
        EXPECT_EQ(batch_test::command(check), std::to_string(kRecords) + " True\n") << "killed after " << afterMs << " ms";
    }
    EXPECT_GT(killedMidway, 0) << "the run was never killed before its end";
    // The next run in the folder clears away what the killed runs left.
    ASSERT_TRUE(makeTable(dir, "small", "second.dbf", 3)) << readAll(dir / "log");
    EXPECT_EQ(markedNames(dir), std::set<std::string>{});
}

// Output names no run may write: one of the shape the program gives its temporary files (a
// later run would clear it away as a killed run's leftover), and links that lead round in a
// loop (no file to write; the links must stay). And an empty file under a table's name, as a
// run killed while it made a new table leaves it, takes an append as a new table would.
TEST(ConcurrentRuns, OutputNamesARunMustNotWriteAreRefusedAndAnEmptyTableTakesAnAppend) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program is not built or python3-dbfread is missing";
    const fs::path dir = mirvano_test::temp_dir("output-names");
    writeAll(dir / "in.csv", records("A", 3));
    writeAll(dir / "new.mcf", batch_test::settings(batch_test::kCsvIn + batch_test::kDbfOut));
    fs::create_symlink("loop2.dbf", dir / "loop1.dbf");
    fs::create_symlink("loop1.dbf", dir / "loop2.dbf");
    const struct {
        const char* output;
        const char* said;
    } refused[] = {
        {"notes.~mirvano-copy01.dbf", "has the shape of the program's temporary files"},
        {"loop1.dbf", "Too many levels of symbolic links"},
    };
    for (const auto& c : refused) {
        EXPECT_NE(batch_test::runBatch(dir, "in.csv", c.output, (dir / "new.mcf").string()), 0) << c.output;
        EXPECT_NE(readAll(dir / "log").find(c.said), std::string::npos) << readAll(dir / "log");
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "notes.~mirvano-copy01.dbf")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "loop1.dbf")));
    EXPECT_EQ(fs::read_symlink(dir / "loop1.dbf"), "loop2.dbf");

    writeAll(dir / "empty.dbf", "");
    writeAll(dir / "append.mcf", appendSettings(batch_test::kCsvIn + batch_test::kDbfOut));
    ASSERT_EQ(batch_test::runBatch(dir, "in.csv", "empty.dbf", (dir / "append.mcf").string()), 0) << readAll(dir / "log");
    EXPECT_EQ(batch_test::command("/usr/bin/python3 -c \"import dbfread,sys; print(len(dbfread.DBF(sys.argv[1])))\" '" +
                                  (dir / "empty.dbf").string() + "'"),
              "3\n");
}

// Outputs whose names come near the 255 bytes a file name may have, new and replaced, as a
// CSV file and as a table with a memo file: the run's own files beside them take shorter
// names, so the outputs are written as any other (a name of 255 bytes, German letters cut
// nowhere inside).
TEST(ConcurrentRuns, OutputsOfLongNamesAreWrittenNewAndReplaced) {
    if (!batch_test::ready() || std::system("/usr/bin/python3 -c 'import dbf' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the program, dbfread or python-dbf is missing";
    const fs::path dir = mirvano_test::temp_dir("long-names");
    ASSERT_EQ(batch_test::command("cd '" + dir.string() + "' && /usr/bin/python3 -c \"import dbf\n"
                                  "t=dbf.Table('memo.dbf','NAME C(10); NOTE M',dbf_type='db3'); t.open(dbf.READ_WRITE)\n"
                                  "[t.append(('n%d' % i, 'memo %d' % i)) for i in range(5)]\nt.close()\""),
              "");
    writeAll(dir / "in.csv", records("A", 3));
    writeAll(dir / "csv.mcf", batch_test::settings(batch_test::kCsvIn + kCsvOut));
    writeAll(dir / "dbf.mcf", batch_test::settings(Keys{{"FileFormatIn", "dbf"}, {"CharacterSetIn", "ansi"}} + batch_test::kDbfOut));
    std::string umlauts;
    while (umlauts.size() < 240) umlauts += "\xC3\xBC";  // "ü", two bytes each
    const std::string csvName = umlauts + std::string(255 - umlauts.size() - 4, 'c') + ".csv";
    const std::string dbfName = umlauts.substr(0, 200) + std::string(250 - 200 - 4, 'd') + ".dbf";
    ASSERT_EQ(csvName.size(), 255u);
    ASSERT_EQ(batch_test::runBatch(dir, "in.csv", "short.csv", (dir / "csv.mcf").string()), 0) << readAll(dir / "log");
    for (int round = 0; round < 2; ++round) {  // new, then replaced
        EXPECT_EQ(batch_test::runBatch(dir, "in.csv", csvName, (dir / "csv.mcf").string()), 0) << round << readAll(dir / "log");
        EXPECT_EQ(readAll(dir / csvName), readAll(dir / "short.csv")) << round;
        EXPECT_EQ(batch_test::runBatch(dir, "memo.dbf", dbfName, (dir / "dbf.mcf").string()), 0) << round << readAll(dir / "log");
        EXPECT_NE(batch_test::dbfread(dir / dbfName).find("['n4', 'memo 4']"), std::string::npos) << round;
    }
    EXPECT_EQ(markedNames(dir), std::set<std::string>{});
}

// A wildcard batch started beside a run's temporary tables does not take them as inputs (a
// sorting run's copy, half written, and a replacement of an output), and a temporary file of a
// live run named as an input is refused by name.
TEST(ConcurrentRuns, ARunsTemporaryFilesAreNoInputs) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program is not built or python3-dbfread is missing";
    const fs::path dir = mirvano_test::temp_dir("temp-inputs");
    ASSERT_TRUE(makeTable(dir, "a", "a.dbf", 2)) << readAll(dir / "log");
    fs::copy_file(dir / "a.dbf", dir / "$tempout.~mirvano-Q1w2E3.dbf");
    fs::copy_file(dir / "a.dbf", dir / "b.~mirvano-Z9y8X7.DBF");
    writeAll(dir / "csv.mcf", batch_test::settings(Keys{{"FileFormatIn", "dbf"}, {"CharacterSetIn", "ansi"}} + Keys{
                                                       {"FileFormatOut", "csv"}, {"CharacterSetOut", "ansi"}}));
    fs::create_directories(dir / "out");
    ASSERT_EQ(batch_test::runBatch(dir, "*.dbf", "out/*.csv", (dir / "csv.mcf").string()), 0) << readAll(dir / "log");
    std::set<std::string> outputs;
    for (const auto& e : fs::directory_iterator(dir / "out")) outputs.insert(e.path().filename().string());
    EXPECT_EQ(outputs, std::set<std::string>{"a.csv"});

    // The replacement of a CSV output that a live run is writing.
    fs::copy_file(dir / "a.csv", dir / "c.csv.~mirvano-P0o9I8");
    const Held live(dir / "c.csv.~mirvano-P0o9I8", 0);
    writeAll(dir / "text.mcf", batch_test::settings(batch_test::kCsvIn + batch_test::kDbfOut));
    EXPECT_NE(batch_test::runBatch(dir, "c.csv.~mirvano-P0o9I8", "out/c.dbf", (dir / "text.mcf").string()), 0);
    const std::string log = readAll(dir / "log");
    EXPECT_NE(log.find("error: The file " + (dir / "c.csv.~mirvano-P0o9I8").string() +
                       " is being written by another run and is not opened"),
              std::string::npos)
        << log;
    EXPECT_FALSE(fs::exists(dir / "out" / "c.dbf"));
}

// A batch whose output another process holds says once which file it waits for, writes
// nothing while it waits, and converts once the file is free.
TEST(ConcurrentRuns, ABatchWaitsForAnOutputAnotherRunWrites) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program is not built or python3-dbfread is missing";
    const fs::path dir = mirvano_test::temp_dir("wait-output");
    writeAll(dir / "a.csv", records("A", 2));
    writeAll(dir / "out.csv", "OLD10000;100\r\n");
    writeAll(dir / "csv.mcf", appendSettings(batch_test::kCsvIn + kCsvOut));
    auto held = std::make_unique<Held>(dir / "out.csv", 0);
    const pid_t pid = startProgram(dir, "a.csv", "out.csv", (dir / "csv.mcf").string(), (dir / "log").string());
    const std::string waits = "The file " + (dir / "out.csv").string() + " is being written by another run: this run waits until it is free";
    for (int i = 0; i < 5000 && readAll(dir / "log").find(waits) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "the batch did not wait: " << readAll(dir / "log");
    EXPECT_EQ(readAll(dir / "out.csv"), "OLD10000;100\r\n");
    held.reset();
    EXPECT_EQ(batch_test::finish(pid), 0) << readAll(dir / "log");
    const std::string log = readAll(dir / "log");
    EXPECT_EQ(log.find(waits), log.rfind(waits)) << "told once: " << log;
    EXPECT_NE(log.find(waits), std::string::npos) << log;
    EXPECT_EQ(readAll(dir / "out.csv"), "OLD10000;100\r\nA10000;100\r\nA10001;101\r\n");
}

// A run that is stopped (Ctrl-Z, a loaded machine) while it makes a new table's memo file
// under a temporary name keeps that file locked: a later run clearing away what killed runs
// left does not take it, and the stopped run, once it goes on, ends whole.
TEST(ConcurrentRuns, ARunStoppedWhileMakingAMemoFileKeepsItFromALaterRun) {
    if (!batch_test::ready() || std::system("/usr/bin/python3 -c 'import dbf' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the program, dbfread or python-dbf is missing";
    const fs::path dir = mirvano_test::temp_dir("stopped-memo");
    ASSERT_EQ(batch_test::command("cd '" + dir.string() + "' && /usr/bin/python3 -c \"import dbf\n"
                                  "t=dbf.Table('memo.dbf','NAME C(10); NOTE M',dbf_type='db3'); t.open(dbf.READ_WRITE)\n"
                                  "[t.append(('n%d' % i, 'memo %d' % i)) for i in range(50)]\nt.close()\""),
              "");
    ASSERT_TRUE(makeTable(dir, "small", "small.dbf", 2)) << readAll(dir / "log");
    writeAll(dir / "memo.mcf", batch_test::settings(Keys{{"FileFormatIn", "dbf"}, {"CharacterSetIn", "ansi"}} + batch_test::kDbfOut));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(::inotify_add_watch(watch, dir.c_str(), IN_CLOSE_WRITE), 0);
    int caught = 0;
    for (int attempt = 0; attempt < 40 && caught < 3; ++attempt) {
        fs::remove(dir / "o.dbf");
        fs::remove(dir / "o.dbt");
        alignas(struct inotify_event) char buf[4096];
        while (::read(watch, buf, sizeof buf) > 0) {}  // what the last attempt left
        const pid_t pid = startProgram(dir, "memo.dbf", "o.dbf", (dir / "memo.mcf").string(), (dir / "log-stopped").string());
        // Stopped as soon as the memo file under its temporary name has been written.
        std::string memo;
        while (memo.empty() && ::waitpid(pid, nullptr, WNOHANG) == 0) {
            struct pollfd p {watch, POLLIN, 0};
            if (::poll(&p, 1, 1) <= 0) continue;
            const ssize_t n = ::read(watch, buf, sizeof buf);
            for (ssize_t i = 0; i < n;) {
                const auto* e = reinterpret_cast<const struct inotify_event*>(buf + i);
                // The table's memo file under the name the table engine gives it while it is
                // made (beside the run's own name for the new table).
                const std::string name = e->len ? e->name : "";
                if (name.rfind("o.", 0) == 0 && name.find(std::string(".dbt") + kMarker) != std::string::npos) memo = name;
                i += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
            }
            if (!memo.empty()) ::kill(pid, SIGSTOP);
        }
        int stopped = 0;  // the signal has taken hold, or the run ended
        if (!memo.empty()) ::waitpid(pid, &stopped, WUNTRACED);
        if (!WIFSTOPPED(stopped) || !fs::exists(dir / memo)) {  // not stopped in time: once more
            ::kill(pid, SIGCONT);
            if (!WIFEXITED(stopped)) EXPECT_EQ(batch_test::finish(pid), 0) << readAll(dir / "log-stopped");
            continue;
        }
        ++caught;
        const int later = batch_test::runBatch(dir, "small.csv", "second.dbf", (dir / "new.mcf").string());
        EXPECT_TRUE(fs::exists(dir / memo)) << "a later run removed " << memo << " of a live run";
        ::kill(pid, SIGCONT);
        EXPECT_EQ(later, 0) << readAll(dir / "log");
        ASSERT_EQ(batch_test::finish(pid), 0) << readAll(dir / "log-stopped");
        const std::string records = batch_test::dbfread(dir / "o.dbf");
        EXPECT_NE(records.find("['n49', 'memo 49']"), std::string::npos) << records;
        EXPECT_EQ(markedNames(dir), std::set<std::string>{});
    }
    ::close(watch);
    EXPECT_GT(caught, 0) << "the run was never stopped while it made its memo file";
}

// Two batches that append two tables into each other at the same moment (X into Y, Y into
// X): each run holds only its target, and reads its input as a shared reader (or is refused
// where the other already writes it). The ends must be what the runs give one after the other
// (or each on the table as it was when it began): X and Y each hold their own records and the
// other's once, or one of them the other's twice.
// DISABLED: fails in about a third of the rounds. A table input is read to its end as it
// grows (the header's count is read anew while the records are read, and an append moves it
// on block by block), so a run also copies what the other is appending, part of an append
// that is not done (and could still be taken back), and the two copy each other's records back
// and forth: ends such as 248304 and 198304 records, or 136864 and 100000, with both runs
// reporting success. A run should convert the records its input had when it began.
TEST(ConcurrentRuns, TwoBatchesAppendingTablesIntoEachOtherReadTheirInputsAsTheyWere) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program is not built or python3-dbfread is missing";
    const fs::path dir = mirvano_test::temp_dir("cross-appends");
    constexpr int kRecords = 50000;
    std::string x = "NAME;NUM\r\n", y = x;
    for (int i = 0; i < kRecords; ++i) {
        x += "\"X" + std::to_string(1000000 + i) + "\";" + std::to_string(1000000 + i) + "\r\n";
        y += "\"Y" + std::to_string(1000000 + i) + "\";" + std::to_string(1000000 + i) + "\r\n";
    }
    writeAll(dir / "x.csv", x);
    writeAll(dir / "y.csv", y);
    writeAll(dir / "new.mcf", batch_test::settings(batch_test::kCsvIn + batch_test::kDbfOut));
    writeAll(dir / "append.mcf", appendSettings(Keys{{"FileFormatIn", "dbf"}, {"CharacterSetIn", "ansi"}} + batch_test::kDbfOut));
    const std::string count = "/usr/bin/python3 -c \"import dbfread,sys; print(len(dbfread.DBF(sys.argv[1])))\" ";
    for (int round = 0; round < 10; ++round) {
        ASSERT_EQ(batch_test::runBatch(dir, "x.csv", "X.dbf", (dir / "new.mcf").string()), 0) << readAll(dir / "log");
        ASSERT_EQ(batch_test::runBatch(dir, "y.csv", "Y.dbf", (dir / "new.mcf").string()), 0) << readAll(dir / "log");
        const pid_t a = startProgram(dir, "X.dbf", "Y.dbf", (dir / "append.mcf").string(), (dir / "log-a").string());
        const pid_t b = startProgram(dir, "Y.dbf", "X.dbf", (dir / "append.mcf").string(), (dir / "log-b").string());
        const int sa = batch_test::finish(a), sb = batch_test::finish(b);
        ASSERT_TRUE(sa == 0 || sb == 0) << readAll(dir / "log-a") << readAll(dir / "log-b");
        const std::string ends = batch_test::command("cd '" + dir.string() + "' && " + count + "X.dbf && " + count + "Y.dbf");
        // A run refused (its input was being written) leaves its target as it was.
        const std::set<std::string> serial = sa != 0 ? std::set<std::string>{"100000\n50000\n"}
                                             : sb != 0 ? std::set<std::string>{"50000\n100000\n"}
                                                       : std::set<std::string>{"100000\n100000\n", "150000\n100000\n",
                                                                               "100000\n150000\n"};
        EXPECT_EQ(serial.count(ends), 1u) << "round " << round << ": X and Y hold\n" << ends;
    }
}

// A table input that another program shortens while a run converts it (an append of its own
// taken back, records removed): stopped as soon as its output is begun, the run finds the
// table cut to a tenth of the records its header counted when the run began, or to its header
// alone. No record it
// writes may be one the table never held (an empty one read from beyond the file's end), in
// plain, sorted, filtered and block-wise runs: the run fails naming the input and leaves no
// output. The filter `NUM % 2 == 0` passes a blank number, so a blank record would pass it.
TEST(ConcurrentRuns, ATableShortenedDuringARunGivesNoRecordItNeverHeld) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program is not built or python3-dbfread is missing";
    const fs::path dir = mirvano_test::temp_dir("shortened-input");
    constexpr int kRecords = 100000, kLeft = 10000;
    ASSERT_TRUE(makeTable(dir, "full", "full.dbf", kRecords)) << readAll(dir / "log");
    const std::string full = readAll(dir / "full.dbf");
    const size_t headerLength = static_cast<unsigned char>(full[8]) | static_cast<unsigned char>(full[9]) << 8;
    const size_t recordLength = static_cast<unsigned char>(full[10]) | static_cast<unsigned char>(full[11]) << 8;
    const Keys in{{"FileFormatIn", "dbf"}, {"CharacterSetIn", "ansi"}};
    const std::vector<std::pair<std::string, Keys>> runs{
        {"plain", {}},
        {"sorted", {{"SortConditionUse", "yes"}, {"SortConditionGroup", "NAME"}}},
        {"filtered", {{"RecordFilterUse", "yes"}, {"RecordFilterPhrase", "NUM % 2 == 0"}}},
        {"blocks", {}}};
    // Cut to a tenth of its records, and to its header alone.
    for (const int left : {kLeft, 0}) {
        // The other program's cut: the header's count, the records, the end mark.
        std::string cut = full.substr(0, headerLength + recordLength * static_cast<size_t>(left)) + '\x1a';
        cut[4] = static_cast<char>(left & 0xFF);
        cut[5] = static_cast<char>(left >> 8 & 0xFF);
        cut[6] = cut[7] = 0;
        for (const auto& [name, keys] : runs) {
            const std::string what = name + ", " + std::to_string(left) + " left";
            writeAll(dir / "job.mcf", batch_test::settings(keys + in + kCsvOut));
            if (name == "blocks") ::setenv("MIRVANO_BLOCK_BYTES", "100", 1);
            int status = -2;
            for (int attempt = 0; attempt < 20 && status == -2; ++attempt) {
                writeAll(dir / "in.dbf", full);
                status = runInterrupted(dir, "in.dbf", "out.csv", (dir / "job.mcf").string(), [&] {
                    const int fd = ::open((dir / "in.dbf").c_str(), O_WRONLY);
                    EXPECT_EQ(::pwrite(fd, cut.data(), cut.size(), 0), static_cast<ssize_t>(cut.size()));
                    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(cut.size())), 0);
                    ::close(fd);
                });
            }
            ::unsetenv("MIRVANO_BLOCK_BYTES");
            ASSERT_NE(status, -2) << what << ": the run was never stopped as its output began";
            const std::string log = readAll(dir / "log-run");
            EXPECT_NE(status, 0) << what << ": records it held were lost, and the run succeeded\n" << log;
            EXPECT_NE(log.find((dir / "in.dbf").string() + " is gone"), std::string::npos) << what << "\n" << log;
            // The record named is one the cut took, found by the walk where it went on: not the
            // table's last one (the run may have read a few blocks before it was stopped).
            const std::string tail = " of " + (dir / "in.dbf").string() + " is gone";
            const size_t at = log.find(tail);
            if (at != std::string::npos) {
                const size_t start = log.rfind("record ", at);
                const long named = start == std::string::npos ? 0 : std::atol(log.c_str() + start + 7);
                EXPECT_GT(named, left) << what << "\n" << log;
                EXPECT_LT(named, kRecords) << what << ": the walk read on past the cut\n" << log;
            }
            EXPECT_FALSE(fs::exists(dir / "out.csv")) << what;
        }
    }
}

// A CSV input that another program cuts short while a run converts it, at a line end, where
// what is left reads as whole records: the run converts the file as its analysis read it, so
// it cannot go on from bytes that are gone as if the file ended there. It fails, as it does
// where the cut falls inside a line, and leaves no output.
TEST(ConcurrentRuns, ACsvInputCutShortAtALineEndDuringARunFails) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program is not built or python3-dbfread is missing";
    const fs::path dir = mirvano_test::temp_dir("cut-csv");
    const std::string whole = records("C", 200000);
    const size_t cutAt = whole.find("\r\n", whole.size() / 3) + 2;
    writeAll(dir / "job.mcf", batch_test::settings(batch_test::kCsvIn + kCsvOut));
    for (const char* threads : {"1", "4"}) {
        ::setenv("MIRVANO_THREADS", threads, 1);
        int status = -2;
        for (int attempt = 0; attempt < 20 && status == -2; ++attempt) {
            writeAll(dir / "in.csv", whole);
            status = runInterrupted(dir, "in.csv", "out.csv", (dir / "job.mcf").string(),
                                    [&] { fs::resize_file(dir / "in.csv", cutAt); });
        }
        ::unsetenv("MIRVANO_THREADS");
        ASSERT_NE(status, -2) << "the run was never stopped as its output began";
        EXPECT_NE(status, 0) << threads << " threads: success reported over a file cut short\n" << readAll(dir / "log-run");
        EXPECT_FALSE(fs::exists(dir / "out.csv")) << threads << " threads";
    }
}
