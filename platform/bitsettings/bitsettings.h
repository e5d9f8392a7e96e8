#pragma once
// Stand-in of the device programming options: the protobuf messages of
// bitsettings.proto (package PB), generated into the build tree. Code that
// builds or reads the records includes "bitsettings/bitsettings.pb.h" in its
// own source files; this header only names the messages, so that headers
// which hold a record by pointer stay free of protobuf.
#include <string>

namespace PB
{
class OPTIONS;
} // namespace PB

// The protobuf text form of a record (what the option dump writes).
std::string pb_options_text(const PB::OPTIONS &options);
// Whether two records hold the same fields with the same values.
bool pb_options_equal(const PB::OPTIONS &a, const PB::OPTIONS &b);
