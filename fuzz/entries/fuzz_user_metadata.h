#pragma once
// A user metadata configuration file: the bytes as its text, read into
// (source, destination) pairs and every token classified as the metadata
// writer does. Each pair's tokens are non-empty, hold no comment and no line
// end, and there is at most one pair or warning per line.
#include <algorithm>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "khd_metadata_writer_internal.h"
#include "noticeboard/noticeboard.h"

inline int kvfuzz_user_metadata(const uint8_t *data, size_t size)
{
    const std::string text = kvfuzz::bytes(data, size);
    std::istringstream in(text);
    MSG_W post;
    const KHD_METADATA_WRITER::USER_METADATA_PAIRS pairs = khd_read_user_metadata_configuration(in, post);
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    FUZZ_CHECK(pairs.size() + post.get_num_submsg() <= lines);
    for (const auto &[source, destination] : pairs)
    {
        for (const std::string *token : {&source, &destination})
        {
            FUZZ_CHECK(!token->empty());
            FUZZ_CHECK(token->find_first_of("#\n") == std::string::npos);
            (void)KHD_METADATA_STATE::matches_user_metadata_file(*token);
            (void)KHD_METADATA_STATE::matches_user_metadata_directory(*token);
            (void)KHD_METADATA_STATE::matches_user_metadata_path_illegal(*token);
        }
    }
    return 0;
}
