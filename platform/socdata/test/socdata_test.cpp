// The hand-off record: every member round-trips through its wire form, the
// equality sees a changed member, and the text form names the members.
#include <gtest/gtest.h>

#include "socdata/socdata.h"
#include "socdata/socdata.pb.h"

TEST(SocdataHandoff, RecordRoundTripsThroughItsWireForm)
{
    PB::HANDOFF_HPS record;
    PB::HANDOFF_HPS_CLOCKS *clock = record.add_clocks();
    clock->set_clcok_name("mpu");
    clock->set_clock_hz(1200000000u);
    PB::HANDOFF_HPS_PERIPHERALS *peripheral = record.add_peripherals();
    peripheral->set_peri_name("uart0");
    // Set to false on purpose: an explicit false must arrive as a present field, which has_used
    // checks below.
    peripheral->set_used(false);
    record.add_pinmux_select()->set_value(9);
    PB::HANDOFF_HPS_PINMUX_CONTROL *control = record.add_pinmux_control();
    control->set_ctl_value_1(3);
    control->set_ctl_flag_4(true);
    // All 32 bits set, so a narrower or signed field would not bring the value back unchanged.
    control->set_ctl_value_7(0xFFFFFFFFu);
    PB::HANDOFF_HPS_IO_DELAY *delay = record.add_io_delay();
    delay->set_input_val(5);
    delay->set_output_val(7);
    PB::HANDOFF_HPS_REG *reg = record.add_reg();
    reg->set_reg_name("m.pllm.mdiv");
    reg->set_reg_value(0x80000000u);
    // The length of 6 is given because the bytes hold a NUL; built from the bare literal, the
    // string would end after BOOT.
    record.mutable_device()->set_handoff_binary(std::string("BOOT\0\n", 6));

    std::string wire;
    ASSERT_TRUE(record.SerializeToString(&wire));
    PB::HANDOFF_HPS back;
    ASSERT_TRUE(back.ParseFromString(wire));
    EXPECT_TRUE(pb_handoff_equal(back, record));
    EXPECT_TRUE(back.peripherals(0).has_used());
    // This flag was left unset while ctl_flag_4 was set, so parsing must not make it present.
    EXPECT_FALSE(back.pinmux_control(0).has_ctl_flag_1());
    EXPECT_EQ(back.device().handoff_binary().size(), 6u);
    EXPECT_NE(pb_handoff_text(back).find("clcok_name: \"mpu\""), std::string::npos);

    // One nested value goes from 7 to 8, which must be enough to break equality.
    back.mutable_io_delay(0)->set_output_val(8);
    EXPECT_FALSE(pb_handoff_equal(back, record));
}
