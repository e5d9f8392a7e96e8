#pragma once
// The flow's design hash of a revision: two 64-bit values over the revision
// section's name and every setting it holds (id, name and value), in the
// section's order, so that any change of a setting changes the hash.
#include <cstdint>
#include <utility>

class HDB_NAMESPACE;

// (0, 0) for a null section.
std::pair<uint64_t, uint64_t> flow_get_design_hash(const HDB_NAMESPACE *section);
