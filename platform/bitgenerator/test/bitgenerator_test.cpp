// The engine numbers its SOFs and keeps their paths; the empty partitions
// and the copies of revision information it hands back.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <stdexcept>

#include <zlib.h>

#include "bitgenerator/bitgenerator.h"
#include "blocksettings/blocksettings.h"
#include "imagewriter/imagewriter.h"
#include "kvtest.h"

namespace
{
// Tests the engine and the partitions with small in-memory projects and revisions, reading back
// the files they write into a temporary folder. The engine's list of SOF records is shared by the
// tests and keeps growing, so indexes are compared with its size at the start or with each other.
// Region files are written while the partitions are created, so the receipt lines and errors can
// be checked right after that call.
class PROJECT final : public ASM2_IPROJECT
{
public:
    PROJECT(DBCM_CHIP *chip, std::string sof_path) : m_chip(chip), m_sof_path(std::move(sof_path)) {}
    const std::string &get_part_name() const override { return m_part; }
    DBCM_CHIP *get_dbcm_chip() const override { return m_chip; }
    DBCM_DEVICE *get_dbcm_device() const override { return m_chip->get_device(); }
    // The shared empty object serves for both kinds of partitions, so the project owns neither.
    ASM2_IPARTITIONS *get_pr_partitions() const override { return bitgenerator_get_empty_partitions(); }
    ASM2_IPARTITIONS *get_error_detection_partitions() const override { return bitgenerator_get_empty_partitions(); }
    void device_specific_tcl() override {}
    CDB_RE_NETWORK *get_crf_re_network() const override { return nullptr; }
    ASM2_IROUTE_INFO *get_route_info() const override { return nullptr; }
    int get_route_info_item_a() const override { return 0; }
    int get_route_info_item_b() const override { return 0; }
    // Points into the member string, so it is good only as long as the project lives.
    const char *get_sof_path() const override { return m_sof_path.c_str(); }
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
    std::string m_sof_path;
    ASM2_DBH_TAG_DATA m_tags;
};

class REVISION final : public ASM2_IPROJECT_REVISION_INFO
{
public:
    const char *get_output_directory() const override { return "out"; }
    const char *get_file_name() const override { return "top"; }
    // Throws for every index, so that the test can see how a copy answers for a region that is not
    // there.
    const REGION_REVISION &get_region_revision(int) const override { throw std::out_of_range("none"); }
    std::vector<std::string> &get_receipt_lines() override { return m_lines; }

private:
    // One known line, to recognise the copy by after the original is gone.
    std::vector<std::string> m_lines{"a; out/top.pmsf"};
};
} // namespace

TEST(Bitgenerator, NumbersSofsKeepsTheirPathsAndChecksumsTheChipSections)
{
    kvtest::TEMP_DIR dir;
    DBCM_CHIP chip(DEV_PART_DRV45F1152I5);
    PROJECT project(&chip, dir.str() + "/top.sof");
    ASM2_ISCRIPTING0 *engine = asm2_get_iscripting0();
    // Earlier tests may have left records, so the first new index is this size and not necessarily
    // 0.
    const size_t before = asm2_recorded_sofs().size();
    const int first = engine->create_sof(&project);
    // The same project again gives a new record: numbers belong to the calls, not to projects.
    const int second = engine->create_sof(&project);
    EXPECT_EQ(first, static_cast<int>(before));
    EXPECT_EQ(second, first + 1);
    // Until a SOF is assembled its checksum is 0.
    EXPECT_EQ(engine->get_checksum(first), 0u);
    engine->set_sof_path(first, "out/top.sof");
    ASSERT_TRUE(engine->assemble(first));
    // Added between the two assemblies of the same chip, so only the second contains it; that is
    // why the checksums must differ below.
    chip.create_vsections()->add_or_overwrite("OPTIONS", 1, 10, "o", true);
    ASSERT_TRUE(engine->assemble(second));
    // One past the newest record: an unknown index is refused.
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
    // Both calls give the same object, so it must not be put into a unique_ptr like the created
    // ones below.
    EXPECT_EQ(bitgenerator_get_empty_partitions(), bitgenerator_get_empty_partitions());
    EXPECT_EQ(bitgenerator_get_empty_partitions()->size(), 0);
    auto revision = std::make_unique<REVISION>();
    std::unique_ptr<ASM2_IPARTITIONS> partitions(bitgenerator_create_ipartitions(nullptr, 0, revision.get()));
    // The original is destroyed before the copy is read, so partitions that kept only its pointer
    // would not do.
    revision.reset();
    ASM2_IPROJECT_REVISION_INFO *copy = partitions->get_revision_info();
    EXPECT_STREQ(copy->get_output_directory(), "out");
    EXPECT_EQ(copy->get_receipt_lines(), std::vector<std::string>{"a; out/top.pmsf"});
    // The copy must also answer for a missing region with out_of_range.
    EXPECT_THROW(copy->get_region_revision(0), std::out_of_range);
}

