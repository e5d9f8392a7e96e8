// The store's CRC-32 (the zlib polynomial, reflected, 0xEDB88320).
//
// Every checked model file is summed on each read, so the sum runs where the
// CPU can at memory speed: on x86-64 with carry-less multiply the bytes are
// folded 64 at a time into four 128-bit lanes, the lanes folded into one,
// and the result reduced to 32 bits (Barrett); where the CPU multiplies in
// 512-bit lanes, 256 bytes at a time into four such lanes. Other machines, short runs
// and the tail under 16 bytes go through zlib. Both give the same answers;
// which one runs is decided once, at the first call.
#include "modelstore/kdb_container.h"
#include "modelstore/kdb_crc32_path.h"

#include <algorithm>
#include <cstdint>

#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KDB_CRC32_FOLD 1
#endif

namespace
{
uint32_t crc32_portable(uint32_t crc, const unsigned char *p, size_t n)
{
    uLong c = crc;
    // zlib takes its lengths as uInt: feed large data in pieces.
    while (n != 0)
    {
        const size_t piece = std::min<size_t>(n, size_t{1} << 30);
        c = crc32(c, p, static_cast<uInt>(piece));
        p += piece;
        n -= piece;
    }
    return static_cast<uint32_t>(c);
}

#ifdef KDB_CRC32_FOLD
// Folding constants of the reflected polynomial: x^(k) mod P for the fold
// distances 512+32 / 512-32 (four lanes), 128+32 / 128-32 (one lane) and
// 64, then P itself and its Barrett quotient.
alignas(16) constexpr uint64_t k_fold_4[2] = {0x0154442bd4, 0x01c6e41596};
alignas(16) constexpr uint64_t k_fold_1[2] = {0x01751997d0, 0x00ccaa009e};
alignas(16) constexpr uint64_t k_fold_64[2] = {0x0163cd6124, 0};
alignas(16) constexpr uint64_t k_barrett[2] = {0x01db710641, 0x01f7011641};

// One 128-bit lane folded forward over the distance in k and added to next.
__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i lane, __m128i k, __m128i next)
{
    const __m128i low = _mm_clmulepi64_si128(lane, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

// One lane's 128 bits to 64, then to 32 by Barrett reduction.
__attribute__((target("pclmul,sse4.1"))) inline uint32_t reduce(__m128i x1)
{
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i *>(k_fold_1));
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k, 0x10));
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(k_fold_64));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00), _mm_srli_si128(x1, 4));
    k = _mm_load_si128(reinterpret_cast<const __m128i *>(k_barrett));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), k, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

// The running state (the inverted CRC) over n bytes, n a multiple of 16 and
// at least 64.
__attribute__((target("pclmul,sse4.1"))) uint32_t crc32_fold(uint32_t state, const unsigned char *p, size_t n)
{
    auto load = [](const unsigned char *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); };
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(state)));
    __m128i x2 = load(p + 16);
    __m128i x3 = load(p + 32);
    __m128i x4 = load(p + 48);
    p += 64;
    n -= 64;
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i *>(k_fold_4));
    while (n >= 64)
    {
        x1 = fold(x1, k, load(p));
        x2 = fold(x2, k, load(p + 16));
        x3 = fold(x3, k, load(p + 32));
        x4 = fold(x4, k, load(p + 48));
        p += 64;
        n -= 64;
    }
    k = _mm_load_si128(reinterpret_cast<const __m128i *>(k_fold_1));
    x1 = fold(x1, k, x2);
    x1 = fold(x1, k, x3);
    x1 = fold(x1, k, x4);
    while (n >= 16)
    {
        x1 = fold(x1, k, load(p));
        p += 16;
        n -= 16;
    }
    return reduce(x1);
}

// Folding constants for 512-bit lanes: the distances 2048+32 / 2048-32
// (four lanes of 64 bytes), and per 128-bit part of the last lane the
// distances to its end (384, 256 and 128, each +32 / -32; the last part is
// not moved).
alignas(64) constexpr uint64_t k_fold_2048[8] = {0x011542778a, 0x01322d1430, 0x011542778a, 0x01322d1430,
                                                  0x011542778a, 0x01322d1430, 0x011542778a, 0x01322d1430};
alignas(64) constexpr uint64_t k_fold_512[8] = {0x0154442bd4, 0x01c6e41596, 0x0154442bd4, 0x01c6e41596,
                                                0x0154442bd4, 0x01c6e41596, 0x0154442bd4, 0x01c6e41596};
