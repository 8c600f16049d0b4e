// The files a batch writes, run by the built program: two copies sorting into one folder at
// once, outputs of a run that fails before its first record, and outputs replaced through a
// link, with their permissions, and refused where the user may not replace them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "batch_util.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

using batch_test::Keys;
using batch_test::operator+;
using mirvano_test::readAll;
using mirvano_test::writeAll;

// `count` records named by `letter` and a number, in falling order, so that a sort shows.
std::string namesCsv(char letter, int count) {
    std::string s = "NAME;NUM\r\n";
    char name[32];
    for (int i = count; i >= 1; --i) {
        std::snprintf(name, sizeof name, "\"%c%06d\";%d\r\n", letter, i, i);
        s += name;
    }
    return s;
}

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The first value of every record, as dbfread reads the table.
std::vector<std::string> firstValues(const fs::path& table) {
    std::vector<std::string> values;
    std::istringstream lines(batch_test::command("/usr/bin/python3 -c \"import dbfread,sys\n"
                                                 "[print(list(r.values())[0]) for r in dbfread.DBF(sys.argv[1])]\" '" +
                                                 table.string() + "'"));
    for (std::string line; std::getline(lines, line);) values.push_back(line);
    return values;
}

// The first value of every line after the header of a CSV output framed in quotes.
std::vector<std::string> firstCsvValues(const fs::path& csv) {
    std::vector<std::string> values;
    std::istringstream lines(readAll(csv));
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 2 && line[0] == '"') values.push_back(line.substr(1, line.find('"', 1) - 1));
    }
    return values;
}

// Whether `values` are the names of letter 1 to `count`, in rising order.
std::string checkNames(const std::vector<std::string>& values, char letter, int count) {
    if (static_cast<int>(values.size()) != count)
        return std::to_string(values.size()) + " records instead of " + std::to_string(count);
    char name[32];
    for (int i = 1; i <= count; ++i) {
        std::snprintf(name, sizeof name, "%c%06d", letter, i);
        if (values[static_cast<size_t>(i - 1)] != name)
            return "record " + std::to_string(i) + " is " + values[static_cast<size_t>(i - 1)] + ", not " + name;
    }
    return {};
}

// Settings that append to an existing output instead of overwriting it.
std::string appending(const Keys& keys) {
    std::string text = batch_test::settings(keys);
    const std::string over = "FileHandling=overwrite";
    text.replace(text.find(over), over.size(), "FileHandling=append");
    return text;
}

const Keys kSortByName = {{"SortConditionUse", "yes"}, {"SortConditionGroup", "NAME"}};
const Keys kDbfIn = {{"FileFormatIn", "dbf"}, {"CharacterSetIn", "ansi"}};
const Keys kCsvOut = {{"FileFormatOut", "csv"},      {"CharacterSetOut", "ansi"}, {"CsvSeparatorOut", "semi"},
                      {"CsvFieldFrameOut", "string"}, {"HeaderLineOut", "yes"},    {"DecimalSeparatorOut", "dot"}};

}  // namespace

// Two batches sort into one folder at the same time, text into tables (index over the output
// and the rewrite table) and tables into text (index over the input): each output holds its
// own records in order, and no file of either run stays behind.
TEST(OutputFiles, TwoCopiesSortingIntoOneFolderKeepTheirOwnRecordsAndLeaveNothing) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program is not built or python3-dbfread is missing";
    const fs::path dir = mirvano_test::temp_dir("two-copies");
    const int count = 30000;
    writeAll(dir / "a.csv", namesCsv('a', count));
    writeAll(dir / "b.csv", namesCsv('b', count));
    writeAll(dir / "todbf.mcf", batch_test::settings(kSortByName + batch_test::kCsvIn + batch_test::kDbfOut));
    writeAll(dir / "tocsv.mcf", batch_test::settings(kSortByName + kDbfIn + kCsvOut));
    fs::create_directories(dir / "home");
    const std::set<std::string> before = namesIn(dir);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        struct Step {
            const char* job;
            const char* ext;
        };
        for (const Step step : {Step{"todbf.mcf", ".dbf"}, Step{"tocsv.mcf", ".csv"}}) {
            SCOPED_TRACE(step.job);
            const std::string in = step.ext == std::string(".dbf") ? ".csv" : ".dbf";
            const std::string out = step.ext == std::string(".dbf") ? ".dbf" : "2.csv";
            const pid_t a = batch_test::start(
                batch_test::batchCommand(dir, "a" + in, "a" + out, step.job, false, dir / "home" / "a.log"));
            const pid_t b = batch_test::start(
                batch_test::batchCommand(dir, "b" + in, "b" + out, step.job, false, dir / "home" / "b.log"));
            EXPECT_EQ(batch_test::finish(a), 0) << readAll(dir / "home" / "a.log");
            EXPECT_EQ(batch_test::finish(b), 0) << readAll(dir / "home" / "b.log");
            for (const char letter : {'a', 'b'}) {
                const fs::path output = dir / (std::string(1, letter) + out);
                const auto values = step.ext == std::string(".dbf") ? firstValues(output) : firstCsvValues(output);
                EXPECT_EQ(checkNames(values, letter, count), "") << output;
            }
        }
        std::set<std::string> expected = before;
        for (const char* made : {"a.dbf", "b.dbf", "a2.csv", "b2.csv"}) expected.insert(made);
        EXPECT_EQ(namesIn(dir), expected);
    }
}

