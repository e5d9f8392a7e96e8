// The sandbox interpreter: a safe child of the tool's interpreter whose only
// way to files is the mount. Tcl's safe interpreters already lack `exec`,
// `open`, `source`, `socket`, `load`, `exit`, `cd`, `glob` and the writing
// `file` subcommands, and cannot reach hidden commands; what they keep that
// still changes the process is removed here, in every interpreter they
// create as well.
#include "khd_tcl_filesystem_sandbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "khd_msg.h"
#include "khd_tcl_filesystem_callbacks.h"
#include "khd_tcl_filesystem_mgr.h"
#include "noticeboard/noticeboard.h"

namespace
{
// The text is passed with its size, so bytes after an embedded zero are kept, and the previous
// result of the interpreter is replaced.
void set_result(Tcl_Interp *interp, const std::string &text)
{
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text.c_str(), static_cast<int>(text.size())));
}

// Posts the message first and then leaves a Tcl error, so a script that wraps the command in
// `catch` still has its attempt reported. The return value is TCL_ERROR so that callers can end
// with `return refuse(...)`.
int refuse(Tcl_Interp *interp, const std::string &command)
{
    khd_post_and_delete(new_EKHD_TCL_COMMAND_DISABLED(command));
    set_result(interp, "\"" + command + "\" is not permitted in SDC files that are bound to a design entity");
    return TCL_ERROR;
}

// A script still running while the tool ends the mount gets an error rather
// than reaching a manager with nothing mounted.
bool unmounted(Tcl_Interp *interp)
{
    // True means that the error text is already the interpreter's result and the caller has only
    // to return TCL_ERROR. `source`, `open` and `file` ask this before they touch the manager,
    // because a script can outlive the mount or run on a thread that it does not serve.
    if (KHD_TCL_FILESYSTEM_ACCESS::serves_calling_thread())
    {
        return false;
    }
    set_result(interp, "the constraint files are no longer mounted");
    return true;
}

// ---- safe interpreters below the sandbox -------------------------------------
// `interp` of a sandboxed interpreter: Tcl's own, hidden, called through the
// command record taken before hiding it; every interpreter it creates is
// sandboxed in turn.
struct ORIGINAL_COMMAND
{
    // Both fields are copied out of Tcl_CmdInfo. They stay usable because the command is hidden
    // rather than deleted, so Tcl keeps its data alive.
    Tcl_ObjCmdProc *proc;
    ClientData data;
};

// Declared ahead because the two functions need each other: sandbox_interpreter installs
// interp_cmd, and interp_cmd calls sandbox_interpreter on what it creates.
void sandbox_interpreter(Tcl_Interp *interp);

// Runs Tcl's own `interp` first and then, if that succeeded, looks for a new child. The child is
// treated before control returns to the script, so the script cannot run anything in it earlier.
int interp_cmd(ClientData client_data, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    const ORIGINAL_COMMAND *original = static_cast<const ORIGINAL_COMMAND *>(client_data);
    const int code = original->proc(original->data, interp, objc, objv);
    if (code == TCL_OK && objc >= 2)
    {
        // "create" or an unambiguous prefix of it.
        const std::string_view word = Tcl_GetString(objv[1]);
        // A two-letter word such as "cr" equals "create" cut to 2 characters and matches. A longer
        // word such as "creates" is compared with the whole "create" and does not. A single letter
        // is not taken for a create.
        if (word.size() >= 2 && std::string_view("create").substr(0, word.size()) == word)
        {
            // After a create the result is the path of the new interpreter, whether the script
            // chose the name or Tcl made one up, so the options in objv need no parsing.
            Tcl_Interp *made = Tcl_GetSlave(interp, Tcl_GetStringResult(interp));
            if (made != nullptr)
            {
                sandbox_interpreter(made);
            }
        }
    }
    return code;
}

// Tcl calls this when the replacing `interp` command goes away, at the latest with its
// interpreter. It frees the record allocated in sandbox_interpreter.
void delete_original(ClientData client_data)
{
    delete static_cast<ORIGINAL_COMMAND *>(client_data);
}

