// New tables: of a structure given (DBCREATE), and empty copies of a table's header
// (COPYSTRUCTURE), each written whole under a temporary name before it takes its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/db/cpgfile.h"
#include "platform/db/dbfio.h"
#include "platform/db/dbserver.h"
#include "platform/db/dbserverimpl.h"
#include "platform/db/memo.h"
#include "platform/win/filelock.h"

namespace db {
namespace {

// Validates a structure for a new dBase III table and fills in the fixed lengths.
bool checkStructure(std::vector<FieldInfo>& fields, std::string* error) {
    if (fields.empty()) {
        *error = "a table needs at least one field";
        return false;
    }
    int64_t recordLength = 1;
    std::unordered_map<std::string, int> seen;
    for (FieldInfo& f : fields) {
        f.name = upperAscii(f.name);
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(f.type)));
        if (f.name.empty() || f.name.size() > 10 || f.name.find_first_of(std::string(" \0", 2)) != std::string::npos) {
            *error = "the field name \"" + f.name + "\" is not 1 to 10 characters without blanks";
            return false;
        }
        if (!seen.emplace(f.name, 1).second) {
            *error = "the field name " + f.name + " occurs twice";
            return false;
        }
        switch (f.type) {
        case 'C':
            if (f.length < 1 || f.length > kMaxTextLength) {
                *error = "the text field " + f.name + " needs a length of 1 to " + std::to_string(kMaxTextLength);
                return false;
            }
            f.decimals = 0;
            break;
        case 'N':
        case 'F':
            // Every width a table can carry (one byte), as other writers make them: N(24,15),
            // N(5,4) for fractions written without their leading zero.
            if (f.length < 1 || f.length > kMaxNumberLength || f.decimals < 0 ||
                (f.decimals > 0 && f.decimals > f.length - 1)) {
                *error = "the numeric field " + f.name + " needs a length of 1 to " + std::to_string(kMaxNumberLength) +
                         " and room for its decimals";
                return false;
            }
            break;
        case 'D': f.length = 8; f.decimals = 0; break;
        case 'L': f.length = 1; f.decimals = 0; break;
        case 'M': f.length = 10; f.decimals = 0; break;
        default:
            *error = std::string("the field ") + f.name + " has the type \"" + f.type + "\", which a new table cannot hold";
            return false;
        }
        recordLength += f.length;
    }
    if (recordLength > kMaxRecordLength) {
        *error = "the fields are longer than a record can be (" + std::to_string(kMaxRecordLength) + " bytes)";
        return false;
    }
    if (fields.size() > static_cast<size_t>(kMaxFields)) {
        *error = "a table cannot hold more than " + std::to_string(kMaxFields) + " fields";
        return false;
    }
    return true;
}

// Writes a complete file under a temporary name beside `path`; `rename` moves it into place.
struct TempFile {
    std::string name;
    int fd = -1;
    std::string inPlace;  // the held file written in place, "" when `name` is written
    // The name the file is written under until it is moved into place.
    const std::string& writeName() const { return name.empty() ? inPlace : name; }
    bool create(const std::string& path, std::string* error) {
        // A file this process holds (a run's output or its own temporary table) is written
        // in place through the held descriptor: a rename over it would leave the lock on a
        // file that no longer has the name.
        fd = win::duplicateHeld(path, true);
        if (fd >= 0) {
            inPlace = path;
            if (::ftruncate(fd, 0) != 0) {
                *error = "cannot write " + path + ": " + io::lastError();
                return false;
            }
            return true;
        }
        name = win::runFileTemplate(path);
        // Locked before its first byte, so that no run clearing away what killed runs left
        // takes it.
        fd = win::makeHeldRunFile(name, 0);
        if (fd < 0) {
            *error = "cannot create " + path + ": " + io::lastError();
            return false;
        }
        ::fchmod(fd, 0644);
        return true;
    }
    // Reports a write the system kept back. A duplicate is closed (that flushes as well), so
    // the file stays open and locked under its temporary name until it is moved into place:
    // a run clearing away what killed runs left must not take it while it is being made.
    bool finish(std::string* error) {
        const int copy = ::dup(fd);
        if (copy < 0 || ::close(copy) != 0) {
            *error = "cannot write " + writeName() + ": " + io::lastError();
            return false;
        }
        return true;
    }
    ~TempFile() {
        if (!name.empty()) ::unlink(name.c_str());
        if (fd >= 0) ::close(fd);
    }
    bool moveTo(const std::string& path, std::string* error) {
        if (name.empty()) return true;  // written in place
        if (::rename(name.c_str(), path.c_str()) != 0) {
            *error = "cannot create " + path + ": " + io::lastError();
            return false;
        }
        name.clear();
        return true;
    }
};

