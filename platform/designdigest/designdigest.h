#pragma once
// Stand-in of the suite's design-file digests: the MD5 digest of a file as
// it is on disk now.
#include <string>

class FLOW_FILE_UTIL
{
public:
    // The process's one instance (never null).
    static FLOW_FILE_UTIL *get_instance();
    // The digest (32 lower-case hex digits) of the regular file at the path;
    // empty when there is none or it cannot be read. A pipe, device or folder
    // is never read. The flag is the suite's and changes nothing here.
    std::string get_md5_digest_on_disk(const std::string &path, bool flag) const;

private:
    FLOW_FILE_UTIL() = default;
};
