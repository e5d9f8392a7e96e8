#pragma once
// The one opener of outside files: every file a user, a setting or another
// tool names (includes, token, FCL, SOF, key and rule files, archives' lists)
// is opened here. Only regular files are taken (a link to one is followed);
// a FIFO, a device or a folder is refused at once, without blocking. Every
// caller states at open the most bytes it takes from the file, and every
// read keeps to it, so no input can hang a read or take unbounded memory
// or time. Every refusal names the file. A file that a set of the thread's
// replacing writes holds is read as the set will land it
// (fio_replacing_reading_path).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <sys/types.h>

class FIO_INPUT_FILE
{
public:
    enum STATUS
    {
        OK,
        NOT_FOUND,     // missing, or not openable (permissions)
        NOT_REGULAR,   // a folder, FIFO, device or socket
        TOO_LARGE,     // more bytes than the bound given at open
        LINE_TOO_LONG, // a line over the caller's bound
        READ_FAILED,   // the system's read failed
    };

    FIO_INPUT_FILE() = default;
    ~FIO_INPUT_FILE();
    FIO_INPUT_FILE(const FIO_INPUT_FILE &) = delete;
    FIO_INPUT_FILE &operator=(const FIO_INPUT_FILE &) = delete;

    // Opens path, of which at most max_bytes are to be read; false
    // (status() and error_text() say why) when it is missing or not a
    // regular file. The bound holds for every read below alike (TOO_LARGE,
    // and out or line empty): a file that states a larger size is refused
    // at the first read, before any byte is read, and one that gives more
    // than it stated (it grew, or states 0 as /proc files do) once the
    // bytes read pass the bound, one byte past it at most.
    bool open(const std::string &path, uint64_t max_bytes);
    bool is_open() const { return m_fd >= 0; }
    void close();

    // Reads what is left of the file into out; on a refusal out is empty.
    bool read_all(std::string &out);
    // The next part of the file, at most max_bytes (at least 1) of it, into
    // out: for copies that go through in pieces. False at the end of the
    // file (status() OK, out empty) or on a refusal (TOO_LARGE or
    // READ_FAILED).
    bool read_some(std::string &out, size_t max_bytes);
    // The next line, without its line feed; false at the end of the file
    // (status() OK) or on a refusal (a line longer than max_line: status()
    // LINE_TOO_LONG, TOO_LARGE or READ_FAILED). A last line without a line
    // feed is a line.
    bool read_line(std::string &line, size_t max_line);
    // The number of the line read_line answered last, from 1.
    uint64_t line_number() const { return m_line; }
    // The bytes taken from the file so far (at most the bound plus one).
    uint64_t bytes_read() const { return m_bytes_read; }

    STATUS status() const { return m_status; }
    // The system's errno behind a NOT_FOUND or READ_FAILED refusal; 0 when
    // there is none.
    int system_error() const { return m_errno; }
    // What went wrong, naming the file; empty while all is well.
    std::string error_text() const;
    const std::string &path() const { return m_path; }
    // The size the file system stated at open.
    uint64_t stated_size() const { return m_size; }
    // The file's identity, so that one file reached under two names (a
    // link) is known as one.
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }

private:
    bool refuse(STATUS status, int error = 0);
    // False, with the status set, when no read may be made.
    bool may_read();
    // Fills the read buffer; false at the end or on a refusal.
    bool fill();

    int m_fd = -1;
    std::string m_path;
    STATUS m_status = OK;
    int m_errno = 0;
    uint64_t m_max_bytes = 0;
    uint64_t m_bytes_read = 0;
    size_t m_max_line = 0;
    uint64_t m_size = 0;
    uint64_t m_line = 0;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    std::unique_ptr<char[]> m_buffer;
    size_t m_begin = 0;
    size_t m_end = 0;
};

// The whole file at path into out, when it is a regular file of at most
// max_bytes; otherwise false with *error (when given) naming the file.
bool fio_read_input_file(const std::string &path, uint64_t max_bytes, std::string &out,
                         std::string *error = nullptr);
