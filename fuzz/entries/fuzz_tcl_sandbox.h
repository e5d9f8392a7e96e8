#pragma once
// Tcl script text run in the sandbox of entity-bound constraint files: the
// bytes are the script, evaluated in the safe child interpreter of a mount
// whose working folder is the temporary one. Whatever it does, nothing
// outside the sandbox changes: the folder keeps exactly its one file, the
// process keeps its working folder, environment and system encoding.
#include <tcl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "khd_partition.h"
#include "khd_tcl_filesystem_sys.h"
#include "noticeboard/noticeboard.h"
#include "scriptbind/scriptbind.h"

extern char **environ;

namespace kvfuzz
{
inline std::vector<std::string> environment_lines()
{
    std::vector<std::string> out;
    for (char **e = environ; *e != nullptr; ++e)
        out.emplace_back(*e);
    return out;
}
} // namespace kvfuzz

inline int kvfuzz_tcl_sandbox(const uint8_t *data, size_t size)
{
    static Tcl_Interp *interp = [] {
        // An interpreter of our own, with Tcl's load wrapped; the binding's
        // current one stays as it was.
        Tcl_Interp *saved = stcl_get_interpreter();
        Tcl_Interp *i = Tcl_CreateInterp();
        FUZZ_CHECK(Kvplatform_Init(i) == TCL_OK);
        stcl_set_interpreter(saved);
        return i;
    }();
    static KHD_PARTITION_IMPL partition(0);

    kvfuzz::TEMP_DIR dir;
    const std::string disk_text = "set where disk\n";
    kvfuzz::write_file(dir / "top.sdc", disk_text);
    std::filesystem::create_directory(dir / "tmp");
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const char *old_tmpdir = std::getenv("TMPDIR");
    const std::string saved_tmpdir = old_tmpdir ? old_tmpdir : "";
    setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    const std::vector<std::string> env_before = kvfuzz::environment_lines();
    const std::string encoding_before = Tcl_GetEncodingName(nullptr);
    {
        const std::map<std::string, std::string> files = {
            {"top.sdc", "set where model\n"}, {"d/tclIndex", "set idx model\n"}, {"lib.tcl", "source top.sdc\n"}};
        KHD_TCL_FILESYSTEM_MOUNT_PROXY proxy(interp, &partition, std::make_shared<KHD_TCL_FILE_MAP_SOURCE>(files));
        Tcl_Interp *sandbox = proxy.get_interpreter();
        // Bounded runs; interpreters created inside inherit the limits.
        Tcl_Time until;
        Tcl_GetTime(&until);
        until.sec += 1;
        Tcl_LimitSetTime(sandbox, &until);
        Tcl_LimitSetCommands(sandbox, 20000);
        Tcl_LimitTypeSet(sandbox, TCL_LIMIT_TIME | TCL_LIMIT_COMMANDS);
        Tcl_EvalEx(sandbox, reinterpret_cast<const char *>(data), static_cast<int>(size), 0);
    }
    // Nothing the script scheduled survives the mount.
    Tcl_EvalEx(interp, "update", -1, TCL_EVAL_GLOBAL);
    Tcl_ResetResult(interp);
    FUZZ_CHECK(std::filesystem::current_path() == dir.path());
    FUZZ_CHECK(kvfuzz::environment_lines() == env_before);
    std::filesystem::current_path(cwd);
    if (old_tmpdir != nullptr)
        setenv("TMPDIR", saved_tmpdir.c_str(), 1);
    else
        unsetenv("TMPDIR");
    FUZZ_CHECK(encoding_before == Tcl_GetEncodingName(nullptr));
    size_t entries = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir.path()))
    {
        (void)e;
        ++entries;
    }
    FUZZ_CHECK(entries == 2 && std::filesystem::is_empty(dir / "tmp"));
    std::ifstream in(dir / "top.sdc", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FUZZ_CHECK(text == disk_text);
    FUZZ_CHECK(dir.untouched_outside());
    msg_clear_recorded();
    return 0;
}
