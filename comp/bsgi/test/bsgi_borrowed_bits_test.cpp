// Borrowed bit nets: the lists with their checks, the archive file and its
// refusals, the holder, and the routing FCL processor that turns a block's
// borrowed bits into nets.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "blockgraph/blockgraph.h"
#include "bsgi_dev_data.h"
#include "bsgi_network_device.h"
#include "bsgi_routing_fcl_importer.h"
#include "kvtest.h"
#include "serialarchive/serialarchive.h"

using namespace bsgitest;

namespace
{
// uids lab_a, lab_b, lab_c; ports datain[0], datain[1], dataout, auxout.
BSGI_BORROWED_BIT_NETS make_nets()
{
    // Nets refer to uids and ports by the order in which they were added, so both lists must be
    // filled before the first add_net, which checks its indexes against them. The arguments are
    // borrower, borrower port, lender and lender port. The result is still unfrozen and can be
    // written once.
    BSGI_BORROWED_BIT_NETS nets;
    for (const char *uid : {"lab_a", "lab_b", "lab_c"})
        nets.add_uid(KSYM::use(KSYM(), uid));
    for (const char *port : {"datain[0]", "datain[1]", "dataout", "auxout"})
        nets.add_port(port);
    nets.add_net(0, 1, 1, 2); // lab_a:datain[1] <- lab_b:dataout
    nets.add_net(0, 0, 1, 3); // lab_a:datain[0] <- lab_b:auxout
    nets.add_net(0, 1, 2, 2); // lab_a:datain[1] again, from lab_c: not the first
    nets.add_net(1, 0, 2, 2); // lab_b:datain[0] <- lab_c:dataout
    return nets;
}

// Asks the archive for the full path, so the tests that plant or damage files use the same name
// that the loader will open.
std::string segment_file(const std::string &name)
{
    return PDB_ARCHIVE(name).segment_filename(PDB_DDB_SEG_BASE::extension(), "").fullpath();
}

// The object's stream bytes inside a written file, and a file made of
// other stream bytes.
std::string payload_of(const std::string &name)
{
    // A written file is two header lines, the stream bytes and a closing newline. Only the first
    // two newlines are searched for, because the stream is binary and may contain that byte
    // itself; the final -1 drops the closing newline.
    const std::string file = kvtest::read_file(segment_file(name));
    const size_t head = file.find('\n', file.find('\n') + 1) + 1;
    return file.substr(head, file.size() - head - 1);
}

void write_payload(const std::string &name, const std::string &payload)
{
    // The header states the size of the payload actually given, so even a shortened stream sits in
    // a consistent segment. A refusal then comes from the contents and not from a wrong length.
    // The class id in the header stays the right one whatever the payload says.
    kvtest::write_file(segment_file(name), "PDBSEG 1 ddb 1\nptr 74847072 " + std::to_string(payload.size()) + "\n" +
                                               payload + "\n");
}

// Overwrites four bytes in place, lowest byte first, and leaves the length alone: 0x3ffffff0
// becomes f0 ff ff 3f.
void put_u32(std::string &bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
}
} // namespace

