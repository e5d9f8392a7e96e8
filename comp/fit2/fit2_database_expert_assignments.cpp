// Device, family and assignment set-up of the first load: the requested part
// is legal and installed, the design was synthesized for the family the
// settings name, the settings-file assignments reach the loaded design and
// the device and seed assignments are set.
#include <unordered_set>

#include "atomutils/atomutils_report.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "fastrerun/fastrerun.h"
#include "fit2_database_expert_kdb.h"
#include "fit2_msg.h"
#include "instancetree/hdb_option_target.h"
#include "instancetree/instancetree.h"
#include "kcu_framework.h"
#include "kcu_implied_settings_sys.h"
#include "kcu_utility_sys.h"
#include "khd_design_sys.h"
#include "khd_ksf_reread_sys.h"
#include "khd_partition_sys.h"
#include "khd_utils_clock_sys.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/partcatalog.h"
#include "partnames/partnames.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
using fit2::k_module;
constexpr ACF_VARIABLE_TYPE_ENUM k_device_variable = static_cast<ACF_VARIABLE_TYPE_ENUM>(698);
constexpr ACF_VARIABLE_TYPE_ENUM k_seed_variable = static_cast<ACF_VARIABLE_TYPE_ENUM>(843);
// Assignment-variable trait types whose targets may hold wildcards.
const std::vector<int> k_wildcard_trait_types = {20, 23};

// The family value a facade holds before a family is set.
bool valid_family(DEV_FAMILY_ENUM family)
{
    // Both values count as unset. check_family_and_device refuses them, while the consistency
    // check only skips its family comparison when either side holds one.
    return family != DEV_FAMILY_INVALID && family != DEV_FAMILY_GENERIC;
}

// Installation is looked up for the part's base device, but the unsupported trait is tested on the
// part itself, so a part can be refused although its device is installed. Callers must turn the
// name into an enum first.
bool part_is_usable(DEV_PART_ENUM part)
{
    const DEV_PART_MANAGER &parts = DEV_PART_MANAGER::get();
    return parts.device_is_installed(parts.get_base_device_of(part)) &&
           !parts.test_part_trait_of(part, DEV_PART_TRAIT_UNSUPPORTED);
}

// Rereads the settings file's instance assignments into the design for the
// fitter. The instance reread is the design exchange's; until it serves this
// tree the global reread stands in for it.
bool reread_instance_assignments(const std::string &exe_name, KHD_SNAPSHOT snapshot, HDB_NAMESPACE &name_space)
{
    return khd_reread_instance_asgns_from_ksf(exe_name, snapshot, name_space);
}
} // namespace

// Each step runs only if the one before succeeded. process_requested_part must come first because
// it fills m_family, which the consistency check compares with the settings. A failure skips the
// wildcard and cache set-up, but the report setting is still read and the profile bin still
// closed, so steps added here should keep using the flag rather than return early.
bool FIT2_DATABASE_EXPERT_KDB::finalize_assignments(bool read_settings_files, const std::string &part,
                                                    KHD_SNAPSHOT out)
{
    GEN_PROFILE_BINS::open_with_tag(k_module, "finalize_assignments", 2147483647, nullptr);
    bool ok = process_requested_part(part);
    if (ok)
        ok = apply_assignments(read_settings_files, part, out);
    if (ok)
        ok = check_assignments_and_database_consistency(part);
    if (ok)
    {
        // Wildcard processing and the resolution caches go on last, after apply_assignments has
        // written the assignments they resolve.
        m_khd_design->get_top_partition().get_hdb().enable_wildcard_processing(k_wildcard_trait_types);
        if (CDB_ATOM_NETLIST *top = m_chip_db->get_atom_netlist())
        {
            if (HDB_NAMESPACE *names = top->get_namespace())
                names->enable_assignment_resolution_cache();
            // A child netlist hangs off a blackbox atom and has its own namespace, so enabling the
            // cache on the top one does not reach it. Blackboxes without a child, or children
            // without a namespace, are passed over.
            for (CDB_ATOM_NODE *atom : top->nodes(CDB_TRAVERSE::ALL_LEVELS))
            {
                CDB_ATOM_BLACKBOX *box = atom->as_blackbox();
                CDB_ATOM_NETLIST *child = box != nullptr ? box->get_child_netlist() : nullptr;
                if (child != nullptr && child->get_namespace() != nullptr)
                    child->get_namespace()->enable_assignment_resolution_cache();
            }
        }
    }
    // The project's INI file is read by now: its value governs the reports.
    m_minimal_reports =
        cfg_is_on("fit2_minimal_fitter_reports", false) || cfg_is_on("fit2_skip_fitter_reports", false);
    GEN_PROFILE_BINS::close("finalize_assignments");
    return ok;
}

