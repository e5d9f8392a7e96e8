/*
 * Keeps one process-wide registry of message names and subscribed targets, and delivers messages
 * synchronously on the caller's thread. A name is turned into an id, the id goes to ntf_notify,
 * and each target looks it up in its chain of notify maps to find the member function to run. One
 * mutex guards the names, ids and target list, but it is released before target code runs, so a
 * handler may register names, subscribe, unsubscribe or notify again. The registry holds plain
 * pointers and owns no target; a target's destructor takes it off the list.
 */
#include "eventhooks/eventhooks.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace
{
struct HOOKS
{
    std::mutex mutex;
    std::map<std::string, NTF_MESSAGE_ID> ids;
    std::vector<std::string> names; // by id - 1
    std::vector<NTF_NOTIFY_TARGET *> targets; // subscription order
};

HOOKS &hooks()
{
    // Built on first use, so a target constructed during static initialization finds it ready. A
    // static target that subscribes in its constructor is also destroyed before the registry is.
    static HOOKS h;
    return h;
}
} // namespace

NTF_MESSAGE_ID ntf_get_registered_message(const std::string &name)
{
    HOOKS &h = hooks();
    std::lock_guard<std::mutex> lock(h.mutex);
    auto it = h.ids.find(name);
    if (it != h.ids.end())
    {
        return it->second;
    }
    // The name goes in first so that the new size is its id: the first name gets 1, and 0 stays
    // free to mean no message.
    h.names.push_back(name);
    NTF_MESSAGE_ID id = static_cast<NTF_MESSAGE_ID>(h.names.size());
    h.ids.emplace(name, id);
    return id;
}

std::string ntf_get_message_name(NTF_MESSAGE_ID id)
{
    HOOKS &h = hooks();
    std::lock_guard<std::mutex> lock(h.mutex);
    // The lower bound is tested first because id - 1 would wrap around for the unsigned id 0.
    return id >= 1 && id <= h.names.size() ? h.names[id - 1] : std::string();
}

NTF_NOTIFY_TARGET::NTF_NOTIFY_TARGET(bool subscribe_now)
{
    if (subscribe_now)
    {
        subscribe();
    }
}

NTF_NOTIFY_TARGET::~NTF_NOTIFY_TARGET()
{
    unsubscribe();
}

const NTF_NOTIFY_MAP *NTF_NOTIFY_TARGET::get_base_notify_map()
{
    static const NTF_NOTIFY_MAP map = {nullptr, nullptr};
    return &map;
}

const NTF_NOTIFY_MAP *NTF_NOTIFY_TARGET::get_notify_map() const
{
    return get_base_notify_map();
}

// The walk starts at the virtual get_notify_map(), so a derived class's entry hides a base entry
// for the same message. An entry with a null handler is passed over and the search goes on.
const NTF_NOTIFY_ENTRY *NTF_NOTIFY_TARGET::find_entry(NTF_MESSAGE_ID message) const
{
    if (message == 0)
    {
        return nullptr;
    }
    for (const NTF_NOTIFY_MAP *map = get_notify_map(); map; map = map->get_base_map ? map->get_base_map() : nullptr)
    {
        for (const NTF_NOTIFY_ENTRY *e = map->entries; e && e->message != 0; ++e)
        {
            if (e->message == message && e->handler)
            {
                return e;
            }
        }
    }
    return nullptr;
}

bool NTF_NOTIFY_TARGET::handles(NTF_MESSAGE_ID message) const
{
    return find_entry(message) != nullptr;
}

int NTF_NOTIFY_TARGET::on_ntf_notify(NTF_MESSAGE_ID message)
{
    const NTF_NOTIFY_ENTRY *e = find_entry(message);
    return e ? (this->*(e->handler))() : 0;
}

void NTF_NOTIFY_TARGET::subscribe()
{
    HOOKS &h = hooks();
    std::lock_guard<std::mutex> lock(h.mutex);
    if (std::find(h.targets.begin(), h.targets.end(), this) == h.targets.end())
    {
        h.targets.push_back(this);
    }
}

void NTF_NOTIFY_TARGET::unsubscribe()
{
    HOOKS &h = hooks();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.targets.erase(std::remove(h.targets.begin(), h.targets.end(), this), h.targets.end());
}

bool NTF_NOTIFY_TARGET::is_subscribed() const
{
    HOOKS &h = hooks();
    std::lock_guard<std::mutex> lock(h.mutex);
    return std::find(h.targets.begin(), h.targets.end(), this) != h.targets.end();
}

int ntf_notify(NTF_MESSAGE_ID message)
{
    HOOKS &h = hooks();
    std::vector<NTF_NOTIFY_TARGET *> order;
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        // Iterating over a copy keeps the loop valid when a handler changes the list.
        order = h.targets;
    }
    int handled = 0;
    for (NTF_NOTIFY_TARGET *t : order)
    {
        {
            // A handler may have unsubscribed or destroyed a later target.
            std::lock_guard<std::mutex> lock(h.mutex);
            if (std::find(h.targets.begin(), h.targets.end(), t) == h.targets.end())
            {
                continue;
            }
        }
        // The lock must be free here: a get_notify_map() override may register names, which takes
        // the same non-recursive mutex.
        if (t->handles(message))
        {
            // The handler's result is dropped, so a handler that answers 0 still counts as
            // handled.
            t->on_ntf_notify(message);
            ++handled;
        }
    }
    return handled;
}

int ntf_notify(const std::string &message_name)
{
    // Sending a name that nobody has registered registers it.
    return ntf_notify(ntf_get_registered_message(message_name));
}

size_t ntf_subscribed_count()
{
    HOOKS &h = hooks();
    std::lock_guard<std::mutex> lock(h.mutex);
    return h.targets.size();
}
