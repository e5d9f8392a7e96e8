// The procedures through which Tcl reaches the sandboxed filesystem.
#include "khd_tcl_filesystem_callbacks.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include "khd_msg.h"
#include "khd_tcl_filesystem_mgr.h"
#include "noticeboard/noticeboard.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
// The id is carried in the pointer value itself, so the pointer is never dereferenced. This undoes
// the cast made when khd_tcl_fs_open_file_channel creates the channel.
uint64_t file_id_of(ClientData instance)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(instance));
}

// One body for the slots that answer "nothing": a null object, no volumes,
// or success without change.
template <class RESULT, class... ARGS>
RESULT khd_tcl_fs_null_proc(ARGS...)
{
    return RESULT{};
}

// The last component of a path split at either separator.
std::string_view last_component(std::string_view path)
{
    // "lib\a/tclIndex" gives "tclIndex", a path that ends in a separator gives an empty view, and
    // a path with no separator is returned whole. The view points into the caller's text.
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool transient_files_enabled_for_access()
{
    // The switch is read on the first call and kept for the life of the process, so a later change
    // of the setting has no effect here.
    static const bool s_on = cfg_is_on("khd_tcl_vfs_enable_transient_files", false);
    return s_on;
}

bool transient_files_enabled_for_open()
{
    static const bool s_on = cfg_is_on("khd_tcl_vfs_enable_transient_files", false);
    return s_on;
}

// The error number is set in either case, while the message needs an interpreter, which Tcl allows
// to be null when a channel is opened from C.
void set_open_error(Tcl_Interp *interp, const char *path, int error)
{
    Tcl_SetErrno(error);
    if (interp != nullptr)
    {
        Tcl_SetObjResult(interp, Tcl_ObjPrintf("couldn't open \"%s\": %s", path, Tcl_ErrnoMsg(error)));
    }
}
} // namespace

// The entries are matched to Tcl's slots by position, so the null ones must stay in place. With no
// procedures for an internal representation, the callbacks work from the path's text on each call.
const Tcl_Filesystem khd_tcl_filesystem = {
    "khd_tcl_filesystem_v1",
    sizeof(Tcl_Filesystem),
    TCL_FILESYSTEM_VERSION_1,
    khd_tcl_fs_path_in_filesystem,
    nullptr, // dupInternalRepProc
    nullptr, // freeInternalRepProc
    nullptr, // internalToNormalizedProc
    nullptr, // createInternalRepProc
    nullptr, // normalizePathProc
    khd_tcl_fs_null_proc<Tcl_Obj *, Tcl_Obj *>,
    khd_tcl_fs_separator,
    khd_tcl_fs_stat,
    khd_tcl_fs_access,
    khd_tcl_fs_open_file_channel,
    nullptr, // matchInDirectoryProc
    khd_tcl_fs_null_proc<int, Tcl_Obj *, struct utimbuf *>,
    nullptr, // linkProc
    khd_tcl_fs_null_proc<Tcl_Obj *>,
    nullptr, // fileAttrStringsProc
    nullptr, // fileAttrsGetProc
    nullptr, // fileAttrsSetProc
    nullptr, // createDirectoryProc
    nullptr, // removeDirectoryProc
    nullptr, // deleteFileProc
    nullptr, // copyFileProc
    nullptr, // renameFileProc
    nullptr, // copyDirectoryProc
    nullptr, // lstatProc
    nullptr, // loadFileProc
    nullptr, // getCwdProc
    nullptr, // chdirProc
};

// Version 2, not 1: Tcl reads a first-version type's block-mode procedure
// from its version word, so `fconfigure -blocking` or a background `fcopy` on
// such a channel would jump to address 1. The block-mode procedure accepts
// either mode, as these channels never block.
const Tcl_ChannelType khd_tcl_channel_type = {
    "khd_tcl_channeltype_v1",
    TCL_CHANNEL_VERSION_2,
    khd_tcl_channel_close,
    khd_tcl_channel_input,
    khd_tcl_channel_output,
    khd_tcl_channel_seek,
    nullptr, // setOptionProc
    nullptr, // getOptionProc
    khd_tcl_channel_watch,
    nullptr, // getHandleProc
    nullptr, // close2Proc
    khd_tcl_channel_block_mode,
    nullptr, // flushProc
    nullptr, // handlerProc
    nullptr, // wideSeekProc
    nullptr, // threadActionProc
    nullptr, // truncateProc
};

// Unmounting rebuilds this name from the id to look the channel up, so opening and unmounting must
// both go through this function.
std::string khd_tcl_channel_name(uint64_t file_id)
{
    return std::to_string(file_id);
}

