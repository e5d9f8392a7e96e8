#include "kpr_msg.h"

#include <cstdarg>

MSG_E *new_EKPR_PRESERVED_PR_COTS_FUSA_PARTITION_MISSING_WIRELUT(const std::string &kind,
                                                                const std::string &partition)
{
    MSG_E *msg = new MSG_E(nullptr);
    msg->fill_args("Preserved %1!s! partition '%2!s!' is missing one or more wire LUT(s). Ensure that the given "
                   "partition is marked as a %1!s! partition during initial "
                   "compilation./EKPR_PRESERVED_PR_COTS_FUSA_PARTITION_MISSING_WIRELUT",
                   kind.c_str(), partition.c_str());
    msg->set_id(20836);
    return msg;
}

MSG_E *new_EKPR_PR_POF_TOTAL_PR_PARTITION_COUNT_EXCEEDED(int32_t count, int32_t limit)
{
    MSG_E *msg = new MSG_E(nullptr);
    msg->fill_args("There are \"%1!d!\" Partial Reconfiguration partitions in total. Bitstream verification does "
                   "not support more than \"%2!d!\" Partial Reconfiguration partitions in a "
                   "design./EKPR_PR_POF_TOTAL_PR_PARTITION_COUNT_EXCEEDED",
                   count, limit);
    msg->set_id(21857);
    return msg;
}

MSG_E *new_EKPR_PR_POF_SIBLING_PARTITION_COUNT_EXCEEDED(int32_t count, const std::string &region, int32_t limit)
{
    MSG_E *msg = new MSG_E(nullptr);
    msg->fill_args("There are \"%1!d!\" partial reconfiguration partitions under \"%2!s!\". Bitstream "
                   "verification does not support more than \"%3!d!\" partial reconfiguration "
                   "partitions./EKPR_PR_POF_SIBLING_PARTITION_COUNT_EXCEEDED",
                   count, region.c_str(), limit);
    msg->set_id(20863);
    return msg;
}

MSG_E *new_EKPR_PR_POF_PARTITION_DEPTH_EXCEEDED(int32_t levels, int32_t limit)
{
    MSG_E *msg = new MSG_E(nullptr);
    msg->fill_args("There are \"%1!d!\" levels of partial reconfiguration partitions. Bitstream verification "
                   "does not support more than \"%2!d!\" levels./EKPR_PR_POF_PARTITION_DEPTH_EXCEEDED",
                   levels, limit);
    msg->set_id(20864);
    return msg;
}

MSG_E *new_EKPR_ILLEGAL_HEX_OPTION_TEXT(const std::string &text, const std::string &expected)
{
    MSG_E *msg = new MSG_E(nullptr);
    msg->fill_args("Illegal hexadecimal value \"%1!s!\" in the partition settings: expected %2!s!./"
                   "EKPR_ILLEGAL_HEX_OPTION_TEXT",
                   text.c_str(), expected.c_str());
    msg->set_id(20865);
    return msg;
}

bool kpr_post_and_delete(MSG_POST *msg, MSG_REPORT *report)
{
    msg->set_report(report);
    const bool shown = msg->post();
    delete msg;
    return shown;
}

int kpr_print_debug(MSG_D_LEVEL level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = msg_local_vdebug("KPR", level, format, args);
    va_end(args);
    return result;
}
