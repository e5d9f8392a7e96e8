// Option records of partial-reconfiguration regions.
#include <gtest/gtest.h>

#include <filesystem>

#include "asm_option2_fixture.h"
#include "asm_option2_pr.h"
#include "instancetree/instancetree.h"
#include "khd_partition_sys.h"
#include "kvtest.h"

namespace
{
// Adds partition trees to the design and reads back the "PR_OPTIONS" section that a build leaves
// on chip 0.
struct PR_FIXTURE : OPTION2_FIXTURE
{
    PR_FIXTURE() : OPTION2_FIXTURE("Pellish")
    {
        // Chip 0 has PR regions.
        DBCM_DB_MANAGER::get_instance()->get_chip(0)->add_regions(0)->regions.push_back("region_a");
    }

    // The PR POF id text that the top region gives its reconfigurable
    // children.
    void set_top_pof(const std::string &pof)
    {
        design->get_top_partition().get_instance_name()->get_namespace()->get_root()->set_string_option(1174, pof);
    }
    // A partition below parent (null: the top) whose instance roots a name
    // space; pr marks it reconfigurable, pof is the PR POF id text it gives
    // the reconfigurable partitions inside it.
    KHD_PARTITION *add(KHD_PARTITION *parent, const std::string &name, bool pr, const std::string &pof)
    {
        KHD_PARTITION &owner = parent != nullptr ? *parent : design->get_top_partition();
        HDB_INSTANCE_NAME *owner_instance = owner.get_instance_name();
        // The new name space hangs below the owner's instance. create_partition gets no parent,
        // only this root, so the root's place is what nests the partition.
        HDB_NAMESPACE *ns = owner_instance->get_namespace()->create_child_namespace(owner_instance, name);
        HDB_INSTANCE_NAME *root = ns->get_root();
        // A plain partition leaves the option unset instead of setting it to false; an empty pof
        // is likewise not written, which is how tests get a missing id.
        if (pr)
            root->set_bool_option(1821, true);
        if (!pof.empty())
            root->set_string_option(1174, pof);
        KHD_PARTITION *partition = design->create_partition(root, KDB_VLNV("", "", name, ""));
        return partition;
    }

    std::string stored_pr() const
    {
        // An absent section is answered as an empty string, which callers read as "nothing
        // stored". A record without ids is not empty, so the two cases stay apart.
        const DBCM_VSECTION *section =
            DBCM_DB_MANAGER::get_instance()->get_chip(0)->get_vsections()->get("PR_OPTIONS");
        return section != nullptr ? section->bytes : std::string();
    }
};

// Pairs of index and id in the record's order. The id is raw bytes, so 64 hex digits in a setting
// come back as 32 bytes.
std::vector<std::pair<uint32_t, std::string>> ids_of(const std::string &bytes)
{
    PB::OPTIONS record;
    EXPECT_TRUE(record.ParseFromString(bytes));
    std::vector<std::pair<uint32_t, std::string>> ids;
    for (const PB::OPTIONS_PRPOF_ID &id : record.prpof_id())
        ids.emplace_back(id.rid(), id.hash());
    return ids;
}
} // namespace

TEST(AsmOption2Pr, FormatsOfIdsAndBytes)
{
    struct ROW
    {
        unsigned long index;
        std::string value;
        const char *text;
    };
    // The index is padded to eight lower-case hex digits, the bytes are written as upper-case
    // pairs: 42 gives 0x0000002a and AB 01 gives AB01. The byte 0xff checks that a signed char is
    // not widened to FFFFFFFF. The zero byte is built with a length, because a plain literal would
    // end at it and give an empty string.
    const std::vector<ROW> rows = {
        {42, "\xab\x01", "0x0000002a:AB01"},
        {0, "", "0x00000000:"},
        {0xFFFFFFFFul, "\x0a\xff", "0xffffffff:0AFF"},
        {0x01200000, std::string(1, '\0'), "0x01200000:00"},
    };
    for (const ROW &row : rows)
        EXPECT_EQ(asm_format_pr_pof_id(row.index, row.value), row.text);
    EXPECT_EQ(asm_hex_upper("\x0a\xff"), "0AFF");
}

