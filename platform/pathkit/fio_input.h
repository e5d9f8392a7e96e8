#pragma once
// The one opener of outside files: every file a user, a setting or another
// tool names (includes, token, FCL, SOF, key and rule files, archives' lists)
// is opened here. Only regular files are taken (a link to one is followed);
// a FIFO, a device or a folder is refused at once, without blocking, and
// reads stop at the bound their caller gives, so no input can hang a read
// or take unbounded memory. Every refusal names the file.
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
        TOO_LARGE,     // more bytes than the caller's bound
        LINE_TOO_LONG, // a line over the caller's bound
        READ_FAILED,   // the system's read failed
    };

    FIO_INPUT_FILE() = default;
    ~FIO_INPUT_FILE();
    FIO_INPUT_FILE(const FIO_INPUT_FILE &) = delete;
    FIO_INPUT_FILE &operator=(const FIO_INPUT_FILE &) = delete;

    // Opens path for reading; false (status() and error_text() say why)
    // when it is missing or not a regular file.
    bool open(const std::string &path);
    bool is_open() const { return m_fd >= 0; }
    void close();

    // Reads what is left of the file into out when it is at most max_bytes
    // long; TOO_LARGE otherwise (out is then empty): at once when the file
    // states a larger size. The stated size is not trusted beyond that: the
    // read goes to the end of what the file gives, a file that states 0
    // (as /proc files do) too.
    bool read_all(std::string &out, uint64_t max_bytes);
    // The next part of the file, at most max_bytes (at least 1) of it, into
    // out: for copies that go through in pieces. False at the end of the
    // file (status() OK, out empty) or on a failed read (READ_FAILED).
    bool read_some(std::string &out, size_t max_bytes);
    // The next line, without its line feed; false at the end of the file
    // (status() OK) or on a refusal (a line longer than max_line: status()
    // LINE_TOO_LONG, or READ_FAILED). A last line without a line feed is a
    // line.
    bool read_line(std::string &line, size_t max_line);
    // The number of the line read_line answered last, from 1.
    uint64_t line_number() const { return m_line; }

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
    // Fills the read buffer; false at the end or on a failure.
    bool fill();

    int m_fd = -1;
    std::string m_path;
    STATUS m_status = OK;
    int m_errno = 0;
    uint64_t m_bound = 0;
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
