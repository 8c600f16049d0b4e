#pragma once
// Blanks found sixteen bytes at a time: every line of an SDF file passes here several times
// while its columns are weighed, and a test per byte mispredicts at every word's edge.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine::sdf {

// Bit k set where byte k of the 64 from p is a blank, or lies at or beyond `count`.
inline uint64_t blankBits(const char* p, size_t count) {
    char tail[64];
    if (count < 64) {
        std::memset(tail, ' ', sizeof tail);
        std::memcpy(tail, p, count);
        p = tail;
    }
    uint64_t bits = 0;
#if defined(__SSE2__)
    const __m128i blanks = _mm_set1_epi8(' ');
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        bits |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blanks)))) << (16 * k);
    }
#else
    for (int k = 0; k < 64; ++k) bits |= static_cast<uint64_t>(p[k] == ' ') << k;
#endif
    return bits;
}

// mask[j] = '*' where line[j], and with `pair` line[j - 1] too, is no blank (j from `pair`);
// whether that marked a byte not marked before.
inline bool markUsed(std::string_view line, std::string& mask, bool pair) {
    if (mask.size() < line.size()) mask.resize(line.size(), ' ');
    char* m = mask.data();
    const char* l = line.data();
    size_t j = pair ? 1 : 0;
    bool fresh = false;
#if defined(__SSE2__)
    const __m128i blanks = _mm_set1_epi8(' '), stars = _mm_set1_epi8('*');
    for (; j + 16 <= line.size(); j += 16) {
        __m128i blank = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(l + j)), blanks);
        if (pair)
            blank = _mm_or_si128(blank, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(l + j - 1)), blanks));
        const __m128i was = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + j));
        const __m128i now = _mm_or_si128(_mm_and_si128(blank, was), _mm_andnot_si128(blank, stars));
        fresh = fresh || _mm_movemask_epi8(_mm_cmpeq_epi8(was, now)) != 0xFFFF;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m + j), now);
    }
#endif
    for (; j < line.size(); ++j)
        if (l[j] != ' ' && (!pair || l[j - 1] != ' ')) {
            fresh = fresh || m[j] != '*';
            m[j] = '*';
        }
    return fresh;
}

}  // namespace engine::sdf
