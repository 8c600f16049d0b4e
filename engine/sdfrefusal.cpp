#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

#include "engine/sdfanalysis.h"

namespace engine::sdf {

namespace {

// The analysis of a few lines of the refused file alone (the header line's bytes, then each
// line's), read from memory in the file's encoding, as the file itself would be read.
AnalysisResult analyseLinesAlone(const std::string& bytes, const LineReader& like, const Options& o) {
    AnalysisResult r;
    r.status = AnalysisStatus::Failed;
    r.message = 25;
    const int fd = ::memfd_create("sdf-lines", MFD_CLOEXEC);
    if (fd < 0)
        return r;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (done == bytes.size() && ::lseek(fd, 0, SEEK_SET) == 0) {
        LineReader reader(fd, like.input(), like.working());
        r = analyseSdfLines(reader, o, nullRunContext());
    }
    win::CloseHandle(fd);
    return r;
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
constexpr int64_t kWithoutBytes = int64_t{256} << 20;  // files read whole to try them without a line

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

// The file's first `size` bytes in `all`; false where they cannot be read.
bool fileStart(LineReader& reader, int64_t size, std::string& all) {
    all.resize(static_cast<size_t>(size));
    size_t got = 0;
    return win::SetFilePointer(reader.handle(), 0, win::FILE_BEGIN, nullptr) &&
           win::ReadFile(reader.handle(), all.data(), all.size(), &got) && got == all.size();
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
    const size_t count = spans.size() - 1;
    size_t without = 0;  // the line without which the file reads, where one is found
    // The line without which the file reads: of the lines that mark a new column, the last
    // first, each tried within the time.
    if (spans.back().start <= kWithoutBytes) {
        std::string all;
        if (fileStart(reader, spans.back().start, all))
            for (size_t i = count; i-- > 1 && !late();) {
                if (!spans[i].novel) continue;
                context.pump();
                if (context.cancelled()) {
                    r.status = AnalysisStatus::Cancelled;
                    return;
                }
                const auto from = static_cast<size_t>(spans[i].start), to = static_cast<size_t>(spans[i + 1].start);
                std::string without = all.substr(0, from);
                without.append(all, to, std::string::npos);
                if (analyse(without).status != AnalysisStatus::Ok) continue;
                // what the line leaves with the header line alone, where it is refused so, else
                // with the first line before it with which it is
                if (take({i})) return;
                for (size_t j = 1; j < i && static_cast<long>(j) <= kAloneLines && !late(); ++j)
                    if (take({j, i})) return;
                // no fewer lines show it: other lines, each with the header line alone, may
                without = i;
                break;
            }
    }
    // The first line refused alone: the lines that mark a new column first, then the others.
    size_t first = 0;
    for (const bool novel : {true, false})
        for (size_t i = 1; i < count && !late(); ++i) {
            if (spans[i].novel != novel || (first && i >= first)) continue;
            context.pump();
            if (context.cancelled()) {
                r.status = AnalysisStatus::Cancelled;
                return;
            }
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
        context.pump();
        if (context.cancelled()) {
            r.status = AnalysisStatus::Cancelled;
            return;
        }
        if (i != k && take({std::min(i, k), std::max(i, k)}))
            return;
    }
}

}  // namespace engine::sdf
