// One whole assembler run of a Pellish design with an HPS, a reconfigurable
// partition and debug files, checked against a golden file: the sections of
// chip 0 as text, the hand-off file in hex, the SOF's debug packets (time
// stamps zeroed) and the report tables. Paths that differ from run to run
// are written as <project> and <model folder>; the SOF checksum as <crc>,
// after checking it against the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <zlib.h>

#include "asm_compile_fixture.h"
#include "asm_dbh_utilities.h"
#include "asm_option2.h"
#include "bitgenerator/bitgenerator.h"
#include "bitsettings/bitsettings.h"
#include "bitsettings/bitsettings.pb.h"
#include "blocksettings/blocksettings.h"
#include "instancetree/instancetree.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "kvtest.h"
#include "modelstore/kdb_directory_model.h"
#include "reportstore/rdb_table.h"
#include "runtimeinfo/runtimeinfo.h"
#include "socdata/socdata.h"
#include "socdata/socdata.pb.h"

namespace
{
// Replaces from left to right and resumes behind the inserted text, so a replacement that contains
// the search text is not searched again: "a" to "aa" turns "aba" into "aabaa" and ends. An empty
// search text matches everywhere, hence the guard in the loop condition.
std::string replace_all(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string hex_lines(const std::string &bytes)
{
    std::string out;
    char cell[4];
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        // Without the cast a byte of 0x80 or more could be sign-extended where char is signed and
        // print as ffffff80 instead of 80. Two digits and the terminator fit the four-byte cell.
        std::snprintf(cell, sizeof cell, "%02x", static_cast<unsigned char>(bytes[i]));
        out += cell;
        // A line ends after 16 bytes and after the last byte: 18 bytes give lines of 16 and 2,
        // while exactly 16 give one line and no blank one.
        out += (i % 16 == 15 || i + 1 == bytes.size()) ? "\n" : " ";
    }
    return out;
}

// Unpacks into a fixed buffer of 65536 bytes. Content that is larger fails just like a damaged
// stream and gives the same placeholder text, which then shows up as a difference from the golden
// file.
std::string inflate(const std::string &stored)
{
    std::string out(1 << 16, '\0');
    // zlib uses this both ways: the capacity going in, the unpacked length coming out, to which
    // the buffer is then cut.
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(stored.data()),
                   static_cast<uLong>(stored.size())) != Z_OK)
        return "(no zlib stream)";
    out.resize(size);
    return out;
}

// Gives null when chip 0 has no section store, so callers test the pointer before they read the
// bytes.
const DBCM_VSECTION *section(const char *name)
{
    const DBCM_VSECTIONS *store = DBCM_DB_MANAGER::get_instance()->get_chip(0)->get_vsections();
    return store != nullptr ? store->get(name) : nullptr;
}
} // namespace

