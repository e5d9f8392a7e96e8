#pragma once
// Stand-in of the suite's compression library: one-call zlib streams.
#include <cstdint>

// Compresses in into out (a zlib stream). *out_size holds the capacity on
// entry and the stream's size on success. 0 on success; a zlib error code
// otherwise (Z_BUF_ERROR when the capacity is too small), with *out_size 0.
int zlib_compress(unsigned char *out, uint32_t *out_size, const unsigned char *in, uint32_t in_size);
// Inflates a zlib stream into out, as zlib_compress reports its results.
int zlib_uncompress(unsigned char *out, uint32_t *out_size, const unsigned char *in, uint32_t in_size);
