#pragma once
// Writes a whole buffer to an open file descriptor, going on after an
// interrupted write; closes the descriptor. True when every byte went out
// and the close succeeded.
#include <unistd.h>

#include <cerrno>
#include <string>

inline bool kdb_write_and_close(int fd, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0 && done == bytes.size();
}
