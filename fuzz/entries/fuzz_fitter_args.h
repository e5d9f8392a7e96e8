#pragma once
// The fitter's Tcl command arguments: one command of "::korvane::fitter"
// called with words taken from the bytes. The bytes split at NUL bytes; the
// first piece's first byte picks the command (modulo the table), its second
// byte the conditions (bit 0: the fitter's environment exists, bit 1: the
// shell talks to the front end), and the later pieces are the words.
#include <tcl.h>

#include <string>
#include <vector>

#include "fit2_env.h"
#include "fit2_tcl.h"
#include "fuzz_support.h"
#include "noticeboard/noticeboard.h"
#include "scriptbind/scriptbind.h"

inline int kvfuzz_fitter_args(const uint8_t *data, size_t size)
{
    static Tcl_Interp *interp = [] {
        // An interpreter of our own; the binding's current one stays as it was.
        Tcl_Interp *saved = stcl_get_interpreter();
        Tcl_Interp *i = Tcl_CreateInterp();
        stcl_set_interpreter(i);
        FUZZ_CHECK(Fitter_Init(i) == TCL_OK);
        stcl_set_interpreter(saved);
        return i;
    }();
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < size && pieces.size() <= 16; ++i)
    {
        if (data[i] == 0)
            pieces.emplace_back();
        else
            pieces.back() += static_cast<char>(data[i]);
    }
    if (pieces[0].empty())
        return 0;
    const size_t which = static_cast<unsigned char>(pieces[0][0]) % FIT2_COMMAND_COUNT;
    const unsigned flags = pieces[0].size() > 1 ? static_cast<unsigned char>(pieces[0][1]) : 0u;

    const bool had_env = FIT2_ENV::exists(nullptr);
    if ((flags & 1u) != 0 && !had_env)
        FIT2_ENV::create();
    const bool was_ipc = stcl_is_ipc_sh_mode();
    stcl_set_ipc_sh_mode((flags & 2u) != 0);
    const size_t posted_before = msg_recorded().size();

    std::vector<Tcl_Obj *> objv;
    objv.push_back(Tcl_NewStringObj(fit2_fitter_command_table[which].name, -1));
    for (size_t p = 1; p < pieces.size(); ++p)
        objv.push_back(Tcl_NewStringObj(pieces[p].data(), static_cast<int>(pieces[p].size())));
    for (Tcl_Obj *o : objv)
        Tcl_IncrRefCount(o);
    const int code = Tcl_EvalObjv(interp, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
    const std::string result = Tcl_GetStringResult(interp);
    for (Tcl_Obj *o : objv)
        Tcl_DecrRefCount(o);
    // A refused call says why: in the result or in a posted message.
    // import_fitter_constraints outside the plan stage answers an error with
    // its result left as it was.
    FUZZ_CHECK(code == TCL_OK || code == TCL_ERROR);
    if (code == TCL_ERROR && which != FIT2_COMMAND_INDEX_import_fitter_constraints)
        FUZZ_CHECK(!result.empty() || msg_recorded().size() > posted_before);

    Tcl_ResetResult(interp);
    // The recorder keeps every posted message: forget this call's.
    msg_clear_recorded();
    stcl_set_ipc_sh_mode(was_ipc);
    if (!had_env)
        FIT2_ENV::destroy();
    return 0;
}
