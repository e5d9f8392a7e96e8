#pragma once
// The device-option, operating-condition and I/O rule panels of the fitter
// report: the chip's boolean options, the reserved-pin texts and the device's
// I/O rules with their texts.
#include <string>

#include "chipstate/chipstate.h"
#include "korvane_export.h"
#include "settingsbook/settingsbook.h"

class DEV_DEVICE;
class DEV_IO_RULE;
class HDB_CHIP;
class HDB_NAMESPACE;
class HDB_OPTION;

// ---- device options
RPT_API std::string rpt_reserved_mode_text(CDB_CHIP_DB_ENTRY::RESERVED_MODE mode);
// The boolean option of the variable on the chip record (its settings), else
// on the name space's device-option section (type 21, no name); null when
// neither holds one. The caller reads it with get_value.
RPT_API const HDB_OPTION *rpt_find_chip_bool_option(HDB_NAMESPACE *name_space, HDB_CHIP *chip,
                                                    ACF_VARIABLE_TYPE_ENUM variable);

// ---- I/O rules
// The last rule of the device's list with that enumerator; null for none.
RPT_API const DEV_IO_RULE *rpt_find_device_io_rule(int rule, const DEV_DEVICE *device);
RPT_API std::string rpt_io_rule_id_text(const DEV_IO_RULE *rule);
RPT_API std::string rpt_io_rule_category_text(const DEV_IO_RULE *rule);
RPT_API std::string rpt_io_rule_severity_text(const DEV_IO_RULE *rule);
RPT_API std::string rpt_io_rule_area_text(const DEV_IO_RULE *rule);
