#pragma once
// Moving options between instances, and the guard on the process-wide name
// space accessor that the fitter switches off for the rest of a run.
#include "instancetree/instancetree.h"

class HDB_OPTION_TARGET
{
public:
    // Moves the option (of from) onto to, keeping its id, name, value and
    // assignment; an option of the same id and name on to is replaced. False
    // when the option is not one of from's.
    static bool adopt_option(HDB_OPTION_INTERFACE &to, HDB_OPTION_INTERFACE &from, const HDB_OPTION &option);
};

// The name space of the process's revision, set by whoever opens it; the
// accessor is an internal error once disabled.
void hdb_set_global_namespace(HDB_NAMESPACE *name_space);
HDB_NAMESPACE *hdb_get_global_namespace();
void hdb_disable_get_global_namespace_function();
bool hdb_is_get_global_namespace_function_disabled();
// Allows the accessor again (tests).
void hdb_enable_get_global_namespace_function_for_test();
