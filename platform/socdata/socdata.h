#pragma once
// Stand-in of the hard processor system's hand-off records: the protobuf
// messages of socdata.proto (package PB), generated into the build tree.
// Code that builds or reads a record includes "socdata/socdata.pb.h" in its
// own source files; this header only names the record, so that headers which
// hold one by pointer stay free of protobuf.
#include <string>

namespace PB
{
class HANDOFF_HPS;
} // namespace PB

// The protobuf text form of a record (what the hand-off dump writes).
std::string pb_handoff_text(const PB::HANDOFF_HPS &record);
// Whether two records hold the same fields with the same values.
bool pb_handoff_equal(const PB::HANDOFF_HPS &a, const PB::HANDOFF_HPS &b);