// Writing freezes the object and loading returns a frozen one. The comparison and the getters come
// first, then every way of changing either object is tried.
TEST(BsgiBorrowedBitNets, WrittenNetsReadBackEqualAndFrozen)
{
    kvtest::TEMP_DIR dir;
    const std::string name = (dir.path() / "ddb_bsgi_borrowed_bit_nets").string();
    BSGI_BORROWED_BIT_NETS nets = make_nets();
    msg_clear_recorded();
    nets.write_to_file(name);
    EXPECT_TRUE(kvtest::has_debug_line("BSGI", "Successfully wrote " + name + " to file"));
    // One temporary-free archive file beside nothing else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);

    // The loader hands over a raw pointer that the caller must free, hence the unique_ptr here and
    // in the tests below.
    std::unique_ptr<BSGI_BORROWED_BIT_NETS> back(BSGI_BORROWED_BIT_NETS::load_from_file(name));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(kvtest::has_debug_line("BSGI", "Successfully read " + name));
    EXPECT_TRUE(*back == nets);
    EXPECT_EQ(back->get_num_nets(), 4U);
    EXPECT_STREQ(back->get_uid(2).cname(), "lab_c");
    EXPECT_EQ(back->get_port(3), "auxout");
    // Net 3 is (1, 0, 2, 2), so its lender is uid 2; net 1 is (0, 0, 1, 3), so its lender port is
    // 3.
    EXPECT_EQ(back->get_lender(3), 2U);
    EXPECT_EQ(back->get_lender_port(1), 3U);
    EXPECT_TRUE(kvtest::posted_lines().empty());

    MSG_INTERNAL_ERROR_TRAP trap;
    // Written and loaded objects take nothing more; a second write neither.
    EXPECT_INTERNAL_ERROR(nets.write_to_file(name), "!m_frozen");
    EXPECT_INTERNAL_ERROR(nets.add_uid(KSYM::use(KSYM(), "x")), "!m_frozen");
    EXPECT_INTERNAL_ERROR(back->add_uid(KSYM::use(KSYM(), "x")), "!m_frozen");
    EXPECT_INTERNAL_ERROR(back->add_port("p"), "!m_frozen");
    EXPECT_INTERNAL_ERROR(back->add_net(0, 0, 0, 0), "!m_frozen");
    // A fresh object, so that being frozen plays no part in this refusal.
    EXPECT_INTERNAL_ERROR(BSGI_BORROWED_BIT_NETS().write_to_file(""), "!filename.empty()");
    EXPECT_INTERNAL_ERROR(BSGI_BORROWED_BIT_NETS::load_from_file(""), "!filename.empty()");

    // Getters outside their lists fail like a checked subscript.
    try
    {
        // Four nets make 3 the last valid index; 4 is the first one outside.
        back->get_borrower_port(4);
        ADD_FAILURE() << "no out-of-range failure";
    }
    catch (const std::out_of_range &e)
    {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
    EXPECT_THROW(back->get_port(4), std::out_of_range);
}

// Each refused row corrects one more index than the row before, so the check that fires moves from
// the borrower to the lender port. The accepted row uses the highest valid indexes, 1 for uids and
// 2 for ports.
TEST(BsgiBorrowedBitNets, AddNetChecksItsIndexesInOrder)
{
    struct CASE
    {
        uint64_t b, bp, l, lp;
        const char *error; // null: accepted
    };
    // Two uids, three ports.
    const CASE cases[] = {
        {1, 2, 1, 2, nullptr},
        {2, 3, 2, 3, "borrower_idx < m_uids.size()"},
        {0, 3, 2, 3, "borrower_port_idx < m_ports.size()"},
        {0, 0, 2, 3, "lender_idx < m_uids.size()"},
        {0, 0, 0, 3, "lender_port_idx < m_ports.size()"},
    };
    MSG_INTERNAL_ERROR_TRAP trap;
    for (const CASE &c : cases)
    {
        // A new object per row keeps the counts independent: one net after an accepted call, none
        // after a refused one.
        BSGI_BORROWED_BIT_NETS nets;
        nets.add_uid(KSYM::use(KSYM(), "u0"));
        nets.add_uid(KSYM::use(KSYM(), "u1"));
        for (const char *port : {"p0", "p1", "p2"})
            nets.add_port(port);
        if (c.error == nullptr)
        {
            nets.add_net(c.b, c.bp, c.l, c.lp);
            EXPECT_EQ(nets.get_num_nets(), 1U);
        }
        else
        {
            EXPECT_INTERNAL_ERROR(nets.add_net(c.b, c.bp, c.l, c.lp), c.error);
            EXPECT_EQ(nets.get_num_nets(), 0U);
        }
    }
}

TEST(BsgiBorrowedBitNets, CopiesAndMoves)
{
    BSGI_BORROWED_BIT_NETS nets = make_nets();
    BSGI_BORROWED_BIT_NETS copy(nets);
    EXPECT_TRUE(copy == nets);
    BSGI_BORROWED_BIT_NETS moved(std::move(copy));
    EXPECT_TRUE(moved == nets);
    // The counts are unsigned and small, so a sum of zero means that uids, ports and nets were all
    // emptied by the move.
    EXPECT_EQ(copy.get_num_uids() + copy.get_num_ports() + copy.get_num_nets(), 0U);
    BSGI_BORROWED_BIT_NETS assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(assigned == nets);
    EXPECT_EQ(moved.get_num_nets(), 0U);
}

// Takes the stream of a good file, changes it in one respect at a time and expects null for each
// variant. The offsets depend on the stream layout, so that is asserted before any byte is
// patched.
TEST(BsgiBorrowedBitNets, FilesThatAreNoNetsAnswerNull)
{
    kvtest::TEMP_DIR dir;
    const std::string good = (dir.path() / "good").string();
    make_nets().write_to_file(good);
    const std::string payload = payload_of(good);
    // Stream: class id, "m_uids" (4 + 6 bytes), then the uid count.
    constexpr size_t k_uid_count_at = 4 + 4 + 6;
    // The name starts at 8, after the class id and its own length, which puts the count at 14. If
    // the layout changes, the test stops here instead of patching unrelated bytes.
    ASSERT_EQ(payload.substr(8, 6), "m_uids");

    // A missing file is quiet: a debug line, nothing posted.
    msg_clear_recorded();
    const std::string missing = (dir.path() / "missing").string();
    EXPECT_EQ(BSGI_BORROWED_BIT_NETS::load_from_file(missing), nullptr);
    EXPECT_TRUE(kvtest::has_debug_line("BSGI", "Could not read " + missing));
    EXPECT_TRUE(kvtest::posted_lines().empty());

    struct CASE
    {
        const char *name;
        std::string bytes;
    };
    std::string oversized = payload;
    put_u32(oversized, k_uid_count_at, 0x3ffffff0u); // below the limit, far above the bytes
    std::string above_limit = payload;
    put_u32(above_limit, k_uid_count_at, 0xffffffffu);
    std::string out_of_range = payload;
    // The last index takes the final eight bytes, lowest first, so this changes its low byte. It
    // held 2, for dataout; 9 shows that indexes are checked on loading as well as in add_net.
    out_of_range[out_of_range.size() - 8] = 9; // the last lender port index: 9 of 4 ports
    std::string other_class = payload;
    // Changes the id inside the stream only; the segment header still names the expected class, so
    // the two disagree.
    put_u32(other_class, 0, 74847073u);
    const CASE cases[] = {
        {"truncated", payload.substr(0, payload.size() - 5)},
        {"oversized", oversized},
        {"above_limit", above_limit},
        {"out_of_range", out_of_range},
        {"other_class", other_class},
        {"trailing", payload + "x"},
    };
    for (const CASE &c : cases)
    {
        const std::string name = (dir.path() / c.name).string();
        write_payload(name, c.bytes);
        // Cleared per case, so that the debug line belongs to this file's load.
        msg_clear_recorded();
        EXPECT_EQ(BSGI_BORROWED_BIT_NETS::load_from_file(name), nullptr) << c.name;
        EXPECT_TRUE(kvtest::has_debug_line("BSGI", "Could not read " + name)) << c.name;
    }
    // A stream the archive refuses posts the archive's error.
    msg_clear_recorded();
    const std::string truncated = (dir.path() / "truncated").string();
    // The result can be dropped because this same file answered null in the loop, so there is
    // nothing to free.
    BSGI_BORROWED_BIT_NETS::load_from_file(truncated);
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{"Error (24102): Archive file \"" +
                                                               segment_file(truncated) +
                                                               "\" is corrupt: bad contents of ptr"});
    // The unchanged bytes still read.
    write_payload(good, payload);
    std::unique_ptr<BSGI_BORROWED_BIT_NETS> back(BSGI_BORROWED_BIT_NETS::load_from_file(good));
    EXPECT_NE(back, nullptr);
}