// A run refused before its first record leaves no output that was not there before, and an
// output it would have appended to as it was; a run whose filter passes no record writes
// the output with its header alone.
TEST(OutputFiles, ARunRefusedBeforeItsFirstRecordLeavesNoNewOutput) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program is not built or python3-dbfread is missing";
    const Keys refused = {{"RecordFilterUse", "yes"}, {"RecordFilterPhrase", "NUM >"}};
    const Keys none = {{"RecordFilterUse", "yes"}, {"RecordFilterPhrase", "NUM > 5"}};
    struct Case {
        const char* what;
        Keys keys;
        const char* output;
        const char* old;       // the output's bytes before the run, nullptr: none
        bool ok;               // the batch ends with status 0
        const char* expected;  // the output's bytes after the run, nullptr: no output
        bool append = false;
    };
    const Case cases[] = {
        {"refused filter, new CSV", refused + kCsvOut, "new.csv", nullptr, false, nullptr},
        {"refused filter, new table", refused + batch_test::kDbfOut, "new.dbf", nullptr, false, nullptr},
        {"refused filter, CSV replaced", refused + kCsvOut, "old.csv", "old\r\n", false, "old\r\n"},
        {"refused filter, CSV appended to", refused + kCsvOut, "old.csv", "old\r\n", false, "old\r\n", true},
        {"refused filter, CSV without its last line end appended to", refused + kCsvOut, "old.csv", "old", false, "old",
         true},
        {"refused filter, CSV ending in the end-of-file byte appended to", refused + kCsvOut, "old.csv", "old\r\n\x1A",
         false, "old\r\n\x1A", true},
        {"no record passes, new CSV", none + kCsvOut, "new.csv", nullptr, true, "\"NAME\";NUM\r\n"},
        {"no record passes, new table", none + batch_test::kDbfOut, "new.dbf", nullptr, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = mirvano_test::temp_dir("refused-run");
        writeAll(dir / "in.csv", "NAME;NUM\r\n\"x\";1\r\n\"y\";2\r\n");
        if (c.old) writeAll(dir / c.output, c.old);
        writeAll(dir / "job.mcf", c.append ? appending(c.keys + batch_test::kCsvIn)
                                           : batch_test::settings(c.keys + batch_test::kCsvIn));
        EXPECT_EQ(batch_test::runBatch(dir, "in.csv", c.output, (dir / "job.mcf").string()) == 0, c.ok)
            << readAll(dir / "log");
        if (!c.expected) {
            EXPECT_FALSE(fs::exists(dir / c.output)) << readAll(dir / c.output);
        } else if (fs::path(c.output).extension() == ".dbf") {
            EXPECT_EQ(firstValues(dir / c.output), std::vector<std::string>{});
            EXPECT_NE(batch_test::dbfread(dir / c.output).find("('NAME', 'C'"), std::string::npos);
        } else {
            EXPECT_EQ(readAll(dir / c.output), c.expected);
        }
        std::set<std::string> expected{"home", "in.csv", "job.mcf", "log"};
        if (c.expected) expected.insert(c.output);
        EXPECT_EQ(namesIn(dir), expected) << "no other file";
    }
}

