// The design-units view of a revision's name space.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "kcu_design_units_sys.h"
#include "kcu_framework_fixture.h"
#include "khd_sdc_dir_model_utils_sys.h"
#include "kvsdc_design.h"
#include "pathkit/pathkit.h"

namespace
{
using nlohmann::json;

// Two sides are built separately: partitions with constraint files in the design, and a hand-made
// name space whose units refer to source files. The collector has to join them through the file
// name.
TEST(KcuDesignUnits, UnitsWithTheirFilesPartitionsAndConstraints)
{
    kvfixtures::SDC_DESIGN d("set_instance_assignment -name PARTITION a -to top|a\n"
                             "set_instance_assignment -name PARTITION b -to top|a|b\n"
                             "set_instance_assignment -name PARTITION c -to top|a|c\n");
    KHD_PARTITION &a = d.part("top|a");
    // This is the link for a_unit, whose source file is also "a.kdb". No partition is given
    // "lost.kdb", so that unit gets an empty "sdc" list and no "partition" key.
    a.get_instance_name()->set_string_option(ACF_VARIABLE_TYPE_KDB_FILE_PARTITION, "a.kdb");
    for (const char *name : {"a", "b", "c"})
    {
        // The name "a" gives "top|a", while "b" gives "top|a|b". The entity is the name with an
        // "e" before it, hence "ea" and "eb" in the expected text.
        KHD_PARTITION &p = d.part(std::string("top|a") + (name[0] == 'a' ? "" : std::string("|") + name));
        d.file(std::string(name) + ".sdc", std::string("set ") + name + "\n");
        p.get_hdb().create_source_file(std::string(name) + ".sdc", FIO_FILE_TYPE_SDC, "", "", std::string("e") + name,
                                       1);
    }
    ASSERT_TRUE(KHD_SDC_DIR_MODEL_UTILS::move_from_src_to_models());
    // Only internal children are visited.
    d.kdb_state(d.part("top|a|b")).set_internal(true);

    auto section = HDB_NAMESPACE::create("top", "top");
    section->create_design_unit("top", HDB_DESIGN_UNIT_TYPE_ENTITY, "work",
                                section->create_source_file("src/top.v", 47, "/proj", "", "", 0));
    section->create_design_unit("a_unit", HDB_DESIGN_UNIT_TYPE_MODULE, "work", section->create_source_file("a.kdb", 42));
    section->create_design_unit("lost", HDB_DESIGN_UNIT_TYPE_ENTITY, "work", section->create_source_file("lost.kdb", 42));
    section->create_design_unit("pkg", HDB_DESIGN_UNIT_TYPE_PACKAGE, "lib");
    // Bytes that are not UTF-8 become U+FFFD.
    section->create_design_unit("bad\xff\xc3(", 99, "w\xe9rk");

    // Partition c has a constraint file too but was not set internal, so c.sdc must not appear
    // under a_unit. The package has no source file and therefore no file keys. In "bad\xff\xc3(",
    // both bad bytes are replaced one by one and the bracket stays.
    const json expected = json::parse(R"([
        {"entity": "top", "type": "entity", "type_enum": 1, "library": "work", "filename": "/proj/src/top.v",
         "unmodified_filename": "src/top.v", "file_type": 47},
        {"entity": "a_unit", "type": "module", "type_enum": 6, "library": "work", "filename": "a.kdb",
         "unmodified_filename": "a.kdb", "file_type": 42, "partition": "a",
         "sdc": [{"sdc_filename": "a.sdc", "sdc_content": "set a\n", "sdc_library": "", "sdc_entity": "ea"},
                 {"sdc_filename": "b.sdc", "sdc_content": "set b\n", "sdc_library": "", "sdc_entity": "eb"}]},
        {"entity": "lost", "type": "entity", "type_enum": 1, "library": "work", "filename": "lost.kdb",
         "unmodified_filename": "lost.kdb", "file_type": 42, "sdc": []},
        {"entity": "pkg", "type": "package", "type_enum": 3, "library": "lib"},
        {"entity": "bad\ufffd\ufffd(", "type": "unknown", "type_enum": 99, "library": "w\ufffdrk"}
    ])");
    const json units = kcu_collect_design_units(section.get());
    EXPECT_EQ(units, expected) << units.dump(2);
    // By default nlohmann's dump throws on text that is not valid UTF-8, so this shows that the
    // replacement reached every string.
    EXPECT_NO_THROW(units.dump());
    EXPECT_INTERNAL_ERROR(kcu_collect_design_units(nullptr), "cap_inst != nullptr");
}

