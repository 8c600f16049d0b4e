#pragma once
// The recoding of a table's text between its code page and the one the program takes it in.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/runtime/settings.h"
#include "platform/win/codepage.h"

namespace db {

// Recodes text between a table's code page and the one the program takes it in. Between two
// single-byte code pages through two byte maps, in place; otherwise (UTF-8, a multi-byte
// page) through the code-page conversion. Characters the other side lacks are counted as they
// are replaced, by a flag per byte of the maps.
struct Recoder {
    bool active = false;
    bool bytewise = false;
    unsigned tableCp = 0, programCp = 0;
    std::array<unsigned char, 256> in{};   // table -> program
    std::array<unsigned char, 256> out{};  // program -> table
    std::array<unsigned char, 256> inLost{}, outLost{};
    uint64_t lost = 0;
    std::string scratch;

    // False, leaving the recoder inactive, when a code page cannot be converted.
    bool setup(unsigned table, unsigned program) {
        active = bytewise = false;
        tableCp = table;
        programCp = program;
        if (table == program) return true;
        if (win::SingleByteMap(table, program, in.data(), inLost.data()) &&
            win::SingleByteMap(program, table, out.data(), outLost.data())) {
            active = bytewise = true;
            return true;
        }
        std::string probe;
        if (!win::ConvertMultiByte(table, program, "a", probe) || !win::ConvertMultiByte(program, table, "a", probe))
            return false;
        active = true;
        return true;
    }
    // The program's character set as the table's ANSI flag has it (rt::IsAnsi): an OEM
    // table's text in ANSI, or an ANSI table's in OEM 850 with ANSI mode off, each from the
    // code page the table names; where both agree the bytes pass, whatever page it names.
    void setupForFlag(bool tableAnsi, unsigned tableCodePage) {
        if (tableAnsi == rt::IsAnsi() || !setup(tableCodePage, tableAnsi ? 850 : 1252)) setup(0, 0);
    }
    // `count`: a character lost here counts (a filter's or key's reading does not).
    void toProgram(std::string& s, bool count = true) {
        if (!active) return;
        if (bytewise) {
            uint64_t n = 0;
            for (char& c : s) {
                const auto b = static_cast<unsigned char>(c);
                c = static_cast<char>(in[b]);
                n += inLost[b];
            }
            if (count) lost += n;
            return;
        }
        if (!win::ConvertMultiByte(tableCp, programCp, s, scratch, count ? &lost : nullptr)) scratch.clear();
        s.swap(scratch);
    }
    // Text into a field of `len` bytes: recoded, then cut or filled with blanks.
    void toField(std::string_view text, char* p, size_t len) {
        if (active)
            toFieldRecoded(text, p, len);
        else
            fill(text, p, len);
    }
    [[gnu::noinline]] void toFieldRecoded(std::string_view text, char* p, size_t len) {
        if (!bytewise) {
            if (!win::ConvertMultiByte(programCp, tableCp, text, scratch, &lost)) scratch.clear();
            fill(scratch, p, len);
            return;
        }
        fill(text, p, len);
        uint64_t lostHere = 0;
        for (size_t i = 0; i < len; ++i) {
            const auto b = static_cast<unsigned char>(p[i]);
            p[i] = static_cast<char>(out[b]);
            lostHere += outLost[b];
        }
        lost += lostHere;
    }
    static void fill(std::string_view text, char* p, size_t len) {
        const size_t n = std::min(text.size(), len);
        if (n > 0) std::memcpy(p, text.data(), n);  // an empty view may hold no address
        std::memset(p + n, ' ', len - n);
    }
    void toTable(std::string& s) {
        if (!active) return;
        if (bytewise) {
            for (char& c : s) {
                const auto b = static_cast<unsigned char>(c);
                c = static_cast<char>(out[b]);
                lost += outLost[b];
            }
            return;
        }
        if (!win::ConvertMultiByte(programCp, tableCp, s, scratch, &lost)) scratch.clear();
        s.swap(scratch);
    }
};

}  // namespace db
