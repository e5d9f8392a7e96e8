#pragma once
// The filesystem record "khd_tcl_filesystem_v1" through which Tcl reaches the
// mounted files, and the channel type "khd_tcl_channeltype_v1" of every file
// it opens. A channel's instance data is its file id, its name the id's
// decimal text.
#include <cstdint>
#include <string>

#include <tcl.h>

#include "korvane_export.h"

KHD_API extern const Tcl_Filesystem khd_tcl_filesystem;
KHD_API extern const Tcl_ChannelType khd_tcl_channel_type;

KHD_API int khd_tcl_fs_path_in_filesystem(Tcl_Obj *path, ClientData *client_data);
Tcl_Obj *khd_tcl_fs_separator(Tcl_Obj *path);
KHD_API int khd_tcl_fs_stat(Tcl_Obj *path, Tcl_StatBuf *buf);
KHD_API int khd_tcl_fs_access(Tcl_Obj *path, int mode);
// Creates the channel without registering it in an interpreter; null (with
// the message posted and interp's result set) when the file cannot be opened.
KHD_API Tcl_Channel khd_tcl_fs_open_file_channel(Tcl_Interp *interp, Tcl_Obj *path, int mode, int permissions);

KHD_API int khd_tcl_channel_close(ClientData instance, Tcl_Interp *interp);
KHD_API int khd_tcl_channel_input(ClientData instance, char *buf, int to_read, int *error_code);
KHD_API int khd_tcl_channel_output(ClientData instance, const char *buf, int to_write, int *error_code);
KHD_API int khd_tcl_channel_seek(ClientData instance, long offset, int mode, int *error_code);
KHD_API void khd_tcl_channel_watch(ClientData instance, int mask);
KHD_API int khd_tcl_channel_block_mode(ClientData instance, int mode);

// The channel name of a file id.
KHD_API std::string khd_tcl_channel_name(uint64_t file_id);
