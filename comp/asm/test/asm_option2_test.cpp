// The SDM option record: the device fields and their tables, the required
// features, the pin mux, power management, HPS and SEU options, the stored
// section and its callbacks.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "asm_option2_fixture.h"
#include "asm_option2.h"
#include "bitsettings/bitsettings.h"
#include "bitsettings/bitsettings.pb.h"
#include "blocksettings/blocksettings.h"
#include "khd_partition_sys.h"
#include "partloader/partloader.h"
#include "routinggraph/dygr_clock_sector_exclusions.h"
#include "partcatalog/partcatalog.h"
#include "partcatalog/partcatalog_sdm_traits.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook_revision_files.h"
#include "templatekit/templatekit.h"

namespace
{
// The 17 pins, "NA" except those given.
std::vector<std::string> pins_with(const std::vector<std::pair<int, std::string>> &used)
{
    // The index is the SDM IO number, 0 to 16. The entries are written without a range check, so a
    // row must not name a higher pin.
    std::vector<std::string> pins(17, "NA");
    for (const auto &[io, usage] : used)
        pins[static_cast<size_t>(io)] = usage;
    return pins;
}

// The pins that a build without assignments places, the same as entries 2, 4 and 5 of the pinmux
// list in the default record. Many rows below expect them unchanged, since the scheme's pins are
// placed whatever else is assigned.
const std::vector<std::pair<int, std::string>> k_as_x1 = {{2, "AS_CLK"}, {4, "AS_DATA0"}, {5, "AS_nCSO0"}};

// The default record of a part without VID on a device without the clock,
// scheme and reset-pin traits.
const char *const k_default_record = R"(device {
  configuration_scheme: 0
  device_init_clock_hz: 25000000
  active_serial_clock_hz: 100000000
  jtag_user_code: 0
  test_burnin_argument0: 0
  test_burnin_argument1: 0
  test_burnin_mode: false
  asic_prototyping: false
  enable_no_fxpi_initialization_flow: false
  run_config_cpu_from_int_osc: false
  cvp_capable: false
  enable_pr_pof_id: true
  use_alias_level_one: false
  enable_orv10_attestation_commands: false
  sdm {
    ed_crc_divisor: 0
    seu_min_interval: 10000
    rsu_max_retry_count: 1
    encryption_update_ratio: 0
    seu_enable: false
    seu_auto_correction_enable: false
    seu_fault_injection: false
    encryption: false
    cnoc_scrambling: false
    encryption_key_select: 0
    mailbox_feature: ""
    power_management {
      version: 1
      voltage_stable_delay_millis: 10
      fpga_release_delay_millis: 10
      initial_delay_millis: 0
      page_command_payload: 255
      vout_reading_err_margin: 8
      linear_format_n: 0
      mode: 0
      bus_speed_mode_khz: 0
      slave_device_type: 0
      vout_format: 0
      voltage_unit: 0
      vid_mode: 0
      vid_enable: false
      page_command_enable: false
      direct_format {
        m: 0
        b: 0
        r: 0
      }
      slave_address {
        slave_address: 0
      }
      slave_address {
        slave_address: 0
      }
      slave_address {
        slave_address: 0
      }
      slave_address {
        slave_address: 0
      }
      slave_address {
        slave_address: 0
      }
      slave_address {
        slave_address: 0
      }
      slave_address {
        slave_address: 0
      }
      slave_address {
        slave_address: 0
      }
    }
    pinmux {
      usage: "NA"
    }
    pinmux {
      usage: "NA"
    }
    pinmux {
      usage: "AS_CLK"
    }
    pinmux {
      usage: "NA"
    }
    pinmux {
      usage: "AS_DATA0"
    }
    pinmux {
      usage: "AS_nCSO0"
    }
    pinmux {
      usage: "NA"
    }
    pinmux {
      usage: "NA"
    }
    pinmux {
      usage: "NA"
    }
    pinmux {
      usage: "NA"
    }
    pinmux {
      usage: "NA"
    }
    pinmux {
      usage: "NA"
    }
    pinmux {
      usage: "NA"
    }
    pinmux {
      usage: "NA"
    }
    pinmux {
      usage: "NA"
    }
    pinmux {
      usage: "NA"
    }
    pinmux {
      usage: "NA"
    }
  }
  hps {
    hps_present: false
    hps_ddr_present: false
    allow_hps_debug_wo_certificate: false
    config_order: 1
    hps_dap_split_mode: 0
    hps_ddr_mode: 0
    hps_ddr_data_rate: 0
    hps_warm_reset_pin_mode: 0
    hps_cold_reset_pin_mode: 0
    hps_wachdog_expiration: 1
  }
  fuse {
    disable_jtag: 0
    disable_hps_debug: 0
    disable_virtual_efuses: 0
    lock_security_efuses: 0
    disable_encryption_key_in_efuses: 0
    disable_encryption_key_in_bbram: 0
    disable_puf_wrapped_encryption_key: 0
    force_encryption_key_update: 0
    force_sdm_clock_to_int_osc: 0
  }
  anti_tamper {
    response: 0
    enable_fpga_tamper_detection: false
    enable_frequency_detection: false
    enable_temperature_detection: false
    enable_vccl_voltage_detection: false
    enable_vccl_sdm_voltage_detection: false
    enable_self_kill_fpga_tamper: false
    enable_self_kill_frequency_tamper: false
    enable_self_kill_temperature_tamper: false
    enable_self_kill_voltage_tamper: false
    frequency_range_detection_in_percentage: 35
    voltage_range_detection_in_percentage: 15
    temperature_detection_lower_value: -128
    temperature_detection_upper_value: 127
  }
  attestation {
    tcb_info_vendor: ""
    tcb_info_model: ""
    crl_distribution_point: ""
    rim_uri_prefix: ""
    rim_uri_suffix: ""
    sub_alt_name_manufacturer: ""
    sub_alt_name_product: ""
  }
}
)";
// Kept apart from the record because the tile entries, which differ between families, are printed
// between the two. Feature 0 is there even when nothing is assigned.
const char *const k_default_features = R"(features {
  id: 0
  name: "SOF FEATURE TRACKING"
}
)";

// The six unpowered tile entries of a design that uses no tile, with the
// device's tile types by position.
std::string unused_tiles(const std::vector<std::string> &types)
{
    // The position in types is 2 * x0 + x1, so types[2] belongs to x0 = 1, x1 = 0. The caller must
    // give six entries, with an empty string where the device has no tile.
    std::string text;
    size_t i = 0;
    for (int x0 = 0; x0 <= 2; ++x0)
    {
        for (int x1 = 0; x1 <= 1; ++x1, ++i)
        {
            const std::string &type = types[i];
            // A place without a tile still gets its entry, with vantel_presence false and an empty
            // type. Field order, indents and line ends must be those of the printed record, as the
            // texts are compared whole.
            text += "sectors {\n  type: 1\n  vantel_state: 1\n  vantel_compatibility: 0\n  x0: " + std::to_string(x0) +
                    "\n  x1: " + std::to_string(x1) + "\n  cvp_enable: false\n  vantel_presence: " +
                    (type.empty() ? "false" : "true") + "\n  vantel_type: \"" + type + "\"\n}\n";
        }
    }
    return text;
}
} // namespace

