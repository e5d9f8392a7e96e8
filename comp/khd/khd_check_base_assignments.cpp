/*
 * Decides whether a design still agrees with the base compile whose assignments are stored as a
 * model in its top partition. The check fetches that model's namespace and compares it with the
 * namespace of the design's flat state: first the listed assignments, then the device, then the
 * source files. Differences are posted as messages along the way, and only a critical assignment
 * or the device can make the result false. Without a base model the check passes, except where a
 * finalized design must have one. Two switches, cached for the process, turn the check off or add
 * debug dumps.
 */
#include "khd_check_base_assignments_sys.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <locale>
#include <map>

#include <nlohmann/json.hpp>

#include "instancetree/instancetree.h"
#include "khd_check_design_chain.h"
#include "khd_debug_sys.h"
#include "khd_design_sys.h"
#include "khd_design_utils.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "modelstore/modelstore.h"
#include "partnames/partnames.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

namespace fs = std::filesystem;

namespace
{
constexpr int FAMILY_VARIABLE = 380;
// The one variable that may be missing from the base: it then counts as equal if the current value
// is the variable's default.
constexpr int DEFAULT_FROM_BASE_VARIABLE = 1182;
constexpr int EXTRA_CRITICAL_FLAG_OPTION = 1120;

// Variables whose value in an implementation must equal the base compile's:
// 1 critical (an error that fails the check), 0 important (a warning).
constexpr std::pair<int, int> k_important_assignments[] = {
    {83, 0},   {88, 0},   {146, 0},  {380, 1},  {386, 1},  {726, 1},  {728, 1},  {729, 1},  {765, 1},  {777, 1},
    {1118, 1}, {1179, 1}, {1182, 1}, {1328, 1}, {1329, 1}, {1331, 1}, {1332, 1}, {1333, 1}, {1334, 1}, {1335, 1},
    {1336, 1}, {1337, 1}, {1338, 1}, {1339, 1}, {1343, 1}, {1344, 1}, {1349, 1}, {1785, 1},
};
// Catches a row dropped or added by accident. If a variable were listed twice, the map built from
// this table would keep its first row.
static_assert(std::size(k_important_assignments) == 28);
// Variables made critical when the current design sets option 1120; none so far.
constexpr int k_extra_critical[] = {0};

// An extra variable is added to the table or, if already there, raised to critical. Entries of
// zero or less are skipped, so the placeholder 0 adds nothing. The map is ordered, so differences
// are posted by ascending variable number.
std::map<int, int> important_assignments(bool extra)
{
    std::map<int, int> table(std::begin(k_important_assignments), std::end(k_important_assignments));
    if (extra)
        for (int variable : k_extra_critical)
            if (variable > 0)
                table[variable] = 1;
    return table;
}

const char BASE_MODEL[] = "base_assignments";

// Switches read once per process (the first reader's value stays).
std::atomic<int> g_compare_switch{-1};
std::atomic<int> g_dump_switch{-1};
// The cache holds -1 until the switch is read, then 0 or 1. The default value counts only for the
// call that does the reading; later callers get the cached answer whatever default they pass.
bool cached_switch(std::atomic<int> &cache, const char *name, bool default_value)
{
    int value = cache.load();
    if (value < 0)
    {
        int expected = -1;
        // Two threads may both find -1 and read the configuration, but only the first stores its
        // answer. The exchange fails for the other, which then loads the stored value, so both
        // return the same.
        cache.compare_exchange_strong(expected, cfg_is_on(name, default_value) ? 1 : 0);
        value = cache.load();
    }
    return value == 1;
}

// Whether the top's state would read its base assignments model: held, or
// listed in its stored header (by the load's list when it has the state's,
// else the header file is read, when the model is fetched).
bool base_model_stored(const KHD_DESIGN &design, const std::map<std::string, std::vector<KDB_MODEL_HEADER>> *listed)
{
    const KHD_STATE *state = design.get_top_partition().get_state(KHD_PARTITION::s_unspecified);
    const auto *kdb_state = state != nullptr ? dynamic_cast<const KDB_BASIC_STATE *>(state->get_kdb_state()) : nullptr;
    // True here means the model should be asked for, not that it exists. With no such state there
    // is no header to consult, and a model already held needs none.
    if (kdb_state == nullptr || kdb_state->has_model(BASE_MODEL))
        return true;
    const std::vector<KDB_MODEL_HEADER> *headers = khd_listed_model_headers(listed, kdb_state->get_path());
    // A null list means the headers could not tell, so the fetch is left to decide. An empty list
    // is an answer: the model is not stored.
    return headers == nullptr ||
           std::any_of(headers->begin(), headers->end(), [](const KDB_MODEL_HEADER &header) {
               return header.get_path().get_model_name() == BASE_MODEL;
           });
}

// Null means there is no base to compare with. The stored headers are consulted first so that a
// model they don't list is never requested.
const HDB_NAMESPACE *find_base_namespace(const KHD_DESIGN &design,
                                         const std::map<std::string, std::vector<KDB_MODEL_HEADER>> *listed)
{
    if (!base_model_stored(design, listed))
        return nullptr;
    const KDB_MODEL *model = design.get_top_partition().get_model(BASE_MODEL);
    // A model that has the right name but another type counts as no base.
    if (model == nullptr || model->get_type() != HDB_MODEL::s_model_type_string)
        return nullptr;
    const auto *hdb_model = dynamic_cast<const HDB_MODEL *>(model);
    return hdb_model != nullptr ? hdb_model->get_namespace() : nullptr;
}

// In the current folder; a name that is not UTF-8 cannot be written as
// JSON, and then no file is.
void dump_namespace(const HDB_NAMESPACE &ns, const char *file_name)
{
    khd_write_debug_file(file_name, false, [&](std::ostream &out) { khd_debug_dump_model_as_json(ns, out); });
}

// The wording keeps an option set to an empty value, shown as = "", apart from one that is not set
// at all.
std::string describe(const HDB_OPTION *option)
{
    return option != nullptr ? "= \"" + option->get_string_value() + "\"" : std::string("does not exist");
}

// Compares byte by byte after the length check, using the global locale in force at the time of
// the call. A character of several bytes is not folded as a whole.
bool same_ignoring_case(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    const std::locale locale;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(a[i], locale) != std::toupper(b[i], locale))
            return false;
    return true;
}

