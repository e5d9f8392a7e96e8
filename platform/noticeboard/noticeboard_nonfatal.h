#pragma once
// Internal errors after which the caller goes on: the same line on stderr as
// MSG_INTERNAL_ERROR::report, kept in a process list for tests; never ends
// the process and never throws (an internal-error trap does not catch it).
#include <string>
#include <vector>

class MSG_INTERNAL_ERROR_NONFATAL
{
public:
    static void report(const char *expression, const char *module, const char *file, int line);
    // The expressions reported so far, oldest first.
    static std::vector<std::string> get_reports();
    static void clear_reports();
};
