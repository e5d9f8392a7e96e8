// Export of a block of a loaded stored design as partition database files.
#include <algorithm>
#include <filesystem>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "khd_database.h"
#include "khd_database_load_fixture.h"
#include "khd_design_sys.h"
#include "khd_export_import.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "kvtest.h"
#include "modelstore/kdb_container.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/partcatalog.h"
#include "partcatalog/partcatalog_sdm_traits.h"
#include "settingsbook/settingsbook.h"
#include "sourcemodels/sourcemodels.h"
#include "switchreader/switchreader.h"
#include "synthnetlist/synthnetlist.h"

namespace fs = std::filesystem;

namespace
{
const KDB_VLNV ARCHIVE_VLNV("_null", "_null", "_kdb_root", "1.0");

// The rendered line of a catalogue message, as posting shows it.
std::string rendered(MSG_POST *msg)
{
    // The line is built before the message is deleted, so a caller can pass a fresh new_...
    // message inline and must not touch it afterwards.
    const std::string line = msg_format_line(msg->get_type(), msg->get_id(), msg->get_text());
    delete msg;
    return line;
}

// Ids in posting order with repeats kept, so a test can compare the sequence or count one id
// without depending on texts.
std::vector<uint32_t> posted_ids()
{
    std::vector<uint32_t> ids;
    for (const MSG_RECORD &r : msg_recorded())
        ids.push_back(r.id);
    return ids;
}

// Returns the loaded state itself, not a copy: marks and models set through it are what the next
// export sees. The cast is unchecked.
KDB_BASIC_STATE &state_of(KHD_PARTITION &partition)
{
    return static_cast<KDB_BASIC_STATE &>(*partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state());
}

// A stored design of a top partition and children, loaded at final, with
// the synthesis library's SIN cache handler registered.
struct EXPORT_DESIGN
{
    // The load is checked with EXPECT because gtest's ASSERT macros cannot be used in a
    // constructor; after a failed load the test body still runs.
    explicit EXPORT_DESIGN(kvfixtures::STORED_DESIGN layout = layout_of(3)) : f(layout)
    {
        // The flag is read only here, so a test has to change it before it builds the fixture.
        if (with_sin)
            f.kdb().register_model_handler(std::make_unique<CDB_SIN_CACHE_MODEL_HANDLER>());
        EXPECT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED)) << testing::PrintToString(kvtest::posted_lines());
        // Drops what the load posted, so that tests can compare the whole message list with the
        // export's own messages.
        msg_clear_recorded();
        // The folder is only named, not made; nothing_written relies on this to tell whether an
        // export created it.
        out = dir.path() / "out";
    }
    static kvfixtures::STORED_DESIGN layout_of(int partitions)
    {
        // The count includes the root: 3 gives root_partition, part_1 and part_2. The entities go
        // to the children in order, so part_2 gets ram_unit.
        kvfixtures::STORED_DESIGN layout;
        layout.partitions = partitions;
        // The metadata of a partition names its entity.
        layout.child_entities = {"fifo_unit", "ram_unit"};
        return layout;
    }
    // The lookup result is dereferenced unchecked, so the block has to exist in the layout.
    KHD_PARTITION &partition(const std::string &block) { return *f.design->find_partition_by_block_name(block); }
    bool export_block(const std::string &name, const KHD_EXPORT_BLOCK_SETTING &setting = {})
    {
        // The list is handed on as it stands; a test that exports twice clears it itself when it
        // checks the list again.
        return KHD_EXPORT_IMPORT::export_block(*f.design, out.string(), written, name, ARCHIVE_VLNV, setting);
    }
    std::vector<std::string> written_names() const
    {
        // Keeps the order of the list, which lets tests check that children are written before
        // their parent. Paths are taken relative to the current out, with forward slashes on any
        // platform.
        std::vector<std::string> names;
        for (const FIO_PATH &p : written)
            names.push_back(fs::relative(fs::path(p.fullpath()), out).generic_string());
        return names;
    }
    // The member paths of a written partition database file.
    std::vector<std::string> members_of(const std::string &relative) const
    {
        std::vector<KDB_CONTAINER_MEMBER> members;
        std::error_code ec;
        // A failed read is reported with the file's name but does not end the test.
        EXPECT_TRUE(kdb_read_container((out / relative).string(), members, ec)) << relative;
        std::vector<std::string> paths;
        for (const KDB_CONTAINER_MEMBER &m : members)
            paths.push_back(m.path);
        return paths;
    }
    std::string header_of(const std::string &relative) const
    {
        std::vector<KDB_CONTAINER_MEMBER> members;
        std::error_code ec;
        EXPECT_TRUE(kdb_read_container((out / relative).string(), members, ec)) << relative;
        // The header is the data of the container's first member. An empty container gives an
        // empty string, so a search for expected text fails instead of reading past the end.
        return members.empty() ? std::string() : members.front().data;
    }
    // Both conditions count: an export that fails but leaves an empty folder behind is not
    // accepted as having written nothing.
    bool nothing_written() const { return written.empty() && !fs::exists(out); }
    // A user metadata configuration file naming one file.
    std::string user_metadata()
    {
        // Both files lie beside out, not in it, so they do not disturb the check for an export
        // folder. The configuration holds the full path of notes.txt on its single line.
        kvtest::write_file(dir.path() / "notes.txt", "block notes\n");
        kvtest::write_file(dir.path() / "meta.cfg", (dir.path() / "notes.txt").string() + "\n");
        return (dir.path() / "meta.cfg").string();
    }

    // Shared by all fixtures of the process, so a test that turns it off has to turn it on again
    // for those that follow.
    static inline bool with_sin = true;
    kvtest::TEMP_DIR dir;
    KHD_STORED_DESIGN_FIXTURE f;
    fs::path out;
    std::list<FIO_PATH> written;
};
} // namespace

