#pragma once
// Stand-in of the suite's design-file digests: the MD5 digest of a file as
// it is on disk now.
#include <cstdint>
#include <string>

// The largest design file digested (a source or constraint file); a larger
// one, or a sparse file that states more, has no digest.
constexpr uint64_t FLOW_DIGEST_FILE_MAX_BYTES = uint64_t(64) << 20;

class FLOW_FILE_UTIL
{
public:
    // The process's one instance (never null).
    static FLOW_FILE_UTIL *get_instance();
    // The digest (32 lower-case hex digits) of the regular file at the path;
    // empty when there is none, it cannot be read or it is larger than
    // FLOW_DIGEST_FILE_MAX_BYTES. A pipe, device or folder is never read. The flag is the suite's and changes nothing here.
    std::string get_md5_digest_on_disk(const std::string &path, bool flag) const;

private:
    FLOW_FILE_UTIL() = default;
};
