#pragma once
// The design-units view: the design units (entities, modules, packages...) of
// a revision's name space as one JSON array, with each unit's kind, library
// and source file, and for units read from a partition database file the
// partition and the SDC files that come with it. Includers that use the
// value include <nlohmann/json.hpp>.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "korvane_export.h"

class CMP_FACADE;
class HDB_NAMESPACE;
class HDB_SOURCE_FILE;
class KHD_PARTITION;

// JSON null without a facade or before its revision section is opened;
// otherwise kcu_collect_design_units of the section.
KCU_API nlohmann::json kcu_pjnq_create_design_units(CMP_FACADE *facade);
// One object per design unit in the name space's order. With the INI switch
// kcu_pjnq_dump on, the array is also written, compact and without a line
// end, to "entity_units.json" in the current folder. Texts that are not
// UTF-8 carry U+FFFD in place of their broken bytes, so the value always
// serializes.
KCU_API nlohmann::json kcu_collect_design_units(const HDB_NAMESPACE *section);
// The SDC files of the partition that owns a partition database file (an
// empty array when none owns it).
KCU_API nlohmann::json kcu_collect_design_unit_sdc_files(const HDB_SOURCE_FILE *file);
// Appends the SDC objects of the partition and of its children whose
// database state is internal (and theirs, in sibling order).
KCU_API void kcu_collect_partition_sdc_files(const KHD_PARTITION *partition, nlohmann::json *sdc_array);
// The text with every byte sequence that is not UTF-8 replaced by U+FFFD.
KCU_API std::string kcu_json_safe_text(const std::string &text);
