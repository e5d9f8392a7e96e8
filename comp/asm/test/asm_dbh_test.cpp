// Debug files embedded in the programming file: the packets, their sources,
// the threshold, the hash text, and the walk over the partitions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <zlib.h>

#include "asm_compile_fixture.h"
#include "asm_dbh_utilities.h"
#include "debughub/debughub.h"
#include "instancetree/instancetree.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "kvtest.h"
#include "modelstore/kdb_directory_model.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace
{
namespace fs = std::filesystem;

// One block of tag data as the tests read it: a 16-byte header, then the name with its terminating
// NUL, then the stored bytes. Header bytes 0-4 hold the time, 5 the compression flag, 6-7 the name
// length, 8-11 zeros and 12-15 the stored size.
struct PACKET
{
    uint64_t ctime = 0;
    bool compressed = false;
    std::string name;
    std::string content; // inflated when compressed
    // Bytes the content takes in the block, so the compressed length when compressed is set;
    // content.size() is then the inflated length instead.
    uint32_t stored_size = 0;
};

// Reads four bytes, lowest first, by shifting them in from the highest: 10 27 00 00 gives 0x2710,
// which is 10000. There is no bounds check, so the caller must know that at + 4 bytes exist.
uint32_t le32(const std::string &bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// Splits tag data into its packets; a malformed block fails the test.
std::vector<PACKET> packets_of(const std::string &bytes)
{
    std::vector<PACKET> packets;
    size_t at = 0;
    while (at < bytes.size())
    {
        EXPECT_LE(at + 16, bytes.size());
        // EXPECT_LE only records the failure and carries on, so this break is what keeps the
        // header reads below inside the string.
        if (at + 16 > bytes.size())
            break;
        PACKET p;
        // The time is 40 bits wide: the fifth byte supplies bits 32 to 39. Going through unsigned
        // char first keeps a byte of 0x80 or more from being sign-extended over the low word.
        p.ctime = le32(bytes, at) | static_cast<uint64_t>(static_cast<unsigned char>(bytes[at + 4])) << 32;
        p.compressed = bytes[at + 5] == 1;
        // The two-byte length counts the terminating NUL, which is why the name itself is cut at
        // name_length - 1 while the offset moves on by the full name_length.
        const size_t name_length = static_cast<unsigned char>(bytes[at + 6]) |
                                   static_cast<size_t>(static_cast<unsigned char>(bytes[at + 7])) << 8;
        EXPECT_EQ(le32(bytes, at + 8), 0u);
        p.stored_size = le32(bytes, at + 12);
        at += 16;
        EXPECT_EQ(bytes[at + name_length - 1], '\0');
        p.name = bytes.substr(at, name_length - 1);
        at += name_length;
        const std::string stored = bytes.substr(at, p.stored_size);
        at += p.stored_size;
        if (p.compressed)
        {
            // The packet does not carry the inflated size, so a fixed 1 MiB buffer is offered.
            // uncompress takes the capacity in size and overwrites it with the real length;
            // content larger than 1 MiB would fail the Z_OK check.
            std::string out(1 << 20, '\0');
            uLongf size = static_cast<uLongf>(out.size());
            EXPECT_EQ(uncompress(reinterpret_cast<Bytef *>(out.data()), &size,
                                 reinterpret_cast<const Bytef *>(stored.data()), static_cast<uLong>(stored.size())),
                      Z_OK);
            out.resize(size);
            p.content = out;
        }
        else
            p.content = stored;
        packets.push_back(p);
    }
    return packets;
}

std::vector<std::string> names_of(const std::vector<PACKET> &packets)
{
    std::vector<std::string> names;
    for (const PACKET &p : packets)
        names.push_back(p.name);
    return names;
}

// Puts the compression threshold in force for one scope and undoes it at the end. An empty text
// leaves the setting unset, which lets a test exercise the default.
struct DBH_SWITCHES
{
    explicit DBH_SWITCHES(const std::string &threshold)
    {
        if (!threshold.empty())
            cfg_set_value("dbh_asm_file_size_req_for_compress", threshold);
        // The threshold is remembered between packs, so changing the setting alone is not enough;
        // it has to be forgotten here and again in the destructor, or one row's value would reach
        // the next.
        asm_dbh_forget_compress_threshold();
        msg_clear_recorded();
    }
    ~DBH_SWITCHES()
    {
        cfg_clear_value("dbh_asm_file_size_req_for_compress");
        asm_dbh_forget_compress_threshold();
        // Packet names depend on the project directory, so a test that sets it must not leave it
        // behind for tests that expect full paths.
        gen_set_project_dir_path(std::string());
    }
};

// Packs one file from disk and returns the raw block, ready for packets_of. A failed pack is
// recorded as a test failure, but whatever was written is still returned.
std::string pack_file(const std::string &path)
{
    ASM_DBH_FILESYS_FIO_WRAPPER fio;
    ASM_DBH_FILE_PACKET packet(&fio, path);
    std::ostringstream out;
    EXPECT_TRUE(packet.pack(out));
    return out.str();
}
} // namespace

TEST(AsmDbh, FilesAboveTheThresholdAreCompressedAndInflateBack)
{
    struct ROW
    {
        const char *threshold;
        size_t size;
        bool compressed;
    };
    // Compression starts strictly above the threshold: with 10, a file of 10 bytes stays raw and
    // one of 11 is compressed. The unset and negative rows both keep 1024 bytes raw, and an empty
    // file still yields one packet.
    const ROW rows[] = {
        {"", 1024, false}, {"", 1025, true}, {"0", 1025, true},  {"-3", 1024, false},
        {"10", 10, false}, {"10", 11, true}, {"10", 0, false},
    };
    kvtest::TEMP_DIR dir;
    for (const ROW &row : rows)
    {
        SCOPED_TRACE(std::string(row.threshold) + " " + std::to_string(row.size));
        // Built inside the loop so that each row's setting is cleared before the next row starts.
        DBH_SWITCHES switches(row.threshold);
        const std::string path = dir.str() + "/f.bin";
        std::string bytes;
        // The letters a to g repeat, byte 7 being a again, so the content compresses well and a
        // shifted or shortened result would not compare equal.
        for (size_t i = 0; i < row.size; ++i)
            bytes += static_cast<char>('a' + i % 7);
        kvtest::write_file(path, bytes);
        const std::vector<PACKET> packets = packets_of(pack_file(path));
        ASSERT_EQ(packets.size(), 1u);
        EXPECT_EQ(packets[0].compressed, row.compressed);
        EXPECT_EQ(packets[0].content, bytes);
        EXPECT_EQ(packets[0].name, path) << "outside the project: the full path";
        struct stat st = {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(packets[0].ctime, static_cast<uint64_t>(st.st_ctime));
        // The compressed length is up to zlib, so the stored size is only pinned down for raw
        // content, where it must equal the file size.
        if (!row.compressed)
        {
            EXPECT_EQ(packets[0].stored_size, row.size);
        }
    }
}

TEST(AsmDbh, GeneratedSourcesAndProjectRelativeNames)
{
    DBH_SWITCHES switches("");
    const std::string hash = "0123456789abcdef";
    ASM_DBH_FILESYS_DESIGN_HASH design_hash(reinterpret_cast<const uint8_t *>(hash.data()), hash.size());
    const std::string design_hash_name = "design_hash.bin";
    ASM_DBH_FILE_PACKET hash_packet(&design_hash, design_hash_name);
    ASM_DBH_FILESYS_JTAG_ID jtag("A,B");
    const std::string jtag_name = "jtag_id.txt";
    ASM_DBH_FILE_PACKET jtag_packet(&jtag, jtag_name);
    std::ostringstream out;
    ASSERT_TRUE(hash_packet.pack(out));
    ASSERT_TRUE(jtag_packet.pack(out));

    kvtest::TEMP_DIR dir;
    // Set only now, before the file on disk is packed: its name is then stored relative to this
    // directory, as sub/ followed by the file name, with the two UTF-8 bytes of the accented
    // letter unchanged.
    gen_set_project_dir_path(dir.str());
    kvtest::write_file(dir.path() / "sub/n\xc3\xa9.txt", "x");
    const std::string in_project = pack_file(dir.str() + "/sub/n\xc3\xa9.txt");

    // Blocks need no separator, since each header gives the lengths that lead to the next one;
    // joining two outputs is therefore valid tag data.
    const std::vector<PACKET> packets = packets_of(out.str() + in_project);
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[0].name, "design_hash.bin");
    // The generated hash file wraps the hash in two zero bytes before and four after, so 16 hash
    // bytes make 22.
    EXPECT_EQ(packets[0].content, std::string(2, '\0') + hash + std::string(4, '\0'));
    // A generated source has no file behind it, so its time is zero.
    EXPECT_EQ(packets[0].ctime, 0u);
    EXPECT_EQ(packets[1].content, "A,B");
    EXPECT_EQ(packets[1].stored_size, 3u);
    EXPECT_EQ(packets[2].name, "sub/n\xc3\xa9.txt");

    // A wrong size asked of a generated source is our own fault.
    char buffer[8];
    // The size passed to read must match the generated content exactly. Here 22 is expected and 3
    // is asked for; for the id text below, 3 is expected and 2 is asked for.
    EXPECT_EQ(kvtest::internal_error_of([&] { design_hash.read("design_hash.bin", buffer, 3); }).expression,
              "content_size == (this->m_design_hash_size + 6)");
    EXPECT_EQ(kvtest::internal_error_of([&] { jtag.read("jtag_id.txt", buffer, 2); }).expression,
              "content_size == (this->m_jtag_id_size)");
}

TEST(AsmDbh, HashTextDecodesTwoCharactersAByte)
{
    // Both letter cases decode, and an odd last character is dropped, so "abc" gives the single
    // byte 0xab. The row "0g" gives one zero byte, built with an explicit count because a literal
    // "\0" would turn into an empty string.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"0aFf", "\x0a\xff"}, {"0g", std::string(1, '\0')}, {"abc", "\xab"}, {"a", ""}, {"", ""}};
    for (const auto &[text, bytes] : rows)
        EXPECT_EQ(asm_dbh_decode_hash_text(text), bytes) << text;
}

TEST(AsmDbh, FilesThatCannotBeEmbeddedAreNamedAndLeaveNoPacket)
{
    DBH_SWITCHES switches("");
    kvtest::TEMP_DIR dir;
    const std::string missing = dir.str() + "/missing.txt";
    // A sparse file of 4 GiB: its size does not fit the packet.
    const std::string huge = dir.str() + "/huge.bin";
    {
        // The temporary stream creates the empty file and closes it at the end of the statement,
        // before truncate changes its length.
        std::ofstream(huge) << "";
    }
    // 1 << 32 is 4294967296, one more than the largest value the four-byte size field can hold.
    // The shift is done in 64 bits because it would overflow a 32-bit int.
    ASSERT_EQ(::truncate(huge.c_str(), (int64_t(1) << 32)), 0);
    const std::string node_file;
    ASM_DBH_TAG_CREATOR creator(nullptr, node_file, std::string());
    EXPECT_FALSE(creator.add_file(missing));
    EXPECT_FALSE(creator.add_file(huge));
    // A failed add must not leave a header or name behind, since a reader would take the bytes
    // after it for that packet's content.
    EXPECT_TRUE(creator.get_tag_data().empty());
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{
                  "Warning (12914): The file, " + missing +
                      ", is not embedded into sof file as expected.  Some tools, such as Inspector Shell, may not "
                      "function fully.",
                  "Warning (12914): The file, " + huge +
                      ", is not embedded into sof file as expected.  Some tools, such as Inspector Shell, may not "
                      "function fully."}));
}