// Meant to run once per interpreter: a second call would find a hidden command named "interp"
// already there, and the hiding below would fail its assertion.
void sandbox_interpreter(Tcl_Interp *interp)
{
    // Safe interpreters may still set the process's system encoding, and
    // the unsupported bytecode tools can break the interpreter's memory.
    Tcl_DeleteCommand(interp, "::tcl::encoding::system");
    // The outcome is ignored on purpose. If the namespace does not exist there is nothing to
    // remove, and the reset below clears the error text.
    Tcl_EvalEx(interp, "namespace delete ::tcl::unsupported", -1, TCL_EVAL_GLOBAL);
    Tcl_ResetResult(interp);

    Tcl_CmdInfo info;
    // The record has to be read while the command is still exposed, since Tcl_GetCommandInfo does
    // not find hidden commands. interp_cmd calls through objProc, so a command without a native
    // object procedure is not accepted.
    MSG_ASSERT("KHD", Tcl_GetCommandInfo(interp, "interp", &info) == 1 && info.isNativeObjectProc);
    // Hiding frees the name "interp" without destroying the command. Creating the replacement over
    // an exposed command would delete the original, whose procedure and data interp_cmd still
    // uses.
    MSG_ASSERT("KHD", Tcl_HideCommand(interp, "interp", "interp") == TCL_OK);
    Tcl_CreateObjCommand(interp, "interp", interp_cmd, new ORIGINAL_COMMAND{info.objProc, info.objClientData},
                         delete_original);
}

// ---- source ----------------------------------------------------------------------
// A `return` at the top of the file ends the file, as in Tcl's own source.
int finish_return(Tcl_Interp *interp)
{
    // Takes one level off a pending return, since the end of the file counts as a level. A plain
    // `return` has -level 1 and -code ok: the level becomes 0 and the answer is TCL_OK. `return
    // -level 2` becomes level 1 and stays TCL_RETURN for the caller of `source`. `return -code
    // error` ends as TCL_ERROR.
    Tcl_Obj *options = Tcl_GetReturnOptions(interp, TCL_RETURN);
    Tcl_IncrRefCount(options);
    Tcl_Obj *level_key = Tcl_NewStringObj("-level", -1);
    Tcl_IncrRefCount(level_key);
    Tcl_Obj *level_obj = nullptr;
    // The level of a bare `return`, used if the dictionary holds no readable "-level".
    int level = 1;
    if (Tcl_DictObjGet(nullptr, options, level_key, &level_obj) == TCL_OK && level_obj != nullptr)
    {
        Tcl_GetIntFromObj(nullptr, level_obj, &level);
    }
    // Tcl_DictObjPut must not be given a shared object, so the change is made on a private copy
    // with one reference.
    Tcl_Obj *updated = Tcl_DuplicateObj(options);
    Tcl_IncrRefCount(updated);
    // The level is kept from going below 0, which Tcl would reject as a return option.
    Tcl_DictObjPut(nullptr, updated, level_key, Tcl_NewIntObj(level > 0 ? level - 1 : 0));
    const int code = Tcl_SetReturnOptions(interp, updated);
    Tcl_DecrRefCount(updated);
    Tcl_DecrRefCount(level_key);
    Tcl_DecrRefCount(options);
    return code;
}