TEST(AsmOption2Pr, TheTopRecordListsChainsOfReconfigurablePartitions)
{
    PR_FIXTURE f;
    // top -> {PR a -> PR a1, plain n -> PR b}
    f.set_top_pof(std::string(64, 'B'));
    // The 'A' text is what a hands to a1; a's own id is the 'B' text set on the top.
    KHD_PARTITION *a = f.add(nullptr, "a", true, std::string(64, 'A'));
    f.add(a, "a1", true, "");
    KHD_PARTITION *n = f.add(nullptr, "n", false, "");
    f.add(n, "b", true, "");
    EXPECT_TRUE(f.build());
    const DBCM_VSECTIONS &store = *DBCM_DB_MANAGER::get_instance()->get_chip(0)->get_vsections();
    // Stops the test here if nothing was stored, as the next line reads through the pointer.
    ASSERT_NE(store.get("PR_OPTIONS"), nullptr);
    EXPECT_EQ(store.get("PR_OPTIONS")->number, 11);
    EXPECT_EQ(store.get("OPTIONS")->number, 10);
    // a has index 0x01000000 and the top's text, 'BB' giving the byte 0xbb. Its child a1 adds 1 in
    // the next hex digit, 0x01100000, and takes a's text. b lies below the plain partition n and
    // adds no third entry.
    const std::vector<std::pair<uint32_t, std::string>> top = {{0x01000000u, std::string(32, '\xbb')},
                                                               {0x01100000u, std::string(32, '\xaa')}};
    EXPECT_EQ(ids_of(f.stored_pr()), top);

    // a's own record lists its id and its child's, by index; b's its own.
    ASM_OPTION2_PR pr;
    std::string text;
    // The optional text argument receives the same ids in the same order, formatted as by
    // asm_format_pr_pof_id and joined by a space.
    EXPECT_EQ(ids_of(pr.serialize_partition_options(*a, &text)), top);
    EXPECT_EQ(text, "0x01000000:" + std::string(64, 'B') + " 0x01100000:" + std::string(64, 'A'));
    EXPECT_EQ(ids_of(pr.serialize_partition_options(*n->get_first_child())).size(), 1u);
    EXPECT_TRUE(f.posted().empty());
}

TEST(AsmOption2Pr, MissingOrDisabledIds)
{
    struct ROW
    {
        const char *name;
        std::string top_pof;
        bool nested; // top -> PR r (its own id missing) -> PR x; else top -> PR x, PR y
        bool ids_off;
        bool result;
        std::vector<uint32_t> messages;
        int top_ids; // -1: nothing stored
    };
    const std::string pof(64, '1');
    // In the second row r has no id, so the build fails and nothing is stored. With ids off the
    // same tree builds and stores an empty list: x has an id from r, but it is not listed either.
    // "0x12345678" is far short of 64 digits and is refused once each for x and y, hence the
    // repeated pair of messages. The last row shows that switching ids off does not drop good
    // ones.
    const std::vector<ROW> rows = {
        {"both have ids", pof, false, false, true, {}, 2},
        {"a region without its id", "", true, false, false, {20318}, -1},
        {"the same with ids off", "", true, true, true, {21985, 20318}, 0},
        {"an 8-digit value", "0x12345678", false, false, true, {20865, 20318, 20865, 20318}, 0},
        {"ids off keeps them", pof, false, true, true, {21985}, 2},
    };
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(row.name);
        PR_FIXTURE f;
        // Set only to switch ids off, so the other rows also check that they are on by default.
        if (row.ids_off)
            f.set_bool(1400, false);
        if (!row.top_pof.empty())
            f.set_top_pof(row.top_pof);
        if (row.nested)
        {
            f.add(f.add(nullptr, "r", true, std::string(64, '2')), "x", true, "");
        }
        else
        {
            f.add(nullptr, "x", true, "");
            f.add(nullptr, "y", true, "");
        }
        EXPECT_EQ(f.build(), row.result);
        EXPECT_EQ(f.posted(), row.messages);
        // find_posted answers the first match, so with two partitions at fault the name is x, the
        // one added first.
        if (const MSG_RECORD *missing = f.find_posted(20318))
        {
            EXPECT_EQ(missing->text.rfind(std::string("Missing PR POF ID for partition ") + (row.nested ? "r" : "x"), 0),
                      0u);
        }
        const std::string stored = f.stored_pr();
        // -1 means no section at all, while 0 means a stored record that lists no ids; the two
        // must not be confused.
        ASSERT_EQ(stored.empty(), row.top_ids < 0);
        if (!stored.empty())
        {
            EXPECT_EQ(static_cast<int>(ids_of(stored).size()), row.top_ids);
            PB::OPTIONS record;
            record.ParseFromString(stored);
            EXPECT_EQ(record.device().enable_pr_pof_id(), !row.ids_off);
        }
    }
}