TEST(KhdExportBlock, RefusalsBeforeAnyCheck)
{
    // One fixture serves both refusals, since neither writes a file or makes the folder. "Part_1"
    // differs from the existing part_1 only in case.
    EXPORT_DESIGN d;
    // Names compare exactly.
    EXPECT_FALSE(d.export_block("Part_1"));
    // Comparing the whole list also shows that no second message follows the refusal.
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{rendered(new_EKHD_DATABASES_MISSING_FROM_FILE_SYSTEM("Part_1"))});
    EXPECT_TRUE(d.nothing_written());
    // The root is not exported version-compatible; the refusal comes first.
    msg_clear_recorded();
    KHD_EXPORT_BLOCK_SETTING setting;
    setting.version_compatible = true;
    EXPECT_FALSE(d.export_block("root_partition", setting));
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{rendered(new_EKHD_ROOT_BAK_EXPORT_DISABLED())});
    EXPECT_TRUE(d.nothing_written());
}

TEST(KhdExportBlock, ChildrenFirstInternalInTheArchiveMetadataOnlyOnTheNamedPartition)
{
    EXPORT_DESIGN d;
    KHD_EXPORT_BLOCK_SETTING setting;
    setting.user_metadata_path = d.user_metadata();
    // Asks for the info message 20980 for each partition written, which the id list below counts
    // three times.
    setting.report_exported_partitions = true;
    ASSERT_TRUE(d.export_block("root_partition", setting)) << testing::PrintToString(kvtest::posted_lines());
    // The named partition takes the archive's name, so root_partition appears as _kdb_root, while
    // part_1 and part_2 keep their block names under the same two leading folders.
    EXPECT_EQ(d.written_names(), (std::vector<std::string>{"_null/_null/part_1/1.0/final/1",
                                                           "_null/_null/part_2/1.0/final/1",
                                                           "_null/_null/_kdb_root/1.0/final/1"}));
    // The dots on both sides keep the match to a whole part of the member path, so a longer name
    // that merely contains "metadata" does not count.
    auto has_metadata = [&](const std::string &file) {
        const std::vector<std::string> members = d.members_of(file);
        return std::any_of(members.begin(), members.end(),
                           [](const std::string &m) { return m.find(".metadata.") != std::string::npos; });
    };
    EXPECT_TRUE(has_metadata("_null/_null/_kdb_root/1.0/final/1"));
    EXPECT_FALSE(has_metadata("_null/_null/part_1/1.0/final/1"));
    EXPECT_FALSE(has_metadata("_null/_null/part_2/1.0/final/1"));
    // The children travel marked internal; the loaded states are as found.
    EXPECT_NE(d.header_of("_null/_null/part_1/1.0/final/1").find("\nflags 1 "), std::string::npos);
    // The newline before and the space after the value anchor the match: a header with "flags 10 "
    // would not be taken for "flags 1 ".
    EXPECT_EQ(d.header_of("_null/_null/_kdb_root/1.0/final/1").find("\nflags 1 "), std::string::npos);
    EXPECT_FALSE(state_of(d.partition("part_1")).get_internal());
    EXPECT_FALSE(state_of(d.partition("part_2")).get_internal());
    // The metadata model was written to the root's file, yet must not stay attached to the loaded
    // state.
    EXPECT_FALSE(state_of(d.partition("root_partition")).has_model(KHD_METADATA_STATE::MODEL_NAME));
    // The root warning of a design without recompilable partitions, then one
    // info per partition written, children first.
    EXPECT_EQ(posted_ids(), (std::vector<uint32_t>{19736, 20980, 20980, 20980}));
    // The named partition is written last, so its info message closes the list.
    EXPECT_EQ(kvtest::posted_lines().back(), rendered(new_IKHD_INCLUDED_PARTITION_IN_EXPORT_BLOCK("root_partition")));
}

