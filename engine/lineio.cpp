#include "engine/lineio.h"

#include <algorithm>

#include "functions/faststring.h"
#include "functions/largefile.h"
#include "platform/runtime/files.h"
#include "platform/win/codepage.h"

namespace engine {

namespace {

unsigned codePage(Charset c) {
    switch (c) {
    case Charset::OEM: return win::CP_OEMCP;
    case Charset::UTF8: return win::CP_UTF8;
    default: return win::CP_ACP;
    }
}

// A last odd byte (a file cut inside a unit) is no character: it becomes U+FFFD rather than
// vanish.
void bytesToWide(std::string_view bytes, std::u16string& wide) {
    const size_t units = bytes.size() / 2;
    wide.resize(units + bytes.size() % 2);
    for (size_t i = 0; i < units; ++i)
        wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    if (bytes.size() % 2)
        wide[units] = u'\uFFFD';
}

void wideToBytes(std::u16string_view wide, std::string& out) {
    out.resize(wide.size() * 2);
    for (size_t i = 0; i < wide.size(); ++i) {
        out[2 * i] = static_cast<char>(wide[i] & 0xFF);
        out[2 * i + 1] = static_cast<char>(wide[i] >> 8);
    }
}

LineCoding lineCoding(Charset c) {
    return c == Charset::UTF16 ? LineCoding::Utf16 : c == Charset::UTF8 ? LineCoding::Utf8 : LineCoding::Bytes;
}

bool readError() {
    const int e = rt::FError();
    return e != 0 && e != win::FILE_ERROR_EOF;
}

// The end-of-file byte (0x1A) that old xBase and DOS programs write after the last line, as
// the raw line holds it: one byte, or a unit of two in UTF-16.
size_t eofByteSize(Charset c) { return c == Charset::UTF16 ? 2 : 1; }

bool endsWithEofByte(std::string_view raw, size_t unit) {
    return raw.size() >= unit && raw[raw.size() - unit] == '\x1A' && (unit == 1 || raw.back() == '\0');
}

// A line of blanks and TABs holds no record; where the TAB is the separator, a line of TABs is
// a record of empty values, as every writer writes one.
bool holdsNoData(std::string_view line, std::string_view separator) {
    const char* white = separator == "\t" ? " " : " \t";
    return line.empty() || ((line[0] == ' ' || line[0] == '\t') && line.find_first_not_of(white) == std::string_view::npos);
}

// The byte maps between ANSI and OEM with a flag per byte whose character the other lacks.
struct ByteRecoding {
    unsigned char bytes[256];
    unsigned char lost[256];
    explicit ByteRecoding(unsigned from, unsigned to) {
        if (!win::SingleByteMap(from, to, bytes, lost))
            for (int b = 0; b < 256; ++b) bytes[b] = static_cast<unsigned char>(b), lost[b] = 0;
    }
};

const ByteRecoding* byteRecodingOf(Charset from, Charset to) {
    if (from == Charset::ANSI && to == Charset::OEM) {
        static const ByteRecoding ansiToOem(win::CP_ACP, win::CP_OEMCP);
        return &ansiToOem;
    }
    if (from == Charset::OEM && to == Charset::ANSI) {
        static const ByteRecoding oemToAnsi(win::CP_OEMCP, win::CP_ACP);
        return &oemToAnsi;
    }
    return nullptr;
}

}  // namespace

void convertLine(std::string_view text, Charset from, Charset to, std::string& out, uint64_t* lost) {
    if (from == to || text.empty()) {
        out.assign(text);
        return;
    }
    const bool ansiOrOem = (from == Charset::ANSI || from == Charset::OEM) && (to == Charset::ANSI || to == Charset::OEM);
    if (ansiOrOem) {
        // Between OEM and ANSI byte for byte, the look-alikes of Oem2Ansi and Ansi2Oem.
        const ByteRecoding* r = byteRecodingOf(from, to);
        out.resize(text.size());
        uint64_t n = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const auto b = static_cast<unsigned char>(text[i]);
            out[i] = static_cast<char>(r->bytes[b]);
            n += r->lost[b];
        }
        if (lost) *lost += n;
        return;
    }
    if (from != Charset::UTF16 && to != Charset::UTF16) {
        // Straight from one 8-bit or UTF-8 page into the other, without UTF-16 in between.
        if (!win::ConvertMultiByte(codePage(from), codePage(to), text, out, lost)) out.clear();
        return;
    }
    thread_local std::u16string wide;  // reused: a line costs no allocation once it has grown
    // Bytes with no character (not UTF-8 in a UTF-8 line, a last odd byte or a lone surrogate
    // in UTF-16) are read as U+FFFD. UTF-8 and UTF-16 hold it, so each is counted as it is
    // read; a code page lacks it, and counts it as it writes "?".
    if (from == Charset::UTF16) {
        bytesToWide(text, wide);
        if (lost && to == Charset::UTF8 && text.size() % 2) ++*lost;
    } else if (!win::MultiByteToWideChar(codePage(from), text, wide, to == Charset::UTF16 ? lost : nullptr))
        wide.clear();
    if (to == Charset::UTF16) {
        wideToBytes(wide, out);
        return;
    }
    if (!win::WideCharToMultiByte(codePage(to), wide, out, lost))
        out.clear();
}

