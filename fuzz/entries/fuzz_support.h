#pragma once
// What every fuzz entry shares: a private temporary folder for the files a
// reader takes by path, and the check that stops at a broken promise. The
// entries are header only so that the harnesses (fuzzing build) and the
// regression replays (normal test binaries) run the very same code.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// A violated expectation: the fuzzer records the input, a replay test dies.
#define FUZZ_CHECK(cond)                                                                  \
    do                                                                                    \
    {                                                                                     \
        if (!(cond))                                                                      \
        {                                                                                 \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)

namespace kvfuzz
{
inline std::string bytes(const uint8_t *data, size_t size)
{
    return std::string(reinterpret_cast<const char *>(data), size);
}

inline void write_file(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A fresh folder below the system's temporary folder, removed with the
// object. Each entry checks that the reader wrote nothing beside it: the
// parent holding the folder must list only the folder itself.
class TEMP_DIR
{
public:
    TEMP_DIR()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvfuzz.XXXXXX").string();
        FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
        m_root = pattern;
        m_path = m_root / "work";
        std::filesystem::create_directory(m_path);
    }
    ~TEMP_DIR()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    TEMP_DIR(const TEMP_DIR &) = delete;
    TEMP_DIR &operator=(const TEMP_DIR &) = delete;

    const std::filesystem::path &path() const { return m_path; }
    std::filesystem::path operator/(const std::string &name) const { return m_path / name; }

    // Nothing was created next to the work folder.
    bool untouched_outside() const
    {
        int n = 0;
        for (const auto &e : std::filesystem::directory_iterator(m_root))
        {
            (void)e;
            ++n;
        }
        return n == 1;
    }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_path;
};
} // namespace kvfuzz