TEST(KhdExportBlock, AChildExportWritesOneStateWithItsMetadata)
{
    EXPORT_DESIGN d;
    KHD_EXPORT_BLOCK_SETTING setting;
    setting.user_metadata_path = d.user_metadata();
    setting.metadata_options = {"project_information"};
    ASSERT_TRUE(d.export_block("part_2", setting)) << testing::PrintToString(kvtest::posted_lines());
    // The exported child takes the archive's name here, so the file says _kdb_root and not part_2.
    // Neither its parent nor its sibling is written.
    EXPECT_EQ(d.written_names(), std::vector<std::string>{"_null/_null/_kdb_root/1.0/final/1"});
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{});
    // The partition's entity is linked from the root of its own names.
    const fs::path staged = fs::path(d.f.kdb().state_folder(state_of(d.partition("part_2")).get_path())) / ".temp" /
                            KHD_METADATA_STATE::MODEL_NAME / "_korvane" / "project_information.xml";
    // layout_of gives ram_unit to part_2 and fifo_unit to part_1, so this name shows that the
    // metadata describes the exported partition. It is read from the copy staged in the state's
    // folder of the store, not from the exported file.
    EXPECT_NE(kvtest::read_file(staged).find("ram_unit"), std::string::npos) << staged;
}

TEST(KhdExportBlock, WithoutTheSinCacheHandlerNothingIsWrittenAndNothingPosted)
{
    // Set before the fixture is built, since the constructor decides on the handler.
    EXPORT_DESIGN::with_sin = false;
    {
        EXPORT_DESIGN d;
        // This refusal is silent: the caller learns of it from the return value alone.
        EXPECT_FALSE(d.export_block("part_1"));
        EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{});
        EXPECT_TRUE(d.nothing_written());
        // The store's switch off: the cache is not asked for.
        cfg_set_value("dsgn_export_include_sin_cache_models", "off");
        // The same fixture, still without the handler, now exports: with the switch off the
        // missing handler no longer matters.
        EXPECT_TRUE(d.export_block("part_1"));
    }
    // Reached even when a check above fails, because EXPECT does not return. An ASSERT in the
    // block could skip this line and leave later tests without the handler.
    EXPORT_DESIGN::with_sin = true;
}