const char* byteRecoding(Charset from, Charset to) {
    const ByteRecoding* r = byteRecodingOf(from, to);
    return r ? reinterpret_cast<const char*>(r->bytes) : nullptr;
}

// ---------------------------------------------------------------------------------------

LineReader::LineReader(win::FileHandle handle, Charset input, Charset working)
    : handle_(handle), input_(input), working_(working) {}

// A read error ends the input as its end would, but is remembered: the caller reports it
// instead of taking a cut file for a whole one.
bool LineReader::readRaw(std::string& raw) {
    if (overlong_ || break_) {  // the reading stopped inside that line
        raw.clear();
        return false;
    }
    bool tooLong = false;
    const bool got = FREADLINEWHOLE(handle_, lineCoding(input_), raw, lineEnd_, kMaxLineBytes, tooLong);
    if (readError())
        failed_ = true;
    if (got) {
        ++lines_;
        lineStart_ = next_;
        // Offsets are summed, not asked of the handle: a line costs no call. The first line of
        // the file may follow a byte-order mark, which only the handle knows of.
        if (next_ == 0)
            next_ = position();
        else
            next_ += static_cast<int64_t>(raw.size() + lineEnd_.size() * eofByteSize(input_));
    }
    if (tooLong) {
        overlong_ = lines_;
        failed_ = true;
        rawSize_ = 0;
        return false;
    }
    // The end-of-file byte behind the last line is no data.
    if (got && !raw.empty() && static_cast<unsigned char>(raw.back()) <= 0x1A)
        dropEofBytes(raw);
    rawSize_ = raw.size();
    // a line like the rule over the header line, told once for the frame and the table's breaks
    const bool rule = got && !top_.empty() && topRule(raw);
    if (got && ((rulerAt_ > 0 && lineStart_ == rulerAt_) || (trailerAt_ > 0 && lineStart_ >= trailerAt_) ||
                lineStart_ < leadEnd_ || (rule && !closesEarly()) ||
                (!rulerRaw_.empty() && lineStart_ > rulerAt_ && pageHead(raw)))) {
        sinceRule_ = 0;
        passed_.push_back(lineStart_);
        return readRaw(raw);
    }
    barred_ = false;
    if (const int message = got ? tableBreak(raw, rule) : 0) {
        // a value over several lines, or one beside bars out of line, is read as no fixed column
        // could hold it
        break_ = lines_;
        breakMessage_ = message;
        failed_ = true;
        rawSize_ = 0;
        raw.clear();
        return false;
    }
    if (got && dots_ != std::string::npos) blankDots(raw);
    if (got && blankRecords_ && whiteRaw(raw)) {
        // a record of empty values, whatever white space a writer left in it
        barred_ = true;
        std::replace(raw.begin(), raw.end(), '\t', ' ');
    }
    return got;
}

void LineReader::dropEofBytes(std::string& raw) const {
    const size_t unit = eofByteSize(input_);
    if (endsWithEofByte(raw, unit) && atEnd())
        while (endsWithEofByte(raw, unit))
            raw.resize(raw.size() - unit);
}

bool LineReader::nextRaw(std::string& raw) {
    passed_.clear();
    return readRaw(raw);
}

bool LineReader::next(std::string& line) {
    passed_.clear();
    if (input_ == working_ && input_ != Charset::UTF16)
        return readRaw(line);
    if (!readRaw(raw_)) {
        line.clear();
        return false;
    }
    convertLine(raw_, input_, working_, line, &lost_);
    return true;
}

bool LineReader::nextAnalysis(std::string& line) {
    passed_.clear();
    if (input_ == Charset::ANSI) {
        if (!readRaw(line))
            return false;
        lineMax_ = std::max<uint32_t>(lineMax_, static_cast<uint32_t>(std::min<size_t>(line.size(), UINT32_MAX)));
        return true;
    }
    if (!readRaw(raw_)) {
        line.clear();
        return false;
    }
    lineMax_ = std::max<uint32_t>(lineMax_, static_cast<uint32_t>(std::min<size_t>(raw_.size(), UINT32_MAX)));
    if (columns_ == SdfColumns::Bytes && input_ == Charset::UTF8) {
        utf8ByteColumns(raw_, line);
    } else if (columns_ == SdfColumns::Cells && input_ != Charset::OEM) {
        if (input_ == Charset::UTF16) {
            convertLine(raw_, input_, Charset::UTF8, cellLine_);
            utf8CellColumns(cellLine_, line);
        } else {
            utf8CellColumns(raw_, line);
        }
    } else {
        convertLine(raw_, input_, Charset::ANSI, line);
    }
    return true;
}

