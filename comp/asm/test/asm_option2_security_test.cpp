// Security options of the option record: key file, encryption and its key
// storage, fuses, anti-tamper and attestation with their cross-checks.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <iterator>

#include <sys/stat.h>

#include "asm_option2_fixture.h"
#include "kvtest.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "settingsbook/settingsbook_revision_files.h"
#include "switchreader/switchreader.h"
#include "templatekit/templatekit.h"

namespace
{
// Builds one settings-file line that assigns the key storage to entity top. An empty file text and
// a line with an empty value are different inputs, so rows that mean "not assigned" must not use
// this helper.
std::string entity_line(const std::string &value)
{
    return "set_global_assignment -name PROGRAMMING_BITSTREAM_ENCRYPTION_KEY_SELECT -entity top \"" + value + "\"\n";
}
} // namespace

TEST(AsmOption2Security, KeyFileAndEncryption)
{
    struct ROW
    {
        const char *name;
        int key_size; // -1: assigned but missing; -2: not assigned; -3: assigned empty
        bool encryption;
        bool trait;
        // An empty list also stands for a build that must succeed, since the rows carry no
        // separate result. The numbers are compared in posting order: a missing file with
        // encryption on gives 20588 first, then 20589.
        std::vector<uint32_t> messages;
    };
    const std::vector<ROW> rows = {
        {"missing key file", -1, false, true, {20588}},
        {"empty key file value", -3, false, true, {20588}},
        {"missing key file with encryption", -1, true, true, {20588, 20589}},
        {"no key file with encryption", -2, true, true, {20589}},
        {"48 bytes with encryption", 48, true, true, {}},
        {"encryption on a part without it", 48, true, false, {20459}},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        OPTION2_FIXTURE f("Pellish");
        std::string path;
        // Negative sizes are markers and must be kept away from the cast: -1 turned into size_t
        // would ask for a file of the largest possible size.
        if (row.key_size >= 0)
            path = f.key_file(static_cast<size_t>(row.key_size));
        // The assignment holds only the bare name, while path holds the full name expected in the
        // message and the debug line. Nothing creates the file.
        if (row.key_size == -1)
        {
            path = f.dir.str() + "/absent.kky";
            f.set({{1399, "absent.kky"}});
        }
        // Assigned but empty is not the same as unassigned: the empty value is refused with 20588,
        // while an unassigned key file is only missed once encryption is on, with 20589.
        if (row.key_size == -3)
            f.set({{1399, ""}});
        f.set_bool(1404, row.encryption);
        // The trait is set on or off in each row, so the outcome does not lean on what the part
        // has by default.
        dev_set_part_trait(f.chip()->get_part_enum(), DEV_PART_TRAIT_ENCRYPTION, row.trait);
        EXPECT_EQ(f.build(), row.messages.empty());
        EXPECT_EQ(f.posted(), row.messages);
        // The switch is recorded as assigned even when the build fails, as in the rows with
        // encryption on and no key file.
        EXPECT_EQ(f.options.device().sdm().encryption(), row.encryption);
        if (row.key_size == -1)
        {
            // A relative path is taken from the project folder and shown whole.
            EXPECT_NE(f.find_posted(20588)->text.find("\"" + path + "\""), std::string::npos);
            EXPECT_TRUE(kvtest::has_debug_line("ASM", "Failed to find Global KKY file " + path));
        }
        // The only real size in the rows is 48, so the stored key is either 48 bytes long or
        // empty. A row with another size would need a different expectation here.
        EXPECT_EQ(f.options.device().design_kky().size(), row.key_size >= 0 ? 48u : 0u);
    }
}

// A file too short to hold a key is the user's file, refused with its
// error, never the end of the process.
TEST(AsmOption2Security, KeyFileShorterThanAKeyIsRefused)
{
    // 47 is one byte below the 48 that a key needs, so the limit itself is tried.
    OPTION2_FIXTURE f("Sarndel");
    const std::string path = f.key_file(47);
    EXPECT_FALSE(f.build());
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{"Error (115045): The specified file \"" + path +
                                                               "\" for programming bitstream authentication cannot be "
                                                               "read: shorter than 48 bytes"});
    // The 47 bytes that could be read are not kept as a partial key.
    EXPECT_EQ(f.options.device().design_kky().size(), 0u);
}

