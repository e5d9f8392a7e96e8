/*
 * Looks up each requested block type in a chip's device and posts an info or a warning for it,
 * keeping a record of every call. The record is a function-local static that grows until
 * chk_clear_recorded_calls() empties it, so a test that counts calls has to clear it first.
 */
#include "chipcheck/chipcheck.h"

#include <algorithm>

#include "blocksettings/blocksettings.h"
#include "noticeboard/noticeboard.h"

namespace
{
std::vector<CHK_RECORDED_CALL> &calls()
{
    static std::vector<CHK_RECORDED_CALL> s_calls;
    return s_calls;
}

int unconfigured_attributes(const DBCM_BLOCK_INFO &block)
{
    return static_cast<int>(std::count_if(block.attributes.begin(), block.attributes.end(),
                                          [](const auto &attribute) { return attribute.second.empty(); }));
}
} // namespace

void constra_check_bcm_chip(const DBCM_CHIP *chip, const std::vector<std::string> &blocks,
                            const std::vector<std::string> &waived)
{
    // Recorded before the null test, so calls with a null chip show up in the record too.
    calls().push_back({chip, blocks, waived});
    if (chip == nullptr)
        return;
    for (const std::string &name : blocks)
    {
        // Waiving comes before the lookup, so a waived type that the device lacks gives no warning
        // either.
        if (std::find(waived.begin(), waived.end(), name) != waived.end())
            continue;
        if (const DBCM_BLOCK_INFO *block = chip->get_device()->find_block(name))
            msg_post_new(new MSG_I(), CHK_MSG_BLOCK_CHECKED,
                         "Configuration check of block type %1!s!: %2!d! instances, %3!d! attributes not "
                         "configured/ICHK_BLOCK_CHECKED",
                         name.c_str(), block->instances, unconfigured_attributes(*block));
        else
            msg_post_new(new MSG_W(), CHK_MSG_BLOCK_NOT_ON_DEVICE,
                         "Configuration check: block type %1!s! is not on the device/WCHK_BLOCK_NOT_ON_DEVICE",
                         name.c_str());
    }
}

const std::vector<CHK_RECORDED_CALL> &chk_recorded_calls()
{
    return calls();
}

void chk_clear_recorded_calls()
{
    calls().clear();
}
