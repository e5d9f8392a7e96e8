#pragma once
// Tcl command arguments: one of the platform's commands called with
// arguments taken from the bytes (split at NUL bytes; the first piece's first
// byte picks the command, the rest of that piece becomes "fz.kpf" of the
// project folder). Paths stay inside the temporary folder.
#include <tcl.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "lockkit/lockkit.h"
#include "scriptbind/scriptbind.h"
#include "workspacectl/workspacectl.h"

inline int kvfuzz_tcl_command(const uint8_t *data, size_t size)
{
    static Tcl_Interp *interp = [] {
        // An interpreter of our own; the binding's current one stays as it was.
        Tcl_Interp *saved = stcl_get_interpreter();
        Tcl_Interp *i = Tcl_CreateInterp();
        FUZZ_CHECK(Kvplatform_Init(i) == TCL_OK);
        stcl_set_interpreter(saved);
        return i;
    }();
    static const char *const commands[] = {"::korvane::project_open", "::korvane::project_close",
                                           "::korvane::memory_pools", "::korvane::message_id_count",
                                           "::korvane::messages",     "::korvane::load_library"};
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < size && pieces.size() <= 5; ++i)
    {
        if (data[i] == 0)
            pieces.emplace_back();
        else
            pieces.back() += static_cast<char>(data[i]);
    }
    if (pieces[0].empty())
        return 0;
    const int which = static_cast<unsigned char>(pieces[0][0]) % 6;
    kvfuzz::TEMP_DIR dir;
    kvfuzz::write_file(dir / "fz.kpf", pieces[0].substr(1));

    std::vector<std::string> args(pieces.begin() + 1, pieces.end());
    if (which == 0 && !args.empty())
    {
        // The folder argument names an entry of the temporary folder.
        std::string name = args[0];
        for (char &c : name)
            if (c == '/' || c == '.')
                c = '_';
        args[0] = (dir / (name.empty() ? std::string("fz") : name)).string();
    }
    std::vector<Tcl_Obj *> objv;
    objv.push_back(Tcl_NewStringObj(commands[which], -1));
    for (const std::string &a : args)
        objv.push_back(Tcl_NewStringObj(a.data(), static_cast<int>(a.size())));
    for (Tcl_Obj *o : objv)
        Tcl_IncrRefCount(o);
    const int code = Tcl_EvalObjv(interp, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL);
    const std::string result = Tcl_GetStringResult(interp);
    for (Tcl_Obj *o : objv)
        Tcl_DecrRefCount(o);
    FUZZ_CHECK(code == TCL_OK || (code == TCL_ERROR && !result.empty()));
    if (which == 5 && code == TCL_OK)
        FUZZ_CHECK(result.rfind(thr_drl_library_folder() + "/", 0) == 0);
    if (PJC_PROJECT::get_current_project())
        PJC_PROJECT::get_current_project()->close();
    Tcl_ResetResult(interp);
    FUZZ_CHECK(dir.untouched_outside());
    return 0;
}