// Loads the whole text through a read-only manager entry, closes that entry, and then evaluates
// the text in the caller's frame. As nothing stays open during evaluation, files can source one
// another without holding entries.
int source_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (unmounted(interp))
    {
        return TCL_ERROR;
    }
    Tcl_Obj *path = nullptr;
    Tcl_Obj *encoding_name = nullptr;
    if (objc == 2)
    {
        path = objv[1];
    }
    else if (objc == 4 && std::strcmp(Tcl_GetString(objv[1]), "-encoding") == 0)
    {
        encoding_name = objv[2];
        path = objv[3];
    }
    else
    {
        Tcl_WrongNumArgs(interp, 1, objv, "?-encoding name? fileName");
        return TCL_ERROR;
    }
    const std::string path_text = Tcl_GetString(path);
    // A null encoding means the system encoding to Tcl_ExternalToUtfDString and nothing at all to
    // Tcl_FreeEncoding, so the paths below need no separate case for it.
    Tcl_Encoding encoding = nullptr;
    if (encoding_name != nullptr)
    {
        encoding = Tcl_GetEncoding(interp, Tcl_GetString(encoding_name));
        if (encoding == nullptr)
        {
            // Tcl_GetEncoding has already left its message about the unknown name as the result.
            return TCL_ERROR;
        }
    }

    KHD_TCL_FILESYSTEM_MGR &manager = KHD_TCL_FILESYSTEM_ACCESS::manager();
    const std::optional<uint64_t> id = manager.open_file(path_text, false);
    if (!id)
    {
        Tcl_FreeEncoding(encoding);
        // The missing file is reported twice: as a posted message, which a `catch` cannot hide,
        // and as the Tcl error the script sees.
        khd_post_and_delete(new_EKHD_SDC_TCL_ENTITY_FILE_NOT_FOUND_INTERP(path_text));
        set_result(interp, "couldn't read file \"" + path_text + "\": no such file or directory");
        return TCL_ERROR;
    }
    std::string bytes;
    // An empty view is the end of the file. Each piece is copied before the next call and before
    // close_file, because a string_view owns no bytes and refers to text held by the manager.
    for (std::string_view chunk = manager.read_file(*id, UINT64_MAX); !chunk.empty();
         chunk = manager.read_file(*id, UINT64_MAX))
    {
        bytes.append(chunk);
    }
    manager.close_file(*id);
    // Tcl's source stops at the end-of-file character.
    const size_t eof = bytes.find('\x1a');
    // The search runs on the raw bytes, before conversion. If the character is at index 8,
    // resize(8) keeps bytes 0 to 7 and drops the character and what follows.
    if (eof != std::string::npos)
    {
        bytes.resize(eof);
    }
    Tcl_DString script;
    Tcl_ExternalToUtfDString(encoding, bytes.data(), static_cast<int>(bytes.size()), &script);
    Tcl_FreeEncoding(encoding);

    // `info script` names the file while it runs, so that it can find its
    // neighbours.
    Tcl_Obj *info_script[3] = {Tcl_NewStringObj("::tcl::info::script", -1), path, nullptr};
    // The array holds its own reference to the command word because it is evaluated up to three
    // times. The path word belongs to objv and lives as long as this call.
    Tcl_IncrRefCount(info_script[0]);
    Tcl_Obj *previous = nullptr;
    // With one word the command reads the current script name, with two it sets it. The old name
    // needs its own reference, since the next evaluation replaces the result that holds it. If the
    // query fails, previous stays null and the name is neither set nor restored, but the file
    // still runs.
    if (Tcl_EvalObjv(interp, 1, info_script, TCL_EVAL_GLOBAL) == TCL_OK)
    {
        previous = Tcl_GetObjResult(interp);
        Tcl_IncrRefCount(previous);
        Tcl_EvalObjv(interp, 2, info_script, TCL_EVAL_GLOBAL);
    }
    // Drops what the name calls left behind, so that an empty file gives an empty result.
    Tcl_ResetResult(interp);

    // Flag 0 evaluates in the current frame rather than globally: a file sourced inside a
    // procedure sees and sets that procedure's local variables.
    int code = Tcl_EvalEx(interp, Tcl_DStringValue(&script), Tcl_DStringLength(&script), 0);
    Tcl_DStringFree(&script);
    if (code == TCL_RETURN)
    {
        code = finish_return(interp);
    }
    else if (code == TCL_ERROR)
    {
        // This has to come before the state is saved below, so that the file and line are part of
        // the error trace that is restored.
        Tcl_AppendObjToErrorInfo(
            interp, Tcl_ObjPrintf("\n    (file \"%s\" line %d)", path_text.c_str(), Tcl_GetErrorLine(interp)));
    }
    // Setting the name back is itself an evaluation that overwrites the result and error data,
    // hence the save and restore around it. If a.tcl sources b.tcl, `info script` gives b.tcl
    // during the inner file and a.tcl again afterwards. The restore returns the saved code and
    // uses up the state.
    if (previous != nullptr)
    {
        Tcl_InterpState state = Tcl_SaveInterpState(interp, code);
        info_script[1] = previous;
        Tcl_EvalObjv(interp, 2, info_script, TCL_EVAL_GLOBAL);
        code = Tcl_RestoreInterpState(interp, state);
        Tcl_DecrRefCount(previous);
    }
    Tcl_DecrRefCount(info_script[0]);
    return code;
}

// ---- open ------------------------------------------------------------------------
struct ACCESS
{
    // The defaults are those of `open` without an access word: read only, text translation,
    // position at the start.
    int mode = O_RDONLY;
    bool append = false;
    bool binary = false;
};

