#pragma once
// The one opener of lock files: every file that is locked to guard a
// project's files (the database's work and write locks, the project file's
// lock, the report locks, the parallel elapsed-time file's lock) is opened
// here, for an advisory lock on it. The file is made when missing; only a
// regular file is taken. Anything else at its name (a link, a folder, a
// FIFO, a socket, a device) is refused at once: a link is never followed,
// and no open waits (a FIFO opened for reading would wait for a writer for
// ever). The kind is checked on the open descriptor, so that it cannot
// change in between.
#include <string>

#include <sys/types.h>

struct FIO_LOCK_FILE_OPENED
{
    // The open lock file, the caller's to close; -1 when it was not opened.
    int fd = -1;
    // What lies at the name when it is no regular file ("a named pipe",
    // "a folder", ...); empty otherwise.
    std::string refused;
    // The system's errno when the file could not be opened.
    int error = 0;
};

// Opens (or makes, mode 0644 less the umask) the lock file at path.
// Another user's lock file that this user may only read is opened for
// reading: a lock taken through that is the same lock.
FIO_LOCK_FILE_OPENED fio_open_lock_file(const std::string &path);

// The kind of file of a mode, in words: "a regular file", "a folder", "a
// symbolic link", "a named pipe", "a socket", "a character device",
// "a block device".
const char *fio_file_kind(mode_t mode);