TEST(Bitgenerator, AssembleWritesTheSofWhoseCrcIsTheChecksum)
{
    kvtest::TEMP_DIR dir;
    DBCM_CHIP chip(DEV_PART_DRV45F1152I5);
    chip.create_vsections()->add_or_overwrite("OPTIONS", 1, 10, "opts", true);
    PROJECT project(&chip, dir.str() + "/top.sof");
    ASM2_ISCRIPTING0 *engine = asm2_get_iscripting0();
    const int index = engine->create_sof(&project);
    ASSERT_TRUE(engine->assemble(index));
    const std::string bytes = kvtest::read_file(dir.path() / "top.sof");
    // Guards the subtraction below, which would wrap round for a file of under four bytes.
    ASSERT_GT(bytes.size(), 4u);
    // The checksum covers everything but the last four bytes of the file.
    EXPECT_EQ(engine->get_checksum(index),
              static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef *>(bytes.data()),
                                          static_cast<uInt>(bytes.size() - 4))));
    PGMIO_BITFIELD *bits = nullptr;
    PGMIO_SENSITIVITY_MAP *map = nullptr;
    PGMIO_PR_MASK *pr = nullptr;
    PGMIO_REGION_MASK *region = nullptr;
    std::string part;
    ASSERT_TRUE(PGMIO_ASSEMBLER_SCRIBE::read_pof_bytes(bytes, bits, map, pr, region, part));
    // Takes ownership of the bit field that read_pof_bytes handed out as a plain pointer.
    std::unique_ptr<PGMIO_BITFIELD> owned(bits);
    EXPECT_EQ(part, "drv45f1152i5");
    const std::string image(bits->area(PGMIO_BITFIELD::CRAM).begin(), bits->area(PGMIO_BITFIELD::CRAM).end());
    // The expected image is built again from the record and the chip, so the chip must not change
    // between assemble and this line.
    EXPECT_EQ(image, asm2_image_bytes(asm2_recorded_sofs()[static_cast<size_t>(index)], &chip));
    // The line ends with the length of the content: "opts" has 4 bytes.
    EXPECT_NE(image.find("section OPTIONS 1 10 4\nopts\n"), std::string::npos);

    EXPECT_EQ(engine->get_error(index).failure.error, 0);

    // A folder that cannot take the file: assemble fails and says why; an
    // unknown index is no file's error.
    kvtest::write_file(dir.path() / "not_a_folder", "x");
    // The path runs through a plain file, which the system reports as ENOTDIR and not as a missing
    // folder.
    PROJECT lost(&chip, dir.str() + "/not_a_folder/top.sof");
    const int lost_index = engine->create_sof(&lost);
    EXPECT_FALSE(engine->assemble(lost_index));
    EXPECT_EQ(engine->get_error(lost_index).path, dir.str() + "/not_a_folder/top.sof");
    EXPECT_EQ(engine->get_error(lost_index).failure.error, ENOTDIR);
    EXPECT_EQ(engine->get_error(lost_index).failure.reason, "Not a directory");
    // The record exists even though assembling failed, but it names no written file.
    EXPECT_TRUE(asm2_recorded_sofs()[static_cast<size_t>(lost_index)].written_path.empty());
    // lost_index is the newest record, so the next number is unknown and gives EINVAL without any
    // file being tried.
    EXPECT_EQ(engine->get_error(lost_index + 1).failure.error, EINVAL);
}

namespace
{
// A revision whose folder, file name and regions each test chooses; its receipt lines start empty,
// so whatever is found there came from creating the partitions.
class RECORDS final : public ASM2_IPROJECT_REVISION_INFO
{
public:
    RECORDS(std::string dir, std::vector<REGION_REVISION> regions, std::string file_name = "rev.pmsf")
        : m_dir(std::move(dir)), m_file_name(std::move(file_name)), m_regions(std::move(regions))
    {
    }
    const char *get_output_directory() const override { return m_dir.c_str(); }
    const char *get_file_name() const override { return m_file_name.c_str(); }
    // at() throws out_of_range for an index without a region.
    const REGION_REVISION &get_region_revision(int index) const override { return m_regions.at(index); }
    std::vector<std::string> &get_receipt_lines() override { return m_lines; }

private:
    std::string m_dir;
    std::string m_file_name;
    std::vector<REGION_REVISION> m_regions;
    std::vector<std::string> m_lines;
};
} // namespace

