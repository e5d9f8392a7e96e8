// Helpers over the generated hand-off records.
#include "socdata/socdata.h"

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include "socdata/socdata.pb.h"

std::string pb_handoff_text(const PB::HANDOFF_HPS &record)
{
    std::string text;
    google::protobuf::TextFormat::PrintToString(record, &text);
    return text;
}

bool pb_handoff_equal(const PB::HANDOFF_HPS &a, const PB::HANDOFF_HPS &b)
{
    // Equals also compares presence: where a field tracks it, a field set to its default value
    // differs from the same field left unset.
    return google::protobuf::util::MessageDifferencer::Equals(a, b);
}