void utf8ByteColumns(std::string_view text, std::string& out) {
    // The characters 0x80-0x9F of the ANSI code page (1252) by their code points.
    static constexpr std::pair<char16_t, char> kHigh[] = {
        {0x20AC, '\x80'}, {0x201A, '\x82'}, {0x0192, '\x83'}, {0x201E, '\x84'}, {0x2026, '\x85'}, {0x2020, '\x86'},
        {0x2021, '\x87'}, {0x02C6, '\x88'}, {0x2030, '\x89'}, {0x0160, '\x8A'}, {0x2039, '\x8B'}, {0x0152, '\x8C'},
        {0x017D, '\x8E'}, {0x2018, '\x91'}, {0x2019, '\x92'}, {0x201C, '\x93'}, {0x201D, '\x94'}, {0x2022, '\x95'},
        {0x2013, '\x96'}, {0x2014, '\x97'}, {0x02DC, '\x98'}, {0x2122, '\x99'}, {0x0161, '\x9A'}, {0x203A, '\x9B'},
        {0x0153, '\x9C'}, {0x017E, '\x9E'}, {0x0178, '\x9F'}};
    out.clear();
    out.reserve(text.size());
    const auto cont = [&](size_t i) { return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        for (size_t k = 1; k < n; ++k)
            if (!cont(i + k)) n = 0;
        if (n <= 1) {
            // ASCII, or a byte of no character (read as one, as a decoder shows it)
            out += n ? static_cast<char>(b) : '?';
            ++i;
            continue;
        }
        char32_t cp = b & (0xFF >> (n + 1));
        for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        char shown = '?';
        if (cp >= 0xA0 && cp <= 0xFF)
            shown = static_cast<char>(cp);
        else
            for (const auto& [code, byte] : kHigh)
                if (code == cp) shown = byte;
        out += shown;
        out.append(n - 1, kColumnFiller);
        i += n;
    }
}

bool LineReader::atEnd() const { return FEOFTEXT(handle_, lineCoding(input_)); }

int64_t LineReader::position() const { return win::FileTell(handle_); }

int64_t LineReader::size() const {
    int64_t s = 0;
    return win::GetFileSize(handle_, &s) ? s : 0;
}

bool LineReader::rewind() { return seek(0); }

bool LineReader::seek(int64_t offset, long lines) {
    lines_ = lines;
    sinceRule_ = 0;
    passed_.clear();
    if (break_) break_ = 0, failed_ = false;  // each pass meets that line anew
    lineStart_ = next_ = offset;
    return win::SetFilePointer(handle_, offset, win::FILE_BEGIN, nullptr);
}

// ---------------------------------------------------------------------------------------

CsvRecordReader::CsvRecordReader(LineReader& reader, const Options& options, bool analysis)
    : reader_(reader), separator_(options.inSeparator), frame_(options.inFrame), analysis_(analysis) {}

bool CsvRecordReader::readLine(std::string& line) {
    if (!ahead_.empty()) {
        Ahead& a = ahead_.front();
        line.swap(a.text);
        lastRaw_ = a.raw;
        lastEnd_ = a.end;
        lineStart_ = a.start;
        lineFrom_ = a.from;
        lost_ += a.lost;
        ahead_.pop_front();
    } else {
        const uint64_t before = reader_.lost();
        if (!(analysis_ ? reader_.nextAnalysis(line) : reader_.next(line)))
            return false;
        lost_ += reader_.lost() - before;
        lastRaw_ = reader_.lastRawSize();
        lastEnd_ = reader_.lastLineEnd();
        lineStart_ = reader_.lineStart();
        lineFrom_ = read_;
        read_ += lastRaw_ + lastEnd_.size() * eofByteSize(reader_.input());
    }
    ++lines_;
    return true;
}

// Reads lines ahead until `count` wait; false when the file has fewer.
bool CsvRecordReader::readAhead(size_t count) {
    while (ahead_.size() < count) {
        Ahead a;
        const uint64_t before = reader_.lost();
        if (!(analysis_ ? reader_.nextAnalysis(a.text) : reader_.next(a.text)))
            return false;
        a.lost = reader_.lost() - before;
        a.raw = reader_.lastRawSize();
        a.end = reader_.lastLineEnd();
        a.start = reader_.lineStart();
        a.from = read_;
        read_ += a.raw + a.end.size() * eofByteSize(reader_.input());
        ahead_.push_back(std::move(a));
    }
    return true;
}

