#pragma once
// The suite's file streams: standard file streams that open the absolute
// form of a narrow path. Unlike the standard open, opening a stream that
// already holds a file changes nothing (the stream stays on its old file and
// keeps its state), so a helper may open "if not yet open" without checking.
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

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

// Renames from to to, as std::filesystem::rename (ec says why it failed).
// A large file that to named before is let go of on a thread of its own, so
// that the file system frees its blocks off the caller's thread; the new
// file is in place when the call returns. Every writer that replaces a file
// through a temporary one renames it so.
void fio_rename_replacing(const std::filesystem::path &from, const std::filesystem::path &to, std::error_code &ec);

// An output file stream that writes the whole file under a temporary name
// beside the path ("<path>.tmp") and renames it into place on commit, so
// that readers see the old file or the complete new one. A stream destroyed
// without a commit removes the temporary file and leaves the old file alone.
class FIO_REPLACING_OFSTREAM : public std::ofstream
{
public:
    FIO_REPLACING_OFSTREAM() = default;
    ~FIO_REPLACING_OFSTREAM() override;
    FIO_REPLACING_OFSTREAM(const FIO_REPLACING_OFSTREAM &) = delete;
    FIO_REPLACING_OFSTREAM &operator=(const FIO_REPLACING_OFSTREAM &) = delete;

    // Opens the temporary file (truncating one left behind); a failed open
    // sets the fail bit.
    void open_replacing(const std::string &path);
    // Closes the temporary file and renames it over the path; false (and the
    // temporary file removed) when any write, the close or the rename
    // failed, or when nothing was opened.
    bool commit();
    // Drops what was written: closes and removes the temporary file.
    void discard();

private:
    std::string m_path;
    std::string m_temp;
};