TEST(AsmOption2, WithoutAssignmentsTheRecordHoldsEveryDefault)
{
    // The types are listed in the order (0,0), (0,1), (1,0), (1,1), (2,0), (2,1). Pellish thus has
    // no tile at (1,1) and (2,1), Sarndel none at (2,0) and (2,1).
    const std::vector<std::pair<const char *, std::vector<std::string>>> families = {
        {"Sarndel", {"z1429a", "z1429a", "z1429a", "z1429a", "", ""}},
        {"Pellish", {"z1577b", "z1577a", "z1577a", "", "z1577bx", ""}},
    };
    for (const auto &[family, tiles] : families)
    {
        SCOPED_TRACE(family);
        OPTION2_FIXTURE f(family);
        EXPECT_TRUE(f.build());
        // The complete text is compared, so a changed default or a newly printed field fails here
        // first and has to be entered in the literal above.
        EXPECT_EQ(asm_sdm_option_text(f.options), k_default_record + unused_tiles(tiles) + k_default_features);
        EXPECT_TRUE(f.posted().empty());
        // What was built is what chip 0 keeps.
        EXPECT_TRUE(pb_options_equal(f.stored(), f.options));
    }
}

TEST(AsmOption2, ClockAndSchemeTables)
{
    struct ROW
    {
        const char *name;
        const char *family;
        // Numbers of the device traits switched on for the row; the same assignment can pass or
        // fail depending on them.
        std::vector<int> device_traits;
        std::vector<SETTING> settings;
        int scheme;
        uint32_t init_hz;
        uint32_t as_hz;
        std::vector<std::pair<int, std::string>> pins;
        // Compared in order. It also decides the expected build result, where 22302 is the one
        // number here that does not make the build fail.
        std::vector<uint32_t> messages;
    };
    // Eight data lines with clock, ready and valid, eleven pins in all. Shared by the row that
    // assigns AXST x8 and the row where the device forces it.
    const std::vector<std::pair<int, std::string>> axst = {
        {1, "AXSTx8_DATA2"}, {2, "AXSTx8_DATA0"},  {3, "AXSTx8_DATA3"},  {4, "AXSTx8_DATA1"},
        {6, "AXSTx8_DATA4"}, {8, "AXSTx8_READY"},  {10, "AXSTx8_DATA7"}, {11, "AXSTx8_VALID"},
        {13, "AXSTx8_DATA5"}, {14, "AXSTx8_CLK"}, {15, "AXSTx8_DATA6"}};
    // An internal oscillator gives an init clock of 0 and raises the default active serial clock
    // from 100 to 115 MHz, but an assigned 50 MHz still wins. 166 MHz on Sarndel without trait 58
    // is stored as 0 with 22288. In the last row trait 60 fixes the scheme: Active Serial x1 is
    // assigned in memory only, so the record gets scheme 2 and the AXST x8 pins with the warning
    // 22302.
    const std::vector<ROW> rows = {
        {"internal oscillator", "Sarndel", {}, {{769, "Internal Oscillator"}}, 0, 0, 115000000, k_as_x1, {}},
        {"internal oscillator, clock set", "Sarndel", {}, {{769, "Internal Oscillator"}, {1101, "50 MHz"}}, 0, 0,
         50000000, k_as_x1, {}},
        {"init clock 125", "Sarndel", {}, {{769, "125 MHz"}, {1101, "133 MHz"}}, 0, 125000000, 133000000, k_as_x1, {}},
        {"166 MHz without its trait on 28", "Sarndel", {}, {{1101, "166 MHz"}}, 0, 25000000, 0, k_as_x1, {22288}},
        {"166 MHz with its trait on 28", "Sarndel", {58}, {{1101, "166 MHz"}}, 0, 25000000, 166000000, k_as_x1, {}},
        {"166 MHz on 48", "Pellish", {}, {{1101, "166 MHz"}}, 0, 25000000, 166000000, k_as_x1, {}},
        {"four data lines with the reset pin", "Sarndel", {62}, {{725, "Active Serial x4"}}, 5, 25000000, 100000000,
         {{7, "AS_nCSO2"}, {8, "AS_nCSO3"}, {9, "AS_nCSO1"}, {1, "AS_DATA1"}, {3, "AS_DATA2"}, {6, "AS_DATA3"},
          {2, "AS_CLK"}, {4, "AS_DATA0"}, {5, "AS_nCSO0"}, {15, "AS_RESET"}},
         {}},
        {"AXST x8", "Sarndel", {}, {{725, "AXST x8"}}, 2, 25000000, 100000000, axst, {}},
        {"AXST x16 on 28 places nothing", "Sarndel", {}, {{725, "AXST x16"}}, 3, 25000000, 100000000, {}, {}},
        {"AXST x32 on 48", "Pellish", {}, {{725, "AXST x32"}}, 4, 25000000, 100000000, {{8, "AXSTx8_READY"}}, {}},
        {"fixed scheme, in no settings file", "Pellish", {60}, {{725, "Active Serial x1"}}, 2, 25000000, 100000000,
         axst, {22302}},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        OPTION2_FIXTURE f(row.family);
        // Traits have to be on the device before the build, which picks the scheme and the allowed
        // clocks by them.
        for (int trait : row.device_traits)
            dev_set_device_trait(f.device(), trait, true);
        f.set(row.settings);
        const bool built = f.build();
        // An error fails the build, a warning does not.
        EXPECT_EQ(built, row.messages.empty() || row.messages == std::vector<uint32_t>{22302});
        EXPECT_EQ(f.options.device().configuration_scheme(), row.scheme);
        EXPECT_EQ(f.options.device().device_init_clock_hz(), row.init_hz);
        EXPECT_EQ(f.options.device().active_serial_clock_hz(), row.as_hz);
        // The whole list is compared, so a pin the row does not name must read "NA". The x16 row
        // with no pins therefore expects 17 unused ones.
        EXPECT_EQ(f.pins(), pins_with(row.pins));
        EXPECT_EQ(f.posted(), row.messages);
    }
}