// Line `i` of the lines read ahead, read where it begins within kMaxLineBytes of the record's
// first line (`origin`): Whole when it is there, Far beyond the bound, End when the file ends.
CsvRecordReader::Reach CsvRecordReader::lineAhead(size_t i, uint64_t origin) {
    const uint64_t from = i < ahead_.size() ? ahead_[i].from : read_;
    if (from - origin > kMaxLineBytes)
        return Reach::Far;
    return readAhead(i + 1) ? Reach::Whole : Reach::End;
}

namespace {
// How many records after it the reading of a lone frame character may read to decide, each
// with its own lone frame characters read as next() reads them. Beyond, a record is not read:
// the frame's reading then does without the record after it, and the data reading fails where
// it needs a record that begins on a line the frame would take. (The reach in bytes bounds the
// lines read ahead; this bounds the work.)
constexpr int kDeepestReading = 6;
}  // namespace

// Reads a record on from the state `r` its lines up to line `a` of the lines read ahead left it
// in (`last` its last line), exactly as next() reads it: a frame that goes on is joined to the
// line it closes on, and a lone frame character at the end is read by frameWanted. `n` is the
// structure's number of fields (0 unknown); `depth` counts the records read ahead to get here;
// `real` is set for the record next() reads, whose lone frame characters that both readings
// fit are counted with it (dittos). Sets `a` to the line after the record.
CsvRecordReader::Reach CsvRecordReader::readOn(size_t& a, Reading& r, std::string_view last, uint64_t origin,
                                               size_t n, int depth, bool real) {
    // A reading made only to decide another is made once from each line and state.
    const auto key = std::make_tuple(a, r.count, r.lastFields, r.open | r.dangling << 1 | r.continued << 2, n);
    if (!real) {
        if (const auto known = readOns_.find(key); known != readOns_.end()) {
            a = known->second.end;
            r = known->second.reading;
            return known->second.reach;
        }
    }
    const Reach reach = readOnce(a, r, last, origin, n, depth, real);
    if (!real)
        readOns_[key] = ReadOn{reach, a, r};
    return reach;
}

CsvRecordReader::Reach CsvRecordReader::readOnce(size_t& a, Reading& r, std::string_view last, uint64_t origin,
                                                 size_t n, int depth, bool real) {
    for (;;) {
        if (r.open) {
            if (const Reach reach = lineAhead(a, origin); reach != Reach::Whole)
                return reach;
            last = ahead_[a].text;
            const CsvLineShape shape = CSVLINESHAPE(last, separator_, frame_, true);
            r.count += shape.fields - 1;
            r.lastFields = shape.fields;
            r.open = shape.open;
            r.dangling = shape.dangling;
            r.continued = true;
            ++a;
            continue;
        }
        if (!r.dangling)
            return Reach::Whole;
        const size_t frameStart =
            r.count - r.lastFields + CSVLINESHAPE(last, separator_, frame_, r.continued, true).fields;
        size_t take = 0;
        Reading framed;
        bool far = false;
        if (!frameWanted(a, r, frameStart, origin, n, depth, real, take, framed, far)) {
            if (far)
                return Reach::Far;
            r.dangling = false;
            return Reach::Whole;
        }
        a = take;
        r = framed;
        last = ahead_[a - 1].text;
    }
}

// Reads the record that begins at line `a` of the lines read ahead (lines without data before
// it skipped) as next() would; sets `a` to the line after it and `whole` to whether it has `n`
// fields.
CsvRecordReader::Found CsvRecordReader::recordAt(size_t& a, uint64_t origin, size_t n, int depth, bool& whole) {
    whole = false;
    if (depth > kDeepestReading)
        return Found::TooDeep;
    const size_t begin = a;
    if (begin < scans_.size() && scans_[begin].end && scans_[begin].fields == n) {
        a = scans_[begin].end;
        whole = scans_[begin].whole;
        return scans_[begin].found;
    }
    Scan scan;
    scan.fields = n;
    for (;; ++a) {
        if (const Reach reach = lineAhead(a, origin); reach != Reach::Whole) {
            scan.found = reach == Reach::Far ? Found::Cut : Found::None;
            break;
        }
        if (holdsNoData(ahead_[a].text, separator_))
            continue;
        const std::string_view last = ahead_[a].text;
        const CsvLineShape shape = CSVLINESHAPE(last, separator_, frame_, false);
        Reading r{shape.fields, shape.fields, shape.open, shape.dangling, false};
        ++a;
        scan.found = readOn(a, r, last, origin, n, depth, false) == Reach::Whole ? Found::Record : Found::Cut;
        scan.whole = scan.found == Found::Record && r.count == n;
        break;
    }
    scan.end = std::max(a, begin + 1);
    if (scans_.size() <= begin)
        scans_.resize(begin + 1);
    scans_[begin] = scan;
    a = scan.end;
    whole = scan.whole;
    return scan.found;
}

