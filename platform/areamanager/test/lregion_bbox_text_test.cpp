/*
 * Runs the box text parser over a table of good and bad texts and compares both the result flag
 * and the boxes.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "areamanager/lregion_util.h"

namespace
{
TEST(AreaManagerBoxText, GroupsOfFourIntegersBecomeBoxes)
{
    using BOXES = std::vector<KTL::BBOX>;
    struct CASE
    {
        std::string text;
        bool ok;
        BOXES boxes;
    };
    // One bad group spoils the whole text, so the good box before "x 2 3 4" is not returned
    // either. The value 99999999999 does not fit a 32-bit integer.
    const std::vector<CASE> cases = {
        {"", true, {}},
        {"  ", true, {}},
        {"0 0 171 211", true, {KTL::BBOX(0, 0, 171, 211)}},
        {"1 2 3 4; 5 6 7 8", true, {KTL::BBOX(1, 2, 3, 4), KTL::BBOX(5, 6, 7, 8)}},
        {" 1\t2 3 4 ;; 5 6 7 8;", true, {KTL::BBOX(1, 2, 3, 4), KTL::BBOX(5, 6, 7, 8)}},
        // Opposite corners in either order give the same box.
        {"3 4 1 2", true, {KTL::BBOX(1, 2, 3, 4)}},
        {"-2 0 2 1", true, {KTL::BBOX(-2, 0, 2, 1)}},
        {"1 2 3", false, {}},
        {"1 2 3 4 5", false, {}},
        {"1 2 3 4; x 2 3 4", false, {}},
        {"1 2 3 4x", false, {}},
        {"X0_Y0_X3_Y3", false, {}},
        {"0 0 99999999999 1", false, {}},
    };
    for (const CASE &c : cases)
    {
        // The box put in beforehand shows that the output is replaced on success and emptied on
        // failure.
        BOXES boxes = {KTL::BBOX(9, 9, 9, 9)};
        EXPECT_EQ(LREGION::UTIL::get_bboxes(c.text, boxes), c.ok) << c.text;
        EXPECT_EQ(boxes, c.boxes) << c.text;
    }
}
} // namespace
