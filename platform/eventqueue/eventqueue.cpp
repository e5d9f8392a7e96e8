/*
 * Delivers messages to subscribed targets either at once, through ntfq_notify, or later, through a
 * first-in, first-out queue that ntfq_post fills and ntfq_process_queue empties. The queued path
 * ends in the same ntfq_notify, so both follow the same order and handler lookup. Names, targets
 * and queue share one process-wide state behind one mutex, which is released before handlers run
 * so that they can post, subscribe or notify themselves. Handlers run on the thread that notifies
 * or processes the queue, not on the one that posted.
 */
#include "eventqueue/eventqueue.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace
{
// One posted message waiting for delivery. The data word is stored as a plain number, so whatever
// it may point to is neither copied nor kept alive by the queue.
struct QUEUED
{
    NTFQ_MESSAGE_ID message;
    uint64_t data;
    bool flag;
};

struct QUEUE
{
    std::mutex mutex;
    std::map<std::string, NTFQ_MESSAGE_ID> ids;
    std::vector<std::string> names; // by id - 1
    std::vector<NTFQ_NOTIFY_TARGET *> targets;
    std::deque<QUEUED> queued;
};

QUEUE &queue()
{
    // Created on first use, which lets targets and message names be set up during static
    // initialization.
    static QUEUE q;
    return q;
}

// Either mark ends a table: an end_mark of -1, or message 0 with a null handler. A row {0,
// nullptr, 0} therefore ends it too, while message 0 with a handler and no end mark is stepped
// over.
bool is_end(const NTFQ_NOTIFY_ENTRY *e)
{
    return e->end_mark == -1 || (e->message == 0 && e->handler == nullptr);
}
} // namespace

NTFQ_MESSAGE_ID ntfq_get_message(const std::string &name)
{
    QUEUE &q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    auto it = q.ids.find(name);
    if (it != q.ids.end())
    {
        return it->second;
    }
    q.names.push_back(name);
    // Taken after the push, so ids run 1, 2, 3 and a name's index is its id less one.
    NTFQ_MESSAGE_ID id = static_cast<NTFQ_MESSAGE_ID>(q.names.size());
    q.ids.emplace(name, id);
    return id;
}

std::string ntfq_get_message_name(NTFQ_MESSAGE_ID id)
{
    QUEUE &q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return id >= 1 && id <= q.names.size() ? q.names[id - 1] : std::string();
}

NTFQ_NOTIFY_TARGET::NTFQ_NOTIFY_TARGET(bool subscribe_now)
{
    if (subscribe_now)
    {
        subscribe();
    }
}

NTFQ_NOTIFY_TARGET::~NTFQ_NOTIFY_TARGET()
{
    // Does nothing for a target that is not in the list, so it also suits one that never
    // subscribed.
    unsubscribe();
}

const NTFQ_NOTIFY_MAP *NTFQ_NOTIFY_TARGET::get_base_notify_map()
{
    // Two nulls end both loops of find_entry: there are no entries to read and no further map to
    // follow.
    static const NTFQ_NOTIFY_MAP map = {nullptr, nullptr};
    return &map;
}

const NTFQ_NOTIFY_MAP *NTFQ_NOTIFY_TARGET::get_notify_map() const
{
    return get_base_notify_map();
}

// Searches the most derived map first and then each base map, answering the first entry that has
// both this id and a handler.
const NTFQ_NOTIFY_ENTRY *NTFQ_NOTIFY_TARGET::find_entry(NTFQ_MESSAGE_ID message) const
{
    if (message == 0)
    {
        return nullptr;
    }
    for (const NTFQ_NOTIFY_MAP *map = get_notify_map(); map;
         map = map->get_base_map ? map->get_base_map() : nullptr)
    {
        for (const NTFQ_NOTIFY_ENTRY *e = map->entries; e && !is_end(e); ++e)
        {
            if (e->message == message && e->handler)
            {
                return e;
            }
        }
    }
    return nullptr;
}

bool NTFQ_NOTIFY_TARGET::handles(NTFQ_MESSAGE_ID message) const
{
    return find_entry(message) != nullptr;
}

bool NTFQ_NOTIFY_TARGET::on_ntfq_notify(NTFQ_MESSAGE_ID message, uint64_t data, bool flag)
{
    const NTFQ_NOTIFY_ENTRY *e = find_entry(message);
    return e ? (this->*(e->handler))(data, flag) : false;
}

void NTFQ_NOTIFY_TARGET::subscribe()
{
    QUEUE &q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    if (std::find(q.targets.begin(), q.targets.end(), this) == q.targets.end())
    {
        q.targets.push_back(this);
    }
}

void NTFQ_NOTIFY_TARGET::unsubscribe()
{
    QUEUE &q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    q.targets.erase(std::remove(q.targets.begin(), q.targets.end(), this), q.targets.end());
}

bool NTFQ_NOTIFY_TARGET::is_subscribed() const
{
    QUEUE &q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return std::find(q.targets.begin(), q.targets.end(), this) != q.targets.end();
}

int ntfq_notify(NTFQ_MESSAGE_ID message, uint64_t data, bool flag)
{
    QUEUE &q = queue();
    std::vector<NTFQ_NOTIFY_TARGET *> order;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        // The copy fixes who can be reached by this delivery; a target that subscribes meanwhile
        // is not in it.
        order = q.targets;
    }
    int acted = 0;
    for (NTFQ_NOTIFY_TARGET *t : order)
    {
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            // An earlier handler may have removed this target or destroyed it, so the pointer is
            // looked up in the live list before it is used.
            if (std::find(q.targets.begin(), q.targets.end(), t) == q.targets.end())
            {
                continue;
            }
        }
        // A target counts when its handler answers true. One that ran but answered false is left
        // out of the result.
        if (t->handles(message) && t->on_ntfq_notify(message, data, flag))
        {
            ++acted;
        }
    }
    return acted;
}

int ntfq_notify(const std::string &message_name, uint64_t data, bool flag)
{
    return ntfq_notify(ntfq_get_message(message_name), data, flag);
}

void ntfq_post(NTFQ_MESSAGE_ID message, uint64_t data, bool flag)
{
    QUEUE &q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    // The id is not checked here; a message without a handler is queued and later counted like the
    // others.
    q.queued.push_back({message, data, flag});
}

size_t ntfq_process_queue()
{
    QUEUE &q = queue();
    size_t delivered = 0;
    for (;;)
    {
        QUEUED item;
        {
            std::lock_guard<std::mutex> lock(q.mutex);
            if (q.queued.empty())
            {
                return delivered;
            }
            item = q.queued.front();
            // Taken off before delivery, so a handler that calls ntfq_process_queue itself goes on
            // with the next message instead of repeating this one.
            q.queued.pop_front();
        }
        ntfq_notify(item.message, item.data, item.flag);
        // Counts messages, not handler calls: one that reached no target still adds 1.
        ++delivered;
    }
}

size_t ntfq_queued_count()
{
    QUEUE &q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return q.queued.size();
}

void ntfq_clear_queue()
{
    QUEUE &q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    // A message already taken out for delivery is not affected.
    q.queued.clear();
}

size_t ntfq_subscribed_count()
{
    QUEUE &q = queue();
    std::lock_guard<std::mutex> lock(q.mutex);
    return q.targets.size();
}