TEST(BsgiBorrowedBitNets, FilesThatAreNoRegularFilesOrTooLargeAnswerNullAtOnce)
{
    // A FIFO, a folder or a device at the file's name, or a file beyond
    // 64 MiB (a sparse one of 8 GiB too): null, none of it read, with the
    // refusal naming the file, nothing posted. A file at the bound reaches the
    // archive (which refuses its bytes).
    kvtest::TEMP_DIR dir;
    const auto name_of = [&](const char *stem) { return (dir.path() / stem).string(); };
    // Opening a FIFO for reading normally waits for a writer, and there is none here. The kind of
    // file must be settled before such an open, or the test would hang.
    ASSERT_EQ(mkfifo(segment_file(name_of("fifo")).c_str(), 0600), 0);
    std::filesystem::create_directory(segment_file(name_of("folder")));
    // Reading this device never reaches an end, so a loader that read until end of file would not
    // return.
    std::filesystem::create_symlink("/dev/zero", segment_file(name_of("zero")));
    const uint64_t bound = uint64_t(64) << 20;
    // 8 GiB is 2 to the power of 33, which becomes 0 when cut to 32 bits. The sparse case
    // therefore also catches a size check made in too narrow a type.
    for (const auto &[stem, size] : {std::pair<const char *, uint64_t>{"at_bound", bound},
                                     {"over_bound", bound + 1}, {"sparse", uint64_t(8) << 30}})
    {
        kvtest::write_file(segment_file(name_of(stem)), "");
        // Growing an empty file sets its size without writing the data, which keeps even the 8 GiB
        // case quick.
        std::filesystem::resize_file(segment_file(name_of(stem)), size);
    }
    const std::string larger = " is larger than 67108864 bytes";
    const std::string not_regular = " is not a regular file";
    // An empty refusal marks the one case that passes the first checks and is turned down by the
    // archive instead.
    const std::pair<const char *, std::string> cases[] = {
        {"fifo", not_regular}, {"folder", not_regular}, {"zero", not_regular},
        {"over_bound", larger}, {"sparse", larger},     {"at_bound", ""},
    };
    for (const auto &[stem, refusal] : cases)
    {
        const std::string name = name_of(stem);
        msg_clear_recorded();
        // Counts what the process reads from here on, so it is made right before the load and read
        // out right after it, ahead of the other checks.
        const kvtest::PROCESS_READS reads;
        EXPECT_EQ(BSGI_BORROWED_BIT_NETS::load_from_file(name), nullptr) << stem;
        const uint64_t bytes = reads.bytes();
        // A refusal reads none of the file (the count's own read aside).
        if (!refusal.empty())
        {
            EXPECT_LT(bytes, 4096u) << stem;
        }
        const std::string said = "\"" + segment_file(name) + "\"" + refusal;
        EXPECT_EQ(kvtest::has_debug_line("BSGI", said), !refusal.empty()) << stem;
        EXPECT_TRUE(kvtest::has_debug_line("BSGI", "Could not read " + name)) << stem;
        // The two refusals differ in what the user sees: a file turned down beforehand leaves only
        // debug lines, while one that reaches the archive posts the archive's error.
        EXPECT_EQ(kvtest::posted_lines().empty(), !refusal.empty()) << stem;
    }
    // The last case posted an error; it is removed so that it does not stay recorded after this
    // test.
    msg_clear_recorded();
}