// Families are compared by what their names resolve to, so two spellings of one family are equal.
// Variables with trait 1 must match exactly, and all others match without regard to case.
bool values_equal(int variable, const std::string &current, const std::string &base)
{
    if (variable == FAMILY_VARIABLE)
    {
        // An unknown family on either side proves nothing alike.
        const DEV_FAMILY_ENUM family = dstr_get_dev_family_enum_by_string(current);
        return family != DEV_FAMILY_INVALID && family == dstr_get_dev_family_enum_by_string(base);
    }
    if (acf_test_variable_trait_of(static_cast<ACF_VARIABLE_TYPE_ENUM>(variable), 1))
        return current == base;
    if (same_ignoring_case(current, base))
        return true;
    // This rule works in one direction only: for 728 and 729, a current "Off" is accepted against
    // a base "AUTO", but a current "AUTO" against a base "Off" is a difference.
    return (variable == 728 || variable == 729) && same_ignoring_case(current, "Off") &&
           same_ignoring_case(base, "AUTO");
}

// One variable; false only for a critical difference.
bool compare_variable(const HDB_OPTION *current, const HDB_OPTION *base, int variable, int criticality)
{
    // An option missing on both sides is equal, and one missing on one side is a difference, save
    // for the default rule of 1182. For example, 83 set only in the base gives a warning and true,
    // while 380 set only in the base gives an error and false.
    bool equal = false;
    if (current == nullptr && base == nullptr)
        equal = true;
    else if (current == nullptr)
        equal = false;
    else if (base == nullptr)
        equal = variable == DEFAULT_FROM_BASE_VARIABLE &&
                values_equal(variable, current->get_string_value(),
                             acf_get_variable_default_value(static_cast<ACF_VARIABLE_TYPE_ENUM>(variable), nullptr,
                                                            false, 72));
    else
        equal = values_equal(variable, current->get_string_value(), base->get_string_value());
    if (equal)
        return true;
    const std::string name = acf_get_variable_user_name(static_cast<ACF_VARIABLE_TYPE_ENUM>(variable));
    if (criticality == 1)
    {
        khd_post_and_delete(new_EKHD_CRITICAL_ASSIGNMENT_DOES_NOT_MATCH_BASE_DESIGN(name, describe(base),
                                                                                    describe(current)));
        return false;
    }
    khd_post_and_delete(
        new_WKHD_IMPORTANT_ASSIGNMENT_DOES_NOT_MATCH_BASE_DESIGN(name, describe(base), describe(current)));
    return true;
}

