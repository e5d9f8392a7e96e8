// Load-time set-up of the library, in the order the library needs it. C++
// does not order statics across files, so every load-time registration lives
// here: the message ids first, then the memory pool, then the static package
// "Fitter". Each is undone at exit in the reverse order, after the tables and
// command objects that the commands built on first use.
#include <algorithm>
#include <array>
#include <cstdint>

#include <tcl.h>

#include "fit2_msg.h"
#include "korvane_msg_catalogue.h"
#include "fit2_tcl.h"
#include "poolalloc/poolalloc.h"
#include "runtimeinfo/runtimeinfo.h"
#include "scriptbind/scriptbind.h"

namespace
{
using kv_msg_catalogue::POST_TYPE_E;
using kv_msg_catalogue::POST_TYPE_I;
using kv_msg_catalogue::POST_TYPE_W;

constexpr std::array s_msg_ids = {
#define FIT2_MSG(KIND, NAME, ID, ...) uint32_t{ID},
#define FIT2_MSG_ID(KIND, ID) uint32_t{ID},
#include "fit2_msg_catalogue.def"
};
constexpr std::array s_msg_post_types = {
#define FIT2_MSG(KIND, NAME, ID, ...) POST_TYPE_##KIND,
#define FIT2_MSG_ID(KIND, ID) POST_TYPE_##KIND,
#include "fit2_msg_catalogue.def"
};
static_assert(s_msg_ids.size() == 25 && s_msg_post_types.size() == s_msg_ids.size());

static_assert(kv_msg_catalogue::ids_unique(s_msg_ids), "a message id is listed twice");

const MSG_ID_REGISTRAR s_msg_id_registrar(s_msg_ids.data(), s_msg_post_types.data(),
                                          static_cast<int>(s_msg_ids.size()));

const MEM_INITIALIZER s_mem_initializer("FIT2");

// Unless the library comes in through a dynamic load, a later load of the
// static package "Fitter" in any interpreter finds its entry. At exit the
// graphical front end takes the commands away again; other processes leave
// the package registered.
struct FIT2_STATIC_PACKAGE
{
    FIT2_STATIC_PACKAGE()
    {
        if (!stcl_is_dynamically_loading())
        {
            Tcl_StaticPackage(nullptr, "Fitter", Fitter_Init, nullptr);
        }
    }
    ~FIT2_STATIC_PACKAGE()
    {
        if (gen_get_is_qt())
        {
            fit2_fitter_unregister_tcl();
        }
    }
};
const FIT2_STATIC_PACKAGE s_static_package;
} // namespace