TEST(BsgiBorrowedBitNets, AFailedWriteIsAnInternalError)
{
    kvtest::TEMP_DIR dir;
    // The parent folder does not exist and write_to_file does not create it, so the write fails.
    const std::string name = (dir.path() / "no_folder" / "nets").string();
    BSGI_BORROWED_BIT_NETS nets = make_nets();
    msg_clear_recorded();
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(nets.write_to_file(name), "Could not write " + name + " to disk");
    EXPECT_EQ(kvtest::posted_lines().size(), 1U);
    // The object is frozen even though nothing reached the disk, so the same object cannot be
    // written a second time.
    EXPECT_TRUE(nets.is_frozen());
}

// The holder is process-wide and expected to be empty at the start. Creating and setting both
// require an empty holder, destroying a filled one, so the calls must alternate.
TEST(BsgiBorrowedBitNets, TheHolderKeepsOneSet)
{
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_EQ(BSGI_DEV_DATA_SINGLETON::get_borrowed_bit_nets(), nullptr);
    EXPECT_INTERNAL_ERROR(BSGI_DEV_DATA_SINGLETON::destroy_borrowed_bit_nets(), "s_bb_nets != nullptr");
    BSGI_DEV_DATA_SINGLETON::create_borrowed_bit_nets();
    ASSERT_NE(BSGI_DEV_DATA_SINGLETON::get_borrowed_bit_nets(), nullptr);
    EXPECT_INTERNAL_ERROR(BSGI_DEV_DATA_SINGLETON::create_borrowed_bit_nets(), "s_bb_nets == nullptr");
    BSGI_BORROWED_BIT_NETS *other = new BSGI_BORROWED_BIT_NETS();
    // The refused set does not take the object over: it still belongs to the test and is handed in
    // again below, once the holder is empty. After that the test leaves its release to the holder.
    EXPECT_INTERNAL_ERROR(BSGI_DEV_DATA_SINGLETON::set_borrowed_bit_nets(other), "s_bb_nets == nullptr");
    BSGI_DEV_DATA_SINGLETON::destroy_borrowed_bit_nets();
    BSGI_DEV_DATA_SINGLETON::set_borrowed_bit_nets(other);
    EXPECT_EQ(BSGI_DEV_DATA_SINGLETON::get_borrowed_bit_nets(), other);
    BSGI_DEV_DATA_SINGLETON::destroy_borrowed_bit_nets();
    EXPECT_EQ(BSGI_DEV_DATA_SINGLETON::get_borrowed_bit_nets(), nullptr);
}

