// The shape file's reader: its header, the first pass that indexes its records (and draws
// them where a paint asks), and a record's content read as far as its own counts need. The
// paint and its settings, the drawing of a record's figures, the queries and the registry of
// open files lie in shapepaint.cpp, shapedraw.cpp, shapequery.cpp and shaperegistry.cpp.
#include "graphics/files/shapefile.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "graphics/files/shapefile_internal.h"
#include "platform/win/plainfile.h"

namespace gfx {

using detail::le32;
using detail::leDouble;

namespace {

uint32_t capacityLimit = 0;

int32_t be32(const std::string& s, size_t at) { return GCHBIGENDTOL(s.substr(at, 4)); }

// Records the first pass may index: a quarter of free physical memory in 52-byte entries,
// never fewer than 10000.
uint32_t indexCapacity() {
    if (capacityLimit) return capacityLimit;
    long pages = ::sysconf(_SC_AVPHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    uint64_t avail = (pages > 0 && pageSize > 0) ? uint64_t(pages) * uint64_t(pageSize) : 0;
    uint64_t cap = avail ? std::max<uint64_t>(10000, avail / 4 / 52) : 10000;
    return uint32_t(std::min<uint64_t>(cap, 0xFFFFFFFFu));
}

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(uint8_t(c)));
    return s;
}

// The index file next to a main file: the main file's name with ".shx" for its extension,
// found whatever the case of either (the files of one map may come from systems that do not
// keep case); the same case as the main file's extension is preferred. An index of another
// spelling whose own main file stands beside it (its name with ".shp", a file other than this
// one) is that file's: two names that differ in case are two files here.
std::string indexFileName(const std::string& path) {
    if (path.size() < 4) return {};
    std::string ext = path.substr(path.size() - 4);
    if (lower(ext) != ".shp") return {};
    const std::string candidate = path.substr(0, path.size() - 1) + (ext[3] == 'P' ? 'X' : 'x');
    if (::access(candidate.c_str(), R_OK) == 0) return candidate;
    const std::filesystem::path shp(path);
    const std::string wanted = lower(shp.stem().string()) + ".shx";
    const std::filesystem::path folder = shp.has_parent_path() ? shp.parent_path() : std::filesystem::path(".");
    struct stat own {};
    const bool known = ::stat(path.c_str(), &own) == 0;
    auto anotherFilesIndex = [&](const std::string& index) {
        const std::string itsMain = index.substr(0, index.size() - 1) + (index.back() == 'X' ? 'P' : 'p');
        struct stat st {};
        return ::stat(itsMain.c_str(), &st) == 0 && !(known && st.st_dev == own.st_dev && st.st_ino == own.st_ino);
    };
    std::error_code ec;
    std::vector<std::string> found;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (lower(it->path().filename().string()) == wanted && !anotherFilesIndex(it->path().string()))
            found.push_back(it->path().string());
    if (found.empty()) return candidate;
    // Several spellings of one name: the same choice on every run.
    std::sort(found.begin(), found.end());
    return found.front();
}

}  // namespace

namespace detail {

bool partCounts(const std::string& data, int32_t& parts, int32_t& points, size_t& pointsAt, std::vector<int32_t>& counts,
                bool multipatch) {
    if (data.size() < 8) return false;
    parts = le32(data, 0);
    points = le32(data, 4);
    if (parts < 0 || points < 0) return false;
    const uint64_t headerBytes = 8 + uint64_t(parts) * (multipatch ? 8 : 4);
    if (headerBytes + uint64_t(points) * 16 > data.size()) return false;
    pointsAt = size_t(headerBytes);
    counts.assign(size_t(parts), 0);
    if (parts == 1) {
        counts[0] = points;
        return true;
    }
    for (int32_t i = 0; i < parts; ++i) {
        int32_t start = le32(data, 8 + 4 * size_t(i));
        int32_t end = i + 1 < parts ? le32(data, 8 + 4 * size_t(i + 1)) : points;
        if ((i == 0 && start != 0) || start < 0 || end < start || end > points) return false;
        counts[size_t(i)] = end - start;
    }
    return true;
}

}  // namespace detail

int32_t GCHBIGENDTOL(const std::string& s) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | (i < s.size() ? uint8_t(s[i]) : 0u);
    return int32_t(v);
}

uint32_t foldShapeType(int32_t t) {
    switch (t) {
    case 1: case 11: case 21: return kShapePoint;
    case 8: case 18: case 28: return kShapeMultiPoint;
    case 3: case 13: case 23: return kShapePolyline;
    case 5: case 15: case 25: return kShapePolygon;
    case 31: return kShapeMultiPatch;
    default: return kShapeNull;
    }
}

// ---- SHAPEFILE ------------------------------------------------------------------------------------

void SHAPEFILE::setCapacityLimitForTests(uint32_t limit) { capacityLimit = limit; }