// A file size limit (`ulimit -f`) the output passes fails the run as a full disk does: the process
// is not ended by the signal such a write raises, it says why, takes back what it wrote and
// leaves no file of its own.
TEST(OutputFiles, AFileSizeLimitFailsTheRunWithAMessage) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program is not built or python3-dbfread is missing";
    std::string input = "NAME;NUM\r\n";
    for (int i = 0; i < 4000; ++i) input += "\"name " + std::to_string(i) + "\";" + std::to_string(i) + "\r\n";
    struct Case {
        const char* what;
        const char* output;
        const char* old;  // the output's bytes before the run, nullptr: none
        bool append = false;
    };
    const Case cases[] = {
        {"new CSV", "new.csv", nullptr},
        {"CSV replaced", "old.csv", "old\r\n"},
        {"CSV appended to", "old.csv", "old\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = mirvano_test::temp_dir("size-limit");
        writeAll(dir / "in.csv", input);
        if (c.old) writeAll(dir / c.output, c.old);
        writeAll(dir / "job.mcf", c.append ? appending(kCsvOut + batch_test::kCsvIn)
                                           : batch_test::settings(kCsvOut + batch_test::kCsvIn));
        // 16 KiB: the input (over 50 KiB) and the settings file are read, the output passes it.
        const int status = std::system(
            batch_test::batchCommand(dir, "in.csv", c.output, (dir / "job.mcf").string(), false, {}, "ulimit -f 16;")
                .c_str());
        const std::string log = readAll(dir / "log");
        // The shell tells a program a signal ended as 128 + the signal.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_GT(WEXITSTATUS(status), 0) << log;
        EXPECT_LT(WEXITSTATUS(status), 128) << "ended by a signal\n" << log;
        EXPECT_NE(log.find("error: "), std::string::npos) << log;
        if (c.old)
            EXPECT_EQ(readAll(dir / c.output), c.old);
        else
            EXPECT_FALSE(fs::exists(dir / c.output));
        std::set<std::string> expected{"home", "in.csv", "job.mcf", "log"};
        if (c.old) expected.insert(c.output);
        EXPECT_EQ(namesIn(dir), expected) << "no other file";
    }
}

// An append to a text file whose last line has no line end begins on a line of its own: CR LF
// in the output's character set goes first (none after a byte-order mark alone, nor after a
// last CR or LF), and Python's csv module reads the old record and the new one apart. The
// end-of-file byte that DOS programs write behind the last line gives its place to the
// records appended, and a UTF-16 file cut inside a character has it completed, so that every
// record appended is read as written.
TEST(OutputFiles, AnAppendToATextFileBeginsOnALineOfItsOwn) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program is not built or python3-dbfread is missing";
    const fs::path dir = mirvano_test::temp_dir("append-line-end");
    const auto utf16 = [](const std::string& ascii) {
        std::string out;
        for (char c : ascii) out += std::string{c, '\0'};
        return out;
    };
    const Keys csv = {{"FileFormatOut", "csv"}, {"CsvSeparatorOut", "semi"}, {"CsvFieldFrameOut", "string"}};
    const Keys ansi = csv + Keys{{"CharacterSetOut", "ansi"}, {"HeaderLineOut", "no"}};
    const Keys unicode = csv + Keys{{"CharacterSetOut", "unicode"}, {"HeaderLineOut", "no"}};
    const Keys header = csv + Keys{{"CharacterSetOut", "ansi"}, {"HeaderLineOut", "yes"}};
    const struct {
        const char* what;
        Keys keys;
        std::string old, appended;
        const char* encoding;  // as Python's csv module reads the output
        const char* records;   // the records it reads
    } cases[] = {
        {"no last line end", ansi, "\"old\";1", "\"old\";1\r\n\"new\";2\r\n", "cp1252", "[['old', '1'], ['new', '2']]"},
        {"a last CR LF", ansi, "\"old\";1\r\n", "\"old\";1\r\n\"new\";2\r\n", "cp1252", "[['old', '1'], ['new', '2']]"},
        {"a last LF", ansi, "\"old\";1\n", "\"old\";1\n\"new\";2\r\n", "cp1252", "[['old', '1'], ['new', '2']]"},
        {"a header line after the empty line", header, "\"old\";1", "\"old\";1\r\n\r\n\"NAME\";N\r\n\"new\";2\r\n", "cp1252",
         "[['old', '1'], [], ['NAME', 'N'], ['new', '2']]"},
        {"UTF-16", unicode, "\xFF\xFE" + utf16("\"old\";1"), "\xFF\xFE" + utf16("\"old\";1\r\n\"new\";2\r\n"), "utf-16",
         "[['old', '1'], ['new', '2']]"},
        {"UTF-16, a byte-order mark alone", unicode, "\xFF\xFE", "\xFF\xFE" + utf16("\"new\";2\r\n"), "utf-16",
         "[['new', '2']]"},
        {"the end-of-file byte behind the last line", ansi, "\"old\";1\r\n\x1A", "\"old\";1\r\n\"new\";2\r\n", "cp1252",
         "[['old', '1'], ['new', '2']]"},
        {"... behind a last line without its end", ansi, "\"old\";1\x1A", "\"old\";1\r\n\"new\";2\r\n", "cp1252",
         "[['old', '1'], ['new', '2']]"},
        {"... in UTF-16", unicode, "\xFF\xFE" + utf16("\"old\";1\r\n\x1A"), "\xFF\xFE" + utf16("\"old\";1\r\n\"new\";2\r\n"),
         "utf-16", "[['old', '1'], ['new', '2']]"},
        {"UTF-16 cut inside its last character", unicode, "\xFF\xFE" + utf16("\"old\";1") + "2",
         "\xFF\xFE" + utf16("\"old\";12\r\n\"new\";2\r\n"), "utf-16", "[['old', '12'], ['new', '2']]"},
    };
    writeAll(dir / "in.csv", "NAME;N\r\n\"new\";2\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(dir / "out.csv", c.old);
        writeAll(dir / "job.mcf", appending(c.keys + batch_test::kCsvIn));
        EXPECT_EQ(batch_test::runBatch(dir, "in.csv", "out.csv", (dir / "job.mcf").string()), 0) << readAll(dir / "log");
        EXPECT_EQ(readAll(dir / "out.csv"), c.appended);
        EXPECT_EQ(batch_test::command(std::string("/usr/bin/python3 -c \"import csv,sys\n"
                                                  "print(list(csv.reader(open(sys.argv[1],encoding='") +
                                      c.encoding + "',newline=''),delimiter=';')))\" '" + (dir / "out.csv").string() + "'"),
                  std::string(c.records) + "\n");
    }
}