TEST(AsmOption2Pr, APartitionWithoutIndexFailsTheBuild)
{
    // Every partition here gets an id text, so the index is the only thing that can be missing.
    PR_FIXTURE f;
    f.set_top_pof(std::string(64, 'D'));
    // Four bits a level: below a reconfigurable partition the sixteenth
    // reconfigurable child has no index.
    KHD_PARTITION *q = f.add(nullptr, "q", true, std::string(64, 'C'));
    // The first child has digit 1, as a1 does in the chain test, so four bits hold children 1 to
    // 15 and p16 does not fit. The leading zero keeps name order equal to creation order.
    for (int i = 1; i <= 16; ++i)
        f.add(q, "p" + std::string(i < 10 ? "0" : "") + std::to_string(i), true, "");
    EXPECT_FALSE(f.build());
    // One partition without an index leaves no section at all, not a shorter list.
    EXPECT_TRUE(f.stored_pr().empty());
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "Missing PR options data"));
}

TEST(AsmOption2Pr, RegionRecordsCarryTheKeyAndSecuritySettings)
{
    PR_FIXTURE f;
    f.set_top_pof(std::string(64, 'E'));
    KHD_PARTITION *a = f.add(nullptr, "a", true, "");
    // The key and the settings must be in place before ASM_OPTION2_PR is created, since the
    // message is expected before any partition is serialized.
    f.key_file(48);
    f.set_bool(1182, true);
    f.set_bool(1435, true);
    f.set_bool(1438, true);
    f.set({{1405, "PUF"}, {1406, "7"}});
    ASM_OPTION2_PR pr;
    EXPECT_EQ(f.posted(), (std::vector<uint32_t>{22381}));
    PB::OPTIONS record;
    ASSERT_TRUE(record.ParseFromString(pr.serialize_partition_options(*a)));
    EXPECT_TRUE(record.device().pr_security());
    // The record holds the key file's bytes themselves, not its path.
    EXPECT_EQ(record.device().design_kky(), std::string(48, 'k'));
    EXPECT_TRUE(record.device().sdm().encryption());
    EXPECT_EQ(record.device().sdm().encryption_key_select(), 2);
    // The setting is the text "7", but the record holds a number.
    EXPECT_EQ(record.device().sdm().encryption_update_ratio(), 7u);
    ASSERT_EQ(record.features_size(), 1);
    EXPECT_EQ(record.features(0).id(), 9u);
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "OPTION_PR_KKY: read " + f.dir.str() + "/design.kky with bytesize : 48\n"));
    // The top record has no key.
    ASSERT_TRUE(record.ParseFromString(pr.serialize_partition_options(f.design->get_top_partition())));
    EXPECT_FALSE(record.device().has_design_kky());

    // Overwrites the same file with one byte less than the minimum. The same pr object accepted 48
    // bytes before, so the file is read at each serialization and not kept from the constructor.
    f.key_file(47);
    EXPECT_INTERNAL_ERROR(pr.serialize_partition_options(*a),
                          "KKY file " + f.dir.str() + "/design.kky is not good: shorter than 48 bytes");

    // A file of the kernel's states 4096 bytes and gives fewer: never a key
    // filled up with zeros.
    const std::string short_file = "/sys/devices/system/cpu/possible";
    // With an error code, file_size does not throw when the file does not exist; it returns the
    // largest value, which is not 4096, and the check is skipped on such a system.
    std::error_code ec;
    if (std::filesystem::file_size(short_file, ec) == 4096)
    {
        f.set({{1399, short_file}});
        // The expected count is taken by reading the file here, because its length depends on the
        // machine's processors.
        EXPECT_INTERNAL_ERROR(pr.serialize_partition_options(*a),
                              "KKY file " + short_file + " is not good: read " +
                                  std::to_string(kvtest::read_file(short_file).size()) + " bytes where its size is 4096");
    }
}
