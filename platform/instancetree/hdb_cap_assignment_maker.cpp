/*
 * Builds a names model from the open project: global assignments become options of a new name
 * space, and then instance assignments become options of the instances that their paths name. The
 * finished tree is handed to a model that the caller owns. If one target cannot be resolved the
 * whole build is dropped.
 */
#include "instancetree/hdb_cap_assignment_maker.h"

#include "settingsbook/settingsbook.h"

HDB_MODEL *HDB_CAP_ASSIGNMENT_MAKER::create_hdb_from_acf(const KDB_VLNV &vlnv, const std::string &snapshot,
                                                         int category)
{
    ACF_MANAGER &acf = *ACF_MANAGER::get_acf_manager();
    if (category != 24 || !acf.is_project_open())
        return nullptr;
    // The lock is held until the function returns, so it covers both walks over the assignments.
    ACF_SCOPED_READ_LOCK lock(&acf);
    const std::string design = acf.get_top_level_entity_name();
    std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create("root", design);
    for (const ACF_ASSIGNMENT *assignment : acf.get_assignment_coll())
        ns->set_string_option(assignment->get_type(), assignment->get_value(false),
                              HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    HDB_INSTANCE_NAME *design_root = ns->get_design_root();
    for (const ACF_ASSIGNMENT *assignment : acf.get_instance_assignment_coll())
    {
        // An entity's assignment names a path below each instance of the
        // entity, not below the design root.
        if (!assignment->get_entity_name().empty())
            continue;
        // "|" names the root partition: the design root.
        HDB_INSTANCE_NAME *iname = assignment->get_target() == "|"
                                       ? design_root
                                       : ns->create_instance_name_from_path(assignment->get_target(), design_root, true);
        // The unfinished tree is still owned by ns, so returning here frees it and no partial
        // model gets out.
        if (iname == nullptr)
            return nullptr;
        iname->set_string_option(assignment->get_type(), assignment->get_value(false),
                                 HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
        // The option keeps the assignment's arguments (an IP component's
        // name travels in one).
        HDB_OPTION *option = iname->find_single_option_for_update(assignment->get_type());
        // The option exists by now because the set just above made it; the lookup has to stay
        // after that call.
        for (const auto &[arg, text] : assignment->get_arguments())
            option->get_assignment().set_argument(arg, text);
    }
    // Ownership of the name space moves into the model here, so ns must not be used afterwards.
    auto *model = new HDB_MODEL(std::move(ns));
    KDB_PATH path(vlnv);
    path.set_snapshot(snapshot);
    path.set_model_name("names");
    model->set_path(path);
    return model;
}