// The archive finds a class by the id stored in the file, the same 74847072 that write_payload
// puts in its header. Looking it up must give the very thunk that the class and its objects
// report.
TEST(BsgiBorrowedBitNets, TheClassIsRegisteredWithTheArchive)
{
    const PDB_CLASS_THUNK_BASE *thunk = pdb_find_class_thunk(74847072);
    ASSERT_EQ(thunk, &BSGI_BORROWED_BIT_NETS::pdb_thunk());
    EXPECT_EQ(thunk->module(), "BSGI");
    EXPECT_EQ(thunk->object_size(), sizeof(BSGI_BORROWED_BIT_NETS));
    BSGI_BORROWED_BIT_NETS nets;
    EXPECT_EQ(nets.pdb_thunk_info().thunk, thunk);
    EXPECT_EQ(nets.pdb_this_ptr(), &nets);
}

// ---- routing FCL processor

namespace
{
constexpr DEV_PART_ENUM k_pellish_part = DEV_PART_PLH040F1152C1;

// The network device as a Pellish part (the process folder "14nm"), a
// design over it and a netlist holding the LABs' ports as block nodes.
struct FCL_FIXTURE
{
    // The part and its name must be changed together: one installs the device file and the other
    // loads it. The members are built first, so d is ready when the body installs its file.
    explicit FCL_FIXTURE(DEV_PART_ENUM part = k_pellish_part, const char *part_name = "PLH040F1152C1")
        : d(make_network_device())
    {
        BSGI_FLOW_TRACKER::get_instance().reset();
        scope.install(d.file, part);
        bsgi_load_device(part_name);
        // Made after the device is loaded and released before it is destroyed; the destructor
        // keeps to the reverse order.
        design = std::make_unique<IMPORT_DESIGN>(DEV_FAMILY_PELLISH);
        for (const char *uid : {"lab_a", "lab_b", "lab_c"})
        {
            BSG_NODE *node = netlist.create_node_if_needed(uid).first;
            // The two datain bits are separate ports of one index each, so a net's "datain[1]" can
            // be found on its own.
            node->add_port(new BSG_PORT(node, "datain", BSG_END_POINT::INPUT, {0}));
            node->add_port(new BSG_PORT(node, "datain", BSG_END_POINT::INPUT, {1}));
            node->add_port(new BSG_PORT(node, "dataout", BSG_END_POINT::OUTPUT, {0}));
            node->add_port(new BSG_PORT(node, "auxout", BSG_END_POINT::OUTPUT, {0}));
        }
    }
    ~FCL_FIXTURE()
    {
        // Mapper and design go first, while the device still exists. The processor is reset
        // because it keeps the nets it has loaded, which would otherwise serve the next test.
        mapper.reset();
        design.reset();
        BSGI_ROUTING_FCL_PROCESSOR::reset_instance();
        BSGI_FLOW_TRACKER::get_instance().reset();
        DMGR_UTILITY::destroy_device();
        // Clears the model of each part these tests use, whichever of them this fixture loaded.
        dbcm_set_config_model(k_pellish_part, nullptr);
        dbcm_set_config_model(DEV_PART_SRN110F1517C2, nullptr);
        dbcm_set_config_model(DEV_PART_DRE25F256C8, nullptr);
    }
    // Gives the name without the extension that the archive adds, which is also the form in which
    // the loader prints it.
    std::string nets_path(const std::string &node, const std::string &device) const
    {
        return scope.root() + "/not_shipped/devinfo/" + node + "/blockbench_fcd/" + device +
               "/ddb_bsgi_borrowed_bit_nets";
    }
    // Takes the nets by value, since writing freezes them: a caller that passes a copy keeps its
    // own object open.
    void write_nets(const std::string &path, BSGI_BORROWED_BIT_NETS nets)
    {
        // The write fails when the folder is missing, so the path is made first.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        nets.write_to_file(path);
    }
    void map_blocks(std::initializer_list<const char *> uids)
    {
        // The tracker is empty here, so the mapper starts without blocks and the uids go straight
        // into its set. Any earlier mapper must be released before this call: the new one is built
        // before the pointer lets go of the old, and two cannot exist together.
        mapper = std::make_unique<BSGI_CDB_BLOCK_MAPPER>();
        for (const char *uid : uids)
            mapper->m_blocks.insert(BSGI_ICD_BLOCK_INSTANCE(uid));
    }
    // The recipe of one block, with what the import printed.
    std::string import(const char *uid, std::string *out = nullptr)
    {
        BSG_RECIPE recipe;
        testing::internal::CaptureStdout();
        try
        {
            BSGI_ROUTING_FCL_PROCESSOR::import_block(&netlist, &recipe, BSGI_ICD_BLOCK_INSTANCE(uid));
        }
        catch (...)
        {
            // The capture has to be closed before the exception leaves, because gtest allows one
            // stdout capture at a time and the next one would abort.
            testing::internal::GetCapturedStdout();
            throw;
        }
        const std::string printed = testing::internal::GetCapturedStdout();
        if (out != nullptr)
            *out = printed;
        return recipe.to_string();
    }

