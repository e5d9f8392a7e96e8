#pragma once
// Notices to the graphical front end, which may analyse a snapshot beside a
// running tool: a snapshot became valid (its models are read-only from then
// on) or is about to stop being valid. In inter-process mode the front end
// reads them as lines on standard output.
#include <list>

#include "khd_enum_sys.h"
#include "korvane_export.h"

class KDB_PATH;
class KDB_SERVICE;
class KHD_DESIGN;

namespace KHD_CONCURRENT_ANALYSIS
{
// The flat block's path, then each partition's current-state path by id.
KHD_API std::list<KDB_PATH> get_paths_from_design(const KHD_DESIGN &design);
KHD_API void tell_gui_that_a_snapshot_is_valid(const std::list<KDB_PATH> &paths, KHD_SNAPSHOT snapshot);
KHD_API void tell_gui_that_a_snapshot_is_valid(const KDB_PATH &path, KHD_SNAPSHOT snapshot);
KHD_API void tell_gui_that_a_snapshot_is_no_longer_valid(const KDB_PATH &path, KHD_SNAPSHOT snapshot);
// The same notices with their marks on the given project database service
// rather than the design root's: an import works on the service it is
// handed, which the root need not hold.
KHD_API void tell_gui_that_a_snapshot_is_valid(KDB_SERVICE &service, const std::list<KDB_PATH> &paths,
                                               KHD_SNAPSHOT snapshot);
KHD_API void tell_gui_that_a_snapshot_is_no_longer_valid(KDB_SERVICE &service, const KDB_PATH &path,
                                                         KHD_SNAPSHOT snapshot);
} // namespace KHD_CONCURRENT_ANALYSIS
