// Name flags written before a partition's models are committed: every name
// of a fitted atom is marked post-fitting, output terminal names by kind.
#include "atomutils/atomutils_names.h"
#include "instancetree/instancetree.h"
#include "khd_database_model_utils_sys.h"
#include "khd_msg.h"
#include "khd_root_sys.h"
#include "netlistcore/netlistcore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
// Output-terminal flags by atom kind; RAM outputs of these port types carry
// slice information.
constexpr uint32_t k_memory_output = 0x20;
constexpr uint32_t k_registered_output = 0x40;
constexpr uint32_t k_other_output = 0x4000000;
constexpr uint32_t k_ram_atom = 0x2020;
constexpr uint32_t k_other_atom = 0x4002000;
constexpr int k_ram_slice_port_a = 41;
constexpr int k_ram_slice_port_b = 42;

bool transient_options()
{
    static const bool s_on = cfg_is_on("khd_transient_options", false);
    return s_on;
}

void check_group(const HDB_INSTANCE_NAME *iname)
{
    if (const HDB_INSTANCE_NAME *group = iname->get_group())
    {
        const HDB_INSTANCE_NAME_FLAG group_flag = group->get_flag();
        MSG_ASSERT("KHD", group_flag.test_flag(HDB_INSTANCE_NAME_FLAG::POST_FITTING));
    }
}
} // namespace

namespace KHD_DATABASE_MODEL_UTILS
{
void commit_models(HDB_NAMESPACE &name_space, const CDB_ATOM_NETLIST &netlist)
{
    GEN_PROFILER profile("KHD", "KHD_DATABASE_MODEL_UTILS::commit_models", "Databases");
    if (commit_name_space(name_space))
        set_post_fitting_name_flags(netlist);
}

bool commit_name_space(HDB_NAMESPACE &name_space)
{
    if (KHD_UNIT_TEST::unit_test())
        return false;
    MSG_HACK_WARNING_ONCE("Ensure it's ok to update HDB during a failure");
    // The options go whatever the flags: neither reads the other.
    if (transient_options())
        hdb_destroy_all_options(&name_space);
    return true;
}

void set_post_fitting_name_flags(const CDB_ATOM_NETLIST &netlist)
{
    for (const CDB_ATOM_NODE *atom : netlist.raw_nodes())
    {
        MSG_ASSERT("KHD", atom != nullptr);
        CUT_UTIL::add_flag_to_all_atom_names(atom, HDB_INSTANCE_NAME_FLAG::POST_FITTING);
        const bool memory = atom->is_ram_block() || atom->is_lutram();
        // The terminal slots walked in place: a list of the terminals made
        // for each atom cost an allocation an atom.
        for (size_t slot = 0; slot < atom->get_oterm_slot_count(); ++slot)
        {
            const CDB_ATOM_OTERM *oterm = atom->get_output_term(static_cast<int>(slot));
            if (oterm == nullptr)
                continue;
            flag_ram_slice_logical_name(*oterm);
            // A stored netlist may hold output terminals without a name of
            // their own (a synthesized text netlist's): nothing to flag.
            HDB_INSTANCE_NAME *iname = oterm->get_instance_name();
            if (iname == nullptr)
                continue;
            HDB_INSTANCE_NAME_FLAG flag = iname->get_flag();
            MSG_ASSERT("KHD", flag.test_flag(HDB_INSTANCE_NAME_FLAG::POST_FITTING));
            flag.set_flag(memory ? k_memory_output : k_other_output);
            if (oterm->is_registered())
                flag.set_flag(k_registered_output);
            iname->set_flag(flag.get_word());
            check_group(iname);
        }
        HDB_INSTANCE_NAME *iname = atom->get_instance_name();
        if (iname != nullptr && iname->is_unique())
        {
            // A LUT-RAM's own name is flagged as any other atom's.
            iname->set_flag(atom->is_ram_block() ? k_ram_atom : k_other_atom);
            check_group(iname);
        }
    }
}

void flag_ram_slice_logical_name(const CDB_ATOM_OTERM &oterm)
{
    const CDB_ATOM_NODE *atom = oterm.get_atom();
    if (!atom->is_ram_block() || !(oterm.is_used_as(k_ram_slice_port_a) || oterm.is_used_as(k_ram_slice_port_b)))
        return;
    const CDB_RAM_SLICE_INFO info = CUT_RAM_UTIL::get_slice_info(atom, &oterm);
    if (HDB_INSTANCE_NAME *logical = info.get_logical_name(atom->get_instance_name()))
        logical->set_flag(HDB_INSTANCE_NAME_FLAG::POST_FITTING);
}
} // namespace KHD_DATABASE_MODEL_UTILS