TEST(AsmOption2Security, FusesAgainstTheOtherSettings)
{
    struct ROW
    {
        const char *name;
        std::vector<SETTING> settings;
        bool dap;
        std::vector<uint32_t> messages;
        std::vector<int> fuses; // in record field order
    };
    // In the first row "On", "On (checked)" and "On (sticky)" become 1, 2 and 3. A fuse that
    // clashes with another setting is stored as 0: 1416 "On (checked)" next to an eFuses key gives
    // 20814 and 0, while 1416 "On" without that key gives 1. The row for 20815 assigns no key
    // storage, so an unassigned one counts as BBRAM.
    const std::vector<ROW> rows = {
        {"values map", {{1410, "On"}, {1413, "On (checked)"}, {1414, "On (sticky)"}, {1417, "Off"}}, false, {},
         {1, 0, 2, 3, 0, 0, 0, 0, 0}},
        {"int osc fuse on an external clock", {{1411, "On"}}, false, {20812}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"int osc fuse on the internal oscillator", {{1411, "On"}, {769, "Internal Oscillator"}}, false, {},
         {0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"hps debug fuse with the debug port open", {{1415, "On"}}, true, {20813}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"efuses key with its fuse", {{1405, "eFuses"}, {1416, "On (checked)"}}, false, {20814},
         {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"bbram key with its fuse", {{1417, "On"}}, false, {20815}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"puf key with its fuse", {{1405, "PUF"}, {1418, "On"}}, false, {20975}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"bbram key with the efuses fuse", {{1416, "On"}}, false, {}, {0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"forced update without a ratio", {{1412, "On"}}, false, {20818}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"forced update with a ratio", {{1412, "On"}, {1406, "4"}}, false, {}, {0, 0, 0, 0, 0, 0, 0, 1, 0}},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        OPTION2_FIXTURE f("Sarndel");
        f.set(row.settings);
        // Opens the debug port by an assignment added to those of the row; the 20813 row needs
        // both this and its fuse.
        if (row.dap)
            f.set({{1402, "HPS Pins"}});
        EXPECT_EQ(f.build(), row.messages.empty());
        EXPECT_EQ(f.posted(), row.messages);
        const PB::OPTIONS_FUSE &fuse = f.options.device().fuse();
        // The extra parentheses are needed because a macro splits its arguments at commas inside
        // braces. The order of the getters must match the fuses column, or a value would be
        // compared with the wrong fuse.
        EXPECT_EQ((std::vector<int>{fuse.disable_jtag(), fuse.disable_hps_debug(), fuse.disable_virtual_efuses(),
                                    fuse.lock_security_efuses(), fuse.disable_encryption_key_in_efuses(),
                                    fuse.disable_encryption_key_in_bbram(), fuse.disable_puf_wrapped_encryption_key(),
                                    fuse.force_encryption_key_update(), fuse.force_sdm_clock_to_int_osc()}),
                  row.fuses);
    }
}

// Builds twice on one fixture: first without a key file, where the response and the attestation
// switch are refused with 22510 and 22511, then with one, where the same settings pass without a
// message.
TEST(AsmOption2Security, AntiTamperAndAttestationNeedTheKey)
{
    OPTION2_FIXTURE f("Pellish");
    f.set_bool(1431, true);
    f.set({{1422, "Notify"}});
    f.set_bool(1437, true);
    f.set_bool(1400, false);
    f.set({{1409, "3"}, {1407, "1"}});
    EXPECT_FALSE(f.build());
    EXPECT_EQ(f.posted(), (std::vector<uint32_t>{22510, 22511}));
    // The failed build still fills its other fields: switch 1400 turns this flag off, though its
    // default is true, and the retry count below becomes 3 instead of 1.
    EXPECT_FALSE(f.options.device().enable_pr_pof_id());
    EXPECT_EQ(f.options.device().sdm().rsu_max_retry_count(), 3u);

    // Without clearing, the two messages of the first build would still be in the list that must
    // be empty after the second.
    msg_clear_recorded();
    // A file longer than the needed 48 bytes is accepted too.
    f.key_file(64);
    EXPECT_TRUE(f.build());
    EXPECT_TRUE(f.posted().empty());
    EXPECT_EQ(f.options.device().anti_tamper().response(), 1);
}

TEST(AsmOption2Security, KeyStorageMustAgreeAcrossRevisions)
{
    struct ROW
    {
        const char *name;
        // Each text becomes the whole settings file of one more revision, named rev0, rev1 and so
        // on. An empty string is an empty file, not an absent one.
        std::vector<std::string> texts; // settings files of the revisions after the first
        const char *first;              // the first revision's key select, null for none
        bool error;
    };
    // A revision that assigns nothing counts as holding the empty value, so "eFuses" against an
    // empty file is a disagreement. The fourth row shows this without the first revision: rev0
    // says eFuses and rev1 holds only a FAMILY line.
    const std::vector<ROW> rows = {
        {"one revision only", {}, "eFuses", false},
        {"both the same", {entity_line("eFuses")}, "eFuses", false},
        {"assigned in one revision only", {""}, "eFuses", true},
        {"a revision without assignments reads empty",
         {entity_line("eFuses"), "set_global_assignment -name FAMILY Pellish\n"}, nullptr, true},
        {"an empty file after an assigned one", {entity_line("PUF"), ""}, "PUF", true},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        OPTION2_FIXTURE f("Pellish");
        // With null the first revision's settings file stays as the fixture left it.
        if (row.first != nullptr)
            f.dir.write_ksf_text(entity_line(row.first));
        for (size_t i = 0; i < row.texts.size(); ++i)
        {
            const std::string revision = "rev" + std::to_string(i);
            f.dir.add_revision(revision);
            f.dir.write_ksf_text(row.texts[i], revision);
        }
        // The lock counters keep running across builds, so only the difference over this one build
        // has a meaning; both are read before it starts.
        const int taken = acf_counted_write_locks_taken();
        const int released = acf_counted_write_locks_released();
        f.build();
        EXPECT_EQ(f.find_posted(22209) != nullptr, row.error);
        // Locks taken and released must match in the rows with a disagreement as well, so leaving
        // the comparison early must not keep a lock.
        EXPECT_EQ(acf_counted_write_locks_taken() - taken, acf_counted_write_locks_released() - released);
        EXPECT_FALSE(ACF_MANAGER::get_acf_manager()->holds_write_lock());
    }
}

// Another revision's settings file that is there but cannot be read is
// skipped with a debug line naming it; the build goes on.
TEST(AsmOption2Security, UnreadableSettingsOfARevisionAreTold)
{
    struct ROW
    {
        const char *name;
        const char *why; // after the quoted path
    };
    // The last text spells the bound out as a number, while the file is sized from
    // ACF_SETTINGS_FILE_MAX_BYTES. If that constant changes, the text must change with it.
    const ROW rows[] = {
        {"folder", " is not a regular file"},
        {"fifo", " is not a regular file"},
        {"beyond the bound", " is larger than 67108864 bytes"},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        OPTION2_FIXTURE f("Pellish");
        f.dir.add_revision("rev1");
        const std::string ksf = f.dir.ksf_path("rev1").string();
        // The name has to be free first: neither a folder nor a fifo can be made where a regular
        // file exists.
        std::filesystem::remove(ksf);
        if (std::string(row.name) == "folder")
        {
            std::filesystem::create_directory(ksf);
        }
        else if (std::string(row.name) == "fifo")
        {
            // Opening a fifo for reading can wait for a writer, and there is none here. A reader
            // that opened the file before looking at its type could hang the test.
            ASSERT_EQ(mkfifo(ksf.c_str(), 0600), 0);
        }
        else
        {
            kvtest::write_file(ksf, "");
            // Setting the size to one byte over the bound avoids writing 64 MiB of data.
            std::filesystem::resize_file(ksf, ACF_SETTINGS_FILE_MAX_BYTES + 1);
        }
        f.build();
        EXPECT_TRUE(kvtest::has_debug_line("ASM", "SDM_OPTION: settings of revision rev1 not read: \"" + ksf + "\"" +
                                                      row.why));
    }
}

TEST(AsmOption2Security, AntiTamperValues)
{
    struct ROW
    {
        const char *name;
        std::vector<SETTING> settings;
        std::vector<int> bools; // ids set on
        bool trigger_in_file;
        std::vector<uint32_t> messages;
        // frequency %, upper, lower, trigger; self-kill temperature stored
        std::vector<int> values;
        bool kill_temperature;
    };
    // The defaults are 35, 127, -128 and 15. Values are checked only while their detection is on:
    // frequency 55 with 1419 on gives 20840 and falls back to 35, with it off 55 is stored in
    // silence. Likewise upper 200 and lower -200 are brought to 127 and -128 with one 20840 each,
    // but upper 500 stays when detection is off.
    const std::vector<ROW> rows = {
        {"frequency 0 is 35", {{1422, "Notify"}, {1423, "0"}}, {1419}, false, {}, {35, 127, -128, 15}, false},
        {"frequency 55", {{1422, "Notify"}, {1423, "55"}}, {1419}, false, {20840}, {35, 127, -128, 15}, false},
        {"frequency 55 unchecked when off", {{1422, "Notify"}, {1423, "55"}}, {}, false, {}, {55, 127, -128, 15},
         false},
        {"upper below lower", {{1422, "Notify"}, {1424, "10"}, {1425, "20"}}, {1420}, false, {21737},
         {35, 10, 20, 15}, false},
        {"bounds clamped", {{1422, "Notify"}, {1424, "200"}, {1425, "-200"}}, {1420}, false, {20840, 20840},
         {35, 127, -128, 15}, false},
        {"upper 500 with detection off", {{1422, "Notify"}, {1424, "500"}}, {}, false, {}, {35, 500, -128, 15},
         false},
        {"trigger 10 from no file", {{1422, "Notify"}, {1428, "10"}}, {1426}, false, {}, {35, 127, -128, 15}, false},
        {"trigger 10 from the file", {{1422, "Notify"}, {1428, "10"}}, {1426}, true, {22539}, {35, 127, -128, 10},
         false},
        {"no response, self kill fpga", {}, {1449}, false, {22509}, {35, 127, -128, 15}, false},
        {"self kill temperature alone", {{1422, "Notify"}}, {1447}, false, {22513}, {35, 127, -128, 15}, true},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        OPTION2_FIXTURE f("Pellish");
        f.key_file(48);
        // A response without the key file or without 1431 draws messages of its own, which would
        // mix with those the row is about.
        f.set_bool(1431, true);
        f.set(row.settings);
        for (int id : row.bools)
            f.set_bool(id, true);
        // The trigger counts only when a settings file holds it: assigned in memory alone, 10 is
        // dropped for 15 without a message; written to the file as well, it is kept and 22539 is
        // posted.
        if (row.trigger_in_file)
            f.dir.write_ksf({{"VOLTAGE_TAMPER_DETECTION_TRIGGER", "10"}});
        f.build();
        EXPECT_EQ(f.posted(), row.messages);
        const PB::OPTIONS_ANTI_TAMPER &t = f.options.device().anti_tamper();
        EXPECT_EQ((std::vector<int>{static_cast<int>(t.frequency_range_detection_in_percentage()),
                                    t.temperature_detection_upper_value(), t.temperature_detection_lower_value(),
                                    static_cast<int>(t.voltage_range_detection_in_percentage())}),
                  row.values);
        // The switch stays stored although setting it without its detection posts 22513.
        EXPECT_EQ(t.enable_self_kill_temperature_tamper(), row.kill_temperature);
        // Empty settings mark the one row without a response. Its switch 1449 is on, yet must be
        // stored as off. A new row with empty settings would fall under these checks too.
        if (row.settings.empty())
        {
            // No response: all nine switches off.
            EXPECT_FALSE(t.enable_self_kill_fpga_tamper() || t.enable_fpga_tamper_detection() ||
                         t.enable_frequency_detection() || t.enable_temperature_detection() ||
                         t.enable_vccl_voltage_detection() || t.enable_vccl_sdm_voltage_detection() ||
                         t.enable_self_kill_frequency_tamper() || t.enable_self_kill_temperature_tamper() ||
                         t.enable_self_kill_voltage_tamper());
        }
    }
}

TEST(AsmOption2Security, AttestationStringsAreCopied)
{
    OPTION2_FIXTURE f("Sarndel");
    // The seven texts all differ, so two fields filled from each other's option would show.
    f.set({{1439, "vendor"}, {1440, "model"}, {1441, "crl"}, {1442, "prefix"}, {1443, "suffix"}, {1444, "maker"},
           {1445, "product"}});
    f.set_bool(1436, true);
    EXPECT_TRUE(f.build());
    const PB::OPTIONS_ATTESTATION &a = f.options.device().attestation();
    EXPECT_EQ((std::vector<std::string>{a.tcb_info_vendor(), a.tcb_info_model(), a.crl_distribution_point(),
                                        a.rim_uri_prefix(), a.rim_uri_suffix(), a.sub_alt_name_manufacturer(),
                                        a.sub_alt_name_product()}),
              (std::vector<std::string>{"vendor", "model", "crl", "prefix", "suffix", "maker", "product"}));
    EXPECT_TRUE(f.options.device().use_alias_level_one());
}

TEST(AsmOption2Security, KeyBytesNeverLeaveInTheClear)
{
    OPTION2_FIXTURE f("Pellish");
    // A distinctive key: 48 bytes of a pattern no other text holds.
    std::string key;
    // The bytes run A0, A7, AE, B5, BC, A4 and on, all between A0 and BE. None is an ASCII
    // character, so plain text cannot match by chance.
    for (int i = 0; i < 48; ++i)
        key += static_cast<char>(0xA0 + (i * 7) % 31);
    const std::string path = f.dir.str() + "/distinct.kky";
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // the build reads it.
    std::ofstream(path, std::ios::binary) << key;
    f.set({{1399, path}});
    cfg_set_on("sdm_dump_option_data");
    gen_set_project_output_directory(f.dir.str());
    EXPECT_TRUE(f.build(true));
    // The output folder is a global setting and is put back, so later tests do not write into this
    // fixture's folder.
    gen_set_project_output_directory("");
    EXPECT_EQ(f.options.device().design_kky(), key);
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "OPTION_KKY: read " + path + " with bytesize : 48\n"));
    // Gathers the three places where the key could show: debug lines, posted messages and the dump
    // file.
    std::string seen;
    for (const std::string &line : kvtest::debug_lines("ASM"))
        seen += line + "\n";
    for (const MSG_RECORD &record : msg_recorded())
        seen += record.text + "\n";
    std::ifstream dump(f.dir.str() + "/asm_option_data_dump.txt");
    // Without a dump the searches below would find nothing in it and prove nothing about it.
    ASSERT_TRUE(dump.good());
    seen += std::string(std::istreambuf_iterator<char>(dump), {});
    std::string hex;
    static const char digits[] = "0123456789abcdef";
    // Two digits for each byte, so A7 becomes "a7". The unsigned type matters: a negative char
    // would give an index outside the digits.
    for (const unsigned char c : key)
        hex += std::string{digits[c >> 4], digits[c & 15]};
    // Looking for the first 8 bytes also finds a shortened copy, not just the whole key.
    EXPECT_EQ(seen.find(key.substr(0, 8)), std::string::npos);
    // Folding to lower case lets the one search for 16 digits, again 8 bytes, find upper-case
    // hexadecimal as well.
    std::string lower = seen;
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(lower.find(hex.substr(0, 16)), std::string::npos);
    EXPECT_NE(seen.find("<48 bytes, md5 " + ktl_md5_hex(key) + ">"), std::string::npos);
}
