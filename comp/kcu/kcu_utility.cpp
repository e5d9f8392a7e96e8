// Project, assignment and design utilities of the tool framework.
#include <cctype>
#include <cstdlib>
#include <limits>
#include <string>

#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "kcu_facade_impl.h"
#include "kcu_msg.h"
#include "kcu_utility_sys.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/partcatalog.h"
#include "partnames/partnames.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"
#include "tooltypes/tooltypes.h"

namespace
{
using kcu::MODULE;
constexpr int ACF_DEVICE_VARIABLE = 698;
constexpr int DEVICE_SECTION_TYPE = 24;
constexpr int EDA_TOOL_SECTION_TYPE = 7;
// Limits only what is kept of the given name. A suffix for uniqueness is added on top, so the
// final name can be longer.
constexpr size_t PARTITION_NAME_LENGTH = 40;

bool kcu_set_chip_part_from_text(CMP_FACADE *facade, CDB_CHIP_DB_ENTRY *entry, const std::string &text)
{
    std::string upper = text;
    // The upper-cased copy serves only the AUTO test, which thus ignores case; the part lookup
    // gets the text as it was written.
    gen_toupper(upper);
    DEV_PART_ENUM part = DEV_PART_GENERIC;
    if (upper != "AUTO")
    {
        // An unknown part name leaves before the entry is touched, so the chip keeps the part it
        // had.
        if (!dstr_exists_dev_part_enum_by_string(text))
            return false;
        part = dstr_get_dev_part_enum_by_string(text);
    }
    // The part is stored in the entry first, because set_first_device() is given that entry and
    // not the part itself.
    entry->set_part_enum(part);
    bool unrecognised = false;
    return facade->set_first_device(entry, true, nullptr, &unrecognised, &unrecognised, nullptr, nullptr);
}

// Runs after the assignment was made and checks only two kinds: a family, in any section, and the
// device, in its own section type. Others pass at once. A false has already had its error posted,
// here for the device and in kcu_check_family_support() for the family.
bool kcu_check_set_assignment(CMP_FACADE *facade, int section_type, ACF_VARIABLE_TYPE_ENUM variable,
                              const char *value)
{
    if (variable == ACF_VARIABLE_TYPE_FAMILY && !kcu_check_family_support(value))
        return false;
    if (section_type != DEVICE_SECTION_TYPE || variable != ACF_DEVICE_VARIABLE)
        return true;
    CDB_DB_ENTRIES *entries = CDB_CMP_ENTRY::get_db_entries(facade->get_revision_section());
    CDB_CHIP_DB_ENTRY *chip = entries != nullptr ? entries->get_chip_db_entry() : nullptr;
    // Without a chip entry there is no part to update, so the assignment stands as made.
    if (chip == nullptr)
        return true;
    if (kcu_set_chip_part_from_text(facade, chip, value))
        return true;
    kcu_post_and_delete(new_EKCU_COULD_NOT_SET_PART(
        acf_get_variable_user_name(static_cast<ACF_VARIABLE_TYPE_ENUM>(ACF_DEVICE_VARIABLE)), value));
    return false;
}
} // namespace

// The test for empty text comes first because building a std::string from a null pointer is
// undefined.
KCU_ACF_SETTING::KCU_ACF_SETTING(ACF_VARIABLE_TYPE_ENUM var, const char *text)
    : variable(var), value(gen_is_empty_string(text) ? std::string() : std::string(text))
{
}

// Writes nothing and still returns true, so callers carry on after the warning as if the write had
// succeeded.
bool kcu_write_assignments_in_khd_mode(CMP_FACADE *)
{
    kcu_post_and_delete(new_WKCU_KHD_DISALLOWS_WRITE_SETTINGS_FILES());
    return true;
}

// A revision without a section, entries or chip gives null, which callers must expect; a null
// facade is a programming error and asserts.
CDB_CHIP_DB_ENTRY *kcu_get_chip_entry(const CMP_FACADE *facade)
{
    MSG_ASSERT(MODULE, facade != NULL);
    HDB_NAMESPACE *section = facade->get_revision_section();
    if (section == nullptr)
        return nullptr;
    CDB_DB_ENTRIES *entries = CDB_CMP_ENTRY::get_db_entries(section);
    return entries != nullptr ? entries->get_chip_db_entry() : nullptr;
}

// ---------------------------------------------------------------- assignments

bool kcu_split_acf_assignment(const char *text, ACF_VARIABLE_TYPE_ENUM *variable, std::string *value)
{
    if (text == nullptr)
        return false;
    const std::string all(text);
    // Splits at the first equals sign, so "A=b=c" gives the name "A" and the value "b=c". Blanks
    // around the sign are kept.
    const size_t eq = all.find('=');
    if (eq == std::string::npos)
        return false;
    const std::string name = all.substr(0, eq);
    const std::string setting = all.substr(eq + 1);
    if (variable != nullptr)
        *variable = acf_user_name_to_variable_type(name);
    if (value != nullptr)
        *value = setting;
    // The outputs are already written at this point: "A=" returns false but has set both. Only a
    // null text or one without an equals sign leaves them untouched.
    return !name.empty() && !setting.empty();
}

