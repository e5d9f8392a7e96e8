// The transceiver reconfiguration-settings files of a partition, copied into
// a source-database model so that they travel with the project database.
#include <atomic>
#include <optional>
#include <string>

#include "cellaccess/cellaccess.h"
#include "khd_database.h"
#include "khd_database_internal.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_details_sys.h"
#include "khd_utils_sys.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "sourcemodels/sourcemodels.h"
#include "switchreader/switchreader.h"

namespace
{
// Read once per process: 0 unread, 1 off, 2 on.
std::atomic<int> s_error_to_warning{0};

bool error_to_warning()
{
    int value = s_error_to_warning.load();
    if (value == 0)
    {
        // Off is stored as 1, not 0, so that a switch that is off also counts as read and is not
        // looked up on every call.
        value = cfg_is_on("khd_src_db_model_error_to_warning", false) ? 2 : 1;
        s_error_to_warning.store(value);
    }
    return value == 2;
}

// Stores one atom's settings file; false when the atom fails.
bool add_reconfig_file(CDB_ATOM_NODE *atom, KHD_SOURCE_DATABASE_MODEL &model)
{
    CGA_INTERFACE *cga = cga_current_interface();
    const std::optional<std::string> settings = cga->get_string_data(atom, CGA_STRING_RECONFIG_SETTINGS);
    // An atom without settings, or with an empty object, has no file to store and counts as a
    // success, so the population moves on to the next atom.
    if (!settings || settings->empty() || *settings == "{}")
        return true;

    const std::optional<std::filesystem::path> resolved =
        KHD_UTILS::get_resolved_hssi_reconfig_settings_file_path(*settings);
    if (!resolved)
    {
        MSG_POST *msg = new_EKHD_KHD_SOURCE_DATABASE_MODEL_CANNOT_ADD_FILE(*settings);
        // The switch changes only how the message is shown: the atom still fails, and the
        // population still ends. The type has to be set before the message is posted and deleted.
        if (error_to_warning())
            msg->set_type(MSG_POST_TYPE_WARNING);
        khd_post_and_delete(msg);
        return false;
    }
    const std::string full_path = resolved->string();
    khd_print_debug(MSG_D_LEVEL_2, "get_resolved_hssi_reconfig_settings_file_path converted %s to %s",
                    settings->c_str(), full_path.c_str());

    std::string error;
    // The model answers the name it stored the file under; without one, the error text goes into
    // the message.
    const std::optional<std::string> stored = model.add_file(full_path, &error);
    if (!stored)
    {
        MSG_POST *msg = new_EKHD_FAILED_TO_READ_FILE(error);
        if (error_to_warning())
            msg->set_type(MSG_POST_TYPE_WARNING);
        khd_post_and_delete(msg);
        return false;
    }
    khd_print_debug(MSG_D_LEVEL_2, "Added %s as %s", full_path.c_str(), stored->c_str());
    // The atom now names the model's copy instead of the file it was resolved from. This write is
    // why the netlist must be modifiable.
    if (!cga->set_string_data(atom, CGA_STRING_RECONFIG_SETTINGS, *stored))
        MSG_INTERNAL_ERROR::report("cga_current_interface()->set_string_data(atom, CGA_STRING_RECONFIG_SETTINGS, *opt)",
                                   "KHD", __FILE__, __LINE__);
    return true;
}
} // namespace

void KHD_DATABASE_INTERNAL::reset_src_db_model_switch_for_testing()
{
    // Back to unread, so the next call of error_to_warning looks the switch up again.
    s_error_to_warning.store(0);
}

// Puts a new source-database model, with no files added yet, into the partition's unspecified
// state, where populate_dynamic_reconfig_model_for_partition looks it up by the same model name.
// Failures are reported as internal errors; the function has no path that returns false.
bool KHD_DATABASE_UTILS::create_dynamic_reconfig_model_for_partition(KHD_PARTITION &partition)
{
    khd_print_debug(MSG_D_LEVEL_2, "Creating a HSSI Dynamic Reconfiguration Source Database for partition \"%s\"",
                    partition.get_partition_name().c_str());
    // Nothing here changes the netlist; the check asks early for what the population needs when it
    // rewrites the atoms' settings.
    if (!partition.get_netlist().is_modifiable())
        MSG_INTERNAL_ERROR::report("partition.get_netlist().is_modifiable()", "KHD", __FILE__, __LINE__);

    KDB_STATE *state = partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state();
    KDB_PATH path = state->get_path();
    // The model name goes into a local copy, so the state's own path stays without it.
    path.set_model_name(KHD_SOURCE_DATABASE_MODEL::s_hssi_dynamic_reconfig_model_name);

    KDB_SERVICE *kdb = KHD_ROOT::get().get_kdb_service();
    if (kdb == nullptr)
        MSG_INTERNAL_ERROR::report("kdb != nullptr", "KHD", __FILE__, __LINE__);
    KDB_MODEL *model = kdb->create_model(path, KHD_SOURCE_DATABASE_MODEL::s_model_type_string);
    if (model == nullptr)
        MSG_INTERNAL_ERROR::report("model != nullptr", "KHD", __FILE__, __LINE__);
    // The service creates the model from a type string, so its class is confirmed before the state
    // gets it: the population asks for this very type.
    if (kdb_model_cast_to<KHD_SOURCE_DATABASE_MODEL>(model) == nullptr)
        MSG_INTERNAL_ERROR::report("kdb_model_cast_to<KHD_SOURCE_DATABASE_MODEL>(model) != nullptr", "KHD",
                                   __FILE__, __LINE__);
    state->put_model(model);
    return true;
}

// Runs after the model is in the state, since it is fetched here and not created. If the second of
// three atoms fails, the first already has its stored name, the third is not visited, and the
// answer is false. A partition whose atoms have no settings answers true with no file added.
bool KHD_DATABASE_UTILS::populate_dynamic_reconfig_model_for_partition(KHD_PARTITION &partition)
{
    khd_print_debug(MSG_D_LEVEL_2, "Populating the HSSI Dynamic Reconfiguration Source Database for partition \"%s\"",
                    partition.get_partition_name().c_str());
    CDB_ATOM_NETLIST &netlist = partition.get_netlist();
    // Asked for again because this function can be called on its own and is the one that writes to
    // the atoms.
    if (!netlist.is_modifiable())
        MSG_INTERNAL_ERROR::report("netlist.is_modifiable()", "KHD", __FILE__, __LINE__);

    KHD_SOURCE_DATABASE_MODEL *model =
        partition.get_state(KHD_PARTITION::s_unspecified)
            ->get_model<KHD_SOURCE_DATABASE_MODEL>(KHD_SOURCE_DATABASE_MODEL::s_hssi_dynamic_reconfig_model_name);
    // The first atom that fails ends the population; earlier atoms keep their
    // stored names and the model keeps their files.
    for (CDB_ATOM_NODE *atom : netlist.nodes(CDB_TRAVERSE::LOCAL))
    {
        if (!add_reconfig_file(atom, *model))
            return false;
    }
    return true;
}