// Replacing an output as the user who runs the batch: through a symbolic link to its target,
// keeping the old file's permissions; a write-protected file and a file in a folder that
// takes no new file are refused with a message, and the old output stays as it was. Run as
// an unprivileged user, as permissions do not bind the superuser.
TEST(OutputFiles, AnOutputIsReplacedThroughItsLinkWithItsPermissionsOrRefusedWithAMessage) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program is not built or python3-dbfread is missing";
    const bool root = ::geteuid() == 0;
    const uid_t nobody = 65534;
    std::string prefix;
    if (root) {
        prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
        if (std::system((prefix + " test -x '" + batch_test::program().string() + "'").c_str()) != 0)
            GTEST_SKIP() << "running as root, and the unprivileged user 65534 cannot run " << batch_test::program()
                         << " through setpriv";
    }
    const fs::path dir = mirvano_test::temp_dir("replace-output");
    auto own = [&](const fs::path& p, fs::perms mode) {
        fs::permissions(p, mode);
        if (root) {
            EXPECT_EQ(::chown(p.c_str(), nobody, nobody), 0) << p;
        }
    };
    own(dir, fs::perms::all);
    writeAll(dir / "in.csv", "NAME;NUM\r\n\"x\";1\r\n");
    fs::permissions(dir / "in.csv", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directories(dir / "home");
    own(dir / "home", fs::perms::all);
    const std::string newCsv = "\"NAME\";NUM\r\n\"x\";1\r\n";
    using P = fs::perms;
    struct Case {
        const char* what;
        const char* output;     // the name the batch is given
        const char* file;       // the file that holds the output
        P mode;                 // the old file's permissions
        P folderMode;           // its folder's
        bool replaced;
        const char* message;    // in the log when refused
    };
    const P rw = P::owner_read | P::owner_write;
    const Case cases[] = {
        {"CSV through a symbolic link", "link.csv", "real/out.csv", rw | P::group_read | P::others_read, P::all, true, ""},
        {"table through a symbolic link", "link.dbf", "real/out.dbf", rw | P::group_read | P::others_read, P::all, true, ""},
        {"permissions kept", "kept/kept.csv", "kept/kept.csv", rw | P::group_read, P::all, true, ""},
        {"write-protected file", "ro/ro.csv", "ro/ro.csv", P::owner_read | P::group_read, P::all, false,
         "is write-protected"},
        {"folder without write permission", "locked/out.csv", "locked/out.csv", P::all, P::owner_read | P::owner_exec,
         false, "No temporary file can be created in the folder "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir / c.file;
        const fs::path folder = file.parent_path();
        fs::create_directories(folder);
        own(folder, P::all);
        const bool table = file.extension() == ".dbf";
        const std::string old = "old\r\n";
        writeAll(file, old);
        own(file, c.mode);
        if (dir / c.output != file) fs::create_symlink(fs::path(c.file), dir / c.output);
        own(folder, c.folderMode);
        writeAll(dir / "job.mcf", batch_test::settings(batch_test::kCsvIn + (table ? batch_test::kDbfOut : kCsvOut)));
        const int status = std::system(
            batch_test::batchCommand(dir, "in.csv", c.output, (dir / "job.mcf").string(), false, {}, prefix).c_str());
        const std::string log = readAll(dir / "log");
        fs::permissions(folder, P::all);
        EXPECT_EQ(batch_test::exitStatus(status) == 0, c.replaced) << log;
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(static_cast<P>(st.st_mode & 07777), c.mode);
        if (root) {
            EXPECT_EQ(st.st_uid, nobody);
        }
        if (dir / c.output != file) {
            EXPECT_TRUE(fs::is_symlink(dir / c.output));
        }
        if (!c.replaced) {
            EXPECT_EQ(readAll(file), old);
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
            EXPECT_NE(log.find(c.message == std::string("is write-protected") ? (dir / c.output).string() : folder.string()),
                      std::string::npos)
                << log;
        } else if (table) {
            EXPECT_EQ(firstValues(file), std::vector<std::string>{"x"});
        } else {
            EXPECT_EQ(readAll(file), newCsv);
        }
        for (const fs::path& place : {dir, folder})
            for (const auto& e : fs::directory_iterator(place))
                EXPECT_EQ(e.path().filename().string().find("~mirvano"), std::string::npos) << e.path();
    }
}

// Appending needs no new file in the output's folder, but sorting a table does: where the
// folder takes none, the run says which folder, and the output stays as it was.
TEST(OutputFiles, ASortWhoseFolderTakesNoFileNamesTheFolder) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program is not built or python3-dbfread is missing";
    const bool root = ::geteuid() == 0;
    const std::string prefix = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
    if (root && std::system((prefix + " test -x '" + batch_test::program().string() + "'").c_str()) != 0)
        GTEST_SKIP() << "running as root, and the unprivileged user 65534 cannot run the program through setpriv";
    const fs::path dir = mirvano_test::temp_dir("sort-locked");
    writeAll(dir / "in.csv", "NAME;NUM\r\n\"b\";2\r\n\"a\";1\r\n");
    writeAll(dir / "new.mcf", batch_test::settings(batch_test::kCsvIn + batch_test::kDbfOut));
    ASSERT_EQ(batch_test::runBatch(dir, "in.csv", "in.dbf", (dir / "new.mcf").string()), 0) << readAll(dir / "log");
    writeAll(dir / "append.mcf", appending(kSortByName + kDbfIn + kCsvOut));
    fs::create_directories(dir / "locked");
    writeAll(dir / "locked" / "out.csv", "old\r\n");
    fs::permissions(dir / "locked" / "out.csv", fs::perms::all);
    for (const fs::path& p : {dir, dir / "home"}) fs::permissions(p, fs::perms::all);
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
    const int status = std::system(batch_test::batchCommand(dir, "in.dbf", "locked/out.csv",
                                                            (dir / "append.mcf").string(), false, {}, prefix)
                                       .c_str());
    const std::string log = readAll(dir / "log");
    fs::permissions(dir / "locked", fs::perms::all);
    EXPECT_NE(batch_test::exitStatus(status), 0) << log;
    EXPECT_NE(log.find("No temporary file can be created in the folder " + (dir / "locked").string()),
              std::string::npos)
        << log;
    EXPECT_EQ(readAll(dir / "locked" / "out.csv"), "old\r\n");
    EXPECT_EQ(namesIn(dir / "locked"), std::set<std::string>{"out.csv"});
}