// `ldid` is the language-driver byte that names the table's code page.
bool createTable(const std::string& path, std::vector<FieldInfo> fields, uint8_t ldid, std::string* error) {
    if (!checkStructure(fields, error)) return false;
    bool memo = false;
    int recordLength = 1;
    for (const FieldInfo& f : fields) {
        memo = memo || f.type == 'M';
        recordLength += f.length;
    }
    const size_t headerLength = 32 + 32 * fields.size() + 1;
    std::vector<unsigned char> header(headerLength + 1, 0);
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    header[0] = memo ? 0x83 : 0x03;
    header[1] = static_cast<unsigned char>(tm.tm_year % 256);
    header[2] = static_cast<unsigned char>(tm.tm_mon + 1);
    header[3] = static_cast<unsigned char>(tm.tm_mday);
    io::putLe16(&header[8], static_cast<uint16_t>(headerLength));
    io::putLe16(&header[10], static_cast<uint16_t>(recordLength));
    header[29] = ldid;
    for (size_t i = 0; i < fields.size(); ++i) {
        unsigned char* d = &header[32 + 32 * i];
        std::memcpy(d, fields[i].name.data(), fields[i].name.size());
        d[11] = static_cast<unsigned char>(fields[i].type);
        // Text fields longer than 255 bytes keep the length's high byte in the decimals byte.
        d[16] = static_cast<unsigned char>(fields[i].length & 0xFF);
        d[17] = static_cast<unsigned char>(fields[i].type == 'C' ? (fields[i].length >> 8) : fields[i].decimals);
    }
    header[headerLength - 1] = 0x0D;
    header[headerLength] = 0x1A;

    TempFile table;
    if (!table.create(path, error)) return false;
    if (!io::writeAt(table.fd, header.data(), header.size(), 0)) {
        *error = "cannot write " + path + ": " + io::lastError();
        return false;
    }
    if (!table.finish(error)) return false;
    if (memo) {
        const std::string memoPath = memoPathFor(path, ".dbt");
        TempFile m;
        if (!m.create(memoPath, error)) return false;
        if (!m.finish(error) || !MemoFile::create(m.writeName(), error) || !m.moveTo(memoPath, error)) return false;
    }
    return table.moveTo(path, error);
}

// An empty table of the header `header` (the version, the field descriptors of every type,
// the language-driver byte, a Visual FoxPro table's database link: all as they stand), with
// an empty memo file of the kind and block size of `memo` where that is open.
bool copyTableHeader(const std::string& path, std::vector<unsigned char> header, MemoFile& memo, std::string* error) {
    if (header.size() < 32) {
        *error = "the table has no header to copy";
        return false;
    }
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    header[1] = static_cast<unsigned char>(tm.tm_year % 256);
    header[2] = static_cast<unsigned char>(tm.tm_mon + 1);
    header[3] = static_cast<unsigned char>(tm.tm_mday);
    io::putLe32(&header[4], 0);
    header.push_back(0x1A);
    TempFile table;
    if (!table.create(path, error)) return false;
    if (!io::writeAt(table.fd, header.data(), header.size(), 0)) {
        *error = "cannot write " + path + ": " + io::lastError();
        return false;
    }
    if (!table.finish(error)) return false;
    if (memo.isOpen()) {
        const std::string memoPath = memoPathFor(path, memo.kind() == MemoFile::Kind::Fpt ? ".fpt" : ".dbt");
        TempFile m;
        if (!m.create(memoPath, error)) return false;
        if (!m.finish(error) || !MemoFile::create(m.writeName(), memo.kind(), memo.blockSize(), error) ||
            !m.moveTo(memoPath, error))
            return false;
    }
    return table.moveTo(path, error);
}

}  // namespace

bool DBCREATE(const std::string& file, const rt::Value& structure, const std::string&, const std::string&,
              std::string* error) {
    std::string dummy;
    if (!error) error = &dummy;
    if (!structure.isArray()) {
        *error = "the structure is not an array";
        return false;
    }
    std::vector<FieldInfo> fields;
    for (size_t i = 1; i <= structure.len(); ++i) {
        const rt::Value e = structure.at(i);
        if (!e.isArray() || e.len() < 4 || !e.at(1).isString() || !e.at(2).isString() || e.at(2).str().empty() ||
            !e.at(3).isNumber() || !e.at(4).isNumber()) {
            *error = "entry " + std::to_string(i) + " of the structure is not {name, type, length, decimals}";
            return false;
        }
        FieldInfo f;
        f.name = e.at(1).str();
        f.type = e.at(2).str()[0];
        const double len = e.at(3).num(), dec = e.at(4).num();
        f.length = len >= 0 && len <= 1e6 ? static_cast<int>(len) : -1;
        f.decimals = dec >= 0 && dec <= 1e6 ? static_cast<int>(dec) : -1;
        fields.push_back(std::move(f));
    }
    return createTable(tablePath(file), std::move(fields), rt::IsAnsi() ? 0x03 : 0x02, error);
}

bool DBCREATE(const std::string& file, const std::vector<FieldInfo>& fields, std::string* error) {
    return DBCREATE(file, fields, 0, error);
}

bool DBCREATE(const std::string& file, const std::vector<FieldInfo>& fields, uint8_t languageDriver,
              std::string* error) {
    std::string dummy;
    if (languageDriver == 0) languageDriver = rt::IsAnsi() ? 0x03 : 0x02;
    return createTable(tablePath(file), fields, languageDriver, error ? error : &dummy);
}

bool DBSERVER::COPYSTRUCTURE(const std::string& file) {
    if (!d->used) return d->notOpen();
    std::string error;
    const std::string path = tablePath(file);
    if (!copyTableHeader(path, d->headerBytes, d->memo, &error)) return d->fail(error);
    if (!d->cpgFile.empty()) {
        // The code page named beside the table goes with its copy, as a header's byte would.
        std::filesystem::path cpg(path);
        cpg.replace_extension(".cpg");
        if (!CopyCpgFile(d->cpgFile, cpg.string(), &error)) return d->fail(error);
    }
    return true;
}

}  // namespace db
