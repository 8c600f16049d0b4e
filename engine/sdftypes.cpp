#include <algorithm>
#include <atomic>

#include "engine/blocks.h"
#include "engine/sdfanalysis.h"

namespace engine::sdf {

namespace {

// What the type pass keeps of one field over a stretch of lines, so that stretches read apart
// merge in order into what reading their lines one after another gives: a field typed and
// measured by every value (`all`), or one whose header gives its width, typed by every value
// and measured while its values are numbers (`typed`, the form of its first value and what its
// numbers before the first value of another form give); the widest value, the widest of blanks
// only (blanks type nothing and widen no number, but text holds them); and the values without
// their trailing blanks, for a right-aligned column.
struct FieldFold {
    ColumnFold all;
    FieldDef typed;
    NumberWidth numberWidth;
    int numberDecimals = 0;
    char first = 0;
    int widest = 0;
    int blank = 0;
    ColumnFold right;
    int end = -1;
    bool indented = false;
    int values = 0;
};

struct TypeStretch {
    std::vector<FieldFold> folds;
    bool readFailed = false;
};

// The type pass failed: where it met a line that breaks a table or runs too long (given widths
// leave it the first pass to read the lines), that line told, as the column passes tell it;
// else a read error.
void failedPass(LineReader& reader, AnalysisResult& r) {
    r.status = AnalysisStatus::Failed;
    r.message = 25;
    r.record = 0;
    std::string line;
    if (!reader.rewind()) return;
    while (reader.nextAnalysis(line)) {
    }
    if (reader.overlongLine()) {
        r.message = 92;
        r.record = reader.overlongLine();
    } else if (reader.tableBreakLine()) {
        r.message = reader.tableBreakMessage();
        r.record = reader.tableBreakLine();
    }
}

void addValue(FieldFold& f, std::string_view v, bool whole, bool aligned, bool decimalComma) {
    f.widest = std::max(f.widest, static_cast<int>(v.size()));
    if (v.find_first_not_of(' ') == std::string_view::npos) {
        f.blank = std::max(f.blank, static_cast<int>(v.size()));
        return;
    }
    if (whole) {
        f.all.add(v, decimalComma);
    } else {
        inferFieldType(v, f.typed, decimalComma);
        if (!f.first) f.first = f.typed.type[0];
        if (f.typed.type == "N") {
            inferFieldLength(v, f.typed, f.numberWidth, decimalComma);
            f.numberDecimals = f.typed.decimals;
        }
    }
    if (aligned) {
        const size_t last = v.find_last_not_of(' ');
        f.end = f.end == -1 || f.end == static_cast<int>(last) ? static_cast<int>(last) : -2;
        f.indented = f.indented || v[0] == ' ';
        ++f.values;
        f.right.add(v.substr(0, last + 1), decimalComma);
    }
}

// A field whose header gives its width after the values before a stretch and then the
// stretch's: its type from every value, its length widened by its numbers only while it is a
// number field.
void mergeTyped(FieldDef& f, NumberWidth& w, const FieldFold& b) {
    if (!b.first) return;
    if (f.type.empty()) {
        f.type = b.typed.type;
        f.decimals = b.typed.decimals;
        if (b.first == 'N') {
            w.integerPart = std::max(w.integerPart, b.numberWidth.integerPart);
            f.length = std::max(f.length, b.typed.length);
        }
        return;
    }
    const char t = f.type.size() == 1 ? f.type[0] : 0;
    if (t == 'C') return;
    if (b.first == t && t == 'N') {
        f.decimals = std::max(f.decimals, b.numberDecimals);
        w.integerPart = std::max(w.integerPart, b.numberWidth.integerPart);
        f.length = std::max(f.length, w.integerPart + (f.decimals > 0 ? f.decimals + 1 : 0));
    }
    if (b.first != t || b.typed.type != f.type) {
        f.type = "C";
        f.decimals = 0;
    }
}

void foldStretch(LineReader& reader, const AnalysisResult& r, const std::vector<bool>& whole, bool aligned,
                 bool decimalComma, int64_t end, const std::atomic<bool>& stop, TypeStretch& s) {
    const size_t n = r.structure.size();
    s = TypeStretch();
    s.folds.resize(n);
    std::string line;
    while (nextSdfRecord(reader, line, true)) {
        if (reader.lineStart() >= end) break;
        for (size_t i = 0; i < n; ++i) {
            const std::string_view v = fieldValue(line, r, i);
            addValue(s.folds[i], v, whole[i], aligned, decimalComma);
        }
        if (stop.load(std::memory_order_relaxed)) break;
    }
    s.readFailed = reader.readFailed();
}

}  // namespace

bool typePassInBlocks(LineReader& reader, const Options& o, RunContext& context, const std::vector<bool>& whole,
                      AnalysisResult& r, std::vector<NumberWidth>& widths, std::vector<int>& blankWidth,
                      std::vector<RightAligned>& right) {
    const unsigned workers = workerCount();
    const int64_t from = reader.position(), size = reader.size();
    const size_t blocks = textBlockCount(reader, size - from, workers);
    if (blocks < 2) return false;
    std::vector<ReaderShare> shares(workers + 1);
    for (auto& w : shares)
        if (!w.open(reader)) return false;
    const std::vector<int64_t> starts = lineBlockStarts(*shares[workers].reader, from, size, blocks);
    const size_t n = r.structure.size();
    // The fields' widths as the data lines were cut by: the pass widens r.len only where no
    // later line is cut by it (the last field, read to the line's end).
    const AnalysisResult cut = r;
    const std::vector<int> initialLength = [&] {
        std::vector<int> out(n);
        for (size_t i = 0; i < n; ++i) out[i] = r.structure[i].length;
        return out;
    }();
    std::vector<TypeStretch> stretches(blocks);
    std::atomic<bool> stop{false};
    std::atomic<double> reached{0};
    bool failed = false;
    const bool aligned = !right.empty();
    auto take = [&](size_t b) {
        const TypeStretch& s = stretches[b];
        if (s.readFailed) {
            failed = true;
            return false;
        }
        for (size_t i = 0; i < n; ++i) {
            const FieldFold& f = s.folds[i];
            FieldDef& field = r.structure[i];
            if (whole[i]) {
                const bool untyped = field.type.empty();
                mergeFold(field, widths[i], f.all);
                // the width the header or the mask gave counts as a value's, as where the
                // values are read one after another
                if (untyped && (f.all.first == 'N' || f.all.first == 'C'))
                    field.length = std::max(field.length, initialLength[i]);
            } else {
                mergeTyped(field, widths[i], f);
            }
            r.len[i] = std::max(r.len[i], f.widest);
            blankWidth[i] = std::max(blankWidth[i], f.blank);
            if (aligned) {
                RightAligned& e = right[i];
                if (f.end != -1) e.end = e.end == -1 || e.end == f.end ? f.end : -2;
                e.indented = e.indented || f.indented;
                e.values += f.values;
                mergeFold(e.def, e.width, f.right);
            }
        }
        reached.store(static_cast<double>(starts[b + 1]), std::memory_order_relaxed);
        return true;
    };
    runBlocks(
        blocks, workers, kBlocksInFlight,
        [&](size_t b, unsigned w) {
            LineReader& lines = *shares[w].reader;
            if (!lines.seek(starts[b])) {
                stretches[b] = TypeStretch();
                stretches[b].readFailed = true;
                return;
            }
            foldStretch(lines, cut, whole, aligned, o.inDecComma, starts[b + 1], stop, stretches[b]);
        },
        take, [&] { return showAndGoOn(context, reached); }, [&] { stop = true; });
    if (failed) {
        failedPass(reader, r);
    } else if (context.cancelled()) {
        r.status = AnalysisStatus::Cancelled;
    }
    return true;
}

// The type pass: each field's type, length and decimals from its values.
void typePass(LineReader& reader, const Options& o, RunContext& context, AnalysisResult& r, Way way) {
    std::string line;
    // Type pass.
    if (o.inHeader)
        reader.nextAnalysis(line);
    const size_t n = r.structure.size();
    std::vector<NumberWidth> widths(n);
    std::vector<int> blankWidth(n, 0);  // the widest value of blanks only, which text still holds
    std::vector<RightAligned> right(way == Way::Header ? n : 0);
    std::vector<bool> whole(n);  // fields typed and measured by every value, not their numbers only
    for (size_t i = 0; i < n; ++i) whole[i] = way == Way::Mask || i + 1 == n;
    const bool inBlocks = typePassInBlocks(reader, o, context, whole, r, widths, blankWidth, right);
    if (inBlocks && r.status != AnalysisStatus::Ok) return;
    while (!inBlocks && nextSdfRecord(reader, line, true)) {
        for (size_t i = 0; i < n; ++i) {
            const std::string_view v = fieldValue(line, r, i);
            FieldDef& f = r.structure[i];
            // Blanks are the absence of a value in a fixed-width column, not a number 0: they
            // neither type the column nor widen a number (a column that holds nothing else
            // stays untyped and becomes text). A column beyond the end of a shorter line (its
            // trailing blanks stripped, as most writers leave a line) is blank as well.
            if (v.find_first_not_of(' ') == std::string_view::npos) {
                if (f.type != "C") {
                    blankWidth[i] = std::max(blankWidth[i], static_cast<int>(v.size()));
                    r.len[i] = std::max(r.len[i], static_cast<int>(v.size()));
                    continue;
                }
            } else {
                inferFieldType(v, f, o.inDecComma);
                if (i < right.size()) {
                    RightAligned& e = right[i];
                    const size_t last = v.find_last_not_of(' ');
                    e.end = e.end == -1 || e.end == static_cast<int>(last) ? static_cast<int>(last) : -2;
                    e.indented = e.indented || v[0] == ' ';
                    ++e.values;
                    inferFieldType(v.substr(0, last + 1), e.def, o.inDecComma);
                    inferFieldLength(v.substr(0, last + 1), e.def, e.width, o.inDecComma);
                }
            }
            if (way == Way::Mask || i + 1 == n)
                inferFieldLength(v, f, widths[i], o.inDecComma);
            else if (f.type == "N")
                // the column keeps its width, but a number needs its decimals
                inferFieldLength(v, f, widths[i], o.inDecComma);
            r.len[i] = std::max(r.len[i], static_cast<int>(v.size()));
        }
        if (context.progressTimeOk())
            context.progressUpdate(static_cast<double>(reader.position()));
        context.pump();
        if (context.cancelled()) {
            r.status = AnalysisStatus::Cancelled;
            return;
        }
    }
    if (reader.readFailed() || !reader.rewind()) {
        failedPass(reader, r);
        return;
    }
    // under another program's ruler, and in a table drawn with bars, each cell holds one value
    // however it stands in it (sqlite3's numbers flush left, tabulate's lined up on their point)
    const bool cells = reader.passesRuler();
    for (size_t i = 0; i < right.size(); ++i) {
        const RightAligned& e = right[i];
        FieldDef& f = r.structure[i];
        // a lone value is the column's number only where indented; a date has one width, so a
        // lone one followed by blanks (a blank field of width 1 after it) is a date as well
        const bool flush = e.end >= 0 && (e.indented || e.values > 1 || e.def.type == "D") && e.end + 1 < r.len[i];
        if (f.type == "C" && (flush || (cells && e.values > 0)) && (e.def.type == "N" || e.def.type == "D")) {
            if (flush) r.len[i] = e.end + 1;
            f.type = e.def.type;
            f.decimals = e.def.type == "N" ? e.def.decimals : 0;
            f.length = e.def.type == "N" ? std::max(r.len[i], e.def.length) : r.len[i];
        } else if (f.type == "C" && e.def.type == "L") {
            // ".T." and ".F." followed by blanks: logicals, however they are aligned
            f.type.assign(1, 'L');
            f.decimals = 0;
            f.length = 3;
        }
    }
    // A column whose length its values give, and that is text, holds its blank values too.
    for (size_t i = 0; i < n; ++i)
        if ((way == Way::Mask || i + 1 == n) && r.structure[i].type != "N" && r.structure[i].type != "D" &&
            r.structure[i].type != "L")
            r.structure[i].length = std::max(r.structure[i].length, blankWidth[i]);
    settleUntyped(r.structure);
    context.progressFinish();
}

}  // namespace engine::sdf
