/*
 * Holds the process-wide IPC modes and the progress bar name in one state object, and each
 * accessor locks its mutex for a single read or write. Two calls in a row are therefore not one
 * consistent snapshot.
 */
#include "programshell/programshell.h"

#include <mutex>

namespace
{
struct SHELL_STATE
{
    std::mutex mutex;
    bool ipc = false;
    bool ipc_json = false;
    std::string bar_name;
};

SHELL_STATE &shell()
{
    // Built on first use, so static initialisers elsewhere can already call the accessors.
    static SHELL_STATE s;
    return s;
}
} // namespace

bool kexe_is_ipc_mode()
{
    std::lock_guard<std::mutex> lock(shell().mutex);
    return shell().ipc;
}

bool kexe_is_ipc_json_mode()
{
    std::lock_guard<std::mutex> lock(shell().mutex);
    return shell().ipc_json;
}

void kexe_set_ipc_mode(bool on)
{
    std::lock_guard<std::mutex> lock(shell().mutex);
    shell().ipc = on;
}

void kexe_set_ipc_json_mode(bool on)
{
    std::lock_guard<std::mutex> lock(shell().mutex);
    shell().ipc_json = on;
}

void kexe_set_ipc_progress_bar_name(const std::string &name)
{
    std::lock_guard<std::mutex> lock(shell().mutex);
    shell().bar_name = name;
}

std::string kexe_ipc_progress_bar_name()
{
    std::lock_guard<std::mutex> lock(shell().mutex);
    return shell().bar_name;
}