// Records the part and family found in the chip database, not those requested. With an empty
// request the recorded part is checked; with a request, that one is checked while m_part keeps the
// database's part.
bool FIT2_DATABASE_EXPERT_KDB::process_requested_part(const std::string &part)
{
    fit2_debug_printf(2, "Processing requested part \"%s\"", part.c_str());
    if (m_chip_db == nullptr)
        MSG_INTERNAL_ERROR::report("m_chip_db != NULL", k_module, __FILE__, __LINE__);
    const DEV_PART_ENUM chip_part = m_chip_db->get_part_enum();
    // A part enum the manager does not know falls back to the chip's device name text.
    m_part = DEV_PART_MANAGER::get().is_known_part(chip_part) ? dstr_get_user_string(chip_part)
                                                              : m_chip_db->get_device_name();
    m_family = m_chip_db->get_user_family();
    return check_family_and_device(part.empty() ? m_part : part);
}

// The family is settled before the part, so the later messages can name a valid one. The first
// failing test ends the check, and true is returned only for a part that part_is_usable accepts.
bool FIT2_DATABASE_EXPERT_KDB::check_family_and_device(const std::string &part)
{
    const DEV_FAMILY_ENUM family = m_family;
    const std::string family_name = dstr_get_user_string(family);
    fit2_debug_printf(2, "Checking family and device");
    fit2_debug_printf(2, "   Family = %s (%s)", dstr_get_debug_string(family).c_str(), family_name.c_str());
    fit2_debug_printf(2, "   Part = %s", part.c_str());
    if (!valid_family(family))
    {
        fit2_post_message(new_EFIT2_FAMILY_NOT_VALID(family_name));
        return false;
    }
    // The INI setting lets a family through without the trait; the support check that follows
    // still applies to it.
    if (!DEV_FAMILY_MANAGER::get().test_trait_of(family, DEV_FAMILY_TRAIT_TCL_FITTER_SUPPORT) &&
        !cfg_is_on("fit2_all_family_tcl_fitter_support", false))
    {
        fit2_post_message(new_EFIT2_INTERACTIVE_TCL_FITTER_NOT_SUPPORTED(family_name));
        return false;
    }
    if (!kcu_check_family_support(dstr_get_debug_string(family)))
        return false;
    // The word "auto" is refused before the name lookup so that it gets its own message instead of
    // the one for an unknown part.
    if (gen_stricmp(part, "auto") == 0)
    {
        fit2_post_message(new_EFIT2_AUTO_PART_NOT_VALID(family_name));
        return false;
    }
    if (!dstr_exists_dev_part_enum_by_string(part))
    {
        fit2_post_message(new_EFIT2_PART_NOT_VALID(part));
        return false;
    }
    // A name that exists can still map to one of two placeholder enums: the invalid one is
    // reported as an unknown part, the generic one as an automatic part.
    const DEV_PART_ENUM part_enum = dstr_get_dev_part_enum_by_string(part);
    if (part_enum == DEV_PART_INVALID)
    {
        fit2_post_message(new_EFIT2_PART_NOT_VALID(part));
        return false;
    }
    if (part_enum == DEV_PART_GENERIC)
    {
        fit2_post_message(new_EFIT2_AUTO_PART_NOT_VALID(family_name));
        return false;
    }
    if (part_is_usable(part_enum))
        return true;
    fit2_post_message(new_EFIT2_DEVICE_NOT_INSTALLED(
        dstr_get_user_string(DEV_PART_MANAGER::get().get_base_device_of(part_enum))));
    return false;
}

