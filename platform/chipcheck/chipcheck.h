#pragma once
// Stand-in of the chip checker: the configuration check of a block-
// configuration chip over the block types it is given. Its own rules: every
// named block type that is not waived is looked up in the chip's device; a
// type the device has is reported with its instance count and the number of
// its attributes left unconfigured (an info), a type the device lacks is
// reported as a warning. Every call is recorded for tests.
#include <string>
#include <vector>

class DBCM_CHIP;

// Message ids of the findings.
enum : unsigned
{
    CHK_MSG_BLOCK_CHECKED = 14801,
    CHK_MSG_BLOCK_NOT_ON_DEVICE = 14802,
};

// Checks the chip's block types named in blocks, in list order, except those
// also named in waived; posts one finding per checked name. A null chip posts
// nothing.
void constra_check_bcm_chip(const DBCM_CHIP *chip, const std::vector<std::string> &blocks,
                            const std::vector<std::string> &waived);

// ---- what the checker was asked (tests) -------------------------------------
struct CHK_RECORDED_CALL
{
    const DBCM_CHIP *chip;
    std::vector<std::string> blocks;
    std::vector<std::string> waived;
};
const std::vector<CHK_RECORDED_CALL> &chk_recorded_calls();
void chk_clear_recorded_calls();