    DEVICE_SCOPE scope;
    NETWORK_DEVICE d;
    std::unique_ptr<IMPORT_DESIGN> design;
    std::unique_ptr<BSGI_CDB_BLOCK_MAPPER> mapper;
    BSG_NETLIST netlist;
};

// Compares whole lines, so other messages about the file are not counted.
int banner_count()
{
    int n = 0;
    for (const std::string &line : kvtest::debug_lines("BSGI"))
        n += line == "Couldn't load borrowed bit nets file! Either device doesn't have borrowed bit or file is "
                     "missing!";
    return n;
}
} // namespace

TEST(BsgiRoutingFclProcessor, ABlockGetsANetPerBorrowedBitOfAMappedLender)
{
    FCL_FIXTURE f;
    const std::string path = f.nets_path("14nm", "plh040");
    f.write_nets(path, make_nets());
    f.map_blocks({"lab_a", "lab_b"});

    std::string printed;
    // Ascending borrower ports; of two nets of datain[1] the first counts.
    EXPECT_EQ(f.import("lab_a", &printed), "RECIPE \n"
                                           "  CREATE_NET lab_a:datain[0] lab_b:auxout[0]\n"
                                           "  CREATE_NET lab_a:datain[1] lab_b:dataout[0]\n");
    EXPECT_EQ(printed, "Loading borrowed bit nets file: \"" + path + "\"\n");
    ASSERT_NE(BSGI_ROUTING_FCL_PROCESSOR::get_instance(), nullptr);
    EXPECT_TRUE(BSGI_ROUTING_FCL_PROCESSOR::get_instance()->has_borrowed_bit_nets());
    // The lender lab_c is no block of the mapper; lab_c borrows nothing;
    // the file is read once.
    EXPECT_EQ(f.import("lab_b", &printed), "RECIPE \n");
    // Nothing printed means no second load: the processor answered from the nets it already held.
    EXPECT_EQ(printed, "");
    EXPECT_EQ(f.import("lab_c"), "RECIPE \n");
    // A uid known to neither the nets nor the netlist gives an empty recipe and no error.
    EXPECT_EQ(f.import("lab_zz"), "RECIPE \n");
}

TEST(BsgiRoutingFclProcessor, AMissingFileGivesEmptyRecipesAndTheBannerOnce)
{
    FCL_FIXTURE f;
    f.map_blocks({"lab_a", "lab_b"});
    msg_clear_recorded();
    std::string printed;
    EXPECT_EQ(f.import("lab_a", &printed), "RECIPE \n");
    EXPECT_EQ(printed, "Loading borrowed bit nets file: \"" + f.nets_path("14nm", "plh040") + "\"\n");
    EXPECT_FALSE(BSGI_ROUTING_FCL_PROCESSOR::get_instance()->has_borrowed_bit_nets());
    EXPECT_TRUE(kvtest::has_debug_line("BSGI", "Could not read " + f.nets_path("14nm", "plh040")));
    EXPECT_TRUE(kvtest::posted_lines().empty());
    // A processor made again loads again, but the banner is not repeated.
    BSGI_ROUTING_FCL_PROCESSOR::reset_instance();
    // The mapper and the device are unchanged, so what differs from the first import is the new
    // processor.
    EXPECT_EQ(f.import("lab_a"), "RECIPE \n");
    // At most one and not exactly one, because the banner may already have been given earlier in
    // the same process.
    EXPECT_LE(banner_count(), 1);
}

