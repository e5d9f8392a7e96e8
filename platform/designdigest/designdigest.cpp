/*
 * Hands out one shared instance whose digest call passes the path and size limit to
 * ktl_md5_file_hex.
 */
#include "designdigest/designdigest.h"

#include "templatekit/templatekit.h"

FLOW_FILE_UTIL *FLOW_FILE_UTIL::get_instance()
{
    static FLOW_FILE_UTIL instance;
    return &instance;
}

std::string FLOW_FILE_UTIL::get_md5_digest_on_disk(const std::string &path, bool) const
{
    return ktl_md5_file_hex(path, FLOW_DIGEST_FILE_MAX_BYTES);
}