TEST(KhdExportBlock, SdcPreservedMarksAreUndoneAlsoAfterAFailure)
{
    EXPORT_DESIGN d;
    // Each partition keeps its constraint files (none here).
    for (const char *block : {"root_partition", "part_1", "part_2"})
        state_of(d.partition(block)).put_model(new KHD_SDC_DATABASE_MODEL());
    // The first child was preserved before: it keeps its mark.
    state_of(d.partition("part_1")).set_sdc_preserved(true);
    KHD_EXPORT_BLOCK_SETTING setting;
    setting.include_entity_sdc = true;
    ASSERT_TRUE(d.export_block("root_partition", setting));
    // Only marks that the export itself set are taken back: part_1 had its mark before and keeps
    // it, part_2 and the root did not and end without one.
    EXPECT_TRUE(state_of(d.partition("part_1")).get_sdc_preserved());
    EXPECT_FALSE(state_of(d.partition("part_2")).get_sdc_preserved());
    EXPECT_FALSE(state_of(d.partition("root_partition")).get_sdc_preserved());
    // This flag belongs to the class, not to one model, so leaving it set would affect every later
    // use of such models.
    EXPECT_FALSE(KHD_SDC_DATABASE_MODEL::s_hide_files_for_exporting);
    // The marks travel in the archive.
    EXPECT_NE(d.header_of("_null/_null/part_2/1.0/final/1").find("sdc_preserved 1"), std::string::npos);

    // A failed write (the export folder is a file) undoes them too, and the
    // written-files list names no file that was not written.
    kvtest::write_file(d.dir.path() / "blocked", "x");
    // out now names a regular file, so no folder can be made there and the write has to fail after
    // the partitions were chosen.
    d.out = d.dir.path() / "blocked";
    // The first export filled the list; without this the check for an empty list below would fail
    // for the wrong reason.
    d.written.clear();
    EXPECT_FALSE(d.export_block("root_partition", setting));
    EXPECT_TRUE(d.written.empty());
    EXPECT_TRUE(state_of(d.partition("part_1")).get_sdc_preserved());
    EXPECT_FALSE(state_of(d.partition("part_2")).get_sdc_preserved());
    EXPECT_FALSE(state_of(d.partition("root_partition")).get_sdc_preserved());
    // The internal mark that children carry in the archive is also taken back when the write
    // fails.
    EXPECT_FALSE(state_of(d.partition("part_2")).get_internal());
}

TEST(KhdExportBlock, VersionCompatibleExportNeedsTheDeviceTraits)
{
    EXPORT_DESIGN d;
    KHD_EXPORT_BLOCK_SETTING setting;
    setting.version_compatible = true;
    ASSERT_TRUE(d.export_block("part_1", setting)) << testing::PrintToString(kvtest::posted_lines());
    const std::vector<std::string> members = d.members_of("_null/_null/_kdb_root/1.0/final/1");
    // The traits model is looked for in the written file, and the next check makes sure it did not
    // stay on the loaded state.
    EXPECT_TRUE(std::any_of(members.begin(), members.end(),
                            [](const std::string &m) { return m.find(".atom_traits.") != std::string::npos; }));
    EXPECT_FALSE(state_of(d.partition("part_1")).has_model("atom_traits"));

    // The trait is kept per base device, so the device is derived from the part of the flat
    // state's chip database.
    const KHD_STATE &flat = d.f.design->get_flat_state();
    const DEV_PART_ENUM part = flat.get_chip_db()->get_part_enum();
    const DEV_DEVICE_ENUM device = DEV_PART_MANAGER::get().get_base_device_of(part);
    dev_set_device_trait(device, DEV_DEVICE_TRAIT_POST_FIT_BAK_EXPORT, false);
    msg_clear_recorded();
    // The first, successful export left its file in the list, which has to be empty after the
    // refusal.
    d.written.clear();
    EXPECT_FALSE(d.export_block("part_1", setting));
    EXPECT_EQ(posted_ids(), std::vector<uint32_t>{18592});
    EXPECT_TRUE(d.written.empty());
    // The trait is still off here, so the success that follows comes from this setting alone.
    cfg_set_value("khd_force_bak_export", "on");
    EXPECT_TRUE(d.export_block("part_1", setting));
    // The trait was changed for the device, not for this design, so it has to be put back before
    // other tests export.
    dev_clear_trait_changes();
}

