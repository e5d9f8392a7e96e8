#pragma once
// The tool framework's Tcl command "kcu_report_framework" called with words
// taken from the bytes (split at NUL bytes), without a project: the parser
// and the refusals read every text, and nothing else happens.
#include <tcl.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kcu_framework.h"
#include "kcu_tcl.h"
#include "scriptbind/scriptbind.h"

inline int kvfuzz_kcu_args(const uint8_t *data, size_t size)
{
    static Tcl_Interp *interp = [] {
        // An interpreter of our own; the binding's current one stays as it was.
        Tcl_Interp *saved = stcl_get_interpreter();
        Tcl_Interp *i = Tcl_CreateInterp();
        stcl_set_interpreter(i);
        FUZZ_CHECK(Kcu_Init(i) == TCL_OK);
        stcl_set_interpreter(saved);
        return i;
    }();
    std::vector<std::string> words{"kcu_report_framework", ""};
    for (size_t i = 0; i < size && words.size() <= 16; ++i)
    {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    std::vector<Tcl_Obj *> objv;
    for (const std::string &w : words)
    {
        objv.push_back(Tcl_NewStringObj(w.data(), static_cast<int>(w.size())));
        Tcl_IncrRefCount(objv.back());
    }
    const int code = kcu_report_framework_command(nullptr, interp, static_cast<int>(objv.size()), objv.data());
    const std::string result = Tcl_GetStringResult(interp);
    for (Tcl_Obj *o : objv)
        Tcl_DecrRefCount(o);
    FUZZ_CHECK(code == TCL_OK || code == TCL_ERROR);
    // A refusal says why; only a help form answers text with success.
    if (code == TCL_ERROR)
        FUZZ_CHECK(!result.empty());
    else
        FUZZ_CHECK(result.empty() || result.rfind("Usage: kcu_report_framework", 0) == 0);
    Tcl_ResetResult(interp);
    return 0;
}
