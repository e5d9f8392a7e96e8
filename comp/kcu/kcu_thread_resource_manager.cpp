#include "kcu_thread_resource_manager.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "kcu_msg.h"
#include "kcu_startup.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"

namespace
{
using kcu::MODULE;

std::atomic<int> s_command_value{0};
std::atomic<int> s_num_processors{1};

int machine_processors()
{
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

// The project's NUM_PARALLEL_PROCESSORS text, empty when not assigned.
std::string project_assignment(const CMP_FACADE *facade)
{
    if (facade == nullptr || facade->get_revision_section() == nullptr)
        return std::string();
    const ACF_VARIABLE_TYPE_ENUM variable = acf_user_name_to_variable_type("NUM_PARALLEL_PROCESSORS");
    if (variable == ACF_VARIABLE_TYPE_INVALID)
        return std::string();
    const HDB_OPTION *opt = HDB_DERIVED_OPTION<>::get_single_option(facade->get_revision_section(), variable);
    return opt != nullptr ? opt->get_string_value() : std::string();
}
} // namespace

bool KCU_THREAD_RESOURCE_MANAGER::initialize(const CMP_FACADE *facade, bool on_by_default)
{
    const int machine = machine_processors();
    int count = on_by_default ? std::min(machine, kcu_get_max_default_processors()) : 1;
    const std::string assigned = project_assignment(facade);
    if (!assigned.empty())
    {
        if (gen_stricmp(assigned, kcu_get_all_keyword()) == 0)
        {
            count = machine;
        }
        else if (gen_stricmp(assigned, kcu_get_default_keyword()) != 0)
        {
            char *end = nullptr;
            errno = 0;
            const long n = std::strtol(assigned.c_str(), &end, 10);
            if (end == assigned.c_str() || *end != '\0' || errno != 0 || n < 1)
            {
                kcu_post_and_delete(new_EKCU_PARALLEL_BAD_ACF(assigned));
                kcu_debug_print(2, "Parallel init: failed to load settings");
                return false;
            }
            count = static_cast<int>(std::min<long>(n, 1L << 20));
        }
    }
    const int command = s_command_value.load();
    if (command == -1)
        count = machine;
    else if (command > 0)
        count = command;
    s_num_processors.store(std::max(count, 1));
    return true;
}

void KCU_THREAD_RESOURCE_MANAGER::set_command_param_value(int value)
{
    MSG_ASSERT(MODULE, value >= -1);
    s_command_value.store(value);
}

int KCU_THREAD_RESOURCE_MANAGER::get_command_param_value()
{
    return s_command_value.load();
}

int KCU_THREAD_RESOURCE_MANAGER::get_num_processors()
{
    return s_num_processors.load();
}

void KCU_THREAD_RESOURCE_MANAGER::reset()
{
    s_command_value.store(0);
    s_num_processors.store(1);
}

void KCU_THREAD_RESOURCE_MANAGER::create_report_panel(RDB_FOLDER_OBJECT &)
{
    kcu_debug_print(2, "PUT is not being initialized. No parallel process is being used.");
}