bool kcu_set_assignment(CMP_FACADE *facade, ACF_VARIABLE_TYPE_ENUM variable, const char *value)
{
    MSG_ASSERT(MODULE, value);
    MSG_ASSERT(MODULE, facade);
    HDB_NAMESPACE *cap_inst = facade->get_revision_section();
    MSG_ASSERT(MODULE, cap_inst);
    // Filled in by the call below with the section type that the assignment went to, which the
    // check needs to recognise a device setting.
    int section_type = 0;
    if (!hdb_set_assignment(*cap_inst, variable, value, std::string(), &section_type))
        return false;
    return kcu_check_set_assignment(facade, section_type, variable, value);
}

// Unlike kcu_set_assignment(), the caller picks the section here, and that same type goes on to
// the check.
bool kcu_set_assignment_in_section(CMP_FACADE *facade, int section_type, ACF_VARIABLE_TYPE_ENUM variable,
                                   const char *value, const std::string &section_name)
{
    MSG_ASSERT(MODULE, facade);
    HDB_NAMESPACE *cap_inst = facade->get_revision_section();
    MSG_ASSERT(MODULE, cap_inst);
    MSG_ASSERT(MODULE, value);
    if (!hdb_set_assignment_in_section(*cap_inst, section_type, variable, value, section_name, std::string()))
        return false;
    return kcu_check_set_assignment(facade, section_type, variable, value);
}

std::string kcu_sanitise_partition_name(const ACF_MANAGER &acf, const std::string &partition_name)
{
    // An empty name would leave no first character to test or replace further down.
    MSG_ASSERT(MODULE, !partition_name.empty());
    // Held to the end of the function, as the top-level name and the assignment pointers gathered
    // below are read from the manager's data.
    ACF_SCOPED_READ_LOCK lock(&acf);
    // The classic C classification: bytes beyond 7-bit ASCII are neither
    // letters nor digits, whatever the locale.
    const auto ascii_alnum = [](char c) { return static_cast<unsigned char>(c) < 0x80 && std::isalnum(static_cast<unsigned char>(c)); };
    const auto ascii_alpha = [](char c) { return static_cast<unsigned char>(c) < 0x80 && std::isalpha(static_cast<unsigned char>(c)); };
    std::string cleaned = partition_name.substr(0, PARTITION_NAME_LENGTH);
    for (char &c : cleaned)
    {
        // Works byte by byte, so a character of two bytes in UTF-8 becomes two underscores.
        if (!ascii_alnum(c))
            c = '_';
    }
    // The first character is replaced, not preceded: "2nd core" becomes "2nd_core" and then
    // "pnd_core".
    if (!ascii_alpha(cleaned[0]))
        cleaned[0] = 'p';

    const std::string top = acf.get_top_level_entity_name();
    ACF_ASSIGNMENT_COLL all;
    acf.get_all_assignments(false, all);
    std::vector<std::string> taken;
    for (const ACF_ASSIGNMENT *a : all)
    {
        // Only partitions of the top-level entity can clash, and the assignment's value is what
        // holds the partition name.
        if (a->get_type() == ACF_VARIABLE_TYPE_PARTITION && a->get_entity_name() == top)
            taken.push_back(a->get_value());
    }
    std::string candidate = cleaned;
    int unique_counter = 0;
    const auto in_use = [&](const std::string &name) {
        for (const std::string &t : taken)
        {
            if (t == name)
                return true;
        }
        return false;
    };
    // Each try appends to the cleaned name and not to the previous candidate. With "core" and
    // "core_1" taken, the result is "core_2" and not "core_1_1".
    while (in_use(candidate))
    {
        // Tested before the increment, since overflowing a signed int is undefined.
        MSG_ASSERT(MODULE, unique_counter < std::numeric_limits<int>::max());
        ++unique_counter;
        candidate = cleaned + "_" + std::to_string(unique_counter);
    }
    return candidate;
}

// ---------------------------------------------------------------- checks

