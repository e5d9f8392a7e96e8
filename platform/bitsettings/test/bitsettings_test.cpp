// The option record: every level of the message round-trips through its
// wire form, and set fields stay apart from unset ones.
#include <gtest/gtest.h>

#include "bitsettings/bitsettings.h"
#include "bitsettings/bitsettings.pb.h"

// Fills nested messages and repeated entries, serializes the record, parses the bytes into a
// second record and compares the two, then changes one field to show that the comparison can fail.
TEST(BitsettingsOptions, RecordRoundTripsThroughItsWireForm)
{
    PB::OPTIONS options;
    PB::OPTIONS_DEVICE *device = options.mutable_device();
    device->set_configuration_scheme(2);
    device->set_device_init_clock_hz(25000000);
    // An explicit false, so that the checks below can tell a stored false from a field nobody set.
    device->set_run_config_cpu_from_int_osc(false);
    device->set_design_kky("key.kky");
    PB::OPTIONS_SDM *sdm = device->mutable_sdm();
    sdm->set_mailbox_feature("abort;");
    sdm->add_pinmux()->set_usage("AS_DATA0");
    PB::OPTIONS_GPIO *gpio = sdm->add_gpio();
    gpio->set_enabled(true);
    gpio->set_usage("USER_RESET");
    PB::OPTIONS_POWER_MANAGEMENT *power = sdm->mutable_power_management();
    power->mutable_direct_format()->set_m(-3);
    power->add_slave_address()->set_slave_address(0x47);
    device->mutable_hps()->set_hps_wachdog_expiration(1);
    device->mutable_fuse()->set_force_sdm_clock_to_int_osc(3);
    device->mutable_anti_tamper()->set_enable_self_kill_voltage_tamper(true);
    device->mutable_attestation()->set_rim_uri_suffix("x");
    options.add_sectors()->set_vantel_type("t");
    options.add_features()->set_name("SOF FEATURE TRACKING");
    options.add_prpof_id()->set_rid(7);

    std::string wire;
    // ASSERT ends the test here on failure, since the checks below need a complete wire string and
    // a parsed record.
    ASSERT_TRUE(options.SerializeToString(&wire));
    PB::OPTIONS back;
    ASSERT_TRUE(back.ParseFromString(wire));
    EXPECT_TRUE(pb_options_equal(back, options));
    EXPECT_TRUE(back.device().has_run_config_cpu_from_int_osc());
    EXPECT_FALSE(back.device().has_asic_prototyping());
    EXPECT_NE(pb_options_text(back).find("hps_wachdog_expiration: 1"), std::string::npos);

    // After this the flag is absent in one record and set to false in the other, which has to
    // count as a difference.
    back.mutable_device()->clear_run_config_cpu_from_int_osc();
    EXPECT_FALSE(pb_options_equal(back, options));
}