TEST(AsmGolden, PellishRunWithHpsPrAndDebugFiles)
{
    ASM_COMPILE_FIXTURE f("Pellish");
    gen_set_project_dir_path(f.dir.str());
    KHD_PARTITION &top = f.design->get_top_partition();
    HDB_INSTANCE_NAME *top_instance = top.get_instance_name();
    HDB_NAMESPACE *child_ns = top_instance->get_namespace()->create_child_namespace(top_instance, "dyn");
    child_ns->get_root()->set_bool_option(1821, true);
    child_ns->get_root()->set_string_option(1174, "0x12345678");
    KHD_PARTITION &child = *f.design->create_partition(child_ns->get_root(), KDB_VLNV("", "", "dyn", ""));
    // The hand-off text, a pinned design hash, the PR child with its id, a
    // PR region set of the top and the child.
    top.get_hdb().get_root()->set_string_option(180, "SDM DDR 1 clk mpu 1200000000 clk noc 400000000 "
                                                     "pll m.mpuclk.cnt 1 pll hps_osc_hz 25000000 per uart0 1 "
                                                     "per emac0 0 use uart0 1");
    // 64 hex digits, 32 of each kind. A fixed value keeps the golden text the same from run to
    // run.
    top.get_hdb().get_root()->set_string_option(1175, std::string(32, 'a') + std::string(32, '5'));
    DBCM_REGIONS *regions = DBCM_DB_MANAGER::get_instance()->get_chip(0)->add_regions(0);
    // Region names are the revision, a dot and the partition's own name, the top first and then
    // the child.
    regions->regions = {f.dir.revision() + "." + top.get_vlnv().get_name(),
                        f.dir.revision() + "." + child.get_vlnv().get_name()};
    f.design->get_flat_state().get_hdb().set_bool_option(1397, true);
    // The top partition's debug files, in its stored directory model.
    KDB_DIRECTORY_MODEL model;
    ASSERT_TRUE(model.add_entry({"hub_nodes.xml", false, "<nodes><node id=\"1\"/></nodes>\n"}));
    // A long run of one byte shrinks well, so if the packet is compressed its stored and content
    // sizes differ clearly in the text.
    ASSERT_TRUE(model.add_entry({"probe_signals.txt", false, std::string(1500, 'p')}));
    KDB_PATH path = top.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->get_path();
    // Changes the model name on the copied path, so the files are stored beside the top
    // partition's state. This has to happen before f.assemble().
    path.set_model_name("dbh_sysconfiles");
    ASSERT_TRUE(KHD_ROOT::get().get_kdb_service()->write_model(model, path));

    // A result of zero or more is the index of this run's entry in the list of recorded SOFs; a
    // failed run gives a negative value, which must not be used as an index.
    const int index = f.assemble();
    ASSERT_GE(index, 0);
    const ASM2_SOF_RECORD &record = asm2_recorded_sofs().at(static_cast<size_t>(index));

    std::ostringstream out;
    out << "== result\nSOF " << record.path << "\n";
    out << "posted:\n";
    for (const std::string &line : kvtest::posted_lines())
        out << "  " << line << "\n";
    for (const char *name : {"OPTIONS", "PR_OPTIONS"})
    {
        out << "== section " << name << "\n";
        PB::OPTIONS options;
        const DBCM_VSECTION *stored = section(name);
        // An absent section and one that does not parse both come out as "(none)", so either shows
        // as a text difference and the run goes on.
        if (stored != nullptr && options.ParseFromString(stored->bytes))
            out << asm_sdm_option_text(options);
        else
            out << "(none)\n";
    }
    out << "== section HANDOFF\n";
    PB::HANDOFF_HPS handoff;
    if (section("HANDOFF") != nullptr && handoff.ParseFromString(section("HANDOFF")->bytes))
        out << pb_handoff_text(handoff);
    else
        out << "(none)\n";
    out << "== hps_bootloader_handoff.bin\n"
        << hex_lines(kvtest::read_file(f.dir.path() / "hps_bootloader_handoff.bin"));

    out << "== packets\n";
    std::vector<ASM_DBH_PACKET_INFO> packets;
    EXPECT_TRUE(asm_dbh_read_packets(record.tag_data, packets));
    std::string model_folder;
    for (const ASM_DBH_PACKET_INFO &packet : packets)
    {
        // Cuts the folder off at the first slash after its own name: "/p/kvdirmodel-7/a.xml" has
        // the match at 2, the next slash at 15, and gives "/p/kvdirmodel-7". The search starts at
        // own + 1 to step over the matched slash.
        const size_t own = packet.name.find("/kvdirmodel-");
        if (own != std::string::npos && model_folder.empty())
            model_folder = packet.name.substr(0, packet.name.find('/', own + 1));
        const std::string content = packet.compressed ? inflate(packet.content) : packet.content;
        // The time is a fixed word in the text, not read from the packet. Just the first 48 bytes
        // are shown, at most three hex lines, so the full sizes are printed to catch a change in
        // length further on.
        out << packet.name << " (time 0, " << (packet.compressed ? "compressed" : "raw") << ", stored "
            << packet.content.size() << ", content " << content.size() << ")\n"
            << hex_lines(content.substr(0, 48));
    }

    out << "== report tables\n";
    RDB_REPORT *report = f.facade.get_report();
    for (const RDB_OBJECT *object : report->get_main_folder()->get_objects())
    {
        out << object->get_name() << "\n";
        for (const std::vector<std::string> &row : kvtest::table_texts(object))
        {
            out << " ";
            // The bars make blanks at either end of a cell and empty cells visible in the golden
            // file.
            for (const std::string &cell : row)
                out << " |" << cell << "|";
            out << "\n";
        }
    }

    // The SOF's checksum is its own CRC-32: checked here, then written as
    // <crc> (the packets hold the model folder's varying path).
    const std::string sof = kvtest::read_file(record.path);
    // Guards the subtraction below, which would wrap to a huge length for a file shorter than four
    // bytes.
    ASSERT_GT(sof.size(), 4u);
    // The last four bytes are left out of the sum, as they hold the checksum itself.
    EXPECT_EQ(record.checksum, static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef *>(sof.data()),
                                                           static_cast<uInt>(sof.size() - 4))));
    char crc[16];
    std::snprintf(crc, sizeof crc, "0x%08X", record.checksum);
    std::string text = replace_all(out.str(), crc, "<crc>");
    // Done before the project path: if the model folder lay inside the project, replacing the
    // project first would change its text and this search would find nothing.
    if (!model_folder.empty())
        text = replace_all(text, model_folder, "<model folder>");
    text = replace_all(text, f.dir.str(), "<project>");
    // Reset before the checks on the environment and the golden file, because a failed ASSERT
    // leaves the test at once.
    gen_set_project_dir_path(std::string());

    const char *data = std::getenv("KORVANE_TEST_DATA");
    ASSERT_NE(data, nullptr);
    const std::filesystem::path golden = std::filesystem::path(data) / "asm_pellish_run.golden";
    // Having the variable set is enough, whatever its value. The temporary stream closes at the
    // end of the statement, so the comparison below reads the new file and passes.
    if (std::getenv("KORVANE_UPDATE_GOLDEN"))
        std::ofstream(golden, std::ios::binary) << text;
    EXPECT_EQ(text, kvtest::read_file(golden));
}