TEST(Bitgenerator, PrRegionsWriteAMaskedFileAndAReceiptLineEach)
{
    kvtest::TEMP_DIR dir;
    // Matched by index with the names in the set: entry 1 belongs to "rev.a" and entry 2 to
    // "rev.b".
    std::vector<ASM2_IPROJECT_REVISION_INFO::REGION_REVISION> regions(4);
    regions[1].pof_ids = {0xFFFFFFFF12AB34CDull};
    regions[2].skip = true;
    // Of the four names only "rev.a" is to give a receipt line: the first is the top, the third is
    // marked to be skipped, and the last has path separators in it.
    const DBCM_REGIONS set{0, {"rev.top", "rev.a", "rev.b", "rev.c/../x"}};
    auto revision = std::make_unique<RECORDS>(dir.str(), regions);
    std::unique_ptr<ASM2_IPARTITIONS> partitions(bitgenerator_create_ipartitions(&set, 0, revision.get()));
    revision.reset();
    EXPECT_EQ(partitions->size(), 4);
    const std::string a = dir.str() + "/rev.a.pmsf";
    // The region appears without its "rev." prefix, and the id as 16 hex digits. Comparing the
    // whole list also shows that no other region added a line.
    EXPECT_EQ(partitions->get_revision_info()->get_receipt_lines(),
              std::vector<std::string>{"Region = a,PR POF IDs = 0xFFFFFFFF12AB34CD ; " + a});
    EXPECT_NE(kvtest::read_file(a).find("region a\npof_ids 0xFFFFFFFF12AB34CD\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "rev.b.pmsf")) << "skipped";
    // The ids are read from the copy, since the revision was destroyed above.
    EXPECT_EQ(partitions->get_revision_info()->get_region_revision(1).pof_ids, regions[1].pof_ids);

    // Error-detection regions: one file for the set.
    RECORDS smh(dir.str(), {});
    // Two regions, but one file under the revision's own name, with a receipt line that gives
    // their count.
    const DBCM_REGIONS detection{1, {"e0", "e1"}};
    std::unique_ptr<ASM2_IPARTITIONS> set_partitions(bitgenerator_create_ipartitions(&detection, 1, &smh));
    EXPECT_EQ(set_partitions->get_revision_info()->get_receipt_lines(),
              std::vector<std::string>{"Regions = 2 ; " + dir.str() + "/rev.pmsf"});
}

// Region files are named after the whole revision name; a file that cannot
// be written gets no receipt line and is listed with its reason.
TEST(Bitgenerator, RegionFilesKeepTheRevisionNameAndListWhatFailed)
{
    kvtest::TEMP_DIR dir;
    kvtest::write_file(dir.path() / "not_a_folder", "x");
    std::vector<ASM2_IPROJECT_REVISION_INFO::REGION_REVISION> regions(2);
    const DBCM_REGIONS set{0, {"m.top", "m.a"}};
    // Only the final ".pmsf" may be dropped before the region is added: "rev.v2.pmsf" gives
    // "rev.v2.a.pmsf". Cutting at the first dot would make "rev" and "rev.v2" write the same file.
    for (const std::string revision : {"rev", "rev.v2", "..x", "a b"})
    {
        SCOPED_TRACE(revision);
        RECORDS records(dir.str(), regions, revision + ".pmsf");
        std::unique_ptr<ASM2_IPARTITIONS> partitions(bitgenerator_create_ipartitions(&set, 0, &records));
        const std::string a = dir.str() + "/" + revision + ".a.pmsf";
        // A region without ids is written too, with "none" in their place.
        EXPECT_EQ(partitions->get_revision_info()->get_receipt_lines(),
                  std::vector<std::string>{"Region = a,PR POF IDs = none ; " + a});
        EXPECT_TRUE(partitions->get_file_errors().empty());
    }
    // The whole folder is compared, so a stray file or one for the top region would fail as well.
    EXPECT_EQ(kvtest::folder_entries(dir.path()),
              (std::vector<std::string>{"..x.a.pmsf", "a b.a.pmsf", "not_a_folder", "rev.a.pmsf", "rev.v2.a.pmsf"}));

    // Goes through the plain file made above, so no file can be created below it.
    const std::string lost = dir.str() + "/not_a_folder";
    RECORDS records(lost, regions);
    std::unique_ptr<ASM2_IPARTITIONS> partitions(bitgenerator_create_ipartitions(&set, 0, &records));
    EXPECT_TRUE(partitions->get_revision_info()->get_receipt_lines().empty());
    // One error, for "m.a": the top region is not tried at all.
    ASSERT_EQ(partitions->get_file_errors().size(), 1u);
    EXPECT_EQ(partitions->get_file_errors()[0].path, lost + "/rev.a.pmsf");
    EXPECT_EQ(partitions->get_file_errors()[0].failure.reason, "Not a directory");
    RECORDS smh(lost, {}, "rev.smh");
    const DBCM_REGIONS detection{1, {"e0"}};
    // The single file of a detection set follows the same rule: no receipt line, one error, and
    // the path keeps the name "rev.smh" as the revision gives it.
    std::unique_ptr<ASM2_IPARTITIONS> set_partitions(bitgenerator_create_ipartitions(&detection, 1, &smh));
    EXPECT_TRUE(set_partitions->get_revision_info()->get_receipt_lines().empty());
    ASSERT_EQ(set_partitions->get_file_errors().size(), 1u);
    EXPECT_EQ(set_partitions->get_file_errors()[0].path, lost + "/rev.smh");
}