namespace
{
// A creator whose partitions' debug folders are given.
class FOLDER_CREATOR final : public ASM_DBH_TAG_CREATOR
{
public:
    FOLDER_CREATOR(CMP_FACADE *cmp, const std::string &node_file, std::map<std::string, std::string> folders)
        : ASM_DBH_TAG_CREATOR(cmp, node_file, std::string()), m_folders(std::move(folders))
    {
    }
    // Replaces the lookup in the stored directory model, so the walk can be tested with plain
    // folders. The key is the partition's VLNV name, and a partition not in the map gets an empty
    // string.
    std::string get_partition_debug_directory(KHD_PARTITION &partition) override
    {
        const auto it = m_folders.find(partition.get_vlnv().get_name());
        return it != m_folders.end() ? it->second : std::string();
    }

private:
    std::map<std::string, std::string> m_folders;
};
} // namespace

TEST(AsmDbh, TagDataWalksThePartitionsSkippingReconfigurableSubtreesOnly)
{
    // The count includes the top partition, so 4 leaves the three children checked below.
    ASM_COMPILE_FIXTURE compile("Pellish", 4);
    DBH_SWITCHES switches("");
    SCI_INSTANCE_BUILDER::clear_debug_filenames();
    kvtest::TEMP_DIR dir;
    std::vector<KHD_PARTITION *> children;
    for (KHD_PARTITION &child : compile.design->get_top_partition().children())
        children.push_back(&child);
    ASSERT_EQ(children.size(), 3u);
    // The middle child is reconfigurable: its files stay out, the next
    // sibling's go in.
    children[1]->get_instance_name()->set_bool_option(1821, true);
    ASSERT_TRUE(children[1]->is_root_recompilable_partition());
    std::map<std::string, std::string> folders;
    // The reconfigurable child gets a folder and a file as well, so that its absence from the
    // result can only come from the walk skipping it.
    for (KHD_PARTITION *p : {&compile.design->get_top_partition(), children[0], children[1], children[2]})
    {
        const std::string name = p->get_vlnv().get_name();
        kvtest::write_file(dir.path() / name / "a.txt", name + " a");
        folders[name] = (dir.path() / name).string();
    }
    // In the first child a file between two others cannot be packed: the
    // file after it still is.
    const std::string first = children[0]->get_vlnv().get_name();
    // A FIFO exists in the folder but is not a regular file, and its name sorts between a.txt and
    // c.txt, which places the failure in the middle of the listing.
    ASSERT_EQ(::mkfifo((dir.path() / first / "b.fifo").c_str(), 0600), 0);
    kvtest::write_file(dir.path() / first / "c.txt", "c");
    const std::string node_file = dir.str() + "/top.dnf";
    kvtest::write_file(node_file, "nodes");

    FOLDER_CREATOR creator(&compile.facade, node_file, folders);
    ASSERT_TRUE(creator.create_tag_data());
    const std::vector<PACKET> packets = packets_of(creator.get_tag_data());
    const std::string top = compile.design->get_top_partition().get_vlnv().get_name();
    const std::string third = children[2]->get_vlnv().get_name();
    // The order is part of the check: hash, node file and ids come first, then the top partition's
    // files, then those of the children in their own order.
    EXPECT_EQ(names_of(packets), (std::vector<std::string>{"design_hash.bin", node_file, "jtag_id.txt",
                                                           folders[top] + "/a.txt", folders[first] + "/a.txt",
                                                           folders[first] + "/c.txt", folders[third] + "/a.txt"}));
    // With an empty hash only the padding is left, two zero bytes and four, which makes 6.
    EXPECT_EQ(packets[0].content, std::string(6, '\0')) << "no hash anywhere";
    EXPECT_EQ(packets[2].content.find(','), 10u) << "two ids: " << packets[2].content;
    const std::vector<std::string> posted = kvtest::posted_lines();
    // Just the FIFO is reported; leaving out the reconfigurable child's files posts nothing.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_NE(posted[0].find("Warning (12914): The file, " + folders[first] + "/b.fifo,"), std::string::npos);
}

