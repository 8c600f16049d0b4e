// The code pages of a table: the one its language-driver byte or its ".cpg" file names, and
// the one its text is handed over in.
#include <filesystem>
#include <string>

#include "platform/db/cpgfile.h"
#include "platform/db/dbserver.h"
#include "platform/db/dbserverimpl.h"

namespace db {
namespace {

// Language-driver bytes that mark an OEM (DOS) table, with their code page.
unsigned oemCodePage(uint8_t ldid) {
    switch (ldid) {
    case 0x01: case 0x09: case 0x0B: case 0x0D: case 0x0F: case 0x11: case 0x15: case 0x18: case 0x19:
    case 0x1B:
        return 437;
    case 0x02: case 0x0A: case 0x0E: case 0x10: case 0x12: case 0x14: case 0x16: case 0x1A: case 0x1D:
    case 0x25: case 0x37:
        return 850;
    case 0x08: case 0x17: case 0x66: return 865;
    case 0x1C: case 0x6C: return 863;
    case 0x1F: case 0x22: case 0x23: case 0x40: case 0x64: return 852;
    case 0x24: return 860;
    case 0x26: case 0x65: return 866;
    case 0x67: return 861;
    case 0x6A: case 0x86: return 737;
    case 0x87: return 852;
    case 0x6B: case 0x88: return 857;
    default: return 0;
    }
}

// Whether the language-driver byte names a code page we read: an OEM page, a Windows page,
// or ANSI 1252 (0x03, 0x57 to 0x59); 0 names none.
bool knownLanguageDriver(uint8_t ldid) {
    switch (ldid) {
    case 0x00: case 0x03: case 0x57: case 0x58: case 0x59:
    case 0x13: case 0x7B: case 0x4D: case 0x7A: case 0x4E: case 0x79: case 0x4F: case 0x78: case 0x50: case 0x7C:
    case 0x7D: case 0x7E: case 0xC8: case 0xC9: case 0xCA: case 0xCB: case 0xCC:
        return true;
    default: return oemCodePage(ldid) != 0;
    }
}

// The DOS code pages: a table in one of them is an OEM table.
bool isOemCodePage(unsigned cp) {
    switch (cp) {
    case 437: case 720: case 737: case 775: case 850: case 852: case 855: case 857: case 858: case 860: case 861:
    case 862: case 863: case 864: case 865: case 866: case 869:
        return true;
    default: return false;
    }
}

// The code page of a table by its language-driver byte: an OEM page, a Windows page other
// than 1252, or 1252 for the ANSI bytes and for a table that names none.
unsigned tableCodePage(uint8_t ldid) {
    if (const unsigned oem = oemCodePage(ldid)) return oem;
    switch (ldid) {
    case 0x13: case 0x7B: return 932;
    case 0x4D: case 0x7A: return 936;
    case 0x4E: case 0x79: return 949;
    case 0x4F: case 0x78: return 950;
    case 0x50: case 0x7C: return 874;
    case 0x7D: return 1255;
    case 0x7E: return 1256;
    case 0xC8: return 1250;
    case 0xC9: return 1251;
    case 0xCA: return 1254;
    case 0xCB: return 1253;
    case 0xCC: return 1257;
    default: return 1252;
    }
}

}  // namespace

// The code page the language-driver byte names, or where it names none the ".cpg" file beside
// the table; whether that makes an OEM table.
void DBSERVER::Impl::readCodePage() {
    codePage = tableCodePage(ldid);
    if (ldid == 0) {
        // A table that names no code page in its header may name it in a file beside it.
        if (const std::string cpg = CpgFileFor(path); !cpg.empty()) {
            std::string text;
            std::error_code ec;
            const auto size = std::filesystem::file_size(cpg, ec);
            if (!ec && size <= 256) {
                text.resize(static_cast<size_t>(size));
                if (FILE* f = std::fopen(cpg.c_str(), "rb")) {
                    text.resize(std::fread(text.data(), 1, text.size(), f));
                    std::fclose(f);
                } else {
                    text.clear();
                }
            }
            if (const unsigned cp = CodePageOfCpg(text)) {
                codePage = cp;
                cpgFile = cpg;
            } else {
                unreadCpg = cpg;
            }
        }
    }
    ansi = !isOemCodePage(codePage);
}

rt::Value DBSERVER::INFO(int item) const {
    if (item == 25) return rt::Value(d->ansi);
    return rt::Value();
}

bool DBSERVER::isAnsi() const { return d->ansi; }
unsigned DBSERVER::CODEPAGE() const { return d->codePage; }
uint8_t DBSERVER::languageDriver() const { return d->ldid; }
int DBSERVER::unknownLanguageDriver() const { return knownLanguageDriver(d->ldid) ? -1 : d->ldid; }
std::string DBSERVER::codePageFile() const { return d->cpgFile; }
std::string DBSERVER::unreadCodePageFile() const { return d->unreadCpg; }
bool DBSERVER::recodes() const { return d->recoder.active; }

bool DBSERVER::setTextCodePage(unsigned codePage) {
    if (!d->used) return d->notOpen();
    if (codePage == d->textCodePage) return true;
    const Recoder before = d->recoder;
    const bool ok = codePage == 0 ? (d->recoder.setupForFlag(d->ansi, d->codePage), true)
                                  : d->recoder.setup(d->codePage, codePage);
    if (!ok) {
        d->recoder = before;
        return d->fail("the text of " + d->path + " cannot be recoded into code page " + std::to_string(codePage));
    }
    d->recoder.lost = before.lost;
    d->textCodePage = codePage;
    return true;
}

unsigned DBSERVER::textCodePage() const { return d->textCodePage; }
uint64_t DBSERVER::lostCharacters() const { return d->recoder.lost; }

}  // namespace db