TEST(AsmOption2, FixedSchemeAssignedInASettingsFile)
{
    OPTION2_FIXTURE f("Pellish");
    // From here on the scheme is fixed by the device, and an assignment can only agree with it or
    // be reported.
    dev_set_device_trait(f.device(), DEV_DEVICE_TRAIT_AXST_X8_ONLY, true);
    // Another revision's settings file holds the assignment.
    f.dir.add_revision("other", {{"ORVANTAV_CONFIGURATION_SCHEME", "Active Serial x4"}});
    f.set({{725, "Active Serial x4"}});
    // Read before the build because the lock counters keep running; only their growth during this
    // build is compared.
    const int taken = acf_counted_write_locks_taken();
    const int released = acf_counted_write_locks_released();
    // The error fails the build.
    EXPECT_FALSE(f.build());
    // The failed build stores the fixed scheme, not the assigned one.
    EXPECT_EQ(f.options.device().configuration_scheme(), 2);
    ASSERT_EQ(f.posted(), (std::vector<uint32_t>{22258}));
    // The text is compared exactly, including the blank before the full stop.
    EXPECT_EQ(f.find_posted(22258)->text, "The configuration scheme Active Serial x4 is not supported for this device .");
    // Both revisions' files were read, each under the write lock, once for
    // the scheme and once for the key storage.
    EXPECT_EQ(acf_counted_write_locks_taken() - taken, 4);
    EXPECT_EQ(acf_counted_write_locks_released() - released, 4);
    EXPECT_FALSE(ACF_MANAGER::get_acf_manager()->holds_write_lock());

    // The same value as the fixed scheme: nothing to say.
    msg_clear_recorded();
    // Replaces the value in memory only; the other revision's file still holds Active Serial x4,
    // and that must not bring the error back.
    f.set({{725, "AXST x8"}});
    EXPECT_TRUE(f.build());
    EXPECT_TRUE(f.posted().empty());
}

TEST(AsmOption2, JtagUserCodeIsReadAsHexadecimal)
{
    // Reading stops at the first character that is no hexadecimal digit: "12zz" gives 0x12 and
    // "G1" gives 0. A leading 0x is accepted, and unreadable text is neither reported nor a reason
    // to fail.
    const std::vector<std::pair<std::string, uint32_t>> rows = {
        {"1A2B", 0x1A2B}, {"0x1A2B", 0x1A2B}, {"G1", 0}, {"", 0}, {"12zz", 0x12}};
    for (const auto &[text, code] : rows)
    {
        SCOPED_TRACE(text);
        OPTION2_FIXTURE f("Sarndel");
        f.set({{1313, text}});
        EXPECT_TRUE(f.build());
        EXPECT_EQ(f.options.device().jtag_user_code(), code);
    }
}

TEST(AsmOption2, DeviceFlagsAndTheInternalOscillatorSwitch)
{
    {
    // The inner scope ends this fixture before the second one is set up.
    OPTION2_FIXTURE f("Sarndel");
    f.set_bool(409, true);
    f.set_bool(337, true);
    f.set_bool(1431, true);
    EXPECT_TRUE(f.build());
    EXPECT_TRUE(f.options.device().enable_no_fxpi_initialization_flow());
    EXPECT_TRUE(f.options.device().asic_prototyping());
    EXPECT_TRUE(f.options.device().run_config_cpu_from_int_osc());
    }
    // Assignments of the settings section are read when the name space has
    // none; with its switch off the oscillator flag is left unset.
    OPTION2_FIXTURE g("Sarndel");
    // Sets the option in a section of the flat name space instead of through the fixture's setter,
    // to reach the second place the build looks in.
    g.flat().get_or_create_section(21, "")->set_bool_option(409, true);
    // The switch is on unless turned off: the first part gets its oscillator flag without touching
    // it.
    cfg_set_off("run_config_cpu_from_int_osc");
    g.set_bool(1431, true);
    EXPECT_TRUE(g.build());
    EXPECT_TRUE(g.options.device().enable_no_fxpi_initialization_flow());
    // Asks whether the field was set, not for its value, since an unset field would read as false
    // too.
    EXPECT_FALSE(g.options.device().has_run_config_cpu_from_int_osc());
}

TEST(AsmOption2, MailboxAndUserResetFeaturesComeFromTheLoadedGpioList)
{
    struct ROW
    {
        // Each entry is the enabled flag and the usage text of one GPIO.
        std::vector<std::pair<bool, std::string>> gpio;
        std::string mailbox;
        std::vector<uint32_t> feature_ids;
    };
    // Feature 3 needs "abort" as an item of its own: "x;abort;" has it, while in "noabort;;abort;"
    // neither the longer word nor the item behind the empty one counts. A disabled entry is passed
    // over, and of two mailbox entries the later replaces the earlier, so "abort;" followed by
    // "keep;" leaves no feature 3.
    const std::vector<ROW> rows = {
        {{{true, "mailbox feature: abort;"}}, "abort;", {0, 3}},
        {{{true, "mailbox feature: x;abort;"}}, "x;abort;", {0, 3}},
        {{{true, "mailbox feature: noabort;;abort;"}}, "noabort;;abort;", {0}},
        {{{true, "mailbox feature: "}}, "", {0}},
        {{{false, "mailbox feature: abort;"}, {true, "USER_RESET_PIN"}}, "", {0, 6}},
        {{{true, "mailbox feature: abort;"}, {true, "mailbox feature: keep;"}}, "keep;", {0}},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.mailbox);
        OPTION2_FIXTURE f("Sarndel");
        PB::OPTIONS loaded;
        for (const auto &[enabled, usage] : row.gpio)
        {
            PB::OPTIONS_GPIO *gpio = loaded.mutable_device()->mutable_sdm()->add_gpio();
            gpio->set_enabled(enabled);
            gpio->set_usage(usage);
        }
        // The list must be in the section before the build, which takes the mailbox text and the
        // reset pin from there and not from assignments.
        f.preload(loaded);
        EXPECT_TRUE(f.build());
        EXPECT_EQ(f.options.device().sdm().mailbox_feature(), row.mailbox);
        std::vector<uint32_t> ids;
        for (const auto &feature : f.features())
            ids.push_back(feature.first);
        // The order counts as well: the tracking feature 0 comes first, and the derived ones
        // follow it.
        EXPECT_EQ(ids, row.feature_ids);
        // The GPIO list is only read, and stays in the stored record.
        EXPECT_EQ(f.stored().device().sdm().gpio_size(), static_cast<int>(row.gpio.size()));
        // A fresh object that only loads the section, without building, must give the same answer
        // about the abort feature.
        ASM_OPTION2 again(&f.facade, f.chip(), 0x5u, &DEV_PART_MANAGER::get());
        again.load_vsection();
        // Position 1 is read only when there is a second feature. With {0, 6} the second one is
        // the reset pin, so the answer is false.
        EXPECT_EQ(again.has_mailbox_abort_feature(), row.feature_ids.size() > 1 && row.feature_ids[1] == 3);
    }
}