// Tcl's access forms: "r", "w", "a" with "+" and "b", or a list of POSIX
// flag words.
bool parse_access(Tcl_Interp *interp, Tcl_Obj *word, ACCESS &access)
{
    // Fills access and answers true, or leaves an error text and answers false. On failure access
    // may be partly changed and is not to be used.
    const std::string text = Tcl_GetString(word);
    const auto bad = [&] {
        set_result(interp, "illegal access mode \"" + text + "\"");
        return false;
    };
    // A lower-case first letter selects the short form; anything else is read as a list of flag
    // words. An empty word goes the list way, gives zero flags and fails for want of RDONLY,
    // WRONLY or RDWR.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
    {
        switch (text[0])
        {
        case 'r':
            access.mode = O_RDONLY;
            break;
        case 'w':
            access.mode = O_WRONLY | O_CREAT | O_TRUNC;
            break;
        case 'a':
            access.mode = O_WRONLY | O_CREAT | O_APPEND;
            access.append = true;
            break;
        default:
            return bad();
        }
        for (size_t i = 1; i < text.size(); ++i)
        {
            // At most two letters may follow the first, and no letter may repeat its neighbour.
            // "r+b" and "rb+" pass, "r++" fails at index 2 and "r+b+" at index 3.
            if (i > 2 || text[i] == text[i - 1])
            {
                return bad();
            }
            if (text[i] == '+')
            {
                // The access bits are cleared before O_RDWR goes in, since they are a small number
                // and not separate flags. "w+" turns from write only, create, truncate into read
                // and write, create, truncate.
                access.mode = (access.mode & ~O_ACCMODE) | O_RDWR;
            }
            else if (text[i] == 'b')
            {
                access.binary = true;
            }
            else
            {
                return bad();
            }
        }
        return true;
    }
    static const struct
    {
        const char *name;
        int flag;
    } flags[] = {{"RDONLY", O_RDONLY},   {"WRONLY", O_WRONLY}, {"RDWR", O_RDWR},   {"APPEND", O_APPEND},
                 {"BINARY", 0},          {"CREAT", O_CREAT},   {"EXCL", O_EXCL},   {"NOCTTY", O_NOCTTY},
                 {"NONBLOCK", O_NONBLOCK}, {"TRUNC", O_TRUNC}};
    int count = 0;
    Tcl_Obj **words = nullptr;
    if (Tcl_ListObjGetElements(interp, word, &count, &words) != TCL_OK)
    {
        return false;
    }
    bool access_given = false;
    int mode = 0;
    for (int i = 0; i < count; ++i)
    {
        const char *flag_word = Tcl_GetString(words[i]);
        bool known = false;
        for (const auto &flag : flags)
        {
            if (std::strcmp(flag.name, flag_word) != 0)
            {
                continue;
            }
            known = true;
            // RDONLY, WRONLY and RDWR are the table's names that begin with R or W. They are noted
            // apart from mode because O_RDONLY is 0 and leaves no trace in it.
            access_given = access_given || flag.name[0] == 'R' || flag.name[0] == 'W';
            access.binary = access.binary || std::strcmp(flag_word, "BINARY") == 0;
            access.append = access.append || std::strcmp(flag_word, "APPEND") == 0;
            mode |= flag.flag;
        }
        if (!known)
        {
            set_result(interp, std::string("invalid access mode \"") + flag_word +
                                   "\": must be RDONLY, WRONLY, RDWR, APPEND, BINARY, CREAT, EXCL, NOCTTY, "
                                   "NONBLOCK, or TRUNC");
            return false;
        }
    }
    if (!access_given)
    {
        set_result(interp, "access mode must include either RDONLY, WRONLY, or RDWR");
        return false;
    }
    access.mode = mode;
    return true;
}

// Checks the arguments, opens through the mount, registers the channel and returns its name, as
// Tcl's `open` does. The position and translation are set before the script can use the channel.
int open_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (unmounted(interp))
    {
        return TCL_ERROR;
    }
    if (objc < 2 || objc > 4)
    {
        Tcl_WrongNumArgs(interp, 1, objv, "fileName ?access? ?permissions?");
        return TCL_ERROR;
    }
    // A leading "|" asks Tcl's `open` for a command pipeline, so it is turned down before the word
    // is treated as a file name.
    if (Tcl_GetString(objv[1])[0] == '|')
    {
        return refuse(interp, "open |");
    }
    ACCESS access;
    if (objc >= 3 && !parse_access(interp, objv[2], access))
    {
        return TCL_ERROR;
    }
    int permissions = 0666;
    if (objc == 4 && Tcl_GetIntFromObj(interp, objv[3], &permissions) != TCL_OK)
    {
        return TCL_ERROR;
    }
    // Straight to the mount: no native file, not even a "tclIndex", is
    // reached from here.
    Tcl_Channel chan = khd_tcl_fs_open_file_channel(interp, objv[1], access.mode, permissions);
    if (chan == nullptr)
    {
        return TCL_ERROR;
    }
    // Registration gives the interpreter its reference to the channel. Without it the returned
    // name would mean nothing to `read` or `close` in this interpreter.
    Tcl_RegisterChannel(interp, chan);
    // Appending starts at the end of the text, both for "a" and for a flag list with APPEND.
    if (access.append)
    {
        Tcl_Seek(chan, 0, SEEK_END);
    }
    if (access.binary)
    {
        // Binary translation turns off both line-end and character conversion, so that the script
        // gets the bytes as they are.
        Tcl_SetChannelOption(interp, chan, "-translation", "binary");
    }
    Tcl_SetObjResult(interp, Tcl_NewStringObj(Tcl_GetChannelName(chan), -1));
    return TCL_OK;
}

