#pragma once
// The suite's file streams: standard file streams that open the absolute
// form of a narrow path. Unlike the standard open, opening a stream that
// already holds a file changes nothing (the stream stays on its old file and
// keeps its state), so a helper may open "if not yet open" without checking.
// And the output stream over the replacing writer (pathkit.h), for writers
// that format with operator<<.
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "pathkit/pathkit.h"

class FIO_OFSTREAM : public std::ofstream
{
public:
    FIO_OFSTREAM() = default;
    explicit FIO_OFSTREAM(const std::string &path, std::ios_base::openmode mode = std::ios_base::out)
    {
        open(path, mode);
    }
    // The output bit is always added to the mode. A failed open sets the
    // fail bit; a successful one clears the state.
    void open(const std::string &path, std::ios_base::openmode mode = std::ios_base::out);
    void open(const char *path, std::ios_base::openmode mode = std::ios_base::out)
    {
        open(std::string(path ? path : ""), mode);
    }
    void open(const std::filesystem::path &path, std::ios_base::openmode mode = std::ios_base::out)
    {
        open(path.string(), mode);
    }
};

class FIO_IFSTREAM : public std::ifstream
{
public:
    FIO_IFSTREAM() = default;
    explicit FIO_IFSTREAM(const std::string &path, std::ios_base::openmode mode = std::ios_base::in)
    {
        open(path, mode);
    }
    // As FIO_OFSTREAM::open, with the input bit.
    void open(const std::string &path, std::ios_base::openmode mode = std::ios_base::in);
    void open(const char *path, std::ios_base::openmode mode = std::ios_base::in)
    {
        open(std::string(path ? path : ""), mode);
    }
    void open(const std::filesystem::path &path, std::ios_base::openmode mode = std::ios_base::in)
    {
        open(path.string(), mode);
    }
};

// An output stream over FIO_REPLACING_FILE, for writers that format with
// operator<<. A stream destroyed without a commit removes its temporary file
// and leaves the old file alone.
class FIO_REPLACING_OFSTREAM : public std::ostream
{
public:
    FIO_REPLACING_OFSTREAM();
    ~FIO_REPLACING_OFSTREAM() override;
    FIO_REPLACING_OFSTREAM(const FIO_REPLACING_OFSTREAM &) = delete;
    FIO_REPLACING_OFSTREAM &operator=(const FIO_REPLACING_OFSTREAM &) = delete;

    // Opens the temporary file; a failed open sets the fail bit.
    void open_replacing(const std::string &path);
    // Flushes and commits; false when any write, the sync, the close or
    // the rename failed, or when nothing was opened.
    bool commit();
    // Drops what was written: closes and removes the temporary file.
    void discard();
    const FIO_REPLACING_FILE &file() const { return m_file; }

private:
    class BUFFER : public std::streambuf
    {
    public:
        explicit BUFFER(FIO_REPLACING_FILE &file);
        bool flush_out();
        // Forgets what is held, writing nothing.
        void drop();

    protected:
        int_type overflow(int_type ch) override;
        std::streamsize xsputn(const char *data, std::streamsize size) override;
        int sync() override { return flush_out() ? 0 : -1; }

    private:
        FIO_REPLACING_FILE &m_file;
        std::unique_ptr<char[]> m_room;
    };
    FIO_REPLACING_FILE m_file;
    BUFFER m_buffer;
};
