#pragma once
// Stand-in of the suite's notification library: messages registered by name,
// notify targets that subscribe themselves, and a notify call that delivers a
// message to the subscribed targets in subscription order. A target says
// which messages it handles through its notify map: a table of (message id,
// handler) entries ended by message 0, chained to its base class's map.
//
// Messages in use: "PJC_NOTIFY_PROJECT_OPEN" (after a project was opened) and
// "PJC_NOTIFY_PROJECT_CLOSE" (before a project is closed), sent by workspacectl.
#include <cstddef>
#include <cstdint>
#include <string>

using NTF_MESSAGE_ID = uint32_t; // 0 is no message

// The id of a message name; a new name is registered, so targets may fill
// their maps before the sender registers. Ids count from 1 and stay stable.
NTF_MESSAGE_ID ntf_get_registered_message(const std::string &name);
// The name of a registered id; empty for an unknown id.
std::string ntf_get_message_name(NTF_MESSAGE_ID id);

class NTF_NOTIFY_TARGET;
typedef int (NTF_NOTIFY_TARGET::*NTF_HANDLER)();

struct NTF_NOTIFY_ENTRY
{
    NTF_MESSAGE_ID message;
    NTF_HANDLER handler;
};

struct NTF_NOTIFY_MAP
{
    const NTF_NOTIFY_MAP *(*get_base_map)(); // null for the root of the chain
    const NTF_NOTIFY_ENTRY *entries;          // ended by message 0; may be null
};

class NTF_NOTIFY_TARGET
{
public:
    // Constructing a target subscribes it unless asked not to.
    explicit NTF_NOTIFY_TARGET(bool subscribe = true);
    // Unsubscribes.
    virtual ~NTF_NOTIFY_TARGET();
    NTF_NOTIFY_TARGET(const NTF_NOTIFY_TARGET &) = delete;
    NTF_NOTIFY_TARGET &operator=(const NTF_NOTIFY_TARGET &) = delete;

    // Calls the first handler for the message along the map chain (this
    // class's map first) and answers its result; 0 when none handles it.
    virtual int on_ntf_notify(NTF_MESSAGE_ID message);
    // Whether the map chain has a handler for the message.
    bool handles(NTF_MESSAGE_ID message) const;

    // Subscribing again keeps the target's first place in the order;
    // unsubscribing and subscribing again puts it last.
    void subscribe();
    void unsubscribe();
    bool is_subscribed() const;

protected:
    virtual const NTF_NOTIFY_MAP *get_notify_map() const;
    // The map of this base class: no entries, no base.
    static const NTF_NOTIFY_MAP *get_base_notify_map();

private:
    const NTF_NOTIFY_ENTRY *find_entry(NTF_MESSAGE_ID message) const;
};

// Delivers the message to every subscribed target whose map handles it, in
// subscription order, and answers how many targets handled it. A target
// unsubscribed (or destroyed) during the delivery is not called afterwards;
// one subscribed during it waits for the next message.
int ntf_notify(NTF_MESSAGE_ID message);
int ntf_notify(const std::string &message_name);

size_t ntf_subscribed_count();