TEST(AsmDbh, ProcessorWritesTheNodeFileAndHandsOverTheTagData)
{
    ASM_COMPILE_FIXTURE compile("Drovenal");
    DBH_SWITCHES switches("");
    kvtest::TEMP_DIR dir;
    const std::string debug_file = dir.str() + "/design.dbg";
    kvtest::write_file(debug_file, "debug nodes");
    SCI_INSTANCE_BUILDER::clear_debug_filenames();
    SCI_INSTANCE_BUILDER::add_debug_filename(debug_file);

    struct SINK final : ASM_IDBH
    {
        void set_tag_data(size_t length, const char *bytes) override
        {
            ++calls;
            // Copied by length, because tag data contains NUL bytes and is examined after process
            // has returned.
            data.assign(bytes, length);
        }
        int calls = 0;
        std::string data;
    };
    // The run without the switch has to come first: once set, it stays on until it is cleared
    // after the loop, and DBH_SWITCHES does not reset it.
    for (const bool omit : {false, true})
    {
        SCOPED_TRACE(omit);
        if (omit)
            cfg_set_on("dbh_sof_omit_debug_files");
        SINK sink;
        ASM_DBH_PROCESSOR processor(&sink, &compile.facade, nullptr, "drv45", dir.str() + "/rev", true);
        processor.process();
        // Only the folder of the base path passed in is used; the file name comes from the
        // revision section, not from "rev".
        const std::string node_file = dir.str() + "/" + compile.facade.get_revision_section()->get_name() + ".dnf";
        EXPECT_EQ(processor.get_debug_node_file(), node_file);
        EXPECT_NE(kvtest::read_file(node_file).find(debug_file), std::string::npos);
        EXPECT_EQ(processor.get_design_hash().size(), 16u) << "decoded from the packer's text";
        // Omitting the debug files stops the hand-over alone. The node file and the decoded hash
        // are expected in both runs.
        EXPECT_EQ(sink.calls, omit ? 0 : 1);
        if (!omit)
        {
            const std::vector<PACKET> packets = packets_of(sink.data);
            ASSERT_GE(packets.size(), 3u);
            EXPECT_EQ(packets[0].content, std::string(2, '\0') + processor.get_design_hash() + std::string(4, '\0'));
            EXPECT_EQ(packets[1].name, node_file);
        }
    }
    cfg_clear_value("dbh_sof_omit_debug_files");
    SCI_INSTANCE_BUILDER::clear_debug_filenames();
}

