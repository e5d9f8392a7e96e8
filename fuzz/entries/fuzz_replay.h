#pragma once
// Replays a harness's seeds and every input it once failed on through its
// entry, without a fuzzing engine: the normal tests keep those inputs fixed.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kvfuzz
{
// Files of fuzz/corpus/<harness>/ and fuzz/regressions/<harness>/, sorted.
inline std::vector<std::filesystem::path> replay_inputs(const std::string &harness)
{
    const char *source = std::getenv("KORVANE_SOURCE_DIR");
    std::vector<std::filesystem::path> out;
    if (source == nullptr)
        return out;
    for (const char *kind : {"corpus", "regressions"})
    {
        const std::filesystem::path dir = std::filesystem::path(source) / "fuzz" / kind / harness;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_regular_file())
                out.push_back(it->path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Runs the entry on every input; answers how many ran.
template <typename ENTRY>
size_t replay(const std::string &harness, ENTRY entry)
{
    size_t n = 0;
    for (const std::filesystem::path &p : replay_inputs(harness))
    {
        std::ifstream in(p, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        entry(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
        ++n;
    }
    return n;
}
} // namespace kvfuzz