bool kcu_check_blackbox_resolved(const CMP_FACADE *facade)
{
    CDB_CHIP_DB_ENTRY *chip = kcu_get_chip_entry(facade);
    // Created up front to collect one sub-message per unresolved atom, so the user sees a single
    // error with all of them beneath it.
    MSG_E *parent = new_EKCU_BLACKBOX_UNRESOLVED_TOP();
    bool result = true;
    // A missing chip or netlist counts as resolved, because there are no atoms to complain about.
    const CDB_ATOM_NETLIST *netlist = chip != nullptr ? chip->get_atom_netlist() : nullptr;
    if (netlist != nullptr)
    {
        for (const CDB_ATOM_NODE *atom : netlist->cnodes(CDB_TRAVERSE::ALL_LEVELS))
        {
            if (!atom->is_unresolved())
                continue;
            const HDB_INSTANCE_NAME *iname = atom->get_instance_name();
            std::string name = "<no name>";
            if (iname != nullptr)
            {
                const std::string hpath = iname->get_short_hpath(HDB_HPATH_FORMAT_SHORT);
                // An empty path on an instance without a parent is the top itself and gets a
                // readable label; an atom with no instance name at all keeps "<no name>".
                name = iname->get_parent() == nullptr && hpath.empty() ? "<Top partition>" : hpath;
            }
            MSG_E *sub = new_EKCU_BLACKBOX_UNRESOLVED_SUB(name);
            const MSG_LOCATION_SCHEMA *location = iname != nullptr ? iname->get_location_schema() : nullptr;
            if (location != nullptr)
                sub->add_location(location->get_unmodified_source().get_string(), *location, iname->get_unit_name(),
                                  "");
            parent->add_msg(sub);
            result = false;
        }
    }
    // Posted only when something was collected, but deleted either way, as posting leaves the
    // message with this function.
    if (!parent->get_sub_msgs().empty())
        parent->post();
    delete parent;
    return result;
}

bool kcu_check_family_support(const std::string &family_name)
{
    bool compiler_support = false;
    bool archive_support = false;
    bool installed = false;
    // An unknown name skips the lookup and keeps all three flags false, so neither way of
    // returning true is open to it.
    if (dstr_exists_dev_family_enum_by_string(family_name))
    {
        const DEV_FAMILY_ENUM family = dstr_get_dev_family_enum_by_string(family_name);
        const DEV_FAMILY_MANAGER &families = DEV_FAMILY_MANAGER::get();
        compiler_support = families.test_trait_of(family, DEV_FAMILY_TRAIT_COMPILER_SUPPORT);
        archive_support = families.test_trait_of(family, DEV_FAMILY_TRAIT_ARCHIVE_SUPPORT);
        installed = families.test_trait_of(family, DEV_FAMILY_TRAIT_INSTALLED);
        if (!compiler_support)
            kcu_debug_print(2, "Error: %s does not have compiler support.", family_name.c_str());
        if (!installed)
            kcu_debug_print(2, "Error: %s is not installed.", family_name.c_str());
        if (compiler_support && installed)
            return true;
    }
    // Only the presence of the variable counts, not its value. A family with archive support alone
    // is refused without it and accepted with a warning when it is set.
    if (std::getenv("KORVANE_UNKAR_MODE") != nullptr)
    {
        kcu_post_and_delete(new_WKCU_UNSUPPORTED_ARCHIVED_FAMILY(family_name));
        if (compiler_support || archive_support)
            return true;
    }
    kcu_post_and_delete(new_EKCU_INVALID_FAMILY(family_name));
    return false;
}

namespace
{
// The formal-verification tool that the revision's EDA tool settings name.
bool formal_verification_tool_is(const HDB_NAMESPACE *cap_inst, int tool)
{
    // A null section is an internal error, while a section without EDA tool settings simply means
    // that no tool is chosen.
    if (cap_inst == nullptr)
        MSG_INTERNAL_ERROR::report("cap_inst != 0", MODULE, __FILE__, __LINE__);
    if (cap_inst->find_section(EDA_TOOL_SECTION_TYPE, "") == nullptr)
        return false;
    const TSET_UTIL tools(cap_inst);
    return tools.get_tool(ETI_EDA_CATEGORY_FORMAL_VERIFICATION).tool_enum() == tool;
}
} // namespace

bool kcu_formal_verification_tool1_is_on(const HDB_NAMESPACE *section)
{
    return formal_verification_tool_is(section, 1);
}

bool kcu_formal_verification_tool2_is_on(const HDB_NAMESPACE *section)
{
    return formal_verification_tool_is(section, 2);
}

bool kcu_custom_formal_verification_is_on(const HDB_NAMESPACE *section)
{
    return formal_verification_tool_is(section, 3);
}

void kcu_create_child_partition_set(const HDB_INSTANCE_NAME *, void *)
{
    // Calling this is itself the error: it reports at once and uses neither argument.
    MSG_INTERNAL_ERROR::report("idu", MODULE, __FILE__, __LINE__);
}

void kcu_trigger_substate_ie(const std::string &substate)
{
    // The setting works in two ways: switched on, it fires for every substate; holding a
    // substate's name, it fires only for that one, ignoring case.
    const bool trigger = cfg_is_on("kexe_trigger_substate_ie", false) ||
                         gen_stricmp(cfg_get_value("kexe_trigger_substate_ie"), substate) == 0;
    if (trigger)
        MSG_INTERNAL_ERROR::report_varg(MODULE, __FILE__, __LINE__, "Test Substate Internal Error before execute of %s",
                                        substate.c_str());
}