TEST(AsmDbh, TheNodeFileIsReadBackWhereItWasWrittenPastALinkAndDotDot)
{
    // The output folder "ol/../outs" with the user's own link "ol" to
    // "real/sub": the system, and so every reader, takes "ol/.." as "real".
    // The folder is made, the node file written and read back into the tag
    // data in "real/outs"; nothing lands beside the link, and no file is
    // missed (12914).
    ASM_COMPILE_FIXTURE compile("Drovenal");
    DBH_SWITCHES switches("");
    kvtest::TEMP_DIR dir;
    fs::create_directories(dir.path() / "real" / "sub");
    fs::create_symlink(dir.path() / "real" / "sub", dir.path() / "ol");
    SCI_INSTANCE_BUILDER::clear_debug_filenames();
    // The path is handed over with its ".." still in it; tidying it as text would turn
    // "ol/../outs" into "outs" and lose the link.
    gen_set_project_output_directory((dir.path() / "ol" / ".." / "outs").string());
    struct SINK final : ASM_IDBH
    {
        void set_tag_data(size_t length, const char *bytes) override { data.assign(bytes, length); }
        std::string data;
    } sink;
    FIO_PATH base(gen_make_project_output_directory());
    base.append("rev");
    ASM_DBH_PROCESSOR processor(&sink, &compile.facade, nullptr, "drv45", base.fullpath(), true);
    processor.process();
    gen_set_project_output_directory("");
    const std::string name = compile.facade.get_revision_section()->get_name() + ".dnf";
    // The reported path keeps the spelling it was given, while the file is looked for below
    // through its real location.
    EXPECT_EQ(processor.get_debug_node_file(), (dir.path() / "ol" / ".." / "outs" / name).string());
    const std::string written = kvtest::read_file(dir.path() / "real" / "outs" / name);
    EXPECT_FALSE(written.empty());
    // This is where the file would land if "ol/.." were folded away as text.
    EXPECT_FALSE(fs::exists(dir.path() / "outs"));
    const std::vector<PACKET> packets = packets_of(sink.data);
    ASSERT_GE(packets.size(), 2u);
    EXPECT_EQ(packets[1].name, processor.get_debug_node_file());
    EXPECT_EQ(packets[1].content, written);
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{});
}