// The loop goes on after a critical difference, so one run posts them all; once false, the result
// stays false. Either lookup may give null, which compare_variable handles.
bool compare_assignments(const HDB_NAMESPACE &current, const HDB_NAMESPACE &base, bool extra)
{
    bool result = true;
    for (const auto &[variable, criticality] : important_assignments(extra))
        if (!compare_variable(HDB_OPTION::get_option(current, variable), HDB_OPTION::get_option(base, variable),
                              variable, criticality))
            result = false;
    return result;
}

// A chip without a device gives an empty name, which can still be shown in the mismatch message.
std::string part_name(HDB_CHIP *chip)
{
    HDB_DEVICE *device = chip->get_device();
    return device != nullptr ? device->get_name() : std::string();
}

// Both namespaces must have a chip. A missing one is an internal error, whereas a different part
// is an error posted to the user. Parts are compared by the value their names resolve to, not by
// spelling.
bool compare_device(const HDB_NAMESPACE &current, const HDB_NAMESPACE &base)
{
    HDB_CHIP *current_chip = current.get_chip();
    if (current_chip == nullptr)
        MSG_INTERNAL_ERROR::report("current_chip", "KHD", __FILE__, __LINE__);
    HDB_CHIP *base_chip = base.get_chip();
    if (base_chip == nullptr)
        MSG_INTERNAL_ERROR::report("base_chip", "KHD", __FILE__, __LINE__);
    const std::string current_part = part_name(current_chip);
    const std::string base_part = part_name(base_chip);
    // Two unknown part names are no match, even when both are unknown.
    const DEV_PART_ENUM part = dstr_get_dev_part_enum_by_string(current_part);
    if (part != DEV_PART_INVALID && part == dstr_get_dev_part_enum_by_string(base_part))
        return true;
    khd_post_and_delete(new_EKHD_DEVICE_DOES_NOT_MATCH_BASE_DESIGN(base_part, current_part));
    return false;
}

// Files of other types may differ between the two compiles without being reported.
bool is_compared_file(const HDB_SOURCE_FILE &file)
{
    return file.get_type() == 47 || file.get_type() == 191;
}

// The file type is turned into its assignment variable, whose criticality picks the message. A
// variable that is not in the table, or is listed with 0, gives a warning; one listed with 1 gives
// an error message, though the outcome of the check is unaffected.
void report_file_difference(int file_type, bool base_contains, bool current_contains, const std::string &file,
                            bool extra)
{
    const ACF_VARIABLE_TYPE_ENUM variable = acf_fio_file_type_to_var_type(file_type, false);
    const std::string name = acf_variable_type_to_string(variable);
    auto description = [&](bool contains) {
        return contains ? "contains file: \"" + file + "\"" : std::string("does not contain file");
    };
    const std::map<int, int> table = important_assignments(extra);
    auto it = table.find(static_cast<int>(variable));
    if (it != table.end() && it->second == 1)
        khd_post_and_delete(new_EKHD_CRITICAL_ASSIGNMENT_DOES_NOT_MATCH_BASE_DESIGN(name, description(base_contains),
                                                                                    description(current_contains)));
    else
        khd_post_and_delete(new_WKHD_IMPORTANT_ASSIGNMENT_DOES_NOT_MATCH_BASE_DESIGN(
            name, description(base_contains), description(current_contains)));
}

// Reports files on either side only; never fails the check.
void compare_source_files(const HDB_NAMESPACE &current, const HDB_NAMESPACE &base, bool extra)
{
    // Files match on name and library together. A file that moved from one library to another is
    // therefore reported twice: here as present only in the current design, and by the second loop
    // as present only in the base.
    for (const HDB_SOURCE_FILE &file : current.get_source_files())
        if (is_compared_file(file) && base.find_source_file(file.get_unmodified_filename(), file.get_library_name()) == nullptr)
            report_file_difference(file.get_type(), false, true, file.get_unmodified_filename(), extra);
    // The first loop can't see files that only the base has, so the search is repeated the other
    // way round.
    for (const HDB_SOURCE_FILE &file : base.get_source_files())
        if (is_compared_file(file) &&
            current.find_source_file(file.get_unmodified_filename(), file.get_library_name()) == nullptr)
            report_file_difference(file.get_type(), true, false, file.get_unmodified_filename(), extra);
}
} // namespace

