#pragma once
// Stand-in of the suite's queued notification library: messages looked up by
// name, notify targets that subscribe themselves, immediate delivery
// (ntfq_notify) and a queue (ntfq_post, delivered by ntfq_process_queue).
// Delivery goes to the subscribed targets in subscription order. A target's
// notify map is a table of (message id, handler, end mark) entries ended by
// NTFQ_END_ENTRY, chained to its base class's map. Handlers take a 64-bit data
// word and a flag and answer whether they acted.
//
// Messages in use: "NTFQ_MSG_NOTIFY_PROJECT_OPEN" (after a project was opened;
// data: the address of an NTFQ_PROJECT_DATA) and
// "NTFQ_MSG_POST_NOTIFY_PROJECT_CLOSE" (when a project closes; same data),
// sent by workspacectl.
#include <cstddef>
#include <cstdint>
#include <string>

using NTFQ_MESSAGE_ID = uint32_t; // 0 is no message

// The id of a message name; a new name is registered. Ids count from 1.
NTFQ_MESSAGE_ID ntfq_get_message(const std::string &name);
std::string ntfq_get_message_name(NTFQ_MESSAGE_ID id);

class NTFQ_NOTIFY_TARGET;
typedef bool (NTFQ_NOTIFY_TARGET::*NTFQ_HANDLER)(uint64_t data, bool flag);

struct NTFQ_NOTIFY_ENTRY
{
    NTFQ_MESSAGE_ID message;
    NTFQ_HANDLER handler;
    int end_mark; // -1 in the end entry, 0 otherwise
};

#define NTFQ_END_ENTRY {0, nullptr, -1}

struct NTFQ_NOTIFY_MAP
{
    const NTFQ_NOTIFY_MAP *(*get_base_map)(); // null for the root of the chain
    const NTFQ_NOTIFY_ENTRY *entries;          // ended by NTFQ_END_ENTRY; may be null
};

// The block that the project notifications point to: its size in bytes and
// a non-zero serial number of the opened project.
struct NTFQ_PROJECT_DATA
{
    uint64_t size = sizeof(NTFQ_PROJECT_DATA);
    uint64_t project_serial = 0;
};

class NTFQ_NOTIFY_TARGET
{
public:
    explicit NTFQ_NOTIFY_TARGET(bool subscribe = true);
    virtual ~NTFQ_NOTIFY_TARGET();
    NTFQ_NOTIFY_TARGET(const NTFQ_NOTIFY_TARGET &) = delete;
    NTFQ_NOTIFY_TARGET &operator=(const NTFQ_NOTIFY_TARGET &) = delete;

    // Calls the first handler for the message along the map chain and
    // answers its result; false when none handles it.
    virtual bool on_ntfq_notify(NTFQ_MESSAGE_ID message, uint64_t data, bool flag);
    bool handles(NTFQ_MESSAGE_ID message) const;

    void subscribe();
    void unsubscribe();
    bool is_subscribed() const;

protected:
    virtual const NTFQ_NOTIFY_MAP *get_notify_map() const;
    static const NTFQ_NOTIFY_MAP *get_base_notify_map();

private:
    const NTFQ_NOTIFY_ENTRY *find_entry(NTFQ_MESSAGE_ID message) const;
};

// Delivers now to every subscribed target that handles the message, in
// subscription order; answers how many handlers answered true. Targets
// unsubscribed during the delivery are not called afterwards.
int ntfq_notify(NTFQ_MESSAGE_ID message, uint64_t data = 0, bool flag = false);
int ntfq_notify(const std::string &message_name, uint64_t data = 0, bool flag = false);

// Queues a message; the data word must stay valid until it is delivered.
void ntfq_post(NTFQ_MESSAGE_ID message, uint64_t data = 0, bool flag = false);
// Delivers queued messages first in, first out, including those posted by
// handlers meanwhile; answers how many messages were delivered.
size_t ntfq_process_queue();
size_t ntfq_queued_count();
// Drops queued messages undelivered.
void ntfq_clear_queue();

size_t ntfq_subscribed_count();
