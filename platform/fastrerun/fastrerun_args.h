#pragma once
// The rapid-recompile argument of a fitter stage and the flows it asks for.
// The argument is a Tcl list: the stage, then any of "-eco <value>",
// "-place_fixup", "-hold_fixup" and "-use_last_route_snapshot". Each element
// is read as one word, so an ECO value with blanks or dashes is only a value.
#include <string>
#include <vector>

class HDB_NAMESPACE;

struct RAPID_RECOMPILE_ARGUMENT
{
    std::string stage;
    bool eco = false;
    std::string eco_value;
    bool place_fixup = false;
    bool hold_fixup = false;
    bool use_last_route_snapshot = false;
};

// Reads the argument and makes it the current one; false, and the current
// argument unchanged, for a text that is no list or holds an unknown word.
bool rrc_parse_recompile_argument(const std::string &list_text);
// The argument read last (an empty one before any).
RAPID_RECOMPILE_ARGUMENT rrc_current_recompile_argument();
// Every argument text handed in, read or not (tests).
std::vector<std::string> rrc_recompile_argument_texts();

bool rrc_is_recompile_place_fixup_flow();
bool rrc_is_recompile_hold_fixup_flow();
bool rrc_is_recompile_eco_flow();

// Flows the recompile settings choose; off until set.
bool rrc_is_recompile_place_fixup_bsyn();
void rrc_set_recompile_place_fixup_bsyn(bool on);
bool rrc_is_recompile_conditional_commit();
void rrc_set_recompile_conditional_commit(bool on);

// Removes the fitter-inserted-buffer assignments of the name space; answers
// how many were removed. The name spaces handed in are counted (tests).
int rrc_delete_all_fib_assignments(HDB_NAMESPACE &ns);
int rrc_fib_cleanup_count();

// Back to no argument and every flow off.
void rrc_reset();