// Whether the lone frame character that ends the line before line `k` of the lines read ahead
// opens a frame over the next lines: the record has r.count fields with it read as data and
// `frameStart` with it read as a frame. Both readings are made as next() makes them: read as a
// frame, the frame must close as writers close one and the record, read on from there, must
// have the structure's `n` fields and the records after it too; read as data, the record or
// one read on from there must have another number of fields, each reading followed up to the
// line where both begin a record. Where both give whole records the character stays data,
// and a record being read counts it (dittos). Without a structure (`n` 0, the first record of
// a file without a header line) the frame's record gives the number the data reading is held
// to. Sets the line after the one the frame closes on (`take`) and the record's state there
// (`framed`). Where the frame would run on beyond kMaxLineBytes while the data reading leaves
// records of another number of fields, sets `far`: the record is too long, as one whose frame
// is plain to see.
bool CsvRecordReader::frameWanted(size_t k, const Reading& r, size_t frameStart, uint64_t origin, size_t n,
                                  int depth, bool real, size_t& take, Reading& framed, bool& far) {
    const bool known = n != 0;
    size_t t = k;
    int closes = 0;
    for (;; ++t) {
        if (const Reach reach = lineAhead(t, origin); reach != Reach::Whole) {
            // The frame would not close in reach: the character is data, unless reading it so
            // leaves records of other field counts (the value runs on past the bound).
            if (reach == Reach::Far) {
                const size_t want = n ? n : r.count;
                bool whole = r.count == want;
                for (size_t a = k; whole;) {
                    bool next = false;
                    if (recordAt(a, origin, want, depth + 1, next) != Found::Record)
                        break;
                    whole = next;
                }
                far = !whole;
            }
            return false;
        }
        if ((closes = CSVFRAMECLOSES(ahead_[t].text, separator_, frame_)) != 0)
            break;
    }
    if (closes != 1)
        return false;
    const CsvLineShape closing = CSVLINESHAPE(ahead_[t].text, separator_, frame_, true);
    framed = Reading{frameStart + closing.fields - 1, closing.fields, closing.open, closing.dangling, true};
    take = t + 1;
    Reading f = framed;
    size_t after = take;
    if (n == 0) {
        if (readOn(after, f, ahead_[t].text, origin, n, depth, false) != Reach::Whole)
            return false;
        n = f.count;
        f = framed;
        after = take;
    }
    if (readOn(after, f, ahead_[t].text, origin, n, depth, false) != Reach::Whole || f.count != n)
        return false;
    // Both readings are read on, record by record, the one behind first, until they begin a
    // record on the same line: from there they read alike, and that record tells neither apart,
    // whatever its number of fields (a short record after a value that begins with a line break
    // is short in either reading). Up to there every record of the frame's reading must be
    // whole, and the data reading is whole only where all of its records are: a record of
    // another number of fields further on, where the data reading has not found its way back
    // to the frame's records (a value whose doubled quotes and separators read unframed), shows
    // the data reading wrong. Each reading goes at most kDeepestReading records on. Without a
    // structure the record where they meet is what shows the frame's record to be one: it
    // counts for both.
    constexpr size_t kEnd = SIZE_MAX;
    bool dittoWhole = r.count == n;
    bool frameWhole = true;
    bool whole = true;
    size_t da = k, fa = after;
    int dataRecords = 0, frameRecords = 0;
    while (da != fa) {
        const bool data = da < fa;
        if ((data ? dataRecords : frameRecords) >= kDeepestReading)
            break;
        size_t& at = data ? da : fa;
        const size_t begin = at;
        const Found found = recordAt(at, origin, n, depth + 1, whole);
        ++(data ? dataRecords : frameRecords);
        if (found == Found::None) {
            at = kEnd;
            continue;
        }
        // A record too deep to read counts against the data reading only on the lines the
        // frame takes.
        const bool fits = found == Found::Record ? whole : found == Found::TooDeep && (!data || begin >= after);
        (data ? dittoWhole : frameWhole) = (data ? dittoWhole : frameWhole) && fits;
        if (found != Found::Record)
            break;
    }
    if (da == fa && !known && fa != kEnd) {
        const Found found = recordAt(fa, origin, n, depth + 1, whole);
        if (found == Found::Cut || (found == Found::Record && !whole)) {
            frameWhole = false;
            dittoWhole = false;
        }
    }
    if (!frameWhole)
        return false;
    if (dittoWhole && real && dittos_++ == 0)
        dittoLine_ = lines_ + static_cast<long>(k);
    return !dittoWhole;
}