// Puts both caches back to unread, so the next check takes the switches from the configuration
// again.
void khd_reread_base_assignment_switches()
{
    g_compare_switch = -1;
    g_dump_switch = -1;
}

// Without a list from the load, the headers are looked up from the state's own path when they are
// needed.
bool KHD_CHECK_DESIGN::check_pr_base_assignments(const KHD_DESIGN &design)
{
    return check_pr_base_assignments(design, nullptr);
}

bool KHD_CHECK_DESIGN::check_pr_base_assignments(const KHD_DESIGN &design,
                                                 const std::map<std::string, std::vector<KDB_MODEL_HEADER>> *listed)
{
    if (!cached_switch(g_compare_switch, "khd_compare_global_assignments_for_pr", true))
        return true;
    const HDB_NAMESPACE *base = find_base_namespace(design, listed);
    khd_print_debug(MSG_D_LEVEL_2, "KHD_DATABASE: To perform base assignment check => %d", base != nullptr ? 1 : 0);
    // The snapshot is asked for only when the base is missing and the design has a PR partition. A
    // finalized top partition in such a design must have its base model, so going on would hide a
    // broken database.
    if (base == nullptr && KHD_DESIGN_UTILS::has_pr_partition(design) &&
        design.get_first_snapshot(design.get_top_partition()).value() == KHD_SNAPSHOT::FINALIZED)
        MSG_INTERNAL_ERROR::report("PR base assignments model (root_partition/base_assignments.hdb) missing!", "KHD",
                                   __FILE__, __LINE__);
    if (base == nullptr)
        return true;
    const HDB_NAMESPACE &current = design.get_flat_state().get_hdb();
    // The dumps are written before the comparison, so they are there to look at even if it ends in
    // an internal error.
    if (cached_switch(g_dump_switch, "khd_dump_namespaces_for_pr_assignment_diff", false))
    {
        dump_namespace(*base, "khd_debug.base_namespace_for_pr_assignment_diff.json");
        dump_namespace(current, "khd_debug.current_namespace_for_pr_assignment_diff.json");
    }
    return verify_important_global_assignments(current, *base);
}

bool KHD_CHECK_DESIGN::verify_important_global_assignments(const HDB_NAMESPACE &current, const HDB_NAMESPACE &base)
{
    khd_print_debug(MSG_D_LEVEL_2,
                    "Verifying important global assignments have not changed with respect to the base compilation.");
    // The flag is taken from the current design; its value in the base plays no part. A missing
    // option counts as off.
    const HDB_OPTION *extra_option = HDB_DERIVED_OPTION<>::get_single_option(current, EXTRA_CRITICAL_FLAG_OPTION);
    const bool extra = extra_option != nullptr && extra_option->get_bool_value();
    // Both results are stored before they are combined. Joining the two calls directly with &&
    // would skip the device comparison, and its message, after an assignment mismatch.
    const bool assignments_match = compare_assignments(current, base, extra);
    const bool device_matches = compare_device(current, base);
    compare_source_files(current, base, extra);
    return assignments_match && device_matches;
}

void khd_debug_dump_model_as_json(const HDB_NAMESPACE &data, std::ostream &stream)
{
    // Indents with one tab per level and leaves non-ASCII text unescaped. The strict handler
    // throws on text that is not valid UTF-8, and since the whole string is built first, nothing
    // has reached the stream by then.
    stream << data.debug_dump().dump(1, '\t', false, nlohmann::json::error_handler_t::strict);
}

// Pointer form for callers that may hold null, which is reported as an internal error instead of
// being written as an empty dump.
void khd_debug_dump_model_as_json(const HDB_NAMESPACE *data, std::ostream &stream)
{
    if (data == nullptr)
        MSG_INTERNAL_ERROR::report("data", "KHD", "hdb_debug_dumper_detail_sys.h", __LINE__);
    khd_debug_dump_model_as_json(*data, stream);
}
