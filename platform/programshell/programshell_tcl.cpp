// Tcl options of a tool's command line: the recorded command line, the kind
// of a Tcl option and its run in a real interpreter.
#include <tcl.h>

#include <cstdio>
#include <mutex>
#include <optional>

#include "lockkit/lockkit.h"
#include "pathkit/pathkit.h"
#include "programshell/programshell.h"
#include "scriptbind/scriptbind.h"

namespace
{
struct COMMAND_LINE
{
    std::mutex mutex;
    std::optional<std::string> text;
};

COMMAND_LINE &command_line()
{
    static COMMAND_LINE c;
    return c;
}

void report_error(const std::string &text)
{
    std::fprintf(stderr, "Error: %s\n", text.c_str());
    std::fflush(stderr);
}

// The interpreter of the run: the binding layer's current one, else one made
// for the run with the platform package, deleted when the run ends.
class RUN_INTERPRETER
{
public:
    RUN_INTERPRETER()
    {
        m_interp = stcl_get_interpreter();
        if (m_interp != nullptr)
            return;
        m_interp = stcl_create_interpreter();
        m_created = true;
        if (Kvplatform_Init(m_interp) != TCL_OK)
            m_error = Tcl_GetStringResult(m_interp);
        // Packages of the suite are found beside its libraries.
        Tcl_Obj *folder = Tcl_NewStringObj(thr_drl_library_folder().c_str(), -1);
        Tcl_IncrRefCount(folder);
        Tcl_Obj *path = Tcl_GetVar2Ex(m_interp, "auto_path", nullptr, TCL_GLOBAL_ONLY);
        Tcl_Obj *list = path != nullptr ? Tcl_DuplicateObj(path) : Tcl_NewListObj(0, nullptr);
        Tcl_ListObjAppendElement(nullptr, list, folder);
        Tcl_SetVar2Ex(m_interp, "auto_path", nullptr, list, TCL_GLOBAL_ONLY);
        Tcl_DecrRefCount(folder);
    }
    ~RUN_INTERPRETER()
    {
        if (m_created)
            stcl_delete_interpreter();
    }
    RUN_INTERPRETER(const RUN_INTERPRETER &) = delete;
    RUN_INTERPRETER &operator=(const RUN_INTERPRETER &) = delete;

    Tcl_Interp *get() const { return m_interp; }
    const std::string &error() const { return m_error; }

private:
    Tcl_Interp *m_interp = nullptr;
    bool m_created = false;
    std::string m_error;
};

void set_script_arguments(Tcl_Interp *interp, const std::string &script, const std::list<std::string> &arguments)
{
    Tcl_Obj *argv = Tcl_NewListObj(0, nullptr);
    for (const std::string &a : arguments)
        Tcl_ListObjAppendElement(nullptr, argv, Tcl_NewStringObj(a.data(), static_cast<int>(a.size())));
    Tcl_SetVar2Ex(interp, "argv", nullptr, argv, TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp, "argc", nullptr, Tcl_NewIntObj(static_cast<int>(arguments.size())), TCL_GLOBAL_ONLY);
    Tcl_SetVar2Ex(interp, "argv0", nullptr, Tcl_NewStringObj(script.data(), static_cast<int>(script.size())),
                  TCL_GLOBAL_ONLY);
}
} // namespace

const char *kexe_get_command_line()
{
    COMMAND_LINE &c = command_line();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.text ? c.text->c_str() : nullptr;
}

void kexe_set_command_line(const char *text)
{
    COMMAND_LINE &c = command_line();
    std::lock_guard<std::mutex> lock(c.mutex);
    if (text == nullptr)
        c.text.reset();
    else
        c.text = text;
}

KEXE_SCRIPT_TYPE kexe_get_script_type(const char *option)
{
    const std::string text = option != nullptr ? option : "";
    if (text == "t")
        return KEXE_SCRIPT_TYPE_FILE;
    if (text == "tcl_eval")
        return KEXE_SCRIPT_TYPE_EVAL;
    return KEXE_SCRIPT_TYPE_NONE;
}

bool kexe_run_tcl_option(KEXE_FRAMEWORK *, const char *option, std::list<std::string> *arguments, bool flag)
{
    const KEXE_SCRIPT_TYPE type = kexe_get_script_type(option);
    if (type == KEXE_SCRIPT_TYPE_NONE)
    {
        report_error(std::string("unknown Tcl option \"") + (option != nullptr ? option : "") + "\"");
        return false;
    }
    std::list<std::string> words = arguments != nullptr ? *arguments : std::list<std::string>();
    if (words.empty())
    {
        report_error(type == KEXE_SCRIPT_TYPE_FILE ? "no script file given" : "no script given");
        return false;
    }
    // A FIFO or a device named as the script would hold the run until
    // something writes to it, and a folder is no script: only a regular file
    // is evaluated, as for a stage's script. A missing one is Tcl's to name.
    if (type == KEXE_SCRIPT_TYPE_FILE)
    {
        const FIO_PATH script(words.front());
        if (FIO_FILE_SYSTEM::exists(script) && !FIO_FILE_SYSTEM::is_regular_file(script))
        {
            report_error("the script file \"" + words.front() + "\" is not a regular file");
            return false;
        }
    }
    const RUN_INTERPRETER interpreter;
    Tcl_Interp *interp = interpreter.get();
    if (!interpreter.error().empty())
    {
        report_error(interpreter.error());
        return false;
    }
    int code = TCL_OK;
    if (type == KEXE_SCRIPT_TYPE_FILE)
    {
        const std::string script = words.front();
        words.pop_front();
        set_script_arguments(interp, script, words);
        code = Tcl_EvalFile(interp, script.c_str());
    }
    else
    {
        std::string script;
        for (const std::string &w : words)
            script += (script.empty() ? "" : " ") + w;
        code = Tcl_EvalEx(interp, script.c_str(), static_cast<int>(script.size()), TCL_EVAL_GLOBAL);
        if (code == TCL_OK && flag)
        {
            const char *result = Tcl_GetStringResult(interp);
            if (*result != '\0')
            {
                std::fprintf(stdout, "%s\n", result);
                std::fflush(stdout);
            }
        }
    }
    if (code != TCL_OK)
    {
        report_error(Tcl_GetStringResult(interp));
        return false;
    }
    return true;
}