// ---- file ------------------------------------------------------------------------
// Subcommands that only take paths apart are Tcl's own, run in the parent;
// queries are answered from the mount; everything that would change or
// reveal the disk is refused.
enum FILE_KIND
{
    // Worked out from the words alone; whether the file exists plays no part.
    FILE_PATH_TEXT,
    FILE_CHANNELS,
    // Serves `exists` and `isfile` alike, as everything the mount answers for is a plain file.
    FILE_EXISTS,
    // Answered with false for whatever name is given, without asking the mount.
    FILE_ISDIRECTORY,
    FILE_READABLE,
    FILE_WRITABLE,
    FILE_EXECUTABLE,
    FILE_SIZE,
    FILE_TYPE,
    // Reading a time gives 0 for a file that exists and an error for one that does not. Giving a
    // time to set is refused.
    FILE_TIME,
    FILE_STAT,
    FILE_REFUSED,
};

struct FILE_SUBCOMMAND
{
    // Has to stay the first member: Tcl_GetIndexFromObjStruct reads a string pointer at the start
    // of each record and steps by the record size.
    const char *name;
    FILE_KIND kind;
    // The limits count the words after the subcommand; a max_args of -1 means no upper limit. For
    // FILE_REFUSED rows they are not consulted.
    int min_args;
    int max_args;
    const char *usage;
};

// The null name at the end stops Tcl's lookup. The table must have static lifetime, because Tcl
// may cache its address in the looked-up word. A new row needs a kind that file_cmd handles.
const FILE_SUBCOMMAND s_file_subcommands[] = {
    {"atime", FILE_TIME, 1, 1, "name"},
    {"attributes", FILE_REFUSED, 0, 0, ""},
    {"channels", FILE_CHANNELS, 0, 1, "?pattern?"},
    {"copy", FILE_REFUSED, 0, 0, ""},
    {"delete", FILE_REFUSED, 0, 0, ""},
    {"dirname", FILE_PATH_TEXT, 1, 1, "name"},
    {"executable", FILE_EXECUTABLE, 1, 1, "name"},
    {"exists", FILE_EXISTS, 1, 1, "name"},
    {"extension", FILE_PATH_TEXT, 1, 1, "name"},
    {"isdirectory", FILE_ISDIRECTORY, 1, 1, "name"},
    {"isfile", FILE_EXISTS, 1, 1, "name"},
    {"join", FILE_PATH_TEXT, 1, -1, "name ?name ...?"},
    {"link", FILE_REFUSED, 0, 0, ""},
    {"lstat", FILE_STAT, 2, 2, "name varName"},
    {"mkdir", FILE_REFUSED, 0, 0, ""},
    {"mtime", FILE_TIME, 1, 1, "name"},
    {"nativename", FILE_REFUSED, 0, 0, ""},
    {"normalize", FILE_REFUSED, 0, 0, ""},
    {"owned", FILE_REFUSED, 0, 0, ""},
    {"pathtype", FILE_PATH_TEXT, 1, 1, "name"},
    {"readable", FILE_READABLE, 1, 1, "name"},
    {"readlink", FILE_REFUSED, 0, 0, ""},
    {"rename", FILE_REFUSED, 0, 0, ""},
    {"rootname", FILE_PATH_TEXT, 1, 1, "name"},
    {"separator", FILE_PATH_TEXT, 0, 1, "?name?"},
    {"size", FILE_SIZE, 1, 1, "name"},
    {"split", FILE_PATH_TEXT, 1, 1, "name"},
    {"stat", FILE_STAT, 2, 2, "name varName"},
    {"system", FILE_REFUSED, 0, 0, ""},
    {"tail", FILE_PATH_TEXT, 1, 1, "name"},
    {"tempfile", FILE_REFUSED, 0, 0, ""},
    {"type", FILE_TYPE, 1, 1, "name"},
    {"volumes", FILE_REFUSED, 0, 0, ""},
    {"writable", FILE_WRITABLE, 1, 1, "name"},
    {nullptr, FILE_REFUSED, 0, 0, nullptr},
};