TEST(AsmOption2, SecurityFeaturesAreAppendedBehindTheLoadedOnes)
{
    using FEATURES = std::vector<std::pair<uint32_t, std::string>>;
    struct ROW
    {
        const char *family;
        FEATURES expected;
    };
    // The loaded features keep their places at the front, and the tracking feature is not added
    // again because id 0 is already there. The families part at the end: id 12 has a different
    // name on each, and only Sarndel gets id 11.
    const std::vector<ROW> rows = {
        {"Pellish",
         {{99, "Earlier"}, {0, "SOF FEATURE TRACKING"}, {2, "Encryption"}, {4, "Encryption Update"},
          {7, "Use Alias Level One"}, {9, "Enable Multi Authority"}, {10, "Attestation table"},
          {12, "Enable anti tamper or attestation PLH"}}},
        {"Sarndel",
         {{99, "Earlier"}, {0, "SOF FEATURE TRACKING"}, {2, "Encryption"}, {4, "Encryption Update"},
          {7, "Use Alias Level One"}, {9, "Enable Multi Authority"}, {10, "Attestation table"},
          {11, "Enable anti tamper"}, {12, "Enable ORV10 Attestation Commands"}}},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.family);
        OPTION2_FIXTURE f(row.family);
        // An earlier stage's record with features of its own.
        PB::OPTIONS loaded;
        // Id 99 is none that the build adds by itself, so finding it afterwards shows that loaded
        // entries are kept.
        PB::OPTIONS_REQUIRED_FEATURE *earlier = loaded.add_features();
        earlier->set_id(99);
        earlier->set_name("Earlier");
        PB::OPTIONS_REQUIRED_FEATURE *tracking = loaded.add_features();
        tracking->set_id(0);
        tracking->set_name("SOF FEATURE TRACKING");
        // This flag comes with the loaded record and not from an assignment; feature 9 follows
        // from it.
        loaded.mutable_device()->set_enable_multi_authority(true);
        f.preload(loaded);
        // Encryption, anti tamper and attestation need the key file and an
        // encryption-capable part.
        f.key_file(48);
        dev_set_part_trait(f.chip()->get_part_enum(), DEV_PART_TRAIT_ENCRYPTION, true);
        f.set_bool(1404, true);
        // Three triggers at once: an update ratio, one attestation string and a tamper response.
        // The string alone is enough to count as attestation data; what it says does not matter.
        f.set({{1406, "3"}, {1443, "x"}, {1422, "Notify and Clear"}});
        f.set_bool(1436, true);
        f.set_bool(1437, true);
        // Anti tamper needs the configuration CPU on the internal oscillator.
        f.set_bool(1431, true);
        EXPECT_TRUE(f.build());
        EXPECT_EQ(f.features(), row.expected);
        // A second build of the same section adds nothing twice.
        EXPECT_TRUE(f.build());
        EXPECT_EQ(f.features(), row.expected);
    }
}

TEST(AsmOption2, FinalChecksOnClockTamperAndDebugAccess)
{
    struct ROW
    {
        const char *name;
        bool int_osc;
        bool response;
        bool frequency_detection;
        bool self_kill_fpga;
        // Only whether this is 0 matters: any other number assigns the debug port to the HPS pins.
        int dap;
        // Kept beside the messages because they do not settle it: 20444 is posted by a build that
        // succeeds.
        bool result;
        std::vector<uint32_t> messages;
    };
    // On the external clock a response alone draws 22432, and frequency detection adds 21654 in
    // front of it. With the internal oscillator both disappear. Self kill without its detection
    // fails with 22433 even on the right clock.
    const std::vector<ROW> rows = {
        {"frequency detection on the external clock", false, true, true, false, 0, false, {21654, 22432}},
        {"anti tamper on the external clock", false, true, false, false, 0, false, {22432}},
        {"both on the internal oscillator", true, true, true, false, 0, true, {}},
        {"self kill without detection", true, true, false, true, 0, false, {22433}},
        {"signed with the HPS debug port open", true, false, false, false, 473, true, {20444}},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        OPTION2_FIXTURE f("Sarndel");
        f.set_bool(1431, row.int_osc);
        if (row.dap != 0)
            f.set({{1402, "HPS Pins"}});
        // Signed: the key file is there.
        f.key_file(48);
        if (row.response)
            f.set({{1422, "Notify"}});
        // Set in each row, on or off, so the rows without detection state that too.
        f.set_bool(1419, row.frequency_detection);
        f.set_bool(1449, row.self_kill_fpga);
        EXPECT_EQ(f.build(), row.result);
        EXPECT_EQ(f.posted(), row.messages);
    }
}

TEST(AsmOption2, PinMuxConflictsAndIllegalPins)
{
    struct ROW
    {
        const char *name;
        std::vector<SETTING> settings;
        bool result;
        std::vector<std::pair<int, std::string>> pins;
        // Full texts and not numbers, because the pin, the function names and the value shown are
        // what the rows differ in.
        std::vector<std::string> messages;
    };
    // The pin number is the run of digits at the end of the value. 16 is the highest accepted; a
    // run too long for an int is held at 2147483647 and so still refused, not wrapped round to a
    // valid pin. "PIN_3" is refused although 3 is in range, because it is no SDM IO. "SDM_IO1x"
    // ends in no digit and is passed over without an error, like an empty value.
    const std::vector<ROW> rows = {
        {"pin 16 is the last", {{731, "SDM_IO16"}}, true, {{2, "AS_CLK"}, {4, "AS_DATA0"}, {5, "AS_nCSO0"},
                                                          {16, "INIT_DONE"}}, {}},
        {"pin 17 is out of range", {{731, "SDM_IO17"}}, false, k_as_x1,
         {"The configuration pin assignment INIT_DONE has invalid value 17."}},
        {"a long run of digits stays above 16", {{731, "SDM_IO99999999999999999999"}}, false, k_as_x1,
         {"The configuration pin assignment INIT_DONE has invalid value 2147483647."}},
        {"a pin that is no SDM IO", {{731, "PIN_3"}}, false, k_as_x1,
         {"The configuration pin assignment INIT_DONE has invalid value 3."}},
        {"no digit at the end places nothing", {{731, "SDM_IO1x"}, {727, ""}}, true, k_as_x1, {}},
        {"two functions on one pin: the later keeps it", {{731, "SDM_IO9"}, {727, "SDM_IO9"}}, false,
         {{2, "AS_CLK"}, {4, "AS_DATA0"}, {5, "AS_nCSO0"}, {9, "INIT_DONE"}},
         {"SDM_IO 9 has conflicting assignments of CONF_DONE and INIT_DONE"}},
        {"a function on a scheme pin", {{727, "SDM_IO5"}}, false, k_as_x1,
         {"SDM_IO 5 has conflicting assignments of CONF_DONE and AS_nCSO0"}},
        {"power pins need a VID part", {{728, "SDM_IO0"}}, true, k_as_x1, {}},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        OPTION2_FIXTURE f("Sarndel");
        f.set(row.settings);
        EXPECT_EQ(f.build(), row.result);
        // After a conflict the pin holds the function named second in the message: INIT_DONE on
        // pin 9, and AS_nCSO0 on pin 5, where the scheme's own pin wins over the assigned one.
        EXPECT_EQ(f.pins(), pins_with(row.pins));
        std::vector<std::string> texts;
        for (const MSG_RECORD &record : msg_recorded())
            texts.push_back(record.text);
        EXPECT_EQ(texts, row.messages);
        // The closing debug line must be there when the build fails and be absent when it
        // succeeds, so both directions are checked.
        EXPECT_EQ(kvtest::has_debug_line("ASM", "SDM option processing failed"), !row.result);
    }
}