// TCL_OK claims the path and -1 leaves it to the other filesystems. Whether the file exists is not
// asked here: a claimed path that is not mounted fails in the stat, access or open callback and
// does not fall through to the disk.
int khd_tcl_fs_path_in_filesystem(Tcl_Obj *path, ClientData *)
{
    // The registration is process-wide; only the thread that mounted is
    // sandboxed.
    if (!KHD_TCL_FILESYSTEM_ACCESS::serves_calling_thread())
    {
        return -1;
    }
    int length = 0;
    const char *path_str = Tcl_GetStringFromObj(path, &length);
    if (gen_is_stcl_load())
    {
        khd_tcl_print_debug_high("KHD TCL VFS : Delegating to native filesystem to handle \"load\" command on %s",
                                 path_str != nullptr ? path_str : "");
        return -1;
    }
    if (length == 0)
    {
        khd_print_debug(MSG_D_LEVEL_2, "KHD TCL VFS : Rejecting request to handle File I/O on %s (empty filename)",
                        path_str != nullptr ? path_str : "");
        return -1;
    }
    MSG_ASSERT("KHD", path_str != nullptr);
    // Tcl's auto-loader reads index files of this name. The comparison is exact and covers the
    // last component, so "lib/tclIndex" is declined while "lib/tclIndex.tcl" is claimed.
    if (last_component(std::string_view(path_str, static_cast<size_t>(length))) == "tclIndex")
    {
        khd_tcl_print_debug_high("KHD TCL VFS : Delegating to native filesystem to handle \"tclIndex\" access on %s",
                                 path_str);
        return -1;
    }
    khd_tcl_print_debug_high("KHD TCL VFS : Accepting request to handle File I/O on %s", path_str);
    return TCL_OK;
}

Tcl_Obj *khd_tcl_fs_separator(Tcl_Obj *path)
{
    const char *text = Tcl_GetString(path);
    // One backslash anywhere decides for the whole path: "a/b\c" yields a backslash, "a/b" a
    // slash. The new object has a reference count of zero, as Tcl expects of a returned value.
    return Tcl_NewStringObj(std::strchr(text, '\\') != nullptr ? "\\" : "/", 1);
}

int khd_tcl_fs_stat(Tcl_Obj *path, Tcl_StatBuf *buf)
{
    const char *text = Tcl_GetString(path);
    khd_tcl_print_debug_high("KHD TCL VFS : stat called on %s", text);
    // A single lookup answers both whether the file exists and how long it is. An empty file gives
    // an engaged optional holding 0, so the test below does not mistake it for a missing one.
    const std::optional<uint64_t> size = KHD_TCL_FILESYSTEM_ACCESS::manager().file_exists(text);
    if (!size)
    {
        khd_post_and_delete(new_EKHD_SDC_TCL_ENTITY_FILE_NOT_FOUND_INTERP(text));
        // Set after the message is posted, so that nothing done while posting can overwrite the
        // number Tcl reads.
        Tcl_SetErrno(ENOENT);
        return -1;
    }
    // Fields with no meaning for a mounted file, such as owner and times, read as zero and not as
    // leftover memory.
    std::memset(buf, 0, sizeof(*buf));
    buf->st_mode = 33060; // 0100444: a regular file, read-only for all
    buf->st_size = static_cast<off_t>(*size);
    return 0;
}

int khd_tcl_fs_access(Tcl_Obj *path, int mode)
{
    const char *text = Tcl_GetString(path);
    const bool exists = KHD_TCL_FILESYSTEM_ACCESS::manager().file_exists(text).has_value();
    // The mode is a bit mask: a plain existence test is 0 and passes for a mounted file. Read plus
    // write is 4 + 2 = 6, whose write bit needs the transient-files switch, and a request with the
    // execute bit is refused whatever the switch says.
    if (!exists || (mode & X_OK) != 0 || ((mode & W_OK) != 0 && !transient_files_enabled_for_access()))
    {
        khd_print_debug(MSG_D_LEVEL_2, "KHD TCL VFS : rejecting file access on %s", text);
        return -1;
    }
    khd_tcl_print_debug_high("KHD TCL VFS : granting file access on %s", text);
    return 0;
}

Tcl_Channel khd_tcl_fs_open_file_channel(Tcl_Interp *interp, Tcl_Obj *path, int mode, int)
{
    const char *text = Tcl_GetString(path);
    khd_tcl_print_debug_high("KHD TCL VFS : opening file %s", text);
    // The low two bits hold the POSIX access mode: 0 is read-only, 1 write-only, 2 read-write.
    // Further flags such as create or append lie above them and do not affect the choice.
    const bool read_only = (mode & 3) == 0;
    if (!read_only)
    {
        if (!transient_files_enabled_for_open())
        {
            khd_post_and_delete(new_EKHD_SDC_TCL_ENTITY_FILE_NO_PERMISSIONS_INTERP(text));
            set_open_error(interp, text, EACCES);
            return nullptr;
        }
        khd_post_and_delete(new_WKHD_TCL_VFS_WRITE_NO_OPT());
    }
    KHD_TCL_FILESYSTEM_MGR &manager = KHD_TCL_FILESYSTEM_ACCESS::manager();
    std::optional<uint64_t> id = manager.open_file(text, !read_only);
    if (!id)
    {
        if (read_only)
        {
            khd_post_and_delete(new_EKHD_SDC_TCL_ENTITY_FILE_NOT_FOUND_INTERP(text));
            set_open_error(interp, text, ENOENT);
            return nullptr;
        }
        // For a write mode a missing path is no error: the channel gets a new entry with no link
        // to the path, so a later lookup of that path still finds nothing.
        id = manager.open_transient_file(true);
    }
    // The id becomes both the channel's name and its instance data. Unmounting compares both
    // before it closes a channel, so the two must stay in step.
    const std::string name = khd_tcl_channel_name(*id);
    return Tcl_CreateChannel(&khd_tcl_channel_type, name.c_str(), (ClientData)(uintptr_t)*id,
                             read_only ? TCL_READABLE : (TCL_READABLE | TCL_WRITABLE));
}