bool CsvRecordReader::next(std::vector<std::string>& fields) {
    fields.clear();
    if (!next(views_))
        return false;
    fields.assign(views_.begin(), views_.end());
    return true;
}

bool CsvRecordReader::next(std::vector<std::string_view>& fields) {
    fields.clear();
    dittos_ = 0;
    dittoLine_ = 0;
    do {
        if (!readLine(text_))
            return false;
    } while (holdsNoData(text_, separator_));
    first_ = lines_;
    firstOffset_ = lineStart_;
    bool open = false;
    bool dangling = false;
    FASTTOKENCSVVIEWS(text_, separator_, frame_, fields, owned_, open, &dangling);
    if (!open && !dangling)
        return true;
    // The value goes on after the line end, or a lone frame character may open one: read the
    // lines ahead to the record's end (each line scanned once, the records after it as far as
    // they decide), join them, and split the whole record once more. The bound counts the
    // file's bytes, so that both passes stop at the same line.
    scans_.clear();
    readOns_.clear();
    Reading r{fields.size(), fields.size(), open, dangling, false};
    size_t take = 0;
    const Reach reach = readOn(take, r, text_, lineFrom_, fields_, 0, true);
    if (reach != Reach::Whole) {
        unclosed_ = reach == Reach::Far || !reader_.readFailed();
        tooLong_ = reach == Reach::Far;
        fields.clear();
        return false;
    }
    if (take == 0)
        return true;  // the lone frame character is data: the line is the record
    for (size_t a = 0; a < take; ++a) {
        text_ += lastEnd_;
        readLine(more_);
        text_ += more_;
    }
    FASTTOKENCSVVIEWS(text_, separator_, frame_, fields, owned_, open);
    return true;
}

AppendStart startAppend(win::FileHandle file, Charset charset) {
    AppendStart start;
    int64_t size = 0, at = 0;
    const bool known = win::GetFileSize(file, &size) && size > 0;
    win::SetFilePointer(file, 0, win::FILE_END, &at);
    start.keep = known ? size : at;
    if (!known) return start;
    const bool wide = charset == Charset::UTF16;
    const size_t unit = eofByteSize(charset);
    // The file's last bytes, as the text before the first byte appended ends.
    std::string tail(static_cast<size_t>(std::min<int64_t>(size, 4)), '\0');
    size_t read = 0;
    const bool ok = win::SetFilePointer(file, size - static_cast<int64_t>(tail.size()), win::FILE_BEGIN, &at) &&
                    win::ReadFile(file, tail.data(), tail.size(), &read) && read == tail.size();
    win::SetFilePointer(file, 0, win::FILE_END, &at);
    if (!ok) return start;
    int64_t before = size;
    if (wide && size % 2) {
        size_t wrote = 0;
        if (!win::WriteFile(file, "", 1, &wrote) || wrote != 1) return start;
        tail += '\0';
        ++before;
    } else if (endsWithEofByte(tail, unit)) {
        before -= static_cast<int64_t>(unit);
        start.keep = before;
        start.replaced = tail.substr(tail.size() - unit);
        tail.resize(tail.size() - unit);
        win::SetFilePointer(file, before, win::FILE_BEGIN, &at);
    }
    // Nothing, or a byte-order mark alone, holds no line.
    if (before == 0 || (wide && before == 2 && tail == "\xFF\xFE") ||
        (charset == Charset::UTF8 && before == 3 && tail == "\xEF\xBB\xBF"))
        return start;
    const size_t n = tail.size();
    const unsigned last = wide ? static_cast<unsigned char>(tail[n - 2]) | static_cast<unsigned char>(tail[n - 1]) << 8
                               : static_cast<unsigned char>(tail[n - 1]);
    start.lineEnd = last != '\r' && last != '\n';
    return start;
}

bool nextSdfRecord(LineReader& reader, std::string& line, bool analysis, size_t blankRecord) {
    do {
        if (!(analysis ? reader.nextAnalysis(line) : reader.next(line)))
            return false;
        if (line.size() >= blankRecord && line.find_first_not_of(' ') == std::string::npos) return true;
    } while (sdfWhiteOnly(line) && !reader.lastBarred());
    return true;
}

// ---------------------------------------------------------------------------------------

namespace {
constexpr size_t kWriteBlock = 256 * 1024;
}

