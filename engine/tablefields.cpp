/*
 * Turns a table's fields into the structure an output table is made from, and creates that table
 * with a code page taken from its inputs. Before an output is made, carryTableFields maps the
 * table's field types that such a table cannot hold onto character or numeric fields, sizing some
 * of them from a full pass over the records. renameDuplicateFields gives repeated names unique
 * ones, and dbfStructureRefusal checks types, field count and record length against the engine's
 * limits. createTable then writes the header, with the code page either in the header byte or in a
 * ".cpg" file beside it.
 */
#include "engine/tablefields.h"

#include <algorithm>
#include <set>
#include <utility>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/numbertext.h"
#include "engine/options.h"
#include "platform/db/cpgfile.h"
#include "platform/db/dbserver.h"
#include "platform/runtime/settings.h"
#include "platform/runtime/strings.h"

namespace engine {

namespace {

// What the values of a double field need: integer places (a minus included) and decimals of
// their plain texts, and the length of their shortest texts.
struct DoubleNeeds {
    int integer = 1;
    int decimals = 0;
    size_t shortest = 1;
    bool plain = true;  // every value is finite
};

// Widens `needs` by one record's value. An empty plain text marks the field as not plain, but its
// shortest text still counts. For example, "-12.345" gives 3 integer places, the minus included,
// and 3 decimals.
void measureDouble(DoubleNeeds& needs, db::DBSERVER& table, int number) {
    const std::string text = table.NUMBERTEXT(number);
    needs.shortest = std::max(needs.shortest, shortestText(table.FIELDGET(number).num()).size());
    if (text.empty()) {
        needs.plain = false;
        return;
    }
    const size_t point = text.find('.');
    const size_t integer = point == std::string::npos ? text.size() : point;
    needs.integer = std::max(needs.integer, static_cast<int>(integer));
    if (point != std::string::npos) needs.decimals = std::max(needs.decimals, static_cast<int>(text.size() - point - 1));
}

}  // namespace

// Fields are numbered from 1 in table order, so a FieldDef's number is its position in the table.
FieldStructure tableStructure(const db::DBSERVER& table) {
    FieldStructure out;
    int number = 0;
    for (const db::FieldInfo& f : table.fields())
        out.push_back({f.name, std::string(1, f.type), f.length, f.decimals, ++number});
    return out;
}

bool createTable(const std::string& path, const FieldStructure& fields, bool oem, const NewTableCodePage& codePage) {
    std::vector<db::FieldInfo> infos;
    for (const FieldDef& f : fields) infos.push_back({f.name, f.type.empty() ? 'C' : f.type[0], f.length, f.decimals});
    // The flag follows the runtime's setting at creation; the program runs with ANSI set.
    if (oem) rt::SetAnsi(false);
    const bool created = db::DBCREATE(path, infos, codePage.languageDriver);
    if (oem) rt::SetAnsi(true);
    if (!created) return false;
    std::error_code ec;
    const std::filesystem::path cpg = std::filesystem::path(path).replace_extension(".cpg");
    // The header's language driver names the page, or no ".cpg" file was given. Any ".cpg" file
    // already beside `path` is removed; a missing one is not an error.
    if (codePage.languageDriver != 0 || codePage.codePageFile.empty()) {
        std::filesystem::remove(cpg, ec);
        return !ec;
    }
    std::string why;
    if (!db::CopyCpgFile(codePage.codePageFile, cpg.string(), &why)) return false;
    // The header's byte 29 names no code page (0), so that every reader takes the ".cpg" file's.
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (!f) return false;
    const bool marked = std::fseek(f, 29, SEEK_SET) == 0 && std::fputc(0, f) == 0;
    return std::fclose(f) == 0 && marked;
}

TableCodePage tableCodePage(const db::DBSERVER& table) {
    return {table.isAnsi(), table.CODEPAGE(), table.languageDriver(), table.codePageFile()};
}

// Gives an empty result unless the inputs are non-empty and each one has the same non-zero code
// page and an `ansi` flag that differs from `oem`. The page must also not be the default for the
// chosen kind. The first non-zero driver and the first non-empty ".cpg" name found are kept.
NewTableCodePage sharedCodePage(const std::vector<TableCodePage>& inputs, bool oem) {
    NewTableCodePage shared;
    unsigned codePage = 0;
    for (const TableCodePage& t : inputs) {
        if (t.ansi == oem || (codePage != 0 && t.codePage != codePage)) return {};
        codePage = t.codePage;
        if (shared.languageDriver == 0) shared.languageDriver = t.languageDriver;
        if (shared.codePageFile.empty()) shared.codePageFile = t.codePageFile;
    }
    if (codePage == 0 || codePage == (oem ? kOemCodePage : kAnsiCodePage)) return {};
    // A header byte that names the page serves every reader; a ".cpg" file only where none does.
    if (shared.languageDriver != 0) shared.codePageFile.clear();
    else if (shared.codePageFile.empty()) return {};
    return shared;
}

int tableFieldNumber(const FieldDef& field, const db::DBSERVER& table) {
    // A stored number is trusted only while it lies in 1..FCOUNT; otherwise the field is looked up
    // by name. Callers treat a result of 0 or less as no field.
    if (field.number > 0 && field.number <= table.FCOUNT()) return field.number;
    return table.FIELDPOS(field.name);
}

// Removes fields of table type '0' and replaces the types the output cannot take. Double and
// datetime fields need a full pass over the table; after it the table is left at its top record.
void carryTableFields(FieldStructure& fields, db::DBSERVER& table) {
    std::erase_if(fields, [&](const FieldDef& f) {
        const int no = tableFieldNumber(f, table);
        return no > 0 && table.fields()[static_cast<size_t>(no - 1)].type == '0';
    });
    // Fields whose sizes come from their values: the output field, the table's field.
    std::vector<std::pair<size_t, int>> measured;
    for (size_t i = 0; i < fields.size(); ++i) {
        const int no = tableFieldNumber(fields[i], table);
        if (no <= 0) continue;
        const db::FieldInfo& f = table.fields()[static_cast<size_t>(no - 1)];
        if (f.type == 'I' && f.length == 4)
            fields[i] = {fields[i].name, "N", 11, 0, no};  // -2147483648
        else if (f.type == 'Y' && f.length == 8)
            fields[i] = {fields[i].name, "N", 21, 4, no};  // -922337203685477.5808
        else if (f.type == 'V')
            fields[i] = {fields[i].name, "C", f.length, 0, no};  // a varchar is text of at most its length
        else if ((f.type == 'B' || f.type == 'T') && f.length == 8)
            measured.emplace_back(i, no);
    }
    if (measured.empty()) return;
    std::vector<DoubleNeeds> doubles(measured.size());
    std::vector<size_t> longest(measured.size(), 19);  // yyyy-mm-dd hh:mm:ss
    for (table.GOTOP(); !table.EOF(); table.SKIP()) {
        for (size_t k = 0; k < measured.size(); ++k) {
            const auto [i, no] = measured[k];
            if (fields[i].type == "B")
                measureDouble(doubles[k], table, no);
            else
                longest[k] = std::max(longest[k], table.FIELDGET(no).str().size());
        }
    }
    table.GOTOP();
    for (size_t k = 0; k < measured.size(); ++k) {
        FieldDef& f = fields[measured[k].first];
        const DoubleNeeds& d = doubles[k];
        // For example, 3 integer places and 2 decimals give a length of 3 + 2 + 1 = 6.
        const int length = d.integer + (d.decimals > 0 ? d.decimals + 1 : 0);
        if (f.type != "B")
            f = {f.name, "C", static_cast<int>(longest[k]), 0, f.number};
        else if (d.plain && length <= db::kMaxNumberLength)
            f = {f.name, "N", length, d.decimals, f.number};
        else
            f = {f.name, "C", static_cast<int>(d.shortest), 0, f.number};
    }
}

// Only the second and later uses of a name, compared in upper case, are renamed. The new name is
// the smallest "_k" from 2 up that no field has, joined to the upper-cased name cut so the whole
// stays within 10 characters. For example, a second "CustomerName" becomes "CUSTOMER_2". Each
// rename reports the field's 1-based position.
std::vector<FieldRename> renameDuplicateFields(FieldStructure& fields) {
    std::vector<FieldRename> renamed;
    std::set<std::string> taken;
    for (const FieldDef& f : fields) taken.insert(rt::Upper(f.name));
    std::set<std::string> seen;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (seen.insert(rt::Upper(fields[i].name)).second) continue;
        for (int k = 2;; ++k) {
            const std::string suffix = "_" + std::to_string(k);
            const std::string name = rt::Upper(fields[i].name.substr(0, 10 - std::min<size_t>(10, suffix.size()))) + suffix;
            if (!taken.insert(name).second) continue;
            renamed.push_back({i + 1, fields[i].name, name});
            fields[i].name = name;
            seen.insert(name);
            break;
        }
    }
    return renamed;
}

StructureRefusal dbfStructureRefusal(const FieldStructure& fields) {
    // The record length starts at 1 for the record's leading byte. Types are checked field by
    // field first, then the field count, then the length; the first failure is returned, and an
    // empty refusal means all checks passed.
    int64_t record = 1;
    for (const FieldDef& f : fields) {
        const char type = f.type.size() == 1 ? f.type[0] : '?';
        switch (type) {
        case 'C': case 'N': case 'F': record += f.length; break;
        case 'D': record += 8; break;
        case 'L': record += 1; break;
        case 'M': record += 10; break;
        default: return {77, f.name, f.type};
        }
    }
    if (fields.size() > static_cast<size_t>(db::kMaxFields))
        return {76, std::to_string(fields.size()), std::to_string(db::kMaxFields)};
    if (record > db::kMaxRecordLength) return {75, std::to_string(record), std::to_string(db::kMaxRecordLength)};
    return {};
}

}  // namespace engine