TEST(AsmOption2, AFailedBuildStopsTheCompileAndTheNextBuildStartsClean)
{
    OPTION2_FIXTURE f("Sarndel");
    // Pin 2 carries AS_CLK in the default scheme, so this one assignment is enough for a conflict.
    f.set({{727, "SDM_IO2"}});
    // The whole assembler step returns -1 here, and a value of 0 or more once the conflict is
    // gone.
    EXPECT_EQ(f.assemble(), -1);
    // The debug line has its own wording, with two blanks behind the number and quoted names,
    // unlike the posted message.
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "SDM IO 2  has conflicting values of \"CONF_DONE\" and \"AS_CLK\""));
    // The count is static and so outlives the object that built the record. The second run must
    // bring it back to 0, or one failure would spoil the builds after it.
    EXPECT_EQ(ASM_OPTION2::sdm_option_error_count(), 1);
    // The pin list is still written, with the later function on the pin.
    EXPECT_EQ(f.stored().device().sdm().pinmux(2).usage(), "AS_CLK");
    // Taking the assignment away leaves only the scheme's own pins, and nothing else is reset
    // between the two runs.
    f.flat().remove_option(727);
    EXPECT_GE(f.assemble(), 0);
    EXPECT_EQ(ASM_OPTION2::sdm_option_error_count(), 0);
}

TEST(AsmOption2, ALoadedPinListOfAnotherSizeIsAnInternalError)
{
    OPTION2_FIXTURE f("Sarndel");
    PB::OPTIONS loaded;
    // A single entry is neither an empty list nor the full 17. Records loaded without a pin list
    // build normally in the tests above, so only a partly filled one is refused.
    loaded.mutable_device()->mutable_sdm()->add_pinmux()->set_usage("CONF_DONE");
    f.preload(loaded);
    EXPECT_INTERNAL_ERROR(f.build(), "sdm->pinmux_size() == M_SMD_PINMUX");
}

TEST(AsmOption2, SeuOptionsAndTheirMessages)
{
    struct ROW
    {
        const char *name;
        std::vector<SETTING> settings;
        std::vector<std::pair<int, bool>> bools;
        std::vector<uint32_t> messages;
        // The error fails the build, the warnings do not.
        bool built;
    };
    // The first two rows assign the same status pin; only detection, switched on by 1091 in the
    // second, decides whether that is an error.
    const std::vector<ROW> rows = {
        {"status pin without detection", {{733, "SDM_IO3"}}, {}, {19761}, false},
        {"status pin with detection", {{733, "SDM_IO3"}, {802, "500"}}, {{1091, true}}, {}, true},
        {"correction and injection without detection", {}, {{803, true}, {1092, true}}, {19763, 19762}, true},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        OPTION2_FIXTURE f("Sarndel");
        f.set(row.settings);
        for (const auto &[id, on] : row.bools)
            f.set_bool(id, on);
        EXPECT_EQ(f.build(), row.built);
        EXPECT_EQ(f.posted(), row.messages);
    }
    OPTION2_FIXTURE f("Sarndel");
    f.set({{802, "500"}});
    f.set_bool(1091, true);
    f.set_bool(803, true);
    EXPECT_TRUE(f.build());
    // 500 replaces the default interval of 10000.
    EXPECT_EQ(f.options.device().sdm().seu_min_interval(), 500u);
    EXPECT_TRUE(f.options.device().sdm().seu_enable());
    EXPECT_TRUE(f.options.device().sdm().seu_auto_correction_enable());
}

TEST(AsmOption2, HashCallbacksKeepEveryHashInTheStoredSection)
{
    OPTION2_FIXTURE f("Pellish");
    // Uses an object of its own, since the callbacks are called on the builder after its record
    // has been stored.
    ASM_OPTION2 option2(&f.facade, f.chip(), 0x5u, &DEV_PART_MANAGER::get());
    ASSERT_TRUE(option2.build_sdm_option_data());
    // Three calls in a row, read back only afterwards: a callback that wrote its hash over an
    // older copy of the record would lose the ones before it.
    EXPECT_TRUE(option2.add_cvp_hash_into_dbcm("cvp-1"));
    EXPECT_TRUE(option2.add_io_hash_into_dbcm("io-2"));
    EXPECT_TRUE(option2.add_hpio_hash_into_dbcm("hpio-3"));
    const PB::OPTIONS stored = f.stored();
    EXPECT_EQ(stored.device().cvp_hash(), "cvp-1");
    EXPECT_EQ(stored.device().io_hash(), "io-2");
    EXPECT_EQ(stored.device().hpio_hash(), "hpio-3");
    // The pin list is looked at as well, to show that adding hashes leaves the rest of the stored
    // record in place.
    EXPECT_EQ(stored.device().sdm().pinmux_size(), 17);
    // Leading blanks and dots are part of these lines, and they differ between the two callbacks.
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "    CVP_HASH:add_cvp_hash_into_dbcm end"));
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "  IO_HASH:add_io_hash_into_dbcm begin ...."));
}

TEST(AsmOption2, TheDumpShowsTheKeyOnlyAsItsLengthAndDigest)
{
    OPTION2_FIXTURE f("Sarndel");
    cfg_set_on("sdm_dump_option_data");
    gen_set_project_output_directory(f.dir.str());
    PB::OPTIONS loaded;
    // The key comes in with the loaded record and not from a key file, so the dump must hide it
    // whatever its source. It has 14 characters, not 48, and the length shown must follow that.
    loaded.mutable_device()->set_design_kky("top-secret-key");
    f.preload(loaded);
    EXPECT_TRUE(f.build(true));
    std::ifstream in(std::filesystem::path(gen_get_project_output_directory()) / "asm_option_data_dump.txt");
    std::stringstream text;
    text << in.rdbuf();
    // A dump that was not written would pass this search, but not the next one, which needs the
    // digest to be present.
    EXPECT_EQ(text.str().find("top-secret-key"), std::string::npos);
    EXPECT_NE(text.str().find("design_kky: \"<14 bytes, md5 " + ktl_md5_hex("top-secret-key") + ">\""),
              std::string::npos);
    // Restores the global output folder, after the dump has been read through it.
    gen_set_project_output_directory("");
    // The record itself keeps the key.
    EXPECT_EQ(f.stored().device().design_kky(), "top-secret-key");
}

