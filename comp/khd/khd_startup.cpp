// Load-time set-up of the library, in the order the library needs it. C++
// does not order statics across files, so every static registration and
// load-time table of the library lives here: the memory pool first, the
// clone relocation table, the archive restoration filter, the message ids,
// the notification targets, and last the test fixtures' family table.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "khd_database.h"
#include "korvane_msg_catalogue.h"
#include "sourcemodels/khd_metadata_state.h"
#include "khd_test_sys.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/partcatalog.h"
#include "partnames/partnames.h"
#include "poolalloc/poolalloc.h"

namespace
{
const MEM_INITIALIZER s_mem_initializer("KHD");
} // namespace

// File-level maps of the model utilities: the clone relocation table that the
// clone-partition processing fills and the routing merge reads.
#include "khd_database_routing_internal.h"
KHD_CLONE_RELOCATION_TABLE khd_clone_relocation_table;

// What the export and import services let the model store restore from an
// archive: everything except the metadata model that sits behind a state's
// six directory levels, either as its model file or as its temporary folder.
// The metadata is rebuilt for the restored design rather than copied.
const std::string KHD_DATABASE_UTILS::RESTORATION_PATH_FILTER =
    std::string("(?!") + "([^/]+/){6}" + "(" + KHD_METADATA_STATE::MODEL_NAME + ".model|" + ".temp/" +
    KHD_METADATA_STATE::MODEL_NAME + "/)" + ").*";

namespace
{
// Every id of the catalogue with its kind's post type, then the ids that
// others build but whose type the message library learns from us.
using kv_msg_catalogue::POST_TYPE_E;
using kv_msg_catalogue::POST_TYPE_I;
using kv_msg_catalogue::POST_TYPE_W;

constexpr std::array s_msg_ids = {
#define KHD_MSG(KIND, NAME, ID, ...) uint32_t{ID},
#define KHD_MSG_ID(KIND, ID) uint32_t{ID},
#include "khd_msg_catalogue.def"
};
constexpr std::array s_msg_post_types = {
#define KHD_MSG(KIND, NAME, ID, ...) POST_TYPE_##KIND,
#define KHD_MSG_ID(KIND, ID) POST_TYPE_##KIND,
#include "khd_msg_catalogue.def"
};
static_assert(s_msg_ids.size() == 223 && s_msg_post_types.size() == s_msg_ids.size());

static_assert(kv_msg_catalogue::ids_unique(s_msg_ids), "a message id is listed twice");

const MSG_ID_REGISTRAR s_msg_id_registrar(s_msg_ids.data(), s_msg_post_types.data(),
                                          static_cast<int>(s_msg_ids.size()));
} // namespace

// The design root's notification targets: their maps are filled first (the
// message ids are looked up by name), then constructing them subscribes them.
#include "khd_root.h"

namespace
{
struct KHD_NOTIFY_MAPS_FILLED
{
    KHD_NOTIFY_MAPS_FILLED()
    {
        KHD_NTF_HANDLER::fill_notify_map();
        KHD_NTFQ_NOTIFY_TARGET::fill_notify_map();
    }
};
const KHD_NOTIFY_MAPS_FILLED s_notify_maps_filled;
KHD_NTF_HANDLER s_ntf_handler;
KHD_NTFQ_NOTIFY_TARGET s_ntfq_notify_target;
} // namespace

// One fixed test part of each family the fixtures run on.
const std::vector<KHD_TEST::FAMILY_INFO> KHD_TEST::families = {
    {DEV_FAMILY_DROVENAL, "drovenal", dstr_get_dev_part_enum_by_string("DRV45F1152I5")},
    {DEV_FAMILY_PELLISH, "pellish", dstr_get_dev_part_enum_by_string("PLH040F1152C1")},
    {DEV_FAMILY_SARNDEL, "sarndel", dstr_get_dev_part_enum_by_string("SRN110F1517C2")},
};
