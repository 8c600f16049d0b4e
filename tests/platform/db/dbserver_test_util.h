/*
 * Helpers shared by the table-engine tests. structure turns (name, type, length, decimals) tuples
 * into the nested array DBCREATE takes. makePeople creates and fills a four-field table and
 * returns its path, and visit walks a table from the top, collecting one field's text per record
 * with trailing blanks removed.
 */
#pragma once
// What the table engine's tests share: a structure array, a table of people, a walk's names.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "platform/db/dbserver.h"
#include "platform/runtime/value.h"

namespace dbserver_test {

namespace fs = std::filesystem;
using db::DBSERVER;
using db::FieldInfo;
using rt::Value;

// Each tuple becomes a four-element array in the order name, type, length, decimals, the same
// columns DBSTRUCT reports counting from 1.
inline Value structure(std::initializer_list<std::tuple<const char*, const char*, int, int>> entries) {
    rt::Array a;
    for (const auto& [name, type, len, dec] : entries) a.push_back(Value::array({Value(name), Value(type), Value(len), Value(dec)}));
    return Value::array(std::move(a));
}

struct Row {
    std::string name;
    double amount;
};

// PEOPLE: NAME C(10), AMOUNT N(8,2), BORN D, OK L.
inline fs::path makePeople(const fs::path& dir, const std::vector<Row>& rows) {
    const fs::path file = dir / "people.dbf";
    std::string error;
    EXPECT_TRUE(db::DBCREATE(file.string(), structure({{"NAME", "C", 10, 0}, {"AMOUNT", "N", 8, 2}, {"BORN", "D", 8, 0},
                                                       {"OK", "L", 1, 0}}),
                             {}, {}, &error))
        << error;
    // EXPECT is used instead of ASSERT because gtest's ASSERT macros only compile in functions
    // returning void.
    DBSERVER t(file.string(), true, false);
    EXPECT_TRUE(t.USED()) << t.Status();
    int i = 0;
    for (const Row& r : rows) {
        EXPECT_TRUE(t.APPEND());
        EXPECT_TRUE(t.FIELDPUT(Value("NAME"), Value(r.name)));
        EXPECT_TRUE(t.FIELDPUT(Value("amount"), Value(r.amount)));
        // Row i gets the date (2000+i)/(1+i%12)/(1+i) and an OK that alternates starting from
        // true. BORN is set by position 3 and AMOUNT by its lower-case name.
        EXPECT_TRUE(t.FIELDPUT(Value(3), Value(rt::Date::fromYMD(2000 + i, 1 + i % 12, 1 + i))));
        EXPECT_TRUE(t.FIELDPUT(Value("OK"), Value(i % 2 == 0)));
        ++i;
    }
    EXPECT_TRUE(t.CLOSE()) << t.Status();
    return file;
}

// The walk is GOTOP, then SKIP until EOF, so records that SKIP passes over, such as deleted ones,
// are left out.
inline std::vector<std::string> visit(DBSERVER& t, const char* field = "NAME") {
    std::vector<std::string> out;
    for (t.GOTOP(); !t.EOF(); t.SKIP()) {
        std::string s = t.FIELDGET(Value(field)).str();
        while (!s.empty() && s.back() == ' ') s.pop_back();
        out.push_back(s);
    }
    return out;
}

}  // namespace dbserver_test