int khd_tcl_channel_close(ClientData instance, Tcl_Interp *)
{
    const uint64_t id = file_id_of(instance);
    khd_tcl_print_debug_high("KHD TCL VFS : closing file with id - %llu", static_cast<unsigned long long>(id));
    // The live table is asked first because close_file treats an unknown id as an internal error.
    // An id dropped by an earlier unmount is forgotten instead, which frees its number for new
    // files. The close reports success in each case.
    if (KHD_TCL_FILESYSTEM_ACCESS::has_file(id))
    {
        KHD_TCL_FILESYSTEM_ACCESS::manager().close_file(id);
    }
    else if (KHD_TCL_FILESYSTEM_ACCESS::forget_dropped_file(id))
    {
        khd_print_debug(MSG_D_LEVEL_2, "KHD TCL VFS : closed file channel %llu left over from an earlier mount",
                        static_cast<unsigned long long>(id));
    }
    return 0;
}

int khd_tcl_channel_input(ClientData instance, char *buf, int to_read, int *error_code)
{
    MSG_ASSERT("KHD", error_code != nullptr);
    MSG_ASSERT("KHD", to_read >= 0);
    const uint64_t id = file_id_of(instance);
    khd_tcl_print_debug_high("KHD TCL VFS : reading %d bytes from file with id - %llu", to_read,
                             static_cast<unsigned long long>(id));
    // A channel that outlived its mount has nothing behind it any more.
    if (!KHD_TCL_FILESYSTEM_ACCESS::has_file(id))
    {
        *error_code = EBADF;
        return -1;
    }
    *error_code = 0;
    // The view points into the cached contents, so it is copied out at once. It is never longer
    // than to_read, which keeps the copy within Tcl's buffer and the returned length within an
    // int.
    const std::string_view bytes = KHD_TCL_FILESYSTEM_ACCESS::manager().read_file(id, static_cast<uint64_t>(to_read));
    // At end of file the view has a null data pointer, which memcpy must not be given even for
    // zero bytes. The zero returned then is what Tcl takes as end of file.
    if (!bytes.empty())
    {
        std::memcpy(buf, bytes.data(), bytes.size());
    }
    return static_cast<int>(bytes.size());
}

int khd_tcl_channel_output(ClientData instance, const char *buf, int to_write, int *error_code)
{
    MSG_ASSERT("KHD", error_code != nullptr);
    MSG_ASSERT("KHD", to_write >= 0);
    const uint64_t id = file_id_of(instance);
    // Must come before file_is_writable, which reports an internal error for an id it does not
    // know.
    if (!KHD_TCL_FILESYSTEM_ACCESS::has_file(id))
    {
        *error_code = EBADF;
        return -1;
    }
    KHD_TCL_FILESYSTEM_MGR &manager = KHD_TCL_FILESYSTEM_ACCESS::manager();
    if (manager.file_is_writable(id))
    {
        khd_tcl_print_debug_high("KHD TCL VFS : (transient) writing %d bytes to file with id - %llu", to_write,
                                 static_cast<unsigned long long>(id));
        *error_code = 0;
        return static_cast<int>(manager.write_file(id, std::string_view(buf, static_cast<size_t>(to_write))));
    }
    *error_code = EACCES;
    khd_post_and_delete(new_EKHD_TCL_WRITING_DISABLED());
    return -1;
}

int khd_tcl_channel_seek(ClientData instance, long offset, int mode, int *error_code)
{
    // The cast folds two checks into one: -1 becomes 4294967295 and fails the test just as 3 does.
    // Modes 0 to 2 pass, the ones seek_file handles; it reports others as an internal error.
    if (static_cast<unsigned>(mode) > 2)
    {
        *error_code = EINVAL;
        return -1;
    }
    const uint64_t id = file_id_of(instance);
    khd_tcl_print_debug_high("KHD TCL VFS : seeking file with id - %llu", static_cast<unsigned long long>(id));
    if (!KHD_TCL_FILESYSTEM_ACCESS::has_file(id))
    {
        *error_code = EBADF;
        return -1;
    }
    return static_cast<int>(KHD_TCL_FILESYSTEM_ACCESS::manager().seek_file(id, offset, mode));
}

// Tcl requires a watch procedure of a channel type, so an empty one fills the slot; it arranges no
// event notification.
void khd_tcl_channel_watch(ClientData, int) {}

int khd_tcl_channel_block_mode(ClientData, int)
{
    return 0;
}