// Runs a command of Tcl's own on the parent and hands its outcome over.
int run_in_parent(Tcl_Interp *interp, const std::string &command, int objc, Tcl_Obj *const objv[])
{
    // The parent's own result and error data are saved and put back, so a sandboxed script leaves
    // no mark on whatever the parent was doing.
    Tcl_Interp *parent = Tcl_GetMaster(interp);
    if (parent == nullptr)
    {
        return refuse(interp, command);
    }
    std::vector<Tcl_Obj *> words;
    words.push_back(Tcl_NewStringObj(command.c_str(), -1));
    words.insert(words.end(), objv, objv + objc);
    // Tcl_EvalObjv needs each word to be referenced while it runs. The new command word starts at
    // zero references, and the argument words merely gain one more.
    for (Tcl_Obj *w : words)
    {
        Tcl_IncrRefCount(w);
    }
    Tcl_InterpState saved = Tcl_SaveInterpState(parent, TCL_OK);
    const int code = Tcl_EvalObjv(parent, static_cast<int>(words.size()), words.data(), TCL_EVAL_GLOBAL);
    // The copy has to be made before the restore, which replaces the parent's result with the
    // saved one.
    Tcl_SetObjResult(interp, Tcl_DuplicateObj(Tcl_GetObjResult(parent)));
    Tcl_RestoreInterpState(parent, saved);
    for (Tcl_Obj *w : words)
    {
        Tcl_DecrRefCount(w);
    }
    // Codes such as a break or return from the parent have no meaning in the child, so anything
    // but success is passed on as an error.
    return code == TCL_OK ? TCL_OK : TCL_ERROR;
}