// The settings file is reread first, then come the frame's assignments, the device and the implied
// assignments. A refused device therefore leaves the implied ones unprocessed, and the floorplan
// is applied only when the output snapshot is PLANNED.
bool FIT2_DATABASE_EXPERT_KDB::apply_assignments(bool read_settings_files, const std::string &part, KHD_SNAPSHOT out)
{
    fit2_debug_printf(2, "Applying assignments");
    HDB_NAMESPACE &hdb = m_khd_design->get_top_partition().get_hdb();
    KCU_FRAMEWORK *frame = KCU_FRAMEWORK::get_kcu_instance();
    bool ok = true;
    if (read_settings_files || (frame != nullptr && frame->is_read_ksf()))
    {
        const std::string exe = FIO_PATH(gen_get_executable_fullpath()).base();
        const bool reread = reread_instance_assignments(exe, out, hdb);
        // The pin options move only after a successful reread, so options it placed on user pin
        // names are included.
        if (reread && RAPID_RECOMPILE_OP::is_recompile_requested_for_any_partition())
            fit2_move_user_pin_options();
        ok = reread;
    }
    // This runs even after a failed reread; the test below then returns before the frame sets
    // anything. A missing frame also fails here, even if the reread went well.
    hdb.init_wildcarded_assignments();
    if (!ok || frame == nullptr || !frame->set_assignments())
        return false;
    if (!set_device(part))
        return false;
    kcu_process_implied_assignments(m_facade, false);
    if (out == KHD_SNAPSHOT(KHD_SNAPSHOT::PLANNED))
        KHD_UTILS::apply_pgd_floorplan();
    return true;
}

// Handles pins in the top partition's local netlist whose user pin name differs from the atom's
// own name. Options found only on the user pin name are moved to the atom's name; where both have
// one, the atom's stays in force and the other is left where it is. Without a fitter design
// nothing happens.
void fit2_move_user_pin_options()
{
    KHD_DESIGN *design = fit2_find_fitter_design();
    if (design == nullptr)
        return;
    CDB_ATOM_NETLIST &netlist = design->get_top_partition().get_netlist();
    for (CDB_ATOM_NODE *atom : netlist.nodes(CDB_TRAVERSE::LOCAL))
    {
        HDB_INSTANCE_NAME *own = atom->get_instance_name();
        HDB_INSTANCE_NAME *pin = CUT_ATOM_IO::get_user_pin_iname(atom);
        if (!atom->is_pin() || own == nullptr || pin == nullptr || pin == own)
            continue;
        // The key joins id and option name with a newline so that different pairs cannot run
        // together: id 1 with name "2a" and id 12 with name "a" would both read "12a" without it.
        // The value is not part of the key, so an option that differs only in value counts as
        // already attached.
        std::unordered_set<std::string> attached;
        for (const HDB_OPTION *option : own->get_all_options())
            attached.insert(std::to_string(option->get_id()) + "\n" + option->get_name());
        // Copy the list first: adopting removes the options from the pin name.
        const std::vector<const HDB_OPTION *> options = pin->get_all_options();
        for (const HDB_OPTION *option : options)
        {
            if (attached.count(std::to_string(option->get_id()) + "\n" + option->get_name()) != 0)
                continue;
            const std::string name = acf_variable_type_to_string(static_cast<ACF_VARIABLE_TYPE_ENUM>(option->get_id()));
            const std::string value = option->get_string_value();
            fit2_debug_printf(2, "Moving option from %s to %s for assignment %s = %s", pin->get_short_hpath().c_str(),
                              own->get_short_hpath().c_str(), name.c_str(), value.c_str());
            HDB_OPTION_TARGET::adopt_option(*own, *pin, *option);
        }
    }
}

