/*
 * Builds the header lines and the SQL table scripts of an output from its field list. The CSV
 * header frames and separates names as the record lines frame their values, and the SDF header
 * pads each name to the room sdfNameRoom gives its column. Both scripts turn each field into one
 * column through column() and wrap the columns with script(). The CSV script takes each field's
 * length as its width, while the SDF script takes the widths and mode of the SDF layout.
 */
#include "engine/header.h"

#include "engine/sdflayout.h"
#include "platform/runtime/strings.h"

namespace engine {

std::string csvHeaderLine(const FieldStructure& fields, char separator, CsvFrame frame) {
    std::string line;
    for (const auto& f : fields) {
        if (!fieldIsWritten(f)) continue;
        // Under Text framing only a character field's name is quoted, as only text values are;
        // under All every name is.
        bool framed = frame == CsvFrame::All || (f.type == "C" && frame == CsvFrame::Text);
        if (framed) line += '"';
        line += f.name;
        if (framed) line += '"';
        line += separator;
    }
    // Drops the separator behind the last name; a list with no written field gives an empty line.
    if (!line.empty()) line.pop_back();
    return line;
}

std::string sdfHeaderLine(const FieldStructure& fields, const SdfWidths& widths, SdfMode mode) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        SdfNameRoom name;
        // A field sdfNameRoom rejects gets no name here, so the header keeps step with the columns
        // that are written.
        if (!sdfNameRoom(fields, i, widths, mode, name)) continue;
        line += rt::PadR(fields[i].name, name.room);
        if (name.blank) line += ' ';
    }
    // Only a separated mode loses the line's last character; other modes keep the line at its full
    // width.
    if (sdfSeparated(mode) && !line.empty()) line.pop_back();
    return line;
}

namespace {

std::string num(int n) { return std::to_string(n); }

// One column: the lower-case name and its type, "" for a field without a column.
std::string column(const FieldDef& f, int width) {
    std::string type;
    // The width comes from the caller; for example an N field with width 8 and 2 decimals becomes
    // "float(8,2) default '0'", with 0 decimals "int(8) default '0'".
    if (f.type == "C")
        type = "varchar(" + num(width) + ") default NULL";
    else if (f.type == "N")
        type = f.decimals == 0 ? "int(" + num(width) + ") default '0'"
                               : "float(" + num(width) + "," + num(f.decimals) + ") default '0'";
    else if (f.type == "L")
        type = "smallint(1) default '0'";
    else if (f.type == "D")
        type = "date default '0000-00-00'";
    else
        return {};
    return rt::Lower(f.name) + " " + type;
}

// Each column but the last gets a comma, and an empty line closes the script.
std::vector<std::string> script(const std::string& table, std::vector<std::string> columns) {
    std::vector<std::string> lines;
    lines.push_back("CREATE TABLE " + table + " (");
    for (size_t i = 0; i < columns.size(); ++i)
        lines.push_back(columns[i] + (i + 1 < columns.size() ? "," : ""));
    lines.push_back(") TYPE=MyISAM COMMENT='TorvelSoft Geo Data'");
    lines.push_back("");
    return lines;
}

}  // namespace

std::vector<std::string> sqlScriptCsv(const std::string& table, const FieldStructure& fields) {
    std::vector<std::string> columns;
    for (const auto& f : fields) {
        // A CSV column's width is the field's own length.
        std::string c = column(f, f.length);
        if (!c.empty()) columns.push_back(std::move(c));
    }
    return script(table, std::move(columns));
}

std::vector<std::string> sqlScriptSdf(const std::string& table, const FieldStructure& fields,
                                      const SdfWidths& widths, SdfMode mode) {
    std::vector<std::string> columns;
    const size_t n = fields.size();
    for (size_t i = 0; i < n; ++i) {
        const auto& f = fields[i];
        const bool last = i + 1 == n;
        // Fields beyond the measured widths fall back to their own length and to no lead.
        const int w = i < widths.max.size() ? widths.max[i] : f.length;
        const int l = i < widths.lead.size() ? widths.lead[i] : 0;
        int width = w;
        // An optimised character column holds the value without its lead plus one byte: for
        // example w 20 and lead 5 give 16.
        if (f.type == "C" && mode == SdfMode::Optimised) {
            if (sdfLeftOut(f, i, widths, mode)) continue;
            width = w - l + 1;
        } else if (f.type == "C" || f.type == "N") {
            if (mode == SdfMode::Optimised)
                width = w + 1;
            else if (mode == SdfMode::Blank)
                width = last ? w : w + 1;
        }
        std::string c = column(f, width);
        if (!c.empty()) columns.push_back(std::move(c));
    }
    return script(table, std::move(columns));
}

}  // namespace engine
