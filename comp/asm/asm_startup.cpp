// Load-time set-up of the library, in the order the library needs it. C++
// does not order statics across files, so every static registration of the
// library lives here: the memory pool first, then the message ids of the
// catalogue with their post types.
#include <array>
#include <cstdint>

#include "korvane_msg_catalogue.h"
#include "noticeboard/noticeboard.h"
#include "poolalloc/poolalloc.h"

namespace
{
const MEM_INITIALIZER s_mem_initializer("ASM");

using kv_msg_catalogue::POST_TYPE_E;
using kv_msg_catalogue::POST_TYPE_I;
using kv_msg_catalogue::POST_TYPE_W;

constexpr std::array s_msg_ids = {
#define ASM_MSG(KIND, NAME, ID, ...) uint32_t{ID},
#include "asm_msg_catalogue.def"
};
constexpr std::array s_msg_post_types = {
#define ASM_MSG(KIND, NAME, ID, ...) POST_TYPE_##KIND,
#include "asm_msg_catalogue.def"
};
static_assert(s_msg_ids.size() == 65 && s_msg_post_types.size() == s_msg_ids.size());
static_assert(kv_msg_catalogue::ids_unique(s_msg_ids), "a message id is listed twice");

const MSG_ID_REGISTRAR s_msg_id_registrar(s_msg_ids.data(), s_msg_post_types.data(),
                                          static_cast<int>(s_msg_ids.size()));
} // namespace
