#pragma once
// The sandbox in which a tool evaluates the SDC files bound to a design entity
// (and the Tcl files they source): while a mount proxy lives, Tcl file access
// on the interpreter's thread sees only the constraint texts of one partition,
// read-only, and `cd`, `exec` and `glob` refuse to run.
//
// The proxy also creates a safe child interpreter of the given one, the
// sandbox proper (`get_interpreter`). Bound files are evaluated there: it has
// `source`, `open` (files of the mount only, no pipes, no writes the mount
// does not serve) and read-only `file` queries through the mount, the
// refusing `cd`, `exec`, `glob`, and none of Tcl's unsafe commands. The tool
// aliases its own constraint commands into it. The child, and whatever its
// scripts defined or scheduled, is deleted when the proxy is destroyed.
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "korvane_export.h"

struct Tcl_Interp;
class KHD_PARTITION;

// Where the mount reads its files: the constraint texts of the mounted
// partition by path. The source decides how a path matches; it is asked on
// the interpreter's thread and locks its own store.
class KHD_API KHD_TCL_FILE_SOURCE
{
public:
    virtual ~KHD_TCL_FILE_SOURCE();
    // The text of the file under path; none when the source has no such file.
    virtual std::optional<std::string> get_file_contents(const std::string &path) const = 0;
    // The file's length in bytes; none when absent.
    virtual std::optional<std::size_t> get_file_size(const std::string &path) const;
};

// A fixed map from path to text; paths match exactly.
class KHD_API KHD_TCL_FILE_MAP_SOURCE : public KHD_TCL_FILE_SOURCE
{
public:
    explicit KHD_TCL_FILE_MAP_SOURCE(std::map<std::string, std::string> files);
    std::optional<std::string> get_file_contents(const std::string &path) const override;
    std::optional<std::size_t> get_file_size(const std::string &path) const override;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_files;
};

// The constraint texts that the partition's SDC database model holds under
// the model's own path rules. Each access reads the model afresh under its
// mutex, since other users of the model may change it meanwhile; a partition
// without a state or a model holds no file.
class KHD_API KHD_TCL_PARTITION_FILE_SOURCE : public KHD_TCL_FILE_SOURCE
{
public:
    explicit KHD_TCL_PARTITION_FILE_SOURCE(const KHD_PARTITION &partition);
    std::optional<std::string> get_file_contents(const std::string &path) const override;

private:
    const KHD_PARTITION &m_partition;
};

class KHD_API KHD_TCL_FILESYSTEM_MOUNT_PROXY
{
public:
    // Mounts the files of partition for interp's thread and replaces `cd`,
    // `exec` and `glob` in interp by refusing commands. One mount at a time
    // in the process. The files are the partition's constraint texts
    // (KHD_TCL_PARTITION_FILE_SOURCE) unless another source is given.
    KHD_TCL_FILESYSTEM_MOUNT_PROXY(Tcl_Interp *interp, KHD_PARTITION *partition,
                                   std::shared_ptr<const KHD_TCL_FILE_SOURCE> files = nullptr);
    // Restores the commands, deletes the sandbox interpreter, unmounts.
    ~KHD_TCL_FILESYSTEM_MOUNT_PROXY();
    KHD_TCL_FILESYSTEM_MOUNT_PROXY(const KHD_TCL_FILESYSTEM_MOUNT_PROXY &) = delete;
    KHD_TCL_FILESYSTEM_MOUNT_PROXY &operator=(const KHD_TCL_FILESYSTEM_MOUNT_PROXY &) = delete;

    // The safe child interpreter in which bound files are evaluated.
    Tcl_Interp *get_interpreter() const;
    // Its name as a child of the given interpreter (for `interp alias`).
    static const char *get_interpreter_name();

private:
    class COMMAND_HIDER;
    Tcl_Interp *m_interp;
    std::unique_ptr<COMMAND_HIDER> m_command_hider;
    Tcl_Interp *m_sandbox = nullptr;
    std::unique_ptr<COMMAND_HIDER> m_sandbox_commands;
};