TEST(AsmDbh, DebugFolderComesFromThePartitionsStoredDirectoryModel)
{
    ASM_COMPILE_FIXTURE compile("Drovenal", 2);
    KHD_PARTITION &top = compile.design->get_top_partition();
    const std::string node_file;
    ASM_DBH_TAG_CREATOR creator(&compile.facade, node_file, std::string());
    // Nothing has been stored for the partition yet, so the answer is an empty string and a debug
    // line, not an error.
    EXPECT_EQ(creator.get_partition_debug_directory(top), "");
    EXPECT_TRUE(kvtest::has_debug_line(
        "ASM", "Something has gone awry, unable to locate debug files.  InspectorShell support will be limited."));

    KDB_DIRECTORY_MODEL model;
    ASSERT_TRUE(model.add_entry({"x.txt", false, "x"}));
    // Starting from the partition's own state path and changing just the model name puts the model
    // where the creator looks for it.
    KDB_PATH path = top.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->get_path();
    path.set_model_name("dbh_sysconfiles");
    ASSERT_TRUE(KHD_ROOT::get().get_kdb_service()->write_model(model, path));
    // The same creator is asked again, so the earlier miss must not have been remembered.
    const std::string folder = creator.get_partition_debug_directory(top);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(kvtest::read_file(fs::path(folder) / "x.txt"), "x");
}

