#pragma once
// Messages of one partition's share of a parallel load or commit: while a
// collector is active on a thread, khd_post_and_delete and khd_print_debug
// keep what that thread posts instead of posting it; the caller posts each
// partition's collection afterwards in the partition tree's order, so the
// order of the messages never depends on which thread finished first.
#include <memory>
#include <string>
#include <vector>

#include "korvane_export.h"
#include "noticeboard/noticeboard.h"

class KHD_API KHD_MESSAGE_COLLECTOR
{
public:
    KHD_MESSAGE_COLLECTOR() = default;
    KHD_MESSAGE_COLLECTOR(const KHD_MESSAGE_COLLECTOR &) = delete;
    KHD_MESSAGE_COLLECTOR &operator=(const KHD_MESSAGE_COLLECTOR &) = delete;
    KHD_MESSAGE_COLLECTOR(KHD_MESSAGE_COLLECTOR &&) = default;
    KHD_MESSAGE_COLLECTOR &operator=(KHD_MESSAGE_COLLECTOR &&) = default;

    // Posts what was collected, in the order it came, and forgets it.
    void post_all();
    bool empty() const { return m_entries.empty(); }

    // Makes the collector the calling thread's for the scope's life (scopes
    // nest: the previous one comes back at the end).
    class KHD_API SCOPE
    {
    public:
        explicit SCOPE(KHD_MESSAGE_COLLECTOR &collector);
        ~SCOPE();
        SCOPE(const SCOPE &) = delete;
        SCOPE &operator=(const SCOPE &) = delete;

    private:
        KHD_MESSAGE_COLLECTOR *m_previous;
    };

    // The calling thread's active collector; null when none.
    static KHD_MESSAGE_COLLECTOR *active();
    // Keeps a message (owned from now on) with its report, or a debug line.
    void keep(MSG_POST *msg, MSG_REPORT *report);
    void keep_debug(MSG_D_LEVEL level, std::string text);

private:
    struct ENTRY
    {
        std::unique_ptr<MSG_POST> msg; // null for a debug line
        MSG_REPORT *report = nullptr;
        MSG_D_LEVEL level = MSG_D_LEVEL_0;
        std::string debug;
    };
    std::vector<ENTRY> m_entries;
};