LineWriter::LineWriter(win::FileHandle handle, Charset working, Charset output)
    : handle_(handle), working_(working), output_(output) {
    buffer_.reserve(kWriteBlock + 4096);
}

LineWriter::LineWriter(Charset working, Charset output)
    : handle_(win::INVALID_FILE_HANDLE), working_(working), output_(output) {}

// Nothing is written here: by the time a writer goes, its owner may have closed the handle,
// and the number may already belong to another file.
LineWriter::~LineWriter() = default;

bool LineWriter::write(std::string_view line) {
    const size_t before = buffer_.size();
    if (working_ == output_) {
        buffer_.append(line);
        buffer_.append("\r\n", 2);
    } else {
        scratch_.assign(line);
        scratch_.append("\r\n", 2);
        convertLine(scratch_, working_, output_, converted_, &lost_);
        buffer_.append(converted_);
    }
    bytes_ += buffer_.size() - before;
    if (buffer_.size() >= kWriteBlock && handle_ != win::INVALID_FILE_HANDLE)
        return flush();
    return ok_;
}

bool LineWriter::append(std::string_view bytes, uint64_t lost) {
    lost_ += lost;
    bytes_ += bytes.size();
    if (buffer_.size() + bytes.size() < kWriteBlock) {
        buffer_.append(bytes);
        return ok_;
    }
    if (!flush())
        return false;
    size_t written = 0;
    if (!win::WriteFile(handle_, bytes.data(), bytes.size(), &written) || written != bytes.size())
        ok_ = false;
    return ok_;
}

std::string LineWriter::take(std::string next) {
    std::string out;
    out.swap(buffer_);
    buffer_.swap(next);
    buffer_.clear();
    buffer_.reserve(out.size() + out.size() / 4);
    return out;
}

bool LineWriter::flush() {
    if (handle_ == win::INVALID_FILE_HANDLE)
        return ok_;
    if (!buffer_.empty()) {
        if (ok_) {
            size_t written = 0;
            if (!win::WriteFile(handle_, buffer_.data(), buffer_.size(), &written) || written != buffer_.size())
                ok_ = false;
        }
        buffer_.clear();
    }
    return ok_;
}

// ---------------------------------------------------------------------------------------

std::vector<std::string> copySdf2ArrayIn(std::string_view line, const FieldStructure& structure,
                                         const std::vector<int>& starts, size_t n) {
    std::vector<std::string> out(n);
    for (size_t i = 0; i < n && i < starts.size() && i < structure.size(); ++i) {
        const int s = starts[i];
        const int len = structure[i].length;
        if (s < 1 || static_cast<size_t>(s) > line.size() || len <= 0)
            continue;
        out[i].assign(line.substr(static_cast<size_t>(s - 1), static_cast<size_t>(len)));
    }
    return out;
}

namespace {
size_t utf8Step(std::string_view text, size_t i);
}  // namespace

namespace {

// Cuts by cells: a field takes the characters whose first cell lies in it.
void cutByCells(std::string_view line, const std::vector<int>& widths, const std::vector<int>& starts, size_t n,
                std::vector<std::string>& out) {
    // where each character of cells begins, in bytes and in cells; a character of none goes
    // with the one before it
    thread_local std::vector<std::pair<size_t, long>> at;  // a record's line at a time: no allocation each
    at.clear();
    long cell = 1;
    for (size_t pos = 0; pos < line.size();) {
        const size_t step = utf8Step(line, pos);
        const int cells = cellsOf(utf8CodePoint(line, pos, step));
        if (cells > 0 || at.empty()) {
            at.emplace_back(pos, cell);
            cell += std::max(cells, 1);
        }
        pos += step;
    }
    for (size_t i = 0; i < n; ++i) {
        out[i].clear();
        const long s = i < starts.size() ? starts[i] : 0;
        const long w = i < widths.size() ? widths[i] : 0;
        if (s < 1 || w <= 0) continue;
        const auto first = std::lower_bound(at.begin(), at.end(), s, [](const auto& a, long c) { return a.second < c; });
        const auto last = std::lower_bound(first, at.end(), s + w, [](const auto& a, long c) { return a.second < c; });
        if (first == last) continue;
        const size_t from = first->first, to = last == at.end() ? line.size() : last->first;
        out[i].assign(line.substr(from, to - from));
    }
}

}  // namespace