// ---- path texts with a literal "~" ---------------------------------------------
// Tcl's own path commands expand a leading "~" to a home folder of the
// account database. Bound files see only the mount, where "~" is an
// ordinary character, so names with such a component are taken apart here.
bool has_tilde_component(const std::string &name)
{
    // Looks at the start of each component. In "a/~b" the first runs from 0 to 1, the second
    // starts at 2 with "~" and gives true; "a~b" gives false. Empty components are skipped, and
    // start grows by at least 1 each time, so the loop ends.
    for (size_t start = 0; start <= name.size();)
    {
        const size_t end = std::min(name.find('/', start), name.size());
        if (end > start && name[start] == '~')
        {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// "/" first for an absolute name, then the components without empty ones.
std::vector<std::string> literal_split(const std::string &name)
{
    // For "/a//~b/" this gives "/", "a", "~b": the empty pieces at the front and between the
    // double slash add nothing, and the trailing slash leaves no component.
    std::vector<std::string> parts;
    if (!name.empty() && name[0] == '/')
    {
        parts.emplace_back("/");
    }
    for (size_t start = 0; start < name.size();)
    {
        const size_t end = std::min(name.find('/', start), name.size());
        if (end > start)
        {
            parts.push_back(name.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

// A "/" part starts the text afresh, so "a", "/", "~b" gives "/~b", while "a", "~b" gives "a/~b".
// No second slash is put after a leading "/".
std::string literal_join(const std::vector<std::string> &parts)
{
    std::string out;
    for (const std::string &part : parts)
    {
        if (part == "/")
        {
            out = "/";
        }
        else if (!out.empty() && out.back() != '/')
        {
            out += "/" + part;
        }
        else
        {
            out += part;
        }
    }
    return out;
}

// `file dirname|join|pathtype|split|tail` of names holding a "~" component:
// false when Tcl's own command may answer (no such component).
bool literal_path_text(Tcl_Interp *interp, const std::string &sub, int objc, Tcl_Obj *const objv[])
{
    // True means that the result is set. `extension`, `rootname` and `separator` are left to Tcl
    // even with such a component, through the last branch.
    std::vector<std::string> names;
    bool tilde = false;
    for (int i = 0; i < objc; ++i)
    {
        names.emplace_back(Tcl_GetString(objv[i]));
        tilde = tilde || has_tilde_component(names.back());
    }
    // This return also covers a call without names, so names.front() below has an element to give.
    if (!tilde)
    {
        return false;
    }
    const std::vector<std::string> parts = literal_split(names.front());
    if (sub == "split")
    {
        Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
        for (const std::string &part : parts)
        {
            Tcl_ListObjAppendElement(nullptr, list, Tcl_NewStringObj(part.c_str(), -1));
        }
        Tcl_SetObjResult(interp, list);
    }
    else if (sub == "join")
    {
        // The components of all names are strung together, and literal_join lets a later absolute
        // name discard the earlier ones, as `file join` does.
        std::vector<std::string> all;
        for (const std::string &name : names)
        {
            const std::vector<std::string> more = literal_split(name);
            all.insert(all.end(), more.begin(), more.end());
        }
        set_result(interp, literal_join(all));
    }
    else if (sub == "dirname")
    {
        // Drops the last component: "a/~b/c" gives "a/~b" and "/~a" gives "/". A lone "~a" has no
        // folder part and gives ".".
        const bool absolute = !parts.empty() && parts.front() == "/";
        set_result(interp, parts.size() <= 1 ? (absolute ? "/" : ".")
                                             : literal_join(std::vector<std::string>(parts.begin(), parts.end() - 1)));
    }
    else if (sub == "tail")
    {
        set_result(interp, parts.empty() || parts.back() == "/" ? std::string() : parts.back());
    }
    else if (sub == "pathtype")
    {
        // "~a" counts as relative here, whereas Tcl's own command would take a leading "~" for an
        // absolute path.
        set_result(interp, !parts.empty() && parts.front() == "/" ? "absolute" : "relative");
    }
    else
    {
        return false;
    }
    return true;
}

// buf may be read only after TCL_OK. Whatever the reason for a failure, the script is told that
// there is no such file.
int stat_or_error(Tcl_Interp *interp, Tcl_Obj *path, Tcl_StatBuf &buf)
{
    if (khd_tcl_fs_stat(path, &buf) == 0)
    {
        return TCL_OK;
    }
    set_result(interp, std::string("could not read \"") + Tcl_GetString(path) + "\": no such file or directory");
    return TCL_ERROR;
}

// Fields for which the mount has no value are set to 0, so that scripts reading them find an
// element. A variable that cannot be an array stops the work with Tcl's own message as the result.
int set_stat_array(Tcl_Interp *interp, Tcl_Obj *var, const Tcl_StatBuf &buf)
{
    const struct
    {
        const char *field;
        Tcl_WideInt value;
    } fields[] = {{"dev", 0},   {"ino", 0},  {"mode", static_cast<Tcl_WideInt>(buf.st_mode)},
                  {"nlink", 0}, {"uid", 0},  {"gid", 0},
                  {"size", static_cast<Tcl_WideInt>(buf.st_size)},
                  {"atime", 0}, {"mtime", 0}, {"ctime", 0}};
    for (const auto &f : fields)
    {
        if (Tcl_ObjSetVar2(interp, var, Tcl_NewStringObj(f.field, -1), Tcl_NewWideIntObj(f.value),
                           TCL_LEAVE_ERR_MSG) == nullptr)
        {
            return TCL_ERROR;
        }
    }
    if (Tcl_ObjSetVar2(interp, var, Tcl_NewStringObj("type", -1), Tcl_NewStringObj("file", -1), TCL_LEAVE_ERR_MSG) ==
        nullptr)
    {
        return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// Refusals are decided before the argument count, so a forbidden subcommand gets the same answer
// however it is called.
int file_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[])
{
    if (unmounted(interp))
    {
        return TCL_ERROR;
    }
    if (objc < 2)
    {
        Tcl_WrongNumArgs(interp, 1, objv, "subcommand ?arg ...?");
        return TCL_ERROR;
    }
    int index = 0;
    // Flag 0 allows unique abbreviations: "exi" finds `exists`, while "ex" also fits `executable`
    // and `extension` and is an error. From here on sub.name is used, which is the full name and
    // not the word typed.
    if (Tcl_GetIndexFromObjStruct(interp, objv[1], s_file_subcommands, sizeof(FILE_SUBCOMMAND), "subcommand", 0,
                                  &index) != TCL_OK)
    {
        return TCL_ERROR;
    }
    const FILE_SUBCOMMAND &sub = s_file_subcommands[index];
    const int args = objc - 2;
    // A second word after `atime` or `mtime` would set the time, so such a call is refused as a
    // change and not reported as a wrong count.
    if (sub.kind == FILE_REFUSED || (sub.kind == FILE_TIME && args != 1))
    {
        return refuse(interp, std::string("file ") + sub.name);
    }
    if (args < sub.min_args || (sub.max_args >= 0 && args > sub.max_args))
    {
        Tcl_WrongNumArgs(interp, 2, objv, sub.usage);
        return TCL_ERROR;
    }
    // Null only for `channels` and `separator`, the answered subcommands that may come without an
    // argument.
    Tcl_Obj *path = args > 0 ? objv[2] : nullptr;
    Tcl_StatBuf buf;
    switch (sub.kind)
    {
    case FILE_PATH_TEXT:
        if (args > 0 && literal_path_text(interp, sub.name, args, objv + 2))
        {
            return TCL_OK;
        }
        return run_in_parent(interp, std::string("::tcl::file::") + sub.name, args, objv + 2);
    case FILE_CHANNELS:
    {
        // Evaluated in this interpreter and not in the parent, so the list shows the sandbox's own
        // channels. Without a pattern the count is 1 and the null second word is not looked at.
        Tcl_Obj *words[2] = {Tcl_NewStringObj("::tcl::chan::names", -1), path};
        Tcl_IncrRefCount(words[0]);
        const int code = Tcl_EvalObjv(interp, args + 1, words, 0);
        Tcl_DecrRefCount(words[0]);
        return code;
    }
    case FILE_EXISTS:
        Tcl_SetObjResult(interp,
                         Tcl_NewBooleanObj(KHD_TCL_FILESYSTEM_ACCESS::manager().file_exists(Tcl_GetString(path)).has_value()));
        return TCL_OK;
    case FILE_ISDIRECTORY:
        Tcl_SetObjResult(interp, Tcl_NewBooleanObj(0));
        return TCL_OK;
    case FILE_READABLE:
    case FILE_WRITABLE:
    case FILE_EXECUTABLE:
    {
        const int mode = sub.kind == FILE_READABLE ? R_OK : sub.kind == FILE_WRITABLE ? W_OK : X_OK;
        Tcl_SetObjResult(interp, Tcl_NewBooleanObj(khd_tcl_fs_access(path, mode) == 0));
        return TCL_OK;
    }
    case FILE_SIZE:
    case FILE_TYPE:
    case FILE_TIME:
        // The three queries share the check for existence; buf is filled once this has passed.
        if (stat_or_error(interp, path, buf) != TCL_OK)
        {
            return TCL_ERROR;
        }
        if (sub.kind == FILE_SIZE)
        {
            Tcl_SetObjResult(interp, Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(buf.st_size)));
        }
        else if (sub.kind == FILE_TYPE)
        {
            Tcl_SetObjResult(interp, Tcl_NewStringObj("file", -1));
        }
        else
        {
            Tcl_SetObjResult(interp, Tcl_NewWideIntObj(0));
        }
        return TCL_OK;
    case FILE_STAT:
        if (stat_or_error(interp, path, buf) != TCL_OK)
        {
            return TCL_ERROR;
        }
        return set_stat_array(interp, objv[3], buf);
    // Already answered before the switch; listed so that the switch names every kind, with the
    // refusal below as the common end.
    case FILE_REFUSED:
        break;
    }
    return refuse(interp, std::string("file ") + sub.name);
}
} // namespace

// The order matters little to Tcl but the split does: `source`, `open` and `file` are given to
// this interpreter alone, while interpreters that a script creates below it go through
// sandbox_interpreter only. The child belongs to its parent and is deleted with it at the latest.
Tcl_Interp *khd_tcl_create_sandbox(Tcl_Interp *parent, const char *name)
{
    // The final 1 asks Tcl for a safe interpreter. A name already used by another child makes the
    // creation fail, which the assertion reports.
    Tcl_Interp *sandbox = Tcl_CreateSlave(parent, name, 1);
    MSG_ASSERT("KHD", sandbox != nullptr);
    sandbox_interpreter(sandbox);
    Tcl_CreateObjCommand(sandbox, "source", source_cmd, nullptr, nullptr);
    Tcl_CreateObjCommand(sandbox, "open", open_cmd, nullptr, nullptr);
    Tcl_CreateObjCommand(sandbox, "file", file_cmd, nullptr, nullptr);
    return sandbox;
}