TEST(KhdExportBlock, RecompilableChildren)
{
    EXPORT_DESIGN d;
    // The first child becomes reconfigurable in the loaded design.
    d.partition("part_1").get_instance_name()->set_string_option(ACF_VARIABLE_TYPE_PARTIAL_RECONFIGURATION_PARTITION,
                                                                 "ON", HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    // Proves that the option took effect; otherwise the checks below would run on an ordinary
    // child and fail in a misleading way.
    ASSERT_TRUE(d.partition("part_1").is_root_recompilable_partition());
    // The reconfigurable child is left out, its sibling exported; the region
    // check of an export warns about the child's missing region and goes on.
    ASSERT_TRUE(d.export_block("root_partition")) << testing::PrintToString(kvtest::posted_lines());
    EXPECT_EQ(d.written_names(), (std::vector<std::string>{"_null/_null/part_2/1.0/final/1",
                                                           "_null/_null/_kdb_root/1.0/final/1"}));
    // The ids are counted rather than compared as a sequence, so other messages of the export do
    // not matter here.
    const std::vector<uint32_t> ids = posted_ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 20586u), 4);
    for (const MSG_RECORD &r : msg_recorded())
    {
        if (r.id == 20586)
        {
            EXPECT_EQ(r.type, MSG_POST_TYPE_WARNING);
        }
    }
    // This is the warning for a design without recompilable partitions, which opens the list in
    // the plain root export; with part_1 reconfigurable it must be absent.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 19736u), 0);

    // Exclusion disabled: the child goes too, and the root warns.
    msg_clear_recorded();
    d.written.clear();
    KHD_EXPORT_BLOCK_SETTING setting;
    setting.disable_pr_subblock_exclusion = true;
    ASSERT_TRUE(d.export_block("root_partition", setting));
    // Three files instead of the two above: part_1 is no longer left out.
    EXPECT_EQ(d.written.size(), 3u);
    EXPECT_TRUE(kvtest::has_debug_line("KHD", "Excluding PR subblocks is disabled"));
    const std::vector<uint32_t> later = posted_ids();
    EXPECT_EQ(std::count(later.begin(), later.end(), 19795u), 1);

    // The reconfigurable child itself: the reuse warning.
    msg_clear_recorded();
    // written is not cleared, since only the last message is checked from here on.
    ASSERT_TRUE(d.export_block("part_1"));
    EXPECT_EQ(kvtest::posted_lines().back(), rendered(new_WKHD_EXPORT_ROOT_IN_PR_AND_COTS_REUSE_FLOWS("part_1")));
}

