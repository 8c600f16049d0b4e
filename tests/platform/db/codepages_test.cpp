// The code pages a table can name, read and written as Python's codecs read and write them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "db_support.h"
#include "dbf_bytes.h"
#include "platform/db/cpgfile.h"
#include "platform/db/dbserver.h"
#include "platform/win/codepage.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

// Every code page a table's language-driver byte names, and those a ".cpg" file names in the
// forms writers use.
std::set<unsigned> codePagesTablesName() {
    std::set<unsigned> pages;
    const fs::path dir = mirvano_test::temp_dir("tablepages");
    for (int ldid = 0; ldid < 256; ++ldid) {
        const fs::path file = dir / ("t" + std::to_string(ldid) + ".dbf");
        dbtest::writeFile(file, dbf_bytes::table(0x03, static_cast<unsigned char>(ldid), {{"A", 'C', 1, 0}}, {}));
        db::DBSERVER table(file.string(), true, true);
        EXPECT_TRUE(table.USED()) << ldid;
        pages.insert(table.CODEPAGE());
    }
    for (const char* form : {"88591", "8859-2", "ISO-8859-3", "8859-4", "8859-5", "8859-6", "8859-7", "8859-8",
                             "8859-9", "8859-13", "8859-15", "KOI8-R", "KOI8-U", "CP775", "CP855", "CP869",
                             "CP1258", "CP862", "CP864"}) {
        const unsigned cp = db::CodePageOfCpg(form);
        EXPECT_NE(cp, 0u) << form;
        pages.insert(cp);
    }
    fs::remove_all(dir);
    return pages;
}

std::string pythonCodec(unsigned cp) {
    if (cp >= 28591 && cp <= 28605) return "iso8859_" + std::to_string(cp - 28590 == 13 ? 13 : cp - 28590);
    if (cp == 20866) return "koi8_r";
    if (cp == 21866) return "koi8_u";
    return "cp" + std::to_string(cp);
}

std::string utf8(std::u16string_view units) {
    std::string out;
    win::WideCharToMultiByte(win::CP_UTF8, units, out);
    return out;
}