TEST(KcuDesignUnits, NullWithoutARevisionAndTheDumpFile)
{
    KCU_FRAME_FIXTURE f;
    EXPECT_TRUE(kcu_pjnq_create_design_units(nullptr).is_null());
    f.frame.process_file_argument("top");
    ASSERT_TRUE(f.frame.create_facade());
    EXPECT_TRUE(kcu_pjnq_create_design_units(f.frame.get_facade()).is_null());
    // The dump switch is set just below; up to here no file may appear.
    EXPECT_FALSE(std::filesystem::exists("entity_units.json"));

    cfg_set_on("kcu_pjnq_dump");
    auto section = HDB_NAMESPACE::create("top", "top");
    // A name space without units gives an empty array, not null, and the dump is still written.
    EXPECT_EQ(kcu_collect_design_units(section.get()), json::array());
    EXPECT_EQ(kvtest::read_file("entity_units.json"), "[]");
    section->create_design_unit("caf\xc3\xa9\xc0", HDB_DESIGN_UNIT_TYPE_ENTITY, "");
    kcu_collect_design_units(section.get());
    // The keys stand in alphabetical order because nlohmann's default object is a sorted map. The
    // valid C3 A9 is written unescaped, and the lone C0 becomes EF BF BD.
    const std::string written =
        "[{\"entity\":\"caf\xc3\xa9\xef\xbf\xbd\",\"library\":\"\",\"type\":\"entity\",\"type_enum\":1}]";
    EXPECT_EQ(kvtest::read_file("entity_units.json"), written);

    // A dump that cannot be written is named in an error; the old one stays
    // and no temporary file is left.
    section->create_design_unit("second", HDB_DESIGN_UNIT_TYPE_ENTITY, "");
    // Taken before the failing write, so that the comparison at the end reveals any leftover file.
    const std::vector<std::string> entries = kvtest::folder_entries(std::filesystem::current_path());
    msg_clear_recorded();
    {
        // Sixteen bytes are fewer than even the first unit's text needs, so the write must fail.
        // The block ends the limit before the checks that follow.
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(16);
        // The failed dump costs the caller nothing: both units are still returned.
        EXPECT_EQ(kcu_collect_design_units(section.get()).size(), 2u);
    }
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{"Error (20036): Can't write file \"" +
                                       (std::filesystem::current_path() / "entity_units.json").string() +
                                       "\" -- File too large"});
    EXPECT_EQ(kvtest::read_file("entity_units.json"), written);
    EXPECT_EQ(kvtest::folder_entries(std::filesystem::current_path()), entries);
}

TEST(KcuDesignUnits, SafeTextKeepsUtf8AndReplacesTheRest)
{
    // Replacement goes byte by byte, not once per bad sequence: the three bytes of the surrogate
    // give three U+FFFD, the four past the limit give four. The last case passes its length of 2
    // explicitly, as a plain literal would end at the zero byte.
    struct CASE
    {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"},
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},         // overlong
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // a surrogate
        {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"}, // past U+10FFFF
        {"a\xe2\x82", "a\xef\xbf\xbd\xef\xbf\xbd"},       // cut short
        {std::string("\0x", 2), std::string("\0x", 2)},
    };
    for (const CASE &c : cases)
        EXPECT_EQ(kcu_json_safe_text(c.in), c.out);
}
} // namespace
