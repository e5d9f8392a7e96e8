/*
 * Wraps zlib's one-call functions so that the capacity and the resulting size travel through one
 * 32-bit parameter.
 */
#include "deflater/deflater.h"

#include <zlib.h>

int zlib_compress(unsigned char *out, uint32_t *out_size, const unsigned char *in, uint32_t in_size)
{
    if (out_size == nullptr)
        return Z_STREAM_ERROR;
    // zlib writes through a uLongf pointer, which may be wider than 32 bits, so out_size itself
    // cannot be passed.
    uLongf size = *out_size;
    const int rc = compress2(out, &size, in, in_size, Z_DEFAULT_COMPRESSION);
    *out_size = rc == Z_OK ? static_cast<uint32_t>(size) : 0;
    return rc;
}

int zlib_uncompress(unsigned char *out, uint32_t *out_size, const unsigned char *in, uint32_t in_size)
{
    if (out_size == nullptr)
        return Z_STREAM_ERROR;
    uLongf size = *out_size;
    const int rc = uncompress(out, &size, in, in_size);
    *out_size = rc == Z_OK ? static_cast<uint32_t>(size) : 0;
    return rc;
}