TEST(AsmOption2, ToIntReadsDecimalTextAndNeverThrows)
{
    // A leading blank and a sign are accepted, and reading stops at the first other character, so
    // "+3x" is 3. A number that does not fit gives 0, unlike a pin number, which is held at the
    // largest int. The lowest int still fits and is returned as it is.
    const std::vector<std::pair<std::string, int>> rows = {
        {"", 0}, {"12", 12}, {" -7", -7}, {"+3x", 3}, {"x1", 0}, {"99999999999", 0}, {"-2147483648", INT32_MIN}};
    for (const auto &[text, value] : rows)
        EXPECT_EQ(ASM_OPTION2::to_int(text), value) << text;
}

TEST(AsmOption2, PowerManagementRangesAndTypes)
{
    OPTION2_FIXTURE f("Sarndel");
    // Mixes values that are corrected with values taken as they are. The payload 300 does not fit
    // and becomes 255. Addresses are read as hexadecimal with or without 0x, so "4a" is 0x4A. The
    // linear exponent keeps its sign as -12.
    f.set({{1434, "300"}, {1350, "12"}, {1329, "Other"}, {1324, "2"}, {726, "PMBus Slave"}, {1330, "4a"},
           {1333, "0x21"}, {1339, "Linear Format"}, {1343, "-12"}, {1340, "3"}});
    // The three messages checked at the end do not fail the build.
    EXPECT_TRUE(f.build());
    const PB::OPTIONS_POWER_MANAGEMENT &power = f.options.device().sdm().power_management();
    EXPECT_EQ(power.page_command_payload(), 255u);
    EXPECT_EQ(power.vout_reading_err_margin(), 12u);
    EXPECT_EQ(power.slave_device_type(), 255);
    EXPECT_EQ(power.version(), 1u);
    EXPECT_EQ(power.mode(), 1);
    EXPECT_EQ(power.vout_format(), 2);
    EXPECT_EQ(power.linear_format_n(), -12);
    // The direct coefficient is stored even though the linear format is chosen.
    EXPECT_EQ(power.direct_format().m(), 3);
    // The slave-mode address is entry 0; the others take the digit of their name.
    ASSERT_EQ(power.slave_address_size(), 8);
    EXPECT_EQ(power.slave_address(0).slave_address(), 0x4Au);
    EXPECT_EQ(power.slave_address(2).slave_address(), 0x21u);
    EXPECT_EQ(f.posted(), (std::vector<uint32_t>{22185, 21836, 20961}));
    // The message must show the value as assigned, 300, and not the 255 that replaced it.
    EXPECT_EQ(f.find_posted(21836)->text.find("300") != std::string::npos, true);
}

