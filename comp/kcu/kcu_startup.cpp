// Load-time set-up of the library, in the order the library needs it. C++
// does not order statics across files, so every load-time object lives here:
// the memory pool, the static Tcl package "Kcu", the message ids, the
// suppression lookup, the processor cap, the processor-count keywords and the
// settings-panel lists.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <tcl.h>

#include "kcu_msg_suppression_lookup.h"
#include "kcu_tcl.h"
#include "korvane_msg_catalogue.h"
#include "kcu_startup.h"
#include "noticeboard/noticeboard.h"
#include "poolalloc/poolalloc.h"
#include "scriptbind/scriptbind.h"
#include "switchreader/switchreader.h"

namespace
{
const MEM_INITIALIZER s_mem_initializer("KCU");

// Unless the library comes in through a dynamic load, a later load of the
// static package "Kcu" in any interpreter finds its entry.
struct KCU_STATIC_PACKAGE
{
    KCU_STATIC_PACKAGE()
    {
        if (!stcl_is_dynamically_loading())
            Tcl_StaticPackage(nullptr, "Kcu", Kcu_Init, nullptr);
    }
};
const KCU_STATIC_PACKAGE s_static_package;

using kv_msg_catalogue::POST_TYPE_E;
using kv_msg_catalogue::POST_TYPE_I;
using kv_msg_catalogue::POST_TYPE_W;

constexpr std::array s_msg_ids = {
#define KCU_MSG(KIND, NAME, ID, ...) uint32_t{ID},
#define KCU_MSG_ID(KIND, ID) uint32_t{ID},
#include "kcu_msg_catalogue.def"
};
constexpr std::array s_msg_post_types = {
#define KCU_MSG(KIND, NAME, ID, ...) POST_TYPE_##KIND,
#define KCU_MSG_ID(KIND, ID) POST_TYPE_##KIND,
#include "kcu_msg_catalogue.def"
};
// The suite's 39 ids, the error for a workspace holding another project and
// the errors of a file that cannot be written or read.
static_assert(s_msg_ids.size() == 42 && s_msg_post_types.size() == s_msg_ids.size());

static_assert(kv_msg_catalogue::ids_unique(s_msg_ids), "a message id is listed twice");

const MSG_ID_REGISTRAR s_msg_id_registrar(s_msg_ids.data(), s_msg_post_types.data(),
                                          static_cast<int>(s_msg_ids.size()));

const KCU_MSG_SUPPRESSION_LOOKUP s_suppression_lookup;

// The thread manager's default cap on processors.
const int s_max_default_processors = cfg_get_int_value("KCU_MAX_DEFAULT_PROCESSORS", 16);

const std::string s_all_keyword("ALL");
const std::string s_default_keyword("DEFAULT");

// File categories and report types of the synthesis settings panels.
const std::vector<uint8_t> s_settings_file_categories = {0, 3, 4, 24};
const std::vector<int> s_settings_report_types = {0, 2, 3};
} // namespace

const KCU_MSG_SUPPRESSION_LOOKUP &KCU_MSG_SUPPRESSION_LOOKUP::get()
{
    return s_suppression_lookup;
}

int kcu_get_max_default_processors()
{
    return s_max_default_processors;
}

const std::string &kcu_get_all_keyword()
{
    return s_all_keyword;
}

const std::string &kcu_get_default_keyword()
{
    return s_default_keyword;
}

const std::vector<uint8_t> &kcu_get_settings_file_categories()
{
    return s_settings_file_categories;
}

const std::vector<int> &kcu_get_settings_report_types()
{
    return s_settings_report_types;
}
