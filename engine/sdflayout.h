#pragma once
// How this program lays out the fields of an SDF file it writes.
#include <cstddef>

#include "engine/fieldstructure.h"
#include "engine/sdfline.h"

namespace engine {

// Field i of `fields` written plain with a header line is one column wide and not the last:
// its header entry is a lone blank, without a name (its name would fill the column its value
// takes, leaving no blank before the next name). Where such a field holds a character, the
// header line does not show which field that character belongs to.
inline bool sdfNameless(const FieldStructure& fields, size_t i, const SdfWidths& widths, SdfMode mode) {
    if (mode != SdfMode::Plain || i + 1 >= fields.size()) return false;
    const FieldDef& f = fields[i];
    if (f.type != "C" && f.type != "N") return false;
    return (i < widths.max.size() ? widths.max[i] : f.length) == 1;
}

}  // namespace engine