// Overwritten by the superuser, a file keeps the owner it had; a write-protected one (0444) is
// replaced too, as `cp` run by root replaces it, and keeps its mode.
TEST(OutputFiles, AFileReplacedByTheSuperuserKeepsItsOwner) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program is not built or python3-dbfread is missing";
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file to another user";
    const fs::path dir = mirvano_test::temp_dir("replace-owner");
    writeAll(dir / "in.csv", "NAME;NUM\r\n\"x\";1\r\n");
    writeAll(dir / "job.mcf", batch_test::settings(batch_test::kCsvIn + kCsvOut));
    for (const fs::perms mode : {fs::perms::owner_read | fs::perms::owner_write,
                                 fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read}) {
        SCOPED_TRACE(static_cast<unsigned>(mode));
        fs::remove(dir / "out.csv");
        writeAll(dir / "out.csv", "old\r\n");
        ASSERT_EQ(::chown((dir / "out.csv").c_str(), 65534, 65534), 0);
        fs::permissions(dir / "out.csv", mode);
        ASSERT_EQ(batch_test::runBatch(dir, "in.csv", "out.csv", (dir / "job.mcf").string()), 0) << readAll(dir / "log");
        EXPECT_EQ(readAll(dir / "log").find("error"), std::string::npos) << readAll(dir / "log");
        struct stat st {};
        ASSERT_EQ(::stat((dir / "out.csv").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
        EXPECT_EQ(st.st_mode & 07777, static_cast<unsigned>(mode));
        EXPECT_EQ(readAll(dir / "out.csv"), "\"NAME\";NUM\r\n\"x\";1\r\n");
    }
}

// A sorted append rewrites the table in key order: through a link, the table it leads to is
// rewritten, with its permissions, and the link stays.
TEST(OutputFiles, ASortedAppendThroughALinkRewritesTheTableItLeadsTo) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program is not built or python3-dbfread is missing";
    const fs::path dir = mirvano_test::temp_dir("sorted-append-link");
    fs::create_directories(dir / "real");
    fs::create_symlink("real/out.dbf", dir / "link.dbf");
    writeAll(dir / "in.csv", "NAME;NUM\r\n\"c\";3\r\n\"a\";1\r\n");
    writeAll(dir / "more.csv", "NAME;NUM\r\n\"b\";2\r\n");
    writeAll(dir / "new.mcf", batch_test::settings(batch_test::kCsvIn + batch_test::kDbfOut));
    writeAll(dir / "append.mcf", appending(kSortByName + batch_test::kCsvIn + batch_test::kDbfOut));
    ASSERT_EQ(batch_test::runBatch(dir, "in.csv", "link.dbf", (dir / "new.mcf").string()), 0) << readAll(dir / "log");
    fs::permissions(dir / "real" / "out.dbf", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(batch_test::runBatch(dir, "more.csv", "link.dbf", (dir / "append.mcf").string()), 0)
        << readAll(dir / "log");
    EXPECT_TRUE(fs::is_symlink(dir / "link.dbf"));
    EXPECT_EQ(firstValues(dir / "real" / "out.dbf"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(fs::status(dir / "real" / "out.dbf").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(namesIn(dir / "real"), std::set<std::string>{"out.dbf"});
}

// In a sticky folder (the system's temporary folder) only a file's owner, the folder's owner
// or a privileged process may rename over a file. Another user's output there, writable or
// not, is refused before the first record, naming the file and the folder's rule: a
// replacement of a text file or a table, and a sorted append, which puts a sorted copy in the
// table's place. Run as an unprivileged user, as the rule does not bind the superuser.
TEST(OutputFiles, AnotherUsersOutputInAStickyFolderIsRefusedBeforeTheFirstRecord) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program is not built or python3-dbfread is missing";
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can make a file of another user to test with";
    const std::string prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    if (std::system((prefix + " test -x '" + batch_test::program().string() + "'").c_str()) != 0)
        GTEST_SKIP() << "the unprivileged user 65534 cannot run the program through setpriv";
    const fs::path dir = mirvano_test::temp_dir("sticky-folder");
    fs::permissions(dir, fs::perms::all);
    writeAll(dir / "in.csv", "NAME;NUM\r\n\"x\";1\r\n");
    fs::permissions(dir / "in.csv", fs::perms::all);
    fs::create_directories(dir / "home");
    ASSERT_EQ(::chown((dir / "home").c_str(), 65534, 65534), 0);
    const fs::path sticky = dir / "shared";
    fs::create_directories(sticky);
    fs::permissions(sticky, fs::perms::all | fs::perms::sticky_bit);
    // The superuser's table, made by a run of his own.
    writeAll(dir / "new.mcf", batch_test::settings(batch_test::kCsvIn + batch_test::kDbfOut));
    ASSERT_EQ(batch_test::runBatch(dir, "in.csv", "shared/out.dbf", (dir / "new.mcf").string()), 0) << readAll(dir / "log");
    writeAll(sticky / "out.csv", "old\r\n");
    for (const char* f : {"out.dbf", "out.csv"}) fs::permissions(sticky / f, fs::perms::all);
    fs::permissions(dir / "log", fs::perms::all);
    const struct {
        const char* what;
        const char* output;
        std::string settings;
    } cases[] = {
        {"CSV replaced", "shared/out.csv", batch_test::settings(batch_test::kCsvIn + kCsvOut)},
        {"table replaced", "shared/out.dbf", batch_test::settings(batch_test::kCsvIn + batch_test::kDbfOut)},
        {"table appended, sorted", "shared/out.dbf", appending(kSortByName + batch_test::kCsvIn + batch_test::kDbfOut)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeAll(dir / "job.mcf", c.settings);
        fs::permissions(dir / "job.mcf", fs::perms::all);
        const std::string before = readAll(dir / c.output);
        const int status = std::system(
            batch_test::batchCommand(dir, "in.csv", c.output, (dir / "job.mcf").string(), false, {}, prefix).c_str());
        const std::string log = readAll(dir / "log");
        EXPECT_NE(batch_test::exitStatus(status), 0) << log;
        EXPECT_NE(log.find("error: The output file " + (dir / c.output).string() + " belongs to another user, and in the folder " +
                           sticky.string() + " only a file's owner may replace it"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Transfere of the data"), std::string::npos) << "refused only after the records: " << log;
        EXPECT_EQ(readAll(dir / c.output), before);
        EXPECT_EQ(namesIn(sticky), (std::set<std::string>{"out.csv", "out.dbf"}));
    }
}

// A link another user planted in a shared sticky folder for the name a run of the superuser
// writes, the file itself or a folder on its way, is not followed, as the system does not
// follow it: the file it leads to stays as it is, and nothing is created where it leads.
TEST(OutputFiles, ALinkAnotherUserPlantedInAStickyFolderIsNotWrittenThrough) {
    if (!batch_test::ready()) GTEST_SKIP() << "the program is not built or python3-dbfread is missing";
    if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can make a link of another user to test with";
    const mirvano_test::KernelLinkProtectionOff kernel;
    RecordProperty("kernel", kernel.said());
    std::cout << "[   NOTE   ] ran with " << kernel.said() << std::endl;
    if (!kernel.off()) GTEST_SKIP() << kernel.said();
    const fs::path dir = mirvano_test::temp_dir("planted-output");
    writeAll(dir / "in.csv", "NAME;NUM\r\n\"x\";1\r\n");
    writeAll(dir / "victim", "keep\n");
    // A folder only root may enter, holding a file of its own.
    const fs::path inner = dir / "inner";
    fs::create_directories(inner);
    fs::permissions(inner, fs::perms::owner_all);
    writeAll(inner / "out.csv", "precious\n");
    const fs::path shared = dir / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    fs::create_symlink(inner, shared / "d");
    ASSERT_EQ(::lchown((shared / "d").c_str(), 65534, 65534), 0);
    std::set<std::string> made{"d"};
    const struct {
        std::string name;  // below the sticky folder
        bool dbf;
    } cases[] = {{"out.csv", false}, {"out.dbf", true}, {"d/out.csv", false}, {"d/new.csv", false}, {"d/new.dbf", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.name.find('/') == std::string::npos) {
            fs::create_symlink(dir / "victim", shared / c.name);
            ASSERT_EQ(::lchown((shared / c.name).c_str(), 65534, 65534), 0);
            made.insert(c.name);
        }
        writeAll(dir / "job.mcf", batch_test::settings(batch_test::kCsvIn + (c.dbf ? batch_test::kDbfOut : kCsvOut)));
        const int status = batch_test::runBatch(dir, "in.csv", (shared / c.name).string(), (dir / "job.mcf").string());
        const std::string log = readAll(dir / "log");
        EXPECT_NE(status, 0) << log;
        EXPECT_NE(log.find("error: Error when writing the file " + (shared / c.name).string() + " (Permission denied)"),
                  std::string::npos)
            << log;
        EXPECT_EQ(readAll(dir / "victim"), "keep\n");
        EXPECT_EQ(readAll(inner / "out.csv"), "precious\n");
        EXPECT_EQ(namesIn(inner), (std::set<std::string>{"out.csv"})) << "the run made a file where the link leads";
        for (const std::string& link : made) EXPECT_TRUE(fs::is_symlink(shared / link)) << link;
        EXPECT_EQ(namesIn(shared), made) << "the run left a file beside the link";
    }
}

namespace {

// `mirvano in out job` between two lines the shell writes into `stream`, which the shell opens
// on dir/log with `redirect` (">" or ">>"), run in `dir` with its own home; standard error goes
// to dir/err. `limit` (where not empty) is the program's file size limit, as `ulimit -f` takes it.
int betweenShellLines(const fs::path& dir, int stream, const std::string& redirect, const std::string& out,
                      const std::string& job, const std::string& input = "in.csv", const std::string& limit = {}) {
    fs::create_directories(dir / "home");
    const std::string to = " >&" + std::to_string(stream);
    const std::string run = "env -u XDG_RUNTIME_DIR HOME='" + (dir / "home").string() + "' QT_QPA_PLATFORM=offscreen '" +
                            batch_test::program().string() + "' '" + input + "' '" + out + "' '" + job + "' 2>err";
    const std::string cmd = "cd '" + dir.string() + "' && { echo before" + to + "; " +
                            (limit.empty() ? run : "(ulimit -f " + limit + " && exec " + run + ")") +
                            "; echo $? >status; echo after" + to + "; } " + std::to_string(stream) + redirect + "log";
    if (std::system(cmd.c_str()) != 0) return -1;
    return std::stoi(readAll(dir / "status"));
}

}  // namespace

// The batch's own stream as its output where the shell opened a file for it (`> log`, `>> log`,
// `3>> log`): the records go through that stream at its offset, between the shell's lines, in
// either file handling; the file is neither replaced nor opened a second time. A table (which
// is made beside its place and put there) is refused as on a pipe, and a run that fails leaves
// the file as the shell left it.
TEST(OutputFiles, AStreamThatHoldsAFileTakesTheRecordsBetweenTheShellsLines) {
    if (!fs::exists(batch_test::program())) GTEST_SKIP() << "the program is not built: " << batch_test::program();
    const fs::path dir = mirvano_test::temp_dir("stream-output");
    writeAll(dir / "in.csv", "NAME;NUM\r\n\"x\";1\r\n");
    writeAll(dir / "big.csv", namesCsv('b', 20000));
    writeAll(dir / "over.mcf", batch_test::settings(batch_test::kCsvIn + kCsvOut));
    writeAll(dir / "append.mcf", appending(batch_test::kCsvIn + kCsvOut));
    writeAll(dir / "table.mcf", batch_test::settings(batch_test::kCsvIn + batch_test::kDbfOut));
    // A table's name that leads to the stream: /dev/stdout itself is refused by its ending.
    fs::create_symlink("/dev/stdout", dir / "std.dbf");
    const std::string csv = "\r\n\"NAME\";NUM\r\n\"x\";1\r\n";  // a blank line parts it from the text before
    struct Case {
        const char* what;
        int stream;
        const char* redirect;
        const char* output;
        const char* job;
        const char* input;
        const char* limit;
        const char* error;  // "" where the records are written
    } cases[] = {
        {"> log, overwriting", 1, ">", "/dev/stdout", "over.mcf", "in.csv", "", ""},
        {">> log, overwriting", 1, ">>", "/dev/stdout", "over.mcf", "in.csv", "", ""},
        {"> log, appending", 1, ">", "/dev/stdout", "append.mcf", "in.csv", "", ""},
        {">> log, appending", 1, ">>", "/dev/stdout", "append.mcf", "in.csv", "", ""},
        {"3>> log as /dev/fd/3", 3, ">>", "/dev/fd/3", "over.mcf", "in.csv", "", ""},
        {"3> log as /proc/self/fd/3", 3, ">", "/proc/self/fd/3", "append.mcf", "in.csv", "", ""},
        {"a table", 1, ">>", "std.dbf", "table.mcf", "in.csv", "", "(it is not a plain file)"},
        {"a run that fails past the file size limit", 1, ">>", "/dev/stdout", "over.mcf", "big.csv", "64",
         "error: Error when writing the file /dev/stdout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string old = "old\n";
        writeAll(dir / "log", old);
        const int status = betweenShellLines(dir, c.stream, c.redirect, c.output, c.job, c.input, c.limit);
        const std::string err = readAll(dir / "err");
        const std::string kept = std::string(c.redirect) == ">>" ? old : "";
        if (*c.error) {
            EXPECT_EQ(status, 2) << err;
            EXPECT_NE(err.find(c.error), std::string::npos) << err;
            EXPECT_EQ(readAll(dir / "log"), kept + "before\nafter\n");
        } else {
            EXPECT_EQ(status, 0) << err;
            EXPECT_EQ(readAll(dir / "log"), kept + "before\n" + csv + "after\n");
        }
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().find("~mirvano"), std::string::npos) << e.path();
    }
}

// Where the stream is a pipe or a terminal, the output is refused before its first record, in
// either file handling: nothing can be taken back from them.
TEST(OutputFiles, AStreamThatIsAPipeOrATerminalIsRefused) {
    if (!fs::exists(batch_test::program())) GTEST_SKIP() << "the program is not built: " << batch_test::program();
    const fs::path dir = mirvano_test::temp_dir("stream-pipe");
    writeAll(dir / "in.csv", "NAME;NUM\r\n\"x\";1\r\n");
    writeAll(dir / "over.mcf", batch_test::settings(batch_test::kCsvIn + kCsvOut));
    writeAll(dir / "append.mcf", appending(batch_test::kCsvIn + kCsvOut));
    fs::create_directories(dir / "home");
    const bool haveScript = std::system("script --version >/dev/null 2>&1") == 0;
    for (const char* job : {"over.mcf", "append.mcf"}) {
        SCOPED_TRACE(job);
        const std::string run = "cd '" + dir.string() + "' && env -u XDG_RUNTIME_DIR HOME='" + (dir / "home").string() +
                                "' QT_QPA_PLATFORM=offscreen '" + batch_test::program().string() + "' in.csv /dev/stdout " +
                                job;
        const std::string refused = "Error when writing the file /dev/stdout (it is not a plain file)";
        const int piped = std::system(("bash -c '" + run + " 2>err | cat >piped; exit ${PIPESTATUS[0]}'").c_str());
        EXPECT_EQ(batch_test::exitStatus(piped), 2);
        EXPECT_NE(readAll(dir / "err").find(refused), std::string::npos) << readAll(dir / "err");
        EXPECT_EQ(readAll(dir / "piped"), "");
        if (!haveScript) {
            std::cout << "[  SKIPPED ] the terminal: util-linux's script is missing to give the program one\n";
            continue;
        }
        const std::string shown = batch_test::command("script -qec \"" + run + "\" /dev/null; echo status $?");
        EXPECT_NE(shown.find(refused), std::string::npos) << shown;
        EXPECT_NE(shown.find("status 2"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("\"NAME\""), std::string::npos) << shown;
    }
}
