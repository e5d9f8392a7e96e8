// Load-time set-up of the library, in the order the library needs it: the
// memory pool first, then the message ids, so that unloading drops the ids
// before the pool.
#include "noticeboard/noticeboard.h"
#include "poolalloc/poolalloc.h"

namespace
{
const MEM_INITIALIZER s_mem_initializer("KPR");

// 20637 and 20638 are warnings this library never posts; the message library
// still learns their type from us.
const uint32_t s_msg_ids[] = {20637, 20638, 20836, 21857, 20863, 20864};
const int s_msg_post_types[] = {MSG_POST_TYPE_WARNING, MSG_POST_TYPE_WARNING, MSG_POST_TYPE_ERROR,
                                MSG_POST_TYPE_ERROR,   MSG_POST_TYPE_ERROR,   MSG_POST_TYPE_ERROR};
static_assert(std::size(s_msg_ids) == std::size(s_msg_post_types));
const MSG_ID_REGISTRAR s_msg_id_registrar(s_msg_ids, s_msg_post_types, static_cast<int>(std::size(s_msg_ids)));
} // namespace
