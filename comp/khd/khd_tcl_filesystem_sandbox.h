#pragma once
// The safe child interpreter in which bound constraint files run.
#include <tcl.h>

// Creates the safe child `name` of parent with `source`, `open` and
// read-only `file` queries served by the mounted files only. Requires a
// mount on the calling thread.
Tcl_Interp *khd_tcl_create_sandbox(Tcl_Interp *parent, const char *name);
