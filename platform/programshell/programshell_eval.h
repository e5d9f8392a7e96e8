#pragma once
// Evaluation of a Tcl script text for the libraries: in the binding layer's
// current interpreter, else in a plain interpreter made for the call.
#include <string>

// True when the script returned TCL_OK; result (when given) gets the
// interpreter's result text.
bool kexe_evaluate_tcl_command(const std::string &script, std::string *result = nullptr);