TEST(AsmOption2, VoltageIdentificationNeedsItsPinsAndAddresses)
{
    struct ROW
    {
        const char *name;
        bool vid_part;
        std::vector<SETTING> settings;
        std::vector<std::string> switches;
        bool vid;
        int mode;
        // Only the labels of the missing settings; the full sentences are put together in the
        // loop. An empty list also fits a build that posts no such message.
        std::vector<std::string> missing;
    };
    const std::vector<SETTING> pins = {{728, "SDM_IO0"}, {729, "SDM_IO1"}};
    // Takes the first list by value, so the shared pin list stays unchanged while each row appends
    // its own settings to a copy.
    auto with = [](std::vector<SETTING> a, const std::vector<SETTING> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The same address in each of the seven options 1331 to 1337. One differing entry would make
    // this an ordinary master setup.
    const std::vector<SETTING> all_3f = {{1331, "3F"}, {1332, "3F"}, {1333, "3F"}, {1334, "3F"},
                                         {1335, "3F"}, {1336, "3F"}, {1337, "3F"}};
    // Three outcomes: mode 0 for a part without VID or with it forced off, 1 for VID in use, and 2
    // for a VID part whose settings do not suffice. Slave mode needs the alert pin as well as
    // clock and data, unless a switch drops that pin. With the bypass, addresses of 3F count as
    // complete though the clock and data pins are still listed as missing; without it they give
    // mode 2 with nothing listed. Forcing off wins over forcing on.
    const std::vector<ROW> rows = {
        {"no VID part", false, {}, {}, false, 0, {}},
        {"slave mode without its alert pin", true, with(pins, {{726, "PMBus Slave"}, {1330, "4A"}}), {}, false, 2,
         {"SDM PWRMGT Alert output"}},
        {"slave mode, alert pin switched off", true, with(pins, {{726, "PMBus Slave"}, {1330, "4A"}}),
         {"force_pwrmgt_alert_pin_off"}, true, 1, {}},
        {"slave mode complete", true, with(pins, {{726, "PMBus Slave"}, {1330, "4A"}, {730, "SDM_IO7"}}), {}, true, 1,
         {}},
        {"master mode needs no alert pin", true, with(pins, {{1331, "10"}}), {}, true, 1, {}},
        {"nothing set", true, {}, {}, false, 2,
         {"SDM PWRMGT SCL output", "SDM PWRMGT SDA output", "PMBus device 0 slave address"}},
        {"direct format without its coefficient", true, with(pins, {{1331, "10"}, {1339, "Direct Format"}}), {}, false,
         2, {"Direct format coefficient m"}},
        {"linear format without its exponent", true, with(pins, {{1331, "10"}, {1339, "Linear Format"}}), {}, false,
         2, {"Linear format n"}},
        {"all 3F with the bypass", true, all_3f, {"bypass_vid_when_pmbus_mode_master_all_slave_address_3f"}, true, 1,
         {"SDM PWRMGT SCL output", "SDM PWRMGT SDA output"}},
        {"all 3F without the bypass", true, with(pins, all_3f), {}, false, 2, {}},
        {"forced on and off", true, with(pins, {{1331, "10"}}), {"force_vid_on", "force_vid_off"}, false, 0, {}},
        {"forced on", false, {}, {"force_vid_on"}, true, 1, {}},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        OPTION2_FIXTURE f("Sarndel");
        // Set both ways, so a part that has the trait by itself cannot upset the rows without VID.
        dev_set_part_trait(f.chip()->get_part_enum(), DEV_PART_TRAIT_VID, row.vid_part);
        f.set(row.settings);
        for (const std::string &name : row.switches)
            cfg_set_on(name);
        // Missing settings turn VID off but do not fail the build, in any of the rows.
        EXPECT_TRUE(f.build());
        const PB::OPTIONS_POWER_MANAGEMENT &power = f.options.device().sdm().power_management();
        EXPECT_EQ(power.vid_enable(), row.vid);
        EXPECT_EQ(power.vid_mode(), row.mode);
        // The missing settings are the sub-messages of one message, which may be absent
        // altogether, hence the null check.
        const MSG_RECORD *incomplete = f.find_posted(19238);
        std::vector<std::string> missing;
        if (incomplete != nullptr)
        {
            for (const MSG_RECORD &sub : incomplete->subs)
                missing.push_back(sub.text);
        }
        std::vector<std::string> expected;
        for (const std::string &label : row.missing)
            expected.push_back("Missing required setting \"" + label + "\"");
        EXPECT_EQ(missing, expected);
    }
}

TEST(AsmOption2, TheBypassSwitchOutsideItsCaseIsAnInternalError)
{
    OPTION2_FIXTURE f("Sarndel");
    // Nothing else is set, so the addresses are not 3F and the switch has no case to apply to.
    // That stops with an internal error instead of being passed over.
    cfg_set_on("bypass_vid_when_pmbus_mode_master_all_slave_address_3f");
    EXPECT_INTERNAL_ERROR(f.build(), "SDM_OPTION: INI:bypass_vid_when_pmbus_mode_master_all_slave_address_3f is used in "
                                     "incorrect scenario");
}

TEST(AsmOption2, HpsOptionsFromTheHandOffAndMemoryInterfaceTexts)
{
    struct ROW
    {
        const char *name;
        const char *family;
        std::string handoff;
        std::string emif;
        bool present;
        bool ddr;
        int watchdog;
        int mode;
        int rate;
        // The expected list from get_hps_emif_settings, in order. It is kept by the builder object
        // and not looked for in the stored record.
        std::vector<std::pair<int32_t, int32_t>> pairs;
    };
    // The texts are groups of words. Of two watchdog groups the later counts: WARM, then C_RSU,
    // gives 2. The width is coded by family, with x32 being 8 on Sarndel but 4 on Pellish. Pairs
    // need "SDM DDR 1" in the hand-off text: "DDR 0" with x64 still stores mode 16 but gives no
    // pairs. Unknown words such as HOT or x8 leave the default.
    const std::vector<ROW> rows = {
        {"no hand-off text", "Sarndel", "", "ECC on MODE x32 RATE 1", false, false, 1, 8, 1, {}},
        {"watchdog, later group wins", "Sarndel", "SDM WACH WARM HPS X 1 SDM WACH C_RSU", "", true, false, 2, 0, 0, {}},
        {"x64 on 28", "Sarndel", "SDM DDR 1", "MODE x64 RATE 0", true, true, 1, 16, 0, {{65539, -1}, {65538, -1}}},
        {"x16 on 28", "Sarndel", "SDM DDR 1", "MODE x16 ECC on", true, true, 1, 2, 0, {{65539, -1}}},
        {"x64 on 48", "Pellish", "SDM DDR 1", "MODE x64", true, true, 1, 16, 0, {{0, 3}}},
        {"x32 on 48", "Pellish", "SDM DDR 1 SDM WACH COLD", "MODE x32", true, true, 1, 4, 0, {{0, 2}}},
        {"no memory interface", "Pellish", "SDM DDR 0", "MODE x64", true, false, 1, 16, 0, {}},
        {"unknown words are skipped", "Sarndel", "SDM WACH HOT", "MODE x8 RATE 2 SPEED fast ECC maybe", true, false,
         1, 0, 0, {}},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        OPTION2_FIXTURE f(row.family);
        HDB_NAMESPACE &top = f.design->get_top_partition().get_hdb();
        // An empty text in the row means that the option is not assigned at all, so the first row
        // covers a design without any hand-off.
        if (!row.handoff.empty())
            top.get_root()->set_string_option(180, row.handoff);
        if (!row.emif.empty())
            top.get_root()->set_string_option(181, row.emif);
        // Builds with its own object because the pairs are asked of it afterwards.
        ASM_OPTION2 option2(&f.facade, f.chip(), 0x5u, &DEV_PART_MANAGER::get());
        EXPECT_TRUE(option2.build_sdm_option_data());
        const PB::OPTIONS_HPS &hps = option2.get_options().device().hps();
        EXPECT_EQ(hps.hps_present(), row.present);
        EXPECT_EQ(hps.hps_ddr_present(), row.ddr);
        EXPECT_EQ(hps.hps_wachdog_expiration(), row.watchdog);
        EXPECT_EQ(hps.hps_ddr_mode(), row.mode);
        EXPECT_EQ(hps.hps_ddr_data_rate(), row.rate);
        EXPECT_EQ(option2.get_hps_emif_settings(), row.pairs);
    }
}

TEST(AsmOption2, HpsSettingsAndSwitches)
{
    OPTION2_FIXTURE f("Pellish");
    f.set({{1401, "HPS First"}, {1402, "SDM Pins"}, {736, "SDM Pin"}});
    f.set_bool(1408, true);
    // No hand-off text is set here, so presence, memory interface and the watchdog value 2 can
    // come only from these three switches.
    cfg_set_on("force_hps_option_on");
    cfg_set_on("force_hps_ddr_option_on");
    cfg_set_on("force_hps_wachdog_cold_with_rsu_reset");
    EXPECT_TRUE(f.build());
    const PB::OPTIONS_HPS &hps = f.options.device().hps();
    // "HPS First" is stored as 0, while the default order is 1.
    EXPECT_EQ(hps.config_order(), 0);
    EXPECT_EQ(hps.hps_dap_split_mode(), 2);
    EXPECT_TRUE(hps.allow_hps_debug_wo_certificate());
    EXPECT_TRUE(hps.hps_present());
    EXPECT_TRUE(hps.hps_ddr_present());
    EXPECT_EQ(hps.hps_wachdog_expiration(), 2);
    // Option 736 reaches only the warm reset pin; the cold one keeps its default 0.
    EXPECT_EQ(hps.hps_warm_reset_pin_mode(), 1);
    EXPECT_EQ(hps.hps_cold_reset_pin_mode(), 0);
}

namespace
{
// Chip 0's device with four sectors and their instances; the current
// device's die with placement locations at two of them.
struct SECTOR_LAYOUT
{
    // The fixture itself is not used. Asking for it makes the caller have one before chip 0 and
    // the current device are looked up.
    explicit SECTOR_LAYOUT(OPTION2_FIXTURE &f)
    {
        DBCM_DEVICE *dev = DBCM_DB_MANAGER::get_instance()->get_chip(0)->get_device();
        // The two numbers in a name become x0 and x1 of the record's entry, so CORE_3_4 is
        // expected as 3 and 4.
        const int core34 = dev->add_sector("CORE_3_4");
        const int core35 = dev->add_sector("CORE_3_5");
        // Spelled in small letters on purpose: the tests below expect it to take part in SEU
        // priority but not in the blacklist.
        const int lower = dev->add_sector("core_4_4");
        const int io = dev->add_sector("IO_1_1");
        dev->add_instance("lab_a", 10, 20, 0, core34);
        dev->add_instance("lab_b", 10, 21, 0, core35);
        dev->add_instance("lab_d", 10, 30, 0, core35);
        dev->add_instance("lab_c", 11, 20, 0, lower);
        dev->add_instance("io_a", 12, 20, 0, io);
        // Sector -1 means that the instance lies in no sector, and no entry may come from it even
        // when a region covers it.
        dev->add_instance("free", 13, 20, 0, -1);
        die = DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info();
        // Placement is known only at (10, 20) and (11, 20), the spots of lab_a and lab_c. These
        // lead a blacklisted region to its sector.
        die->get_place_info()->add_location(0, 10, 20);
        die->get_place_info()->add_location(0, 11, 20);
        (void)f;
    }
    // The blacklist belongs to the die and outlives this object, so it is emptied for the next
    // test. Declare the layout after the fixture, so that it is destroyed first.
    ~SECTOR_LAYOUT() { dygr_clear_fully_blacklisted_clock_sectors(die); }
    DYGR_DIE_INFO *die;
};

struct SECTOR
{
    int type;
    uint32_t x0;
    uint32_t x1;
    bool blacklisted;
    bool priority;
    // Compares all five fields, which lets whole lists be checked in one step.
    bool operator==(const SECTOR &) const = default;
};

// The core sectors (not the HSSI tiles).
std::vector<SECTOR> sectors_of(const PB::OPTIONS &options)
{
    // Keeps the order of the record, so the expected lists depend on that order as well. The tile
    // entries have type 1 and would otherwise appear in each list.
    std::vector<SECTOR> list;
    for (const PB::OPTIONS_SECTOR &s : options.sectors())
        if (s.type() == 0)
            list.push_back({s.type(), s.x0(), s.x1(), s.blacklisted(), s.seu_priority()});
    return list;
}
} // namespace

TEST(AsmOption2, BlacklistedSectorsKeepNoSeuPriority)
{
    OPTION2_FIXTURE f("Sarndel");
    SECTOR_LAYOUT layout(f);
    // Only the type spelled exactly "CORE" is blacklisted.
    dygr_declare_fully_blacklisted_clock_sector(layout.die, DYGR_CLOCK_REGION(2, {10, 20}, {11, 21}));
    // This region starts at lab_c and so leads to core_4_4, whose small letters keep it off the
    // blacklist. The region above starts at lab_a and leads to CORE_3_4.
    dygr_declare_fully_blacklisted_clock_sector(layout.die, DYGR_CLOCK_REGION(2, {11, 20}, {12, 21}));
    HDB_INSTANCE_NAME *top = f.design->get_top_partition().get_instance_name();
    top->set_bool_option(1403, true);
    // Covers all six instances of the layout, up to lab_d on its last row, Y30.
    top->set_string_option(1632, "X10 Y20 X13 Y30");
    EXPECT_TRUE(f.build());
    // CORE_3_4 is blacklisted and gets no priority although the region covers it. CORE_3_5 has two
    // instances in the region but only one entry. IO_1_1 and the instance without a sector add
    // nothing.
    EXPECT_EQ(sectors_of(f.options), (std::vector<SECTOR>{{0, 3, 4, true, false}, {0, 3, 5, false, true},
                                                          {0, 4, 4, false, true}}));
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "  SECTOR_SEU: Sector CORE_3_4 is blacklisted, SEU priority will not be set"));
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "  SECTOR_SEU: region decoded: X1=10 Y1=20 X2=13 Y2=30"));
}