void copySdf2ArrayOut(std::string_view line, const std::vector<int>& widths, const std::vector<int>& starts,
                      size_t n, SdfColumns unit, std::vector<std::string>& out) {
    out.resize(n);
    if (unit == SdfColumns::Bytes) {
        for (size_t i = 0; i < n; ++i) {
            const int s = i < starts.size() ? starts[i] : 0;
            const int w = i < widths.size() ? widths[i] : 0;
            if (s < 1 || static_cast<size_t>(s) > line.size() || w <= 0)
                out[i].clear();
            else
                out[i].assign(line.substr(static_cast<size_t>(s - 1), static_cast<size_t>(w)));
        }
        return;
    }
    if (unit == SdfColumns::Cells) {
        cutByCells(line, widths, starts, n, out);
        return;
    }
    // Character positions: walk the line once, a character at a time as a decoder reads it (an
    // ill-formed sequence as many characters as the U+FFFD it becomes), so that the columns are
    // those the analysis saw and a writer padding decoded text counted.
    for (auto& v : out)
        v.clear();
    size_t f = 0;              // next field to begin
    const size_t size = line.size();
    size_t pos = 0;
    long charNo = 0;
    while (pos < size && f < n) {
        const size_t end = pos + utf8Step(line, pos);
        ++charNo;
        while (f < n && (f >= starts.size() || starts[f] < 1))
            ++f;  // a field without a start stays empty
        if (f >= n)
            break;
        while (f < n && f < starts.size() && starts[f] == charNo) {
            // field f takes w characters from here
            const int w = f < widths.size() ? widths[f] : 0;
            size_t p = pos;
            long taken = 0;
            while (p < size && taken < w) {
                p += utf8Step(line, p);
                ++taken;
            }
            out[f].assign(line.substr(pos, p - pos));
            ++f;
            // later fields may begin inside this one only when starts overlap; go on from
            // the next character after pos
        }
        pos = end;
    }
}

namespace {
size_t utf8Step(std::string_view text, size_t i) {
    return static_cast<unsigned char>(text[i]) < 0x80 ? 1 : win::Utf8CharacterLength(text, i);
}
}  // namespace

char32_t utf8CodePoint(std::string_view text, size_t i, size_t n) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (n == 1) return b < 0x80 ? b : 0xFFFD;
    char32_t cp = b & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (c & 0x3F);
    }
    return cp;
}

int cellsOf(char32_t c) {
    if (c < 0x300) return 1;
    // marks that combine with the letter before them, and characters of no width
    static constexpr std::pair<char32_t, char32_t> kNone[] = {
        {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
        {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x2060, 0x2064},
        {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}};
    // the wide letters and signs of Chinese, Japanese and Korean, the full-width forms, and the
    // pictographs terminals draw two cells wide
    static constexpr std::pair<char32_t, char32_t> kWide[] = {
        {0x1100, 0x115F}, {0x2E80, 0x303E}, {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
        {0xA000, 0xA4CF}, {0xA960, 0xA97F}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0xFE10, 0xFE19},
        {0xFE30, 0xFE6F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF},
        {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}};
    const auto in = [c](const auto& ranges) {
        return std::any_of(std::begin(ranges), std::end(ranges),
                           [c](const auto& r) { return c >= r.first && c <= r.second; });
    };
    if (in(kNone)) return 0;
    return in(kWide) ? 2 : 1;
}

bool utf8OddCells(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t step = utf8Step(text, i);
        if (step > 1 && cellsOf(utf8CodePoint(text, i, step)) != 1) return true;
        i += step;
    }
    return false;
}

void utf8CellColumns(std::string_view text, std::string& out) {
    std::string shown;
    out.clear();
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const size_t step = utf8Step(text, i);
        const int cells = cellsOf(utf8CodePoint(text, i, step));
        if (cells > 0) {
            utf8ByteColumns(text.substr(i, step), shown);
            out += shown.empty() ? '?' : shown[0];
            out.append(static_cast<size_t>(cells - 1), kColumnFiller);
        } else if (out.empty()) {
            out += '?';  // a mark before any letter, as cutByCells counts it
        }
        i += step;
    }
}

size_t utf8Characters(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); i += utf8Step(text, i))
        ++n;
    return n;
}

size_t utf8Prefix(std::string_view text, size_t characters) {
    size_t i = 0;
    for (size_t n = 0; n < characters && i < text.size(); ++n)
        i += utf8Step(text, i);
    return i;
}

void padRight(std::string_view text, size_t width, bool characters, std::string& out) {
    if (!characters) {
        if (text.size() >= width) {
            out.assign(text.substr(0, width));
        } else {
            out.assign(text);
            out.append(width - text.size(), ' ');
        }
        return;
    }
    const size_t cut = utf8Prefix(text, width);
    out.assign(text.substr(0, cut));
    const size_t have = utf8Characters(out);
    if (have < width) out.append(width - have, ' ');
}

std::string padRight(std::string_view text, size_t width, bool characters) {
    std::string out;
    padRight(text, width, characters, out);
    return out;
}

}  // namespace engine
