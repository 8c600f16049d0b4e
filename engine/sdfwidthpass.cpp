// The SDF width pass: the widths of an SDF output's columns, measured on every value of the
// input where the width mode needs them, as the record loop will write them.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/lineio.h"
#include "engine/loops.h"
#include "engine/loopvalues.h"
#include "engine/sdfwidths.h"
#include "platform/db/dbserver.h"

namespace engine {

using loop::TableValues;
using loop::trimBlanks;

SdfWidths computeSdfWidths(const LoopJob& job, LoopInput& input, RunContext& context, LoopHooks& hooks) {
    const Options& o = job.options;
    const FieldStructure& fields = job.out.fields;
    const SdfMode mode = sdfMode(o.outOptiSDF, o.outBlankSDF);
    if (!sdfNeedsWidthPass(o.inFormat, mode)) return sdfStartWidths(fields, o.inFormat, mode);

    const bool dbf = o.inFormat == Format::DBF;
    if (o.inFormat == Format::SDF) {
        input.reader->setColumns(sdfColumns(o));
        input.reader->skipReportFrame(o.inHeader);
    }
    context.progressStart();
    context.progressSetMax(dbf ? static_cast<double>(input.table->LASTREC()) : static_cast<double>(input.reader->size()));
    hooks.showTransient(55);
    SdfWidths widths = sdfStartWidths(fields, o.inFormat, mode);
    const size_t n = fields.size();
    if (dbf) {
        db::DBSERVER& table = *input.table;
        // Each value measured as the record loop will write it, in characters where the table
        // gives its text in UTF-8.
        TableValues valueOf(table, fields);
        const bool characters = table.textCodePage() == kUtf8CodePage;
        double count = 0;
        while (!table.EOF()) {
            ++count;
            for (size_t i = 0; i < n; ++i) {
                if (fields[i].type != "C" && fields[i].type != "N") continue;
                const rt::Value v = valueOf(i);
                if (fields[i].type == "C")
                    measureSdfText(widths, fields[i], i, v.str(), mode, characters);
                else if (v.isString() || v.isNil())
                    measureSdfNumberText(widths, fields[i], i, v.isNil() ? 0 : v.str().size(), mode);
                else
                    measureSdfNumber(widths, fields[i], i, v.num(), mode);
            }
            table.SKIP();
            if (context.progressTimeOk()) context.progressUpdate(count);
            context.pump();
            if (context.cancelled()) break;
        }
    } else {
        LineReader& reader = *input.reader;
        std::string line;
        std::vector<std::string> values;
        if (o.inHeader) reader.nextAnalysis(line);
        // Each value cut and read as the record loop will cut and write it (an analysis line
        // has one byte per character, or per byte of the file where its columns count bytes,
        // the fillers then no part of the value).
        while (nextSdfRecord(reader, line, true)) {
            copySdf2ArrayOut(line, job.out.len, job.out.pos, n, SdfColumns::Bytes, values);
            if (reader.columns() != SdfColumns::Characters)
                for (std::string& v : values) v.erase(std::remove(v.begin(), v.end(), kColumnFiller), v.end());
            for (size_t i = 0; i < n; ++i) {
                if (fields[i].type == "C")
                    measureSdfText(widths, fields[i], i, values[i], mode, false);
                else if (fields[i].type == "N" && !trimBlanks(values[i]).empty())  // a blank is no number
                    measureSdfNumber(widths, fields[i], i, sdfNumber(trimBlanks(values[i]), o.inDecComma), mode);
            }
            if (context.progressTimeOk()) context.progressUpdate(static_cast<double>(reader.position()));
            context.pump();
            if (context.cancelled()) break;
        }
    }
    if (!context.cancelled()) context.progressFinish();
    if (dbf)
        input.table->GOTOP();
    else
        input.reader->rewind();
    return widths;
}

}  // namespace engine
