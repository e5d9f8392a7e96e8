/*
 * Parses the recompile argument, a Tcl list of an optional stage and options, and keeps the last
 * one that parsed for later queries. The flow questions read that stored argument, while two
 * separate flags and a cleanup counter have their own accessors. All of it sits in one
 * process-wide state; each access takes its mutex, and results are handed out as copies. rrc_reset
 * brings everything back to the starting values.
 */
#include "fastrerun/fastrerun_args.h"

#include <mutex>

#include <tcl.h>

namespace
{
struct STATE
{
    std::mutex mutex;
    RAPID_RECOMPILE_ARGUMENT current;
    // Holds each text that was passed in, including those that were refused.
    std::vector<std::string> texts;
    bool place_fixup_bsyn = false;
    bool conditional_commit = false;
    int fib_cleanups = 0;
};

STATE &state()
{
    static STATE s;
    return s;
}

// The list's elements; false for a text that is no Tcl list.
bool split_list(const std::string &text, std::vector<std::string> &words)
{
    int count = 0;
    const char **elements = nullptr;
    // The null interpreter means that a malformed list gives just the error code, with no message
    // stored.
    if (Tcl_SplitList(nullptr, text.c_str(), &count, &elements) != TCL_OK)
        return false;
    for (int i = 0; i < count; ++i)
        words.emplace_back(elements[i]);
    // Tcl_SplitList puts the pointer array and the strings in one block, so a single free releases
    // both; the words have been copied by then.
    Tcl_Free(reinterpret_cast<char *>(elements));
    return true;
}
} // namespace

// Takes "route -eco 2 -hold_fixup" as stage "route", eco with value "2", and the hold fix-up. An
// unknown option or a second bare word makes it answer false.
bool rrc_parse_recompile_argument(const std::string &list_text)
{
    STATE &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.texts.push_back(list_text);
    std::vector<std::string> words;
    if (!split_list(list_text, words))
        return false;
    // Filled separately and stored at the end, so a refused text leaves the previous argument in
    // force.
    RAPID_RECOMPILE_ARGUMENT arg;
    size_t i = 0;
    // The first word is the stage unless it starts with a dash. An empty element also counts as a
    // stage and is tested first, before its first character is read.
    if (i < words.size() && (words[i].empty() || words[i][0] != '-'))
        arg.stage = words[i++];
    for (; i < words.size(); ++i)
    {
        const std::string &w = words[i];
        // Takes the next word as its value whatever it looks like: "-eco -hold_fixup" gives the
        // value "-hold_fixup" and no hold fix-up. As the last word, -eco has no value and the text
        // is refused.
        if (w == "-eco" && i + 1 < words.size())
        {
            arg.eco = true;
            arg.eco_value = words[++i];
        }
        else if (w == "-place_fixup")
            arg.place_fixup = true;
        else if (w == "-hold_fixup")
            arg.hold_fixup = true;
        else if (w == "-use_last_route_snapshot")
            arg.use_last_route_snapshot = true;
        else
            return false;
    }
    s.current = arg;
    return true;
}

RAPID_RECOMPILE_ARGUMENT rrc_current_recompile_argument()
{
    STATE &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.current;
}

std::vector<std::string> rrc_recompile_argument_texts()
{
    STATE &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.texts;
}

bool rrc_is_recompile_place_fixup_flow()
{
    // The lock is taken and released inside the call, so this must not be called with the mutex
    // held.
    return rrc_current_recompile_argument().place_fixup;
}

bool rrc_is_recompile_hold_fixup_flow()
{
    return rrc_current_recompile_argument().hold_fixup;
}

bool rrc_is_recompile_eco_flow()
{
    return rrc_current_recompile_argument().eco;
}

// Defines a getter and a setter that each lock the state around one boolean field.
#define RRC_FLAG(GETTER, SETTER, FIELD)  \
    bool GETTER()                        \
    {                                    \
        STATE &s = state();              \
        std::lock_guard lock(s.mutex);   \
        return s.FIELD;                  \
    }                                    \
    void SETTER(bool on)                 \
    {                                    \
        STATE &s = state();              \
        std::lock_guard lock(s.mutex);   \
        s.FIELD = on;                    \
    }
RRC_FLAG(rrc_is_recompile_place_fixup_bsyn, rrc_set_recompile_place_fixup_bsyn, place_fixup_bsyn)
RRC_FLAG(rrc_is_recompile_conditional_commit, rrc_set_recompile_conditional_commit, conditional_commit)
#undef RRC_FLAG

int rrc_delete_all_fib_assignments(HDB_NAMESPACE &)
{
    STATE &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Counts the calls, so a caller can tell that the cleanup was asked for even though the answer
    // is 0.
    ++s.fib_cleanups;
    // The stand-in's name spaces carry no fitter-inserted buffers.
    return 0;
}

int rrc_fib_cleanup_count()
{
    STATE &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.fib_cleanups;
}

void rrc_reset()
{
    STATE &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A fresh argument clears the stage and options together; the mutex stays in place, so the
    // fields are reset one by one.
    s.current = RAPID_RECOMPILE_ARGUMENT();
    s.texts.clear();
    s.place_fixup_bsyn = false;
    s.conditional_commit = false;
    s.fib_cleanups = 0;
}
