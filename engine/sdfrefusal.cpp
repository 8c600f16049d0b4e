#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

#include "engine/sdfanalysis.h"

namespace engine::sdf {

namespace {

// Writes all of `bytes` to `fd`; false where it cannot.
bool writeAll(int fd, const char* bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// The analysis of what `fill` writes to a file in memory, read in the refused file's encoding,
// as the file itself would be read.
template <typename Fill>
AnalysisResult analyseInMemory(const LineReader& like, const Options& o, Fill&& fill) {
    AnalysisResult r;
    r.status = AnalysisStatus::Failed;
    r.message = 25;
    const int fd = ::memfd_create("sdf-lines", MFD_CLOEXEC);
    if (fd < 0)
        return r;
    if (fill(fd) && ::lseek(fd, 0, SEEK_SET) == 0) {
        LineReader reader(fd, like.input(), like.working());
        reader.setColumns(like.columns());
        // the header line's bytes, copied, hold the ruler under it
        if (like.framed()) reader.skipReportFrame(like.frameHeader());
        r = analyseSdfLines(reader, o, nullRunContext());
    }
    win::CloseHandle(fd);
    return r;
}

// The analysis of a few lines of the refused file alone (the header line's bytes, then each
// line's).
AnalysisResult analyseLinesAlone(const std::string& bytes, const LineReader& like, const Options& o) {
    return analyseInMemory(like, o, [&](int fd) { return writeAll(fd, bytes.data(), bytes.size()); });
}

// Copies the refused file's bytes from `from` to `to` to `fd` a piece at a time, so that a
// huge file is never held whole in memory; false where reading or writing fails.
bool copyRange(LineReader& reader, int64_t from, int64_t to, int fd) {
    constexpr int64_t kPiece = int64_t{1} << 20;
    std::string piece;
    if (!win::SetFilePointer(reader.handle(), from, win::FILE_BEGIN, nullptr))
        return false;
    while (from < to) {
        piece.resize(static_cast<size_t>(std::min(kPiece, to - from)));
        size_t got = 0;
        if (!win::ReadFile(reader.handle(), piece.data(), piece.size(), &got) || got != piece.size() ||
            !writeAll(fd, piece.data(), got))
            return false;
        from += static_cast<int64_t>(got);
    }
    return true;
}

// Lines are tried one by one within a work in proportion to that of the file's analysis, so
// that a huge refused file is refused about as fast as it is read: the bytes analysed in the
// tries, each counted with `kAloneCall` bytes more for its setting up, stay within
// `kAloneTimes` times the file's bytes and `kAloneFloor` bytes more. Counted in bytes, not in
// time, the line named is the same on every machine and under any load. Lines that mark a
// column no line before them marked are tried first, wherever they lie: a line that leaves no
// reading puts characters where the others leave a column blank. Pairs are tried over the
// first `kAloneLines` lines and `kAloneBytes` bytes only.
constexpr long kAloneLines = 2000;
constexpr int64_t kAloneBytes = 1 << 20;
constexpr int64_t kAloneTimes = 3;
constexpr int64_t kAloneFloor = int64_t{1} << 20;
constexpr int64_t kAloneCall = 1 << 10;
constexpr int64_t kWithoutBytes = int64_t{256} << 20;  // files copied whole to try them without a line

// A line of the file: its number, where it starts, and whether it marks a column no line before
// it marked.
struct LineSpan {
    long line;
    int64_t start;
    bool novel;
};

// The file's lines, and after them where the next line would start; false where reading fails.
bool lineSpans(LineReader& reader, std::vector<LineSpan>& spans) {
    std::string line, mask;
    if (!reader.rewind())
        return false;
    while (reader.nextAnalysis(line)) {
        bool novel = false;
        if (mask.size() < line.size()) mask.resize(line.size(), ' ');
        for (size_t j = 0; j < line.size(); ++j)
            if (line[j] != ' ' && mask[j] == ' ') {
                mask[j] = '*';
                novel = true;
            }
        spans.push_back({reader.lines(), reader.lineStart(), novel});
    }
    if (reader.readFailed())
        return false;
    if (spans.empty() || spans.back().start < reader.position())
        spans.push_back({reader.lines() + 1, reader.position(), false});
    return true;
}

// Line i's bytes with its line end.
std::string lineBytes(LineReader& reader, const std::vector<LineSpan>& spans, size_t i) {
    std::string b;
    const int64_t size = spans[i + 1].start - spans[i].start;
    b.resize(static_cast<size_t>(size));
    size_t got = 0;
    if (!win::SetFilePointer(reader.handle(), spans[i].start, win::FILE_BEGIN, nullptr) ||
        !win::ReadFile(reader.handle(), b.data(), b.size(), &got))
        got = 0;
    b.resize(got);
    return b;
}

}  // namespace

void nameRefusedLines(LineReader& reader, const Options& o, RunContext& context, AnalysisResult& r) {
    const long named = r.record;
    r.message = 151;  // what the file's own lines leave where no fewer lines show it
    int64_t budget = kAloneFloor;  // set to the file's share once its size is known
    const auto late = [&]() { return budget <= 0; };
    const auto analyse = [&](const std::string& text) {
        budget -= static_cast<int64_t>(text.size()) + kAloneCall;
        return analyseLinesAlone(text, reader, o);
    };
    std::vector<LineSpan> spans;  // the lines, and after them where the next line starts
    if (!lineSpans(reader, spans))
        return;
    if (spans.size() < 3)
        return;
    budget += kAloneTimes * spans.back().start;
    const auto bytesOf = [&](size_t i) { return lineBytes(reader, spans, i); };
    const std::string header = bytesOf(0);
    const auto blank = [](const std::string& b) { return b.find_first_not_of(" \t\r\n", 0) == std::string::npos; };
    // Takes the refusal of the lines `lines` (their indexes, in order) if they are refused.
    const auto take = [&](const std::vector<size_t>& lines) {
        std::string text = header;
        for (size_t i : lines) {
            const std::string b = bytesOf(i);
            if (blank(b)) return false;
            text += b;
        }
        const AnalysisResult alone = analyse(text);
        if (alone.status != AnalysisStatus::Failed ||
            (alone.message != 101 && alone.message != 144 && alone.message != 147))
            return false;
        r.message = alone.message == 101 ? 151 : alone.message;
        r.field = alone.field;
        r.first = alone.first;
        r.second = alone.second;
        r.record = spans[lines[0]].line;
        r.record2 = lines.size() > 1 ? spans[lines[1]].line : 0;
        if (r.message != 151 && lines.size() > 1 && alone.record == 3)  // the line that shows it first
            std::swap(r.record, r.record2);
        return true;
    };
    // Events between the analyses of pieces; true where the user cancelled.
    const auto stopped = [&]() {
        context.pump();
        if (!context.cancelled()) return false;
        r.status = AnalysisStatus::Cancelled;
        return true;
    };
    const size_t count = spans.size() - 1;
    size_t without = 0;  // the line without which the file reads, where one is found
    // The line without which the file reads: of the lines that mark a new column, the last
    // first, each tried within the time.
    const auto readsWithout = [&](size_t i) {
        const int64_t from = spans[i].start, to = spans[i + 1].start, end = spans.back().start;
        budget -= end - (to - from) + kAloneCall;
        return analyseInMemory(reader, o, [&](int fd) {
                   return copyRange(reader, 0, from, fd) && copyRange(reader, to, end, fd);
               }).status == AnalysisStatus::Ok;
    };
    if (spans.back().start <= kWithoutBytes)
        for (size_t i = count; i-- > 1 && !late();) {
            if (!spans[i].novel) continue;
            if (stopped()) return;
            if (!readsWithout(i)) continue;
            // what the line leaves with the header line alone, where it is refused so, else
            // with the first line before it with which it is
            if (take({i})) return;
            for (size_t j = 1; j < i && static_cast<long>(j) <= kAloneLines && !late(); ++j)
                if (take({j, i})) {
                    // The line the file reads without is the one at fault, where the file does
                    // not read without the other as well: a line before it that reads with the
                    // rest (the first of a running id, say) is only the one it is tried with.
                    if (!late() && !readsWithout(j)) {
                        r.record = spans[i].line;
                        r.record2 = spans[j].line;
                    }
                    return;
                }
            // no fewer lines show it: other lines, each with the header line alone, may
            without = i;
            break;
        }
    // The first line refused alone: the lines that mark a new column first, then the others.
    size_t first = 0;
    for (const bool novel : {true, false})
        for (size_t i = 1; i < count && !late(); ++i) {
            if (spans[i].novel != novel || (first && i >= first)) continue;
            if (stopped()) return;
            if (take({i})) {
                if (!novel) return;  // every line before it was tried
                first = i;
                break;
            }
        }
    if (first) {
        // an earlier line that is not new may show it as well
        const AnalysisResult found = r;
        for (size_t i = 1; i < first && !late(); ++i)
            if (!spans[i].novel && take({i})) return;
        r = found;
        return;
    }
    r.message = 151;
    r.field.clear();
    r.first = r.second = 0;
    r.record = without ? spans[without].line : named;
    r.record2 = 0;
    // the line without which the file reads, with a line after it (those before it were
    // tried), else the line the analysis named with any other
    size_t k = without;
    for (size_t i = 1; i < count && !k; ++i)
        if (spans[i].line == named) k = i;
    if (!k)
        return;
    for (size_t i = without ? without + 1 : 1; i < count && static_cast<long>(i) <= kAloneLines && spans[i].start <= kAloneBytes && !late(); ++i) {
        if (stopped()) return;
        if (i != k && take({std::min(i, k), std::max(i, k)}))
            return;
    }
}

}  // namespace engine::sdf