// Writes the part into the settings, reads back the name the chip then holds and asks the facade
// to set the device from it. An empty part writes nothing, so the device already in the settings
// is used.
bool FIT2_DATABASE_EXPERT_KDB::set_device(const std::string &part)
{
    fit2_debug_printf(2, "Setting device \"%s\"", part.c_str());
    CDB_CHIP_DB_ENTRY *chip = kcu_get_chip_entry(m_facade);
    if (chip == nullptr)
        MSG_INTERNAL_ERROR::report("chip_entry != NULL", k_module, __FILE__, __LINE__);
    // The timing part is reset even when no part was requested, before the device is chosen again.
    chip->set_part_enum_for_timing(DEV_PART_INVALID);
    if (!part.empty() && !kcu_set_assignment(m_facade, k_device_variable, part.c_str()))
        return false;
    // The part name the chip records: its device's name in the settings.
    HDB_CHIP *hdb_chip = chip->get_chip();
    // The name is read after the assignment above, so the test below judges what the settings now
    // hold rather than the argument.
    const std::string name = hdb_chip != nullptr && hdb_chip->get_device() != nullptr
                                 ? hdb_chip->get_device()->get_name()
                                 : chip->get_device_name();
    // A known part name must be usable; an unknown one passes only as "AUTO". A generic part that
    // gets through here is refused later by check_assignments_and_database_consistency.
    bool usable = false;
    if (dstr_exists_dev_part_enum_by_string(name))
        usable = part_is_usable(dstr_get_dev_part_enum_by_string(name));
    else
        usable = gen_stricmp(name, "AUTO") == 0;
    bool not_recognised = false;
    bool debug_only = false;
    std::string error_text;
    std::string debug_text;
    // When usable is false the facade is not called: debug_only stays false and error_text empty,
    // so the message below names the part itself.
    if (usable && m_facade->set_first_device(chip, true, nullptr, &not_recognised, &debug_only, &error_text,
                                             &debug_text))
        return true;
    // A debug-only reason goes to the debug output without a user message, but the device is still
    // refused.
    if (debug_only)
        fit2_debug_printf(2, "%s", debug_text.c_str());
    else
        fit2_post_message(new_EFIT2_PART_NOT_VALID(error_text.empty() ? name : error_text));
    return false;
}

// Compares the settings' family, read from the chip entry, with m_family, which
// process_requested_part took from the loaded design. It must run after set_device, since it reads
// the part the settings hold by then.
bool FIT2_DATABASE_EXPERT_KDB::check_assignments_and_database_consistency(const std::string &part)
{
    fit2_debug_printf(2, "Checking assignments and database consistency for part \"%s\"", part.c_str());
    CDB_CHIP_DB_ENTRY *chip = kcu_get_chip_entry(m_facade);
    if (chip == nullptr)
        MSG_INTERNAL_ERROR::report("chip_entry != NULL", k_module, __FILE__, __LINE__);
    const DEV_FAMILY_ENUM family = chip->get_user_family();
    const DEV_PART_ENUM settings_part = chip->get_part_enum();
    const std::string family_name = dstr_get_user_string(family);
    if (settings_part == DEV_PART_GENERIC)
    {
        fit2_post_message(new_EFIT2_AUTO_PART_NOT_VALID(family_name));
        return false;
    }
    if (settings_part == DEV_PART_INVALID)
    {
        // The settings hold no legal part: name the one the user asked for,
        // else the device text the settings hold, never the family.
        fit2_post_message(new_EFIT2_PART_NOT_VALID(!part.empty() ? part : chip->get_device_name()));
        return false;
    }
    // The families are compared only when both are set. If the settings name family A and the
    // design was synthesized for B, the message names A, the family to synthesize for, and adds
    // the settings' part when one was requested.
    if (valid_family(family) && valid_family(m_family) && family != m_family)
    {
        if (part.empty())
            fit2_post_message(new_EFIT2_RUN_KSYN_WITH_FAMILY(family_name));
        else
            fit2_post_message(new_EFIT2_RUN_KSYN_WITH_FAMILY_PART(family_name, dstr_get_user_string(settings_part)));
        return false;
    }
    return true;
}

// The seed is stored as decimal text, so 7 becomes "7"; m_facade must already be set.
bool FIT2_DATABASE_EXPERT_KDB::set_seed(unsigned seed)
{
    fit2_debug_printf(2, "Setting seed (KDB) \"%u\"", seed);
    return kcu_set_assignment(m_facade, k_seed_variable, std::to_string(seed).c_str());
}
