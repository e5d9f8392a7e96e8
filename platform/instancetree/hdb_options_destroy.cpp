// Removing every option of a name space.
#include "instancetree/instancetree.h"

namespace
{
void remove_all(HDB_OPTION_INTERFACE &carrier)
{
    // get_all_options returns a vector of its own, so removing options does not disturb this walk.
    for (const HDB_OPTION *option : carrier.get_all_options())
    {
        // Both keys are copied first, because remove_option destroys the option they come from.
        const int id = option->get_id();
        const std::string name = option->get_name();
        carrier.remove_option(id, name);
    }
}
} // namespace

void hdb_destroy_all_options(HDB_NAMESPACE *name_space)
{
    if (name_space == nullptr)
        return;
    remove_all(*name_space);
    for (HDB_INSTANCE_NAME *iname : name_space->get_instances())
        remove_all(*iname);
}