TEST(KhdExportBlock, TheExportedBlockImportsIntoAnotherProject)
{
    EXPORT_DESIGN d;
    ASSERT_TRUE(d.export_block("root_partition"));
    // Export leaves one file per partition, while the import takes a single archive, so the files
    // are merged first.
    std::vector<std::string> files;
    for (const FIO_PATH &file : d.written)
        files.push_back(file.fullpath());
    const std::string archive = (d.dir.path() / "blk.kdb").string();
    std::error_code ec;
    ASSERT_TRUE(kdb_merge_containers(archive, files, ec)) << ec.message();

    // Held in an optional so that it can be ended by reset right after the import, before the
    // result is checked.
    std::optional<kvtest::IN_FOLDER> in_dir(d.dir.path());
    // A second store, separate from the design's own, so nothing imported can be found there by
    // accident. Its default library matches the "imp" in the import path below.
    std::unique_ptr<KDB_SERVICE> target = kdb_start_service("imp", (d.dir.path() / "imp").string(), true);
    target->set_default_library("imp");
    target->register_model_handler(std::make_unique<HDB_MODEL_HANDLER>());
    target->register_model_handler(std::make_unique<CDB_SGATE_RECONSTRUCT_ENTRY_MODEL_HANDLER>());
    target->register_model_handler(std::make_unique<CDB_SGATE_RECONSTRUCT_HDB_INFO_MODEL_HANDLER>());
    std::list<KDB_PATH> imported;
    const bool ok = KHD_EXPORT_IMPORT::import_ip(target.get(), archive, "/user/imp/blk/1.0", imported, false, false);
    in_dir.reset();
    ASSERT_TRUE(ok) << testing::PrintToString(kvtest::posted_lines());
    std::vector<std::string> blocks;
    for (const KDB_PATH &p : imported)
        blocks.push_back(p.get(KDB_PATH::NAME));
    // The import lists the top block first and then the children, the reverse of the export, where
    // the root comes last. The top takes the name from the import path; the children get names
    // made from it.
    EXPECT_EQ(blocks, (std::vector<std::string>{"blk", uniquify_imported_block_name("blk", "blk", "part_1", {}),
                                                uniquify_imported_block_name("blk", "blk", "part_2", {})}));
    // The children's states came as exported: internal, and marked imported.
    KDB_BASIC_STATE child;
    // Reads the last imported state, part_2's, back from the target store, so the marks checked
    // are those that were stored.
    ASSERT_TRUE(target->read_state_header(child, imported.back()));
    EXPECT_TRUE(child.get_internal());
    EXPECT_TRUE(child.get_imported());
}

TEST(KhdExportBlock, ObfuscatedNamesTravelAndComeBackInTheLoadedDesign)
{
    EXPORT_DESIGN d;
    KHD_PARTITION &child = d.partition("part_1");
    // Builds a small names model with one child, "secret_q", whose plain name can be searched for
    // in the exported bytes.
    auto model = std::make_unique<HDB_MODEL>(HDB_NAMESPACE::create("root", "blk"));
    HDB_INSTANCE_NAME *design_root = model->get_namespace()->get_design_root();
    design_root->set_bool_option(1827, true);
    design_root->create_child("secret_q")->set_bool_option(1827, true);
    // release passes the model on to the state, so the unique_ptr must not be used after this.
    state_of(child).put_model(model.release(), "names");
    KHD_EXPORT_BLOCK_SETTING setting;
    setting.obfuscate_names = true;
    cfg_set_value("khd_enable_name_obfuscation", "on");
    ASSERT_TRUE(d.export_block("part_1", setting)) << testing::PrintToString(kvtest::posted_lines());
    std::vector<KDB_CONTAINER_MEMBER> members;
    std::error_code ec;
    ASSERT_TRUE(kdb_read_container((d.out / "_null/_null/_kdb_root/1.0/final/1").string(), members, ec));
    std::string names;
    for (const KDB_CONTAINER_MEMBER &m : members)
        if (m.path.find(".names.") != std::string::npos)
            names = m.data;
    EXPECT_EQ(names.find("secret_q"), std::string::npos);
    EXPECT_NE(names.find("__N"), std::string::npos);
    // The replacement holds for the written file only: the loaded partition still finds the child
    // by its plain name.
    EXPECT_NE(child.get_hdb().get_design_root()->find_child("secret_q"), nullptr);
}