std::string hex(std::string_view bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace

// For each code page: every byte on its own and all 256 in one text decoded, and each
// character that decodes (with Hebrew and Arabic presentation forms, which a page must not
// take for a letter and its points, and in a single-byte page the Latin-1 letters, which a
// page must not write as a byte it leaves undefined) encoded, in UTF-8 as hex, exactly as
// Python writes them.
// A byte Python leaves undefined is not compared: it reads as U+FFFD or, a byte among the C1
// controls where the page does not use that control, as the control of its value, so it
// survives a round trip.
TEST(TableCodePages, EveryCodePageReadsAndWritesAsPythonsCodecs) {
    DBTEST_REQUIRE_PYTHON("codecs");
    const std::set<unsigned> pages = codePagesTablesName();
    ASSERT_TRUE(pages.count(1255) && pages.count(737) && pages.count(857) && pages.count(28595));
    const fs::path dir = mirvano_test::temp_dir("pythonpages");
    std::ostringstream script;
    script << "import codecs\nfor cp, name in [";
    for (unsigned cp : pages)
        if (cp != win::CP_UTF8) script << "(" << cp << ",'" << pythonCodec(cp) << "'),";
    script << "]:\n"
              "    multi = codecs.lookup(name).name in ('cp932','cp949','cp950','gbk','cp936','shift_jis','euc_kr','big5')\n"
              "    whole = b'' if multi else bytes(range(256))\n"
              "    print(cp, 'whole', whole.decode(name, 'replace').encode('utf-8').hex())\n"
              "    chars = set()\n"
              "    for b in range(256):\n"
              "        try:\n"
              "            c = bytes([b]).decode(name)\n"
              "            chars.add(c)\n"
              "            print(cp, 'byte', b, c.encode('utf-8').hex())\n"
              "        except UnicodeDecodeError:\n"
              "            pass\n"
              "    for c in sorted(chars | {chr(u) for u in list(range(0xFB1D, 0xFB50)) + list(range(0xFE70, 0xFE80)) + "
              "[0x20AC, 0x05E9, 0x05C1, 0x0628, 0x0301]} | (set() if multi else {chr(u) for u in range(0xA0, 0x100)})):\n"
              "        print(cp, 'char', c.encode('utf-8').hex(), c.encode(name, 'replace').hex())\n";
    const dbtest::ToolResult py = dbtest::runPython(dir, script.str());
    ASSERT_EQ(py.status, 0) << py.out;
    std::istringstream lines(py.out);
    std::string line;
    int compared = 0;
    std::map<unsigned, int> differences;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        unsigned cp = 0;
        std::string kind;
        words >> cp >> kind;
        std::u16string units;
        if (kind == "whole") {
            std::string want;
            words >> want;
            std::string bytes;
            if (want.empty()) continue;
            for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
            ASSERT_TRUE(win::MultiByteToWideChar(cp, bytes, units));
            // Undefined bytes are not compared: Python's U+FFFD stands for whatever ours is.
            std::u16string expected;
            std::string wantBytes;
            for (size_t i = 0; i + 1 < want.size(); i += 2)
                wantBytes += static_cast<char>(std::stoi(want.substr(i, 2), nullptr, 16));
            win::MultiByteToWideChar(win::CP_UTF8, wantBytes, expected);
            ASSERT_EQ(expected.size(), units.size()) << cp << ": the 256 bytes read as " << units.size() << " characters";
            for (size_t i = 0; i < units.size(); ++i)
                if (expected[i] != u'\xFFFD' && expected[i] != units[i]) {
                    ++differences[cp];
                    ADD_FAILURE() << cp << " in one text, byte " << i << ": U+" << std::hex << int(expected[i]) << ", ours U+"
                                  << int(units[i]);
                }
        } else if (kind == "byte") {
            int b = 0;
            std::string want;
            words >> b >> want;
            ASSERT_TRUE(win::MultiByteToWideChar(cp, std::string(1, static_cast<char>(b)), units));
            if (hex(utf8(units)) != want) {
                ++differences[cp];
                ADD_FAILURE() << cp << " byte " << b << ": " << want << ", ours " << hex(utf8(units));
            }
        } else if (kind == "char" && cp == 936 && line.find(" e282ac ") != std::string::npos) {
            // Python's 936 is GBK, which lacks the euro sign Windows' 936 keeps at 0x80: ours
            // follows Windows (and glibc).
            continue;
        } else if (kind == "char") {
            std::string character, want, bytes;
            words >> character >> want;
            for (size_t i = 0; i + 1 < character.size(); i += 2)
                bytes += static_cast<char>(std::stoi(character.substr(i, 2), nullptr, 16));
            win::MultiByteToWideChar(win::CP_UTF8, bytes, units);
            std::string ours;
            ASSERT_TRUE(win::WideCharToMultiByte(cp, units, ours));
            if (hex(ours) != want) {
                ++differences[cp];
                ADD_FAILURE() << cp << " character " << character << ": " << want << ", ours " << hex(ours);
            }
        }
        ++compared;
    }
    EXPECT_GT(compared, 5000);
    fs::remove_all(dir);
}

// The forms of ".cpg" files: what GDAL, QGIS, ArcGIS and hand-made ones write.
TEST(TableCodePages, CpgTextsNameTheirCodePage) {
    const std::pair<const char*, unsigned> cases[] = {
        {"UTF-8", 65001},    {"utf8", 65001},     {"UTF-8\r\n", 65001}, {"\xEF\xBB\xBFUTF-8", 65001},
        {"CP1251", 1251},    {"1251", 1251},      {"ANSI 1251", 1251},  {"windows-1251", 1251},
        {"OEM 866", 866},    {"CP866\n", 866},    {"IBM852", 852},      {"8859-5", 28595},
        {"88591", 28591},    {"ISO-8859-2", 28592}, {"ISO88591", 28591}, {"8859-15", 28605},
        {"koi8-r", 20866},   {" 1252 ", 1252},    {"", 0},              {"LATIN-9", 0},
        {"CP99999", 0},      {"8859-12", 0},      {"1200", 0},          {"ANSI", 0},
    };
    for (const auto& [text, cp] : cases) EXPECT_EQ(db::CodePageOfCpg(text), cp) << text;
}
