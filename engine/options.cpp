/*
 * Works out code pages and SDF column counting from a run's Options. Each side's code page is an
 * open table's own or its character set's. workingCodePage compares the two sides, and
 * workingEncoding and countsCharacters are read from its result. sdfColumns feeds into
 * workingCodePage, so bytes or cells columns force UTF-8.
 */
#include "engine/options.h"

namespace engine {

namespace {

// UTF-16 text maps to 65001 like UTF-8; ANSI gives 1252.
unsigned charsetCodePage(Charset c) {
    switch (c) {
    case Charset::OEM: return kOemCodePage;
    case Charset::UTF8:
    case Charset::UTF16: return kUtf8CodePage;
    default: return kAnsiCodePage;
    }
}

}  // namespace

unsigned inputCodePage(const Options& o) {
    // A DBF input with no open table (code page 0) counts as ANSI, whatever its character set.
    if (o.inFormat == Format::DBF) return o.inCodePage ? o.inCodePage : kAnsiCodePage;
    return charsetCodePage(o.inCharset);
}

unsigned outputCodePage(const Options& o) {
    if (o.outFormat == Format::DBF) {
        if (o.outCodePage) return o.outCodePage;
        // A new table is 850 only for OEM; every other character set gives 1252.
        return o.outCharset == Charset::OEM ? kOemCodePage : kAnsiCodePage;
    }
    return charsetCodePage(o.outCharset);
}

unsigned workingCodePage(const Options& o) {
    const unsigned in = inputCodePage(o), out = outputCodePage(o);
    // Example: OEM to OEM stays 850 with bytes passing unchanged; ANSI input always stays 1252.
    if (in == out || in == kAnsiCodePage) return in;
    // Columns counted in bytes or cells are cut from the UTF-8 line as it stands.
    if (sdfColumns(o) != SdfColumns::Characters) return kUtf8CodePage;
    if (out == kUtf8CodePage) return kUtf8CodePage;
    if (in == kOemCodePage && out == kAnsiCodePage) return kAnsiCodePage;
    // A filter compares the input's text as it stands.
    if (in == kUtf8CodePage)
        return o.outFormat == Format::DBF && out == kAnsiCodePage && !o.recordFilter ? kAnsiCodePage : kUtf8CodePage;
    // A table input of a code page not handled above writes straight into the output's page unless
    // a filter reads its text.
    if (o.inFormat == Format::DBF && !o.recordFilter) return out;
    return kUtf8CodePage;
}

Charset workingEncoding(const Options& o) {
    switch (workingCodePage(o)) {
    case kUtf8CodePage: return Charset::UTF8;
    case kOemCodePage: return Charset::OEM;
    default: return Charset::ANSI;
    }
}

bool countsCharacters(const Options& o) { return workingCodePage(o) == kUtf8CodePage; }

SdfColumns sdfColumns(const Options& o) {
    if (o.inFormat != Format::SDF) return SdfColumns::Characters;
    switch (o.inColumns) {
    // Bytes hold only for UTF-8 input; cells need UTF-8 or UTF-16, else characters.
    case SdfColumns::Bytes: return o.inCharset == Charset::UTF8 ? SdfColumns::Bytes : SdfColumns::Characters;
    case SdfColumns::Cells:
        return o.inCharset == Charset::UTF8 || o.inCharset == Charset::UTF16 ? SdfColumns::Cells
                                                                              : SdfColumns::Characters;
    default: return SdfColumns::Characters;
    }
}

}  // namespace engine