TEST(AsmOption2, SeuPriorityNeedsTheSettingOnAndAWholeRegion)
{
    struct ROW
    {
        const char *name;
        // Unset and off are separate rows, and both must leave the record without core sectors.
        int priority; // -1 unset
        const char *region;
        std::vector<SECTOR> sectors;
        // Null skips the check. The text is matched letter by letter, so its spelling has to
        // follow the debug line as it is printed.
        const char *line;
    };
    // The region bounds are inclusive: X10 to X10 with Y20 to Y21 still covers lab_a and lab_b,
    // giving sectors 3,4 and 3,5, and leaves out lab_c at X11. A region with only three
    // coordinates is ignored as a whole, not filled up.
    const std::vector<ROW> rows = {
        {"no setting", -1, "X10 Y20 X13 Y30", {}, nullptr},
        {"setting off", 0, "X10 Y20 X13 Y30", {}, nullptr},
        {"no region", 1, nullptr, {}, "SECTOR_SEU: Partion hname=, pname=root_partition, acf_value=ON without region asgn"},
        {"last coordinate missing", 1, "X10 Y20 X13", {},
         "  Error: SECTOR_SEU: invalid placement region for priority seu - assigment ignored"},
        {"one column", 1, "X10 Y20 X10 Y21", {{0, 3, 4, false, true}, {0, 3, 5, false, true}}, nullptr},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        OPTION2_FIXTURE f("Sarndel");
        SECTOR_LAYOUT layout(f);
        HDB_INSTANCE_NAME *top = f.design->get_top_partition().get_instance_name();
        if (row.priority >= 0)
            top->set_bool_option(1403, row.priority == 1);
        if (row.region != nullptr)
            top->set_string_option(1632, row.region);
        // Even the rows with an unusable region must build; the setting is dropped with a debug
        // line only.
        EXPECT_TRUE(f.build());
        EXPECT_EQ(sectors_of(f.options), row.sectors);
        if (row.line != nullptr)
        {
            // Collected just for the failure text, to show which sector lines were printed instead
            // of the expected one.
            std::string seen;
            for (const std::string &line : kvtest::debug_lines("ASM"))
                if (line.find("SECTOR_SEU") != std::string::npos)
                    seen += line + "\n";
            EXPECT_TRUE(kvtest::has_debug_line("ASM", row.line)) << seen;
        }
    }
}

TEST(AsmOption2, ABlacklistedRegionMustNameASectorOfTheDevice)
{
    {
        OPTION2_FIXTURE f("Sarndel");
        SECTOR_LAYOUT layout(f);
        // No instance and no placement location lies between 40 and 45, so the region cannot be
        // led back to a sector and the check on the id stops the build.
        dygr_declare_fully_blacklisted_clock_sector(layout.die, DYGR_CLOCK_REGION(2, {40, 40}, {45, 45}));
        EXPECT_INTERNAL_ERROR(f.build(), "gid != DEV_ILLEGAL_GLOBAL_ID");
    }
    OPTION2_FIXTURE f("Sarndel");
    SECTOR_LAYOUT layout(f);
    DBCM_DEVICE *dev = DBCM_DB_MANAGER::get_instance()->get_chip(0)->get_device();
    // The name has no two numbers behind its type, so no x0 and x1 can be taken from it.
    dev->add_instance("odd", 20, 20, 0, dev->add_sector("CORE_X"));
    // The location is needed to get past the check on the id tried above. Without it the build
    // would stop there and not reach the sector name.
    layout.die->get_place_info()->add_location(0, 20, 20);
    dygr_declare_fully_blacklisted_clock_sector(layout.die, DYGR_CLOCK_REGION(2, {20, 20}, {21, 21}));
    EXPECT_INTERNAL_ERROR(f.build(), "Invalid sector name CORE_X");
}