TEST(BsgiRoutingFclProcessor, AFileTheArchiveRefusesFailsTheImport)
{
    // Its error is posted and the import answers failure, adding nothing: it
    // does not go on as for a device without borrowed bits, nor end the
    // process.
    FCL_FIXTURE f;
    f.map_blocks({"lab_a", "lab_b"});
    const std::string path = f.nets_path("14nm", "plh040");
    f.write_nets(path, make_nets());
    const std::string payload = payload_of(path);
    // Cuts five bytes off the stream, the same damage as the truncated case above, at the path the
    // processor will look up.
    write_payload(path, payload.substr(0, payload.size() - 5));
    msg_clear_recorded();
    BSG_RECIPE recipe;
    testing::internal::CaptureStdout();
    // Called directly because the boolean answer is the point here.
    const bool imported = BSGI_ROUTING_FCL_PROCESSOR::import_block(&f.netlist, &recipe, BSGI_ICD_BLOCK_INSTANCE("lab_a"));
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(imported);
    EXPECT_EQ(recipe.get_num_operations(), 0u);
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{"Error (24102): Archive file \"" + segment_file(path) +
                                       "\" is corrupt: bad contents of ptr"});
    // The next block is refused too, without posting again.
    msg_clear_recorded();
    testing::internal::CaptureStdout();
    // The failure is remembered for the next block. Reading the file again would post the error a
    // second time.
    EXPECT_FALSE(BSGI_ROUTING_FCL_PROCESSOR::import_block(&f.netlist, &recipe, BSGI_ICD_BLOCK_INSTANCE("lab_b")));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(kvtest::posted_lines().empty());
}

// The processor is deliberately not reset here, so it must notice by itself that the device
// changed. Nets kept from the first part would show up as a recipe that is not empty.
TEST(BsgiRoutingFclProcessor, APartSwitchLoadsTheNewDevicesFile)
{
    FCL_FIXTURE f;
    f.map_blocks({"lab_a", "lab_b"});
    f.write_nets(f.nets_path("14nm", "plh040"), make_nets());
    EXPECT_NE(f.import("lab_a"), "RECIPE \n");
    // Another part of family 28: its own folder, here without borrowed bits.
    f.mapper.reset();
    f.design.reset();
    kvfixtures::DEVICE_FILE other = make_network_device().file;
    // Installed under the same root, so nets_path still applies; no nets file is written for this
    // part.
    EXPECT_FALSE(other.install(f.scope.root(), DEV_PART_SRN110F1517C2).empty());
    bsgi_load_device("SRN110F1517C2");
    f.design = std::make_unique<IMPORT_DESIGN>(DEV_FAMILY_SARNDEL);
    f.map_blocks({"lab_a", "lab_b"});
    std::string printed;
    EXPECT_EQ(f.import("lab_a", &printed), "RECIPE \n");
    EXPECT_EQ(printed, "Loading borrowed bit nets file: \"" + f.nets_path("10nm", "srn110") + "\"\n");
}

TEST(BsgiRoutingFclProcessor, FailuresAreInternalErrors)
{
    MSG_INTERNAL_ERROR_TRAP trap;
    {
        FCL_FIXTURE f;
        // A net whose borrower port the netlist lacks.
        BSGI_BORROWED_BIT_NETS nets;
        nets.add_uid(KSYM::use(KSYM(), "lab_a"));
        nets.add_uid(KSYM::use(KSYM(), "lab_b"));
        nets.add_port("nosuch");
        nets.add_port("dataout");
        // The lender lab_b is mapped, so the net is not passed over and the lookup of its borrower
        // port is reached.
        nets.add_net(0, 0, 1, 1);
        f.write_nets(f.nets_path("14nm", "plh040"), std::move(nets));
        f.map_blocks({"lab_a", "lab_b"});
        EXPECT_INTERNAL_ERROR(f.import("lab_a"), "Failed to find FCL port: lab_a:nosuch!");
    }
    {
        // Family 15 has no process folder.
        FCL_FIXTURE f(DEV_PART_DRE25F256C8, "DRE25F256C8");
        f.map_blocks({"lab_a"});
        EXPECT_INTERNAL_ERROR(f.import("lab_a"),
                              "l_family_to_string_map.find( family ) != l_family_to_string_map.end()");
    }
}
