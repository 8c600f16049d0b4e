#pragma once
// The SDF corpora written out for the differential run (bench/sdf_differential.sh): with
// MIRVANO_SDF_CORPUS set to a folder, the round-trip and report tests copy every file they
// generate into it, each with a sidecar NAME.json of the table it was written from. What the
// tests check stays as it is.
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace sdf_corpus {

// The folder for `corpus` ("roundtrip", "reports"), made where missing; "" when no dump is asked.
inline std::string dir(const char* corpus) {
    const char* d = std::getenv("MIRVANO_SDF_CORPUS");
    if (!d || !*d)
        return "";
    const std::filesystem::path p = std::filesystem::path(d) / corpus;
    std::filesystem::create_directories(p);
    return p.string();
}

inline std::string json(const std::string& s) {
    std::string o = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            o += '\\';
            o += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            o += buf;
        } else {
            o += static_cast<char>(c);
        }
    }
    return o + "\"";
}

inline std::string json(const std::vector<std::string>& v) {
    std::string o = "[";
    for (size_t i = 0; i < v.size(); ++i)
        o += (i ? "," : "") + json(v[i]);
    return o + "]";
}

}  // namespace sdf_corpus
