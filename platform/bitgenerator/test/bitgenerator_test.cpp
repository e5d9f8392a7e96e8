// The engine numbers its SOFs and keeps their paths; the empty partitions
// and the copies of revision information it hands back.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "bitgenerator/bitgenerator.h"
#include "blocksettings/blocksettings.h"

namespace
{
class PROJECT final : public ASM2_IPROJECT
{
public:
    explicit PROJECT(DBCM_CHIP *chip) : m_chip(chip) {}
    const std::string &get_part_name() const override { return m_part; }
    DBCM_CHIP *get_dbcm_chip() const override { return m_chip; }
    DBCM_DEVICE *get_dbcm_device() const override { return m_chip->get_device(); }
    ASM2_IPARTITIONS *get_pr_partitions() const override { return bitgenerator_get_empty_partitions(); }
    ASM2_IPARTITIONS *get_error_detection_partitions() const override { return bitgenerator_get_empty_partitions(); }
    void device_specific_tcl() override {}
    CDB_RE_NETWORK *get_crf_re_network() const override { return nullptr; }
    ASM2_IROUTE_INFO *get_route_info() const override { return nullptr; }
    int get_route_info_item_a() const override { return 0; }
    int get_route_info_item_b() const override { return 0; }
    const char *get_sof_path() const override { return "top.sof"; }
    uint32_t get_jtag_user_code() const override { return 0xFFFFFFFFu; }
    bool is_setting_1319_on() const override { return false; }
    void set_cvp_hash(const char *) override {}
    void set_io_hash(const char *) override {}
    std::vector<std::pair<int, int>> get_hps_emif_settings() override { return {}; }
    void set_hpio_hash(const char *) override {}
    ASM2_DBH_TAG_DATA *get_dbh_tag_data() override { return &m_tags; }
    int get_pof_id() const override { return 0; }
    void set_pof_id(int) override {}
    const std::string &get_design_hash() const override { return m_part; }
    int get_construction_code() const override { return -1; }
    uint32_t get_pr_pof_value() const override { return 0xFFFFFFFFu; }
    bool has_mailbox_abort_feature() override { return false; }
    bool is_setting_1432_on() const override { return false; }

private:
    std::string m_part = "drv45f1152i5";
    DBCM_CHIP *m_chip;
    ASM2_DBH_TAG_DATA m_tags;
};

class REVISION final : public ASM2_IPROJECT_REVISION_INFO
{
public:
    const char *get_output_directory() const override { return "out"; }
    const char *get_file_name() const override { return "top"; }
    const REGION_REVISION &get_region_revision(int) const override { throw std::out_of_range("none"); }
    std::vector<std::string> &get_receipt_lines() override { return m_lines; }

private:
    std::vector<std::string> m_lines{"a; out/top.pmsf"};
};
} // namespace

TEST(Bitgenerator, NumbersSofsKeepsTheirPathsAndChecksumsTheChipSections)
{
    DBCM_CHIP chip(DEV_PART_DRV45F1152I5);
    PROJECT project(&chip);
    ASM2_ISCRIPTING0 *engine = asm2_get_iscripting0();
    const size_t before = asm2_recorded_sofs().size();
    const int first = engine->create_sof(&project);
    const int second = engine->create_sof(&project);
    EXPECT_EQ(first, static_cast<int>(before));
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(engine->get_checksum(first), 0u);
    engine->set_sof_path(first, "out/top.sof");
    ASSERT_TRUE(engine->assemble(first));
    chip.create_vsections()->add_or_overwrite("OPTIONS", 1, 10, "o", true);
    ASSERT_TRUE(engine->assemble(second));
    EXPECT_FALSE(engine->assemble(second + 1));
    EXPECT_NE(engine->get_checksum(first), 0u);
    EXPECT_NE(engine->get_checksum(first), engine->get_checksum(second));
    const ASM2_SOF_RECORD &record = asm2_recorded_sofs()[static_cast<size_t>(first)];
    EXPECT_EQ(record.path, "out/top.sof");
    EXPECT_EQ(record.part_name, "drv45f1152i5");
    EXPECT_TRUE(record.assembled);
}

TEST(Bitgenerator, PartitionsKeepACopyOfTheRevision)
{
    EXPECT_EQ(bitgenerator_get_empty_partitions(), bitgenerator_get_empty_partitions());
    EXPECT_EQ(bitgenerator_get_empty_partitions()->size(), 0);
    auto revision = std::make_unique<REVISION>();
    std::unique_ptr<ASM2_IPARTITIONS> partitions(bitgenerator_create_ipartitions(nullptr, 0, revision.get()));
    revision.reset();
    ASM2_IPROJECT_REVISION_INFO *copy = partitions->get_revision_info();
    EXPECT_STREQ(copy->get_output_directory(), "out");
    EXPECT_EQ(copy->get_receipt_lines(), std::vector<std::string>{"a; out/top.pmsf"});
    EXPECT_THROW(copy->get_region_revision(0), std::out_of_range);
}