alignas(64) constexpr uint64_t k_fold_parts[8] = {0x003db1ecdc, 0x0174359406, 0x00f1da05aa, 0x015a546366,
                                                  0x01751997d0, 0x00ccaa009e, 0, 0};

// GCC 12's 512-bit intrinsics start some results from a self-initialised
// value, which its own -Wuninitialized reports where they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"

#define KDB_CRC32_WIDE_TARGET __attribute__((target("avx512f,avx512vl,vpclmulqdq,pclmul,sse4.1")))

// Four 128-bit lanes at once, folded forward over the distance in k (the
// same constants in each 128-bit part) and added to next.
KDB_CRC32_WIDE_TARGET inline __m512i fold_wide(__m512i lane, __m512i k, __m512i next)
{
    const __m512i low = _mm512_clmulepi64_epi128(lane, k, 0x00);
    const __m512i high = _mm512_clmulepi64_epi128(lane, k, 0x11);
    return _mm512_ternarylogic_epi64(low, high, next, 0x96);
}

KDB_CRC32_WIDE_TARGET inline __m512i load_wide(const unsigned char *at)
{
    return _mm512_loadu_si512(at);
}

// As crc32_fold, 256 bytes a step in four 512-bit lanes; n a multiple of 16
// and at least 256.
KDB_CRC32_WIDE_TARGET uint32_t crc32_fold_wide(uint32_t state, const unsigned char *p, size_t n)
{
    __m512i x1 = _mm512_xor_si512(load_wide(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(state))));
    __m512i x2 = load_wide(p + 64);
    __m512i x3 = load_wide(p + 128);
    __m512i x4 = load_wide(p + 192);
    p += 256;
    n -= 256;
    __m512i k = _mm512_load_si512(k_fold_2048);
    while (n >= 256)
    {
        x1 = fold_wide(x1, k, load_wide(p));
        x2 = fold_wide(x2, k, load_wide(p + 64));
        x3 = fold_wide(x3, k, load_wide(p + 128));
        x4 = fold_wide(x4, k, load_wide(p + 192));
        p += 256;
        n -= 256;
    }
    k = _mm512_load_si512(k_fold_512);
    x1 = fold_wide(x1, k, x2);
    x1 = fold_wide(x1, k, x3);
    x1 = fold_wide(x1, k, x4);
    while (n >= 64)
    {
        x1 = fold_wide(x1, k, load_wide(p));
        p += 64;
        n -= 64;
    }
    // The lane's four parts into its last one, then the 128-bit tail steps
    // and the reduction of crc32_fold.
    const __m512i parts = _mm512_load_si512(k_fold_parts);
    const __m512i moved = _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x1, parts, 0x00),
                                                    _mm512_clmulepi64_epi128(x1, parts, 0x11),
                                                    _mm512_maskz_mov_epi64(0xC0, x1), 0x96);
    const __m512i halves = _mm512_xor_si512(moved, _mm512_shuffle_i64x2(moved, moved, 0x4E));
    __m128i lane = _mm512_castsi512_si128(_mm512_xor_si512(halves, _mm512_shuffle_i64x2(halves, halves, 0xB1)));
    const __m128i k1 = _mm_load_si128(reinterpret_cast<const __m128i *>(k_fold_1));
    while (n >= 16)
    {
        lane = fold(lane, k1, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
        p += 16;
        n -= 16;
    }
    return reduce(lane);
}

#pragma GCC diagnostic pop

bool cpu_folds()
{
    static const bool folds = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return folds;
}

bool cpu_folds_wide()
{
    static const bool wide = cpu_folds() && __builtin_cpu_supports("avx512f") &&
                             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("vpclmulqdq");
    return wide;
}
#endif
} // namespace

namespace
{
uint32_t crc32_of(std::string_view data, KDB_CRC32_PATH path)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data.data());
    size_t n = data.size();
    uint32_t crc = 0;
#ifdef KDB_CRC32_FOLD
    if (path != KDB_CRC32_PATH::PORTABLE && n >= 64 && cpu_folds())
    {
        const size_t bulk = n & ~size_t{15};
        const bool wide = path == KDB_CRC32_PATH::BEST && bulk >= 256 && cpu_folds_wide();
        crc = ~(wide ? crc32_fold_wide(~crc, p, bulk) : crc32_fold(~crc, p, bulk));
        p += bulk;
        n -= bulk;
    }
#endif
    return crc32_portable(crc, p, n);
}
} // namespace

uint32_t kdb_crc32(std::string_view data)
{
    return crc32_of(data, KDB_CRC32_PATH::BEST);
}

uint32_t kdb_crc32_by(std::string_view data, KDB_CRC32_PATH path)
{
    return crc32_of(data, path);
}