TEST(AsmDbh, PacketsReadBackAndACutBlockIsRefused)
{
    DBH_SWITCHES switches("");
    ASM_DBH_FILESYS_JTAG_ID jtag("A,B");
    const std::string jtag_name = "jtag_id.txt";
    const std::string hash_name = "design_hash.bin";
    ASM_DBH_FILESYS_DESIGN_HASH hash(nullptr, 0);
    std::ostringstream out;
    ASSERT_TRUE(ASM_DBH_FILE_PACKET(&jtag, jtag_name).pack(out));
    // Length of the first block alone: 16 header bytes, 12 for the name with its NUL and 3 of
    // content, 31 in total.
    const size_t first = out.str().size();
    ASSERT_TRUE(ASM_DBH_FILE_PACKET(&hash, hash_name).pack(out));
    const std::string bytes = out.str();
    std::vector<ASM_DBH_PACKET_INFO> packets;
    ASSERT_TRUE(asm_dbh_read_packets(bytes, packets));
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].name, "jtag_id.txt");
    EXPECT_EQ(packets[0].content, "A,B");
    EXPECT_EQ(packets[1].content, std::string(6, '\0'));
    // Tries each proper, non-empty prefix. The second block adds 16 + 16 + 6 = 38 bytes, so of the
    // cuts 1 to 68 only 31 falls on a block boundary and reads as whole packets; the others end
    // inside a header, name or content and must be refused.
    for (size_t cut = 1; cut < bytes.size(); ++cut)
        EXPECT_EQ(asm_dbh_read_packets(bytes.substr(0, cut), packets), cut == first) << cut;
}
