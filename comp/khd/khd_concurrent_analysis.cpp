// Snapshot validity notices to the graphical front end.
#include "khd_concurrent_analysis.h"

#include <iostream>

#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "modelstore/kdb_read_only.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace KHD_CONCURRENT_ANALYSIS
{
// A service mark needs a path for each database, so this supplies the list form the valid notice
// takes. The flat state, its database state and each partition's unspecified state are
// dereferenced unchecked, so all must exist before the call.
std::list<KDB_PATH> get_paths_from_design(const KHD_DESIGN &design)
{
    std::list<KDB_PATH> paths;
    paths.push_back(design.get_flat_state().get_kdb_state()->get_path());
    for (const KHD_PARTITION &partition : design.get_partitions())
        paths.push_back(partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->get_path());
    return paths;
}

namespace
{
// The valid notice, its marks on the given service or, when none is given,
// on the design root's.
void valid_notice(KDB_SERVICE *given, const std::list<KDB_PATH> &paths, KHD_SNAPSHOT snapshot)
{
    // The source snapshot gets neither marks nor a line.
    if (snapshot == KHD_SNAPSHOT::SOURCE)
        return;
    GEN_PROFILER profile("KHD", "tell_gui_that_a_snapshot_is_valid", "Databases");
    // This setting turns off the read-only marks as well as the line, so the databases then stay
    // writable.
    if (cfg_is_on("khd_disable_concurrent_analysis", false))
        return;
    if (cfg_is_on("dbmui_snapshot_notify_extra_consistency_checks", false) &&
        !KHD_DATABASE_UTILS::is_successful_compiled_snapshot(snapshot))
        MSG_INTERNAL_ERROR::report("KHD_DATABASE_UTILS::is_successful_compiled_snapshot( stage_snapshot )", "KHD",
                                   __FILE__, __LINE__);
    // The design root is asked only when no service was given, so the overloads that take a
    // service never touch the root.
    KDB_SERVICE *kdb_service = given != nullptr ? given : KHD_ROOT::get().get_kdb_service();
    MSG_ASSERT("KHD", kdb_service);
    // Unit tests and the partitioned snapshot skip only the marks; the debug message and the line
    // below still go out.
    if (!KHD_UNIT_TEST::unit_test() && snapshot != KHD_SNAPSHOT::PARTITIONED)
    {
        for (const KDB_PATH &path : paths)
        {
            // Each path must name a snapshot before it is marked.
            MSG_ASSERT("KHD", !path.get_snapshot().empty());
            kdb_set_read_only(*kdb_service, path, true);
        }
    }
    khd_print_debug(MSG_D_LEVEL_3,
                    "KHD_UTILS::tell_gui_that_a_snapshot_is_valid is letting the GUI know that %s is now valid (and "
                    "read-only from now on)",
                    snapshot.c_str());
    // The line follows the marks, so a front end that acts on it finds the models already
    // read-only. Ending with std::endl flushes it at once instead of leaving it in the buffer.
    if (msg_in_ipc_mode())
        std::cout << "snapshot_is_valid -snapshot \"" << snapshot.c_str() << "\"" << std::endl;
}

// The no-longer-valid notice, its mark withdrawn on the given service or,
// when none is given, on the design root's.
void no_longer_valid_notice(KDB_SERVICE *given, const KDB_PATH &path, KHD_SNAPSHOT snapshot)
{
    GEN_PROFILER profile("KHD", "tell_gui_that_a_snapshot_is_no_longer_valid", "Databases");
    if (cfg_is_on("khd_disable_concurrent_analysis", false))
        return;
    khd_print_debug(MSG_D_LEVEL_3,
                    "KHD_UTILS::tell_gui_that_a_snapshot_is_no_longer_valid is letting the GUI know that %s is no "
                    "longer valid",
                    snapshot.c_str());
    // The order is the reverse of the valid notice: the front end is told first, and only then
    // does the path become writable again.
    if (msg_in_ipc_mode())
        std::cout << "snapshot_is_no_longer_valid -snapshot \"" << snapshot.c_str() << "\"" << std::endl;
    KDB_SERVICE *kdb_service = given != nullptr ? given : KHD_ROOT::get().get_kdb_service();
    MSG_ASSERT("KHD", kdb_service);
    // Unit tests set no mark in the valid notice, so there is none to withdraw here.
    if (!KHD_UNIT_TEST::unit_test())
        kdb_set_read_only(*kdb_service, path, false);
}
} // namespace

void tell_gui_that_a_snapshot_is_valid(const std::list<KDB_PATH> &paths, KHD_SNAPSHOT snapshot)
{
    valid_notice(nullptr, paths, snapshot);
}

void tell_gui_that_a_snapshot_is_valid(const KDB_PATH &path, KHD_SNAPSHOT snapshot)
{
    // The single path becomes a one-element list, so both forms share the same checks and order.
    valid_notice(nullptr, std::list<KDB_PATH>{path}, snapshot);
}

void tell_gui_that_a_snapshot_is_no_longer_valid(const KDB_PATH &path, KHD_SNAPSHOT snapshot)
{
    no_longer_valid_notice(nullptr, path, snapshot);
}

void tell_gui_that_a_snapshot_is_valid(KDB_SERVICE &service, const std::list<KDB_PATH> &paths, KHD_SNAPSHOT snapshot)
{
    valid_notice(&service, paths, snapshot);
}

void tell_gui_that_a_snapshot_is_no_longer_valid(KDB_SERVICE &service, const KDB_PATH &path, KHD_SNAPSHOT snapshot)
{
    no_longer_valid_notice(&service, path, snapshot);
}
} // namespace KHD_CONCURRENT_ANALYSIS
