// Stand-in of the debug-node packer, loaded at run time by bare name: it
// writes the debug-node file of the compile (the debug hub's files, one a
// line) and answers the debug hub's design hash as hexadecimal text.
#include <ostream>
#include <set>
#include <string>

#include "debughub/debughub.h"

extern "C" __attribute__((visibility("default"))) void scix_create_dbh_file(std::ostream *out, std::string *hash)
{
    std::set<std::string> names;
    SCI_INSTANCE_BUILDER::get_debug_filenames(names);
    const uint8_t *bytes = nullptr;
    size_t count = 0;
    const std::string text = SCI_INSTANCE_BUILDER::get_design_hash(&bytes, &count, names);
    if (out != nullptr)
    {
        *out << "debug_nodes 1 " << names.size() << '\n';
        for (const std::string &name : names)
            *out << name << '\n';
        *out << "hash " << (text.empty() ? "-" : text) << '\n';
    }
    if (hash != nullptr)
        *hash = text;
}