SHAPEFILE::SHAPEFILE(std::string name, SHAPEHANDLE* owner, GRAPHICS* graphics, std::string file)
    : oGraphics(graphics), oOwner(owner), cShapeName(std::move(name)), cShapeFile(std::move(file)) {
    if (oGraphics) {
        fAreaWidth = float(oGraphics->GETDEVICEWIDTH());
        fAreaHeight = float(oGraphics->GETDEVICEHEIGHT());
    }
    // Opened without waiting, a regular file alone: a named pipe, a device or a directory is
    // refused as a missing file is.
    hShapeFile = win::openPlainFile(cShapeFile, &sizeAtOpen_);
}

SHAPEFILE::~SHAPEFILE() { DESTROY(); }

SHAPEFILE& SHAPEFILE::DESTROY() {
    if (hShapeFile >= 0) ::close(hShapeFile);
    hShapeFile = -1;
    pShapeIndex.clear();
    pShapeIndex.shrink_to_fit();
    nShapeCount = 0;
    oGraphics = nullptr;
    oOwner = nullptr;
    aShapeColors.clear();
    return *this;
}

size_t SHAPEFILE::readInto(uint64_t offset, char* to, size_t length) const {
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::pread(hShapeFile, to + done, length - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    return done;
}

bool SHAPEFILE::readAt(uint64_t offset, size_t length, std::string& out) const {
    out.assign(length, '\0');
    out.resize(readInto(offset, out.data(), length));
    return out.size() == length;
}

namespace {

// Bytes of a record's content before its data: the type alone for a point, the type and the
// box for the other drawn types.
size_t dataHeaderOf(uint32_t type) { return type == kShapePoint ? 4 : (type == kShapeNull ? 0 : 36); }

// The content bytes a record's own counts need, from the first bytes of its content: the type
// and the point of a point, up to the last point (X, Y) of the others. Negative counts need no
// more than the counts themselves (the parsers refuse them).
uint64_t contentNeeded(const std::string& head) {
    if (head.size() < 4) return head.size();
    const uint32_t type = foldShapeType(le32(head, 0));
    const uint64_t at = dataHeaderOf(type);
    const auto count = [&](size_t offset) -> uint64_t {
        if (head.size() < at + offset + 4) return 0;
        const int32_t n = le32(head, size_t(at) + offset);
        return n > 0 ? uint64_t(n) : 0;
    };
    switch (type) {
    case kShapePoint: return at + 16;
    case kShapeMultiPoint: return at + 4 + 16 * count(0);
    case kShapePolyline:
    case kShapePolygon: return at + 8 + 4 * count(0) + 16 * count(4);
    case kShapeMultiPatch: return at + 8 + 8 * count(0) + 16 * count(4);
    default: return 4;
    }
}

}  // namespace

SHAPEFILE::ContentRead SHAPEFILE::readContent(uint64_t at, uint64_t length, std::string& out) const {
    // A first piece serves a record of usual size in one read.
    constexpr uint64_t kFirstPiece = 64 * 1024;
    const uint64_t first = std::min(length, kFirstPiece);
    try {
        if (!readAt(at, size_t(first), out)) return ContentRead::CutShort;
        const uint64_t needed = contentNeeded(out);
        // Counts that reach past the end of the file are no record of it, whatever it claims.
        if (at + needed > nShapeFileSize) return ContentRead::Refused;
        // Within the first piece, or more than the record's own length: what was read shows the
        // parsers whether the record holds its counts.
        if (needed <= first || needed > length) {
            if (needed < out.size()) out.resize(size_t(needed));
            return ContentRead::Ok;
        }
        out.resize(size_t(needed));
        const size_t rest = size_t(needed - first);
        if (readInto(at + first, out.data() + first, rest) != rest) return ContentRead::CutShort;
        return ContentRead::Ok;
    } catch (const std::bad_alloc&) {
        // As many points as the counts say, more than the memory takes: refused, not the end
        // of the program.
        out.clear();
        out.shrink_to_fit();
        return ContentRead::Refused;
    }
}

SHAPEFILE::ContentRead SHAPEFILE::recordData(const ShapeIndexEntry& e, std::string& data) const {
    const size_t header = dataHeaderOf(e.type);
    if (e.dataOffset < header) return ContentRead::Refused;
    const ContentRead read = readContent(e.dataOffset - header, uint64_t(e.dataLength) + header, data);
    if (read == ContentRead::Ok) data.erase(0, std::min(header, data.size()));
    return read;
}

bool SHAPEFILE::READFILEHEADER() {
    if (hShapeFile < 0) return false;
    std::string h;
    if (!readAt(0, 100, h)) return false;
    if (be32(h, 0) != 9994) return false;
    nShapeFileSize = uint64_t(uint32_t(be32(h, 24))) * 2;
    // A header that claims more than the file held when opened is trusted only as far as that:
    // what is written behind it later is not read.
    nShapeFileSize = std::min(nShapeFileSize, sizeAtOpen_);
    r8FileXMin = r8ViewXMin = leDouble(h, 36);
    r8FileYMin = r8ViewYMin = leDouble(h, 44);
    r8FileXMax = r8ViewXMax = leDouble(h, 52);
    r8FileYMax = r8ViewYMax = leDouble(h, 60);
    // The negated comparisons also refuse NaN boxes.
    if (!(r8FileXMin < r8FileXMax) || !(r8FileYMin < r8FileYMax)) return false;
    return true;
}

bool SHAPEFILE::RUNSHAPEFIRST(bool paint) {
    if (hShapeFile < 0) return false;
    // An index file that is no regular file is passed over as a missing one is: the main file
    // is read record after record.
    int shx = -1;
    uint64_t shxSize = 0;
    const std::string shxName = indexFileName(cShapeFile);
    if (!shxName.empty()) shx = win::openPlainFile(shxName, &shxSize);
    bool indexed = false;
    try {
        indexed = firstPass(paint, shx, shxSize);
    } catch (const std::bad_alloc&) {
        // An index of more records than the memory holds fails the pass, as a bad file does.
    }
    if (shx >= 0) ::close(shx);
    return indexed;
}

bool SHAPEFILE::firstPass(bool paint, int shx, uint64_t shxSize) {
    const uint32_t capacity = indexCapacity();
    std::vector<ShapeIndexEntry> work;
    uint64_t shxPos = 100;
    uint64_t pos = 100;
    bool normal = false;
    const uint64_t S = nShapeFileSize / 2;
    uint32_t k = 1;
    for (; k <= capacity; ++k) {
        int64_t indexLength = -1;
        if (shx >= 0) {
            // The entries the index held when opened, and no more.
            if (shxPos >= shxSize) { normal = true; break; }
            std::string e(8, '\0');
            if (shxPos + 8 > shxSize || ::pread(shx, e.data(), 8, off_t(shxPos)) != 8) break;  // an entry cut short
            shxPos += 8;
            pos = uint64_t(uint32_t(be32(e, 0))) * 2;
            indexLength = uint32_t(be32(e, 4));
            if (pos < 100) break;  // an index that points into the header lies
        }
        if (pos >= nShapeFileSize) { normal = true; break; }
        std::string header;
        if (!readAt(pos, 8, header)) {
            if (header.empty()) normal = true;
            break;
        }
        pos += 8;
        const uint32_t recordNumber = uint32_t(be32(header, 0));
        const int64_t headerLength = uint32_t(be32(header, 4));
        const uint64_t p = pos / 2;
        int64_t length = -1;
        if (indexLength >= 0 && indexLength != headerLength && p + uint64_t(indexLength) <= S) length = indexLength;
        else if (p + uint64_t(headerLength) <= S) length = headerLength;
        if (length < 0) break;
        const uint64_t bytes = uint64_t(length) * 2;
        ShapeIndexEntry entry;
        if (bytes == 0) {
            entry.colour = 0;
            work.push_back(entry);
            continue;
        }
        entry.recordNumber = recordNumber;
        if (bytes < 4) {
            work.push_back(entry);
            pos += bytes;
            continue;
        }
        // The type and the box; the rest only where the record is drawn, and only as far as its
        // counts need: the length it claims places the next record and no more.
        std::string content;
        if (!readAt(pos, size_t(std::min<uint64_t>(bytes, 36)), content)) break;
        const uint32_t type = foldShapeType(le32(content, 0));
        const size_t dataHeader = dataHeaderOf(type);
        // A drawn type whose content cannot hold its own header is kept as a null record.
        const size_t needed = type == kShapePoint ? 20 : dataHeader;
        if (type != kShapeNull && bytes >= needed) {
            uint32_t colour = 0xFFFFFFFFu;
            if (lColorRecords && oGraphics) {
                colour = GETSHAPECOLOR(k);
                if (type == kShapePoint || type == kShapeMultiPoint || type == kShapePolyline) oGraphics->_NLINECOLOR = colour;
                else oGraphics->_NFILLCOLOR = colour;
            }
            if (type == kShapePoint) {
                entry.xmin = entry.xmax = leDouble(content, 4);
                entry.ymin = entry.ymax = leDouble(content, 12);
            } else {
                entry.xmin = leDouble(content, 4);
                entry.ymin = leDouble(content, 12);
                entry.xmax = leDouble(content, 20);
                entry.ymax = leDouble(content, 28);
            }
            bool draw = paint && oGraphics;
            if (draw && lSelectTest) draw = TESTSELECTION(entry.xmin, entry.ymin, entry.xmax, entry.ymax);
            if (draw && lExtract) draw = TESTEXTRACTION(k);
            if (draw) {
                // A record whose counts reach past the file, or need more memory than there is,
                // is not drawn; a file cut short meanwhile ends the pass.
                const ContentRead read = readContent(pos, bytes, content);
                if (read == ContentRead::CutShort) break;
                if (read == ContentRead::Ok) {
                    content.erase(0, std::min(dataHeader, content.size()));
                    drawRecord(type, content);
                }
            }
            entry.type = type;
            entry.dataOffset = uint32_t(pos + dataHeader);
            entry.dataLength = uint32_t(bytes - dataHeader);
            entry.colour = colour;
        }
        work.push_back(entry);
        pos += bytes;
    }
    if (k > capacity) normal = true;
    if (!normal) return false;
    pShapeIndex = std::move(work);
    pShapeIndex.shrink_to_fit();
    nShapeCount = uint32_t(pShapeIndex.size());
    return true;
}

}  // namespace gfx
