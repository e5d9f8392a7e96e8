// Helpers over the generated option records.
#include "bitsettings/bitsettings.h"

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include "bitsettings/bitsettings.pb.h"

// Returns the text by value, so it stays usable after the record is gone.
std::string pb_options_text(const PB::OPTIONS &options)
{
    std::string text;
    google::protobuf::TextFormat::PrintToString(options, &text);
    return text;
}

bool pb_options_equal(const PB::OPTIONS &a, const PB::OPTIONS &b)
{
    // Presence counts as well as value: a field set to false differs from the same field left
    // unset.
    return google::protobuf::util::MessageDifferencer::Equals(a, b);
}
