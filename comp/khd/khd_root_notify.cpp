// The notification targets that drive the design root through the suite's
// project life cycle: open initialises it for the active revision, close
// resets it.
#include "khd_root.h"

// Routes project open and close notifications, arriving through two separate messaging mechanisms,
// to the one shared KHD_ROOT. Each target has a static table that its map points to, and
// fill_notify_map writes the message entries into that table in place. It therefore has to run
// before the table can match either message. Both open handlers end in initialize_on_project_open
// and both close handlers in reset, so the targets keep no project state here.
NTF_NOTIFY_ENTRY KHD_NTF_HANDLER::s_notify_entries[3] = {};
const NTF_NOTIFY_MAP KHD_NTF_HANDLER::s_notify_map = {&KHD_NTF_HANDLER::get_base_map,
                                                     KHD_NTF_HANDLER::s_notify_entries};

// The map stores this function's address, not its result, so the base map is fetched when called
// and static initialisation order does not matter.
const NTF_NOTIFY_MAP *KHD_NTF_HANDLER::get_base_map()
{
    return NTF_NOTIFY_TARGET::get_base_notify_map();
}

void KHD_NTF_HANDLER::fill_notify_map()
{
    s_notify_entries[0] = {ntf_get_registered_message("PJC_NOTIFY_PROJECT_OPEN"),
                        static_cast<NTF_HANDLER>(&KHD_NTF_HANDLER::on_project_open)};
    s_notify_entries[1] = {ntf_get_registered_message("PJC_NOTIFY_PROJECT_CLOSE"),
                        static_cast<NTF_HANDLER>(&KHD_NTF_HANDLER::on_project_close)};
    // The last slot stays empty behind the two messages; another message needs a larger array.
    s_notify_entries[2] = {};
}

const NTF_NOTIFY_MAP *KHD_NTF_HANDLER::get_notify_map() const
{
    return &s_notify_map;
}

int KHD_NTF_HANDLER::on_project_open()
{
    // The cast is unchecked: the root must really be a KHD_ROOT_IMPL.
    static_cast<KHD_ROOT_IMPL &>(KHD_ROOT::get()).initialize_on_project_open();
    return 1;
}

int KHD_NTF_HANDLER::on_project_close()
{
    KHD_ROOT::get().reset();
    return 1;
}

NTFQ_NOTIFY_ENTRY KHD_NTFQ_NOTIFY_TARGET::m_notify_map_entries[3] = {NTFQ_END_ENTRY, NTFQ_END_ENTRY,
                                                                      NTFQ_END_ENTRY};

const NTFQ_NOTIFY_MAP KHD_NTFQ_NOTIFY_TARGET::m_notify_map = {&KHD_NTFQ_NOTIFY_TARGET::get_base_notify_map,
                                                              KHD_NTFQ_NOTIFY_TARGET::m_notify_map_entries};

void KHD_NTFQ_NOTIFY_TARGET::fill_notify_map()
{
    m_notify_map_entries[0] = {ntfq_get_message("NTFQ_MSG_NOTIFY_PROJECT_OPEN"),
                               static_cast<NTFQ_HANDLER>(&KHD_NTFQ_NOTIFY_TARGET::ntfq_msg_notify_project_open), 0};
    m_notify_map_entries[1] = {
        ntfq_get_message("NTFQ_MSG_POST_NOTIFY_PROJECT_CLOSE"),
        static_cast<NTFQ_HANDLER>(&KHD_NTFQ_NOTIFY_TARGET::ntfq_msg_post_notify_project_close), 0};
    m_notify_map_entries[2] = NTFQ_END_ENTRY;
}

const NTFQ_NOTIFY_MAP *KHD_NTFQ_NOTIFY_TARGET::get_notify_map() const
{
    return &m_notify_map;
}

const NTFQ_NOTIFY_MAP *KHD_NTFQ_NOTIFY_TARGET::get_base_notify_map()
{
    return NTFQ_NOTIFY_TARGET::get_base_notify_map();
}

bool KHD_NTFQ_NOTIFY_TARGET::ntfq_msg_notify_project_open(uint64_t data, bool)
{
    // data is an address read as 64-bit words: for 0x1000 the word tested lies at 0x1008. If
    // either is zero, the root is left untouched and the answer is false.
    if (data == 0 || reinterpret_cast<const uint64_t *>(data)[1] == 0)
        return false;
    static_cast<KHD_ROOT_IMPL &>(KHD_ROOT::get()).initialize_on_project_open();
    return true;
}

bool KHD_NTFQ_NOTIFY_TARGET::ntfq_msg_post_notify_project_close(uint64_t, bool)
{
    KHD_ROOT::get().reset();
    return true;
}
