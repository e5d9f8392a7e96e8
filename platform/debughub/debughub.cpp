#include "debughub/debughub.h"

#include <cstdint>
#include <mutex>
#include <vector>

#include <zlib.h>

#include "pathkit/fio_input.h"

namespace
{
struct DEBUGHUB_STATE
{
    std::mutex mutex;
    std::set<std::string> names;
    std::vector<uint8_t> digest;
};

DEBUGHUB_STATE &debughub_state()
{
    static DEBUGHUB_STATE s_state;
    return s_state;
}

// The largest debug file whose content goes into the digest: the largest the
// programming file can carry (a packet's size field holds 32 bits).
constexpr uint64_t k_max_debug_file_bytes = UINT32_MAX;

// A file's content, read through the one opener of outside files; empty for
// a file that is missing, not a regular file (a FIFO never blocks the digest)
// or larger than a debug file can be.
std::string debughub_file_text(const std::string &path)
{
    std::string text;
    if (!fio_read_input_file(path, k_max_debug_file_bytes, text))
        text.clear();
    return text;
}
} // namespace

void SCI_INSTANCE_BUILDER::get_debug_filenames(std::set<std::string> &names)
{
    DEBUGHUB_STATE &state = debughub_state();
    std::lock_guard<std::mutex> lock(state.mutex);
    names.insert(state.names.begin(), state.names.end());
}

std::string SCI_INSTANCE_BUILDER::get_design_hash(const uint8_t **bytes, size_t *count,
                                                  const std::set<std::string> &names)
{
    DEBUGHUB_STATE &state = debughub_state();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.digest.clear();
    if (!names.empty())
    {
        // Four CRC-32 lanes, each seeded differently, over every name and
        // content in name order.
        for (uint32_t lane = 0; lane < 4; ++lane)
        {
            uLong crc = crc32(0L, Z_NULL, 0);
            const unsigned char seed[1] = {static_cast<unsigned char>(lane)};
            crc = crc32(crc, seed, 1);
            for (const std::string &name : names)
            {
                const std::string text = debughub_file_text(name);
                crc = crc32(crc, reinterpret_cast<const Bytef *>(name.data()), static_cast<uInt>(name.size()));
                crc = crc32(crc, reinterpret_cast<const Bytef *>(text.data()), static_cast<uInt>(text.size()));
            }
            for (int b = 0; b < 4; ++b)
                state.digest.push_back(static_cast<uint8_t>((crc >> (8 * b)) & 0xFFu));
        }
    }
    if (bytes != nullptr)
        *bytes = state.digest.empty() ? nullptr : state.digest.data();
    if (count != nullptr)
        *count = state.digest.size();
    static const char k_digits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : state.digest)
    {
        text += k_digits[byte >> 4];
        text += k_digits[byte & 0x0F];
    }
    return text;
}

void SCI_INSTANCE_BUILDER::add_debug_filename(const std::string &path)
{
    DEBUGHUB_STATE &state = debughub_state();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.names.insert(path);
}

void SCI_INSTANCE_BUILDER::clear_debug_filenames()
{
    DEBUGHUB_STATE &state = debughub_state();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.names.clear();
}
