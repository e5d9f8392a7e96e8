// FCL files filed by block, and the three dumps of what a file says.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "bsgi_fcl_test_support.h"
#include "noticeboard/noticeboard.h"

using namespace bsgitest;

namespace
{
// Joins the full names with single spaces. A null list gives "(none)" and an empty one gives "",
// so an expected "(none)" below also checks that the lookup returned null instead of an empty
// list.
std::string names(const BSGI_FCL_NODE_LIST *list)
{
    if (list == nullptr)
        return "(none)";
    std::string text;
    for (const BSGI_FCL_NODE &r : *list)
        text += (text.empty() ? "" : " ") + r.get_full_name();
    return text;
}

// Small enough to trace by hand. B:q[2] is a destination on both routes, so its fan-ins are A:p[1]
// and D:s[-1]. A:t has a record but no connections. C:r is written without an index and is
// reported with index 0. Changing a line here changes the expected texts and the counts given to
// fcl_loaded.
const char *const k_dump_file = "route n A:p[1] B:q[2] C:r\n"
                                "tieoff 0 A:t\n"
                                "route k D:s[-1] B:q[2] E:u[-1]\n";
} // namespace

TEST(BsgiFclProcessor, FilesPortsAndConnectionsByBlock)
{
    // The "# note" line gives no entry in lines, so lines[1] is the route m line and the load
    // reports 2 lines, with the 3 blocks A, B and C.
    std::istringstream in("route n A:p B:q\n# note\nroute m A:p C:r\n");
    std::ostringstream out;
    BSGI_FCL_PROCESSOR processor(out);
    BSGI_FCL_LINES lines;
    ASSERT_TRUE(processor.process_file_stream(in, lines));
    EXPECT_EQ(out.str(), fcl_loaded(2, 3));
    BSGI_FCL_BLOCK *a = processor.find_block("A");
    BSGI_FCL_BLOCK *c = processor.find_block("C");
    ASSERT_TRUE(a != nullptr && c != nullptr);
    // A:p is the source on both routes. Its fan-outs are gathered across lines, so looking it up
    // through the record from the first line also finds C:r from the second.
    EXPECT_EQ(names(a->get_fanouts(lines[0][0])), "B:q C:r");
    EXPECT_EQ(names(a->get_fanins(lines[0][0])), "(none)");
    // A port met only as a destination has a port and fan-ins, no fan-outs.
    EXPECT_EQ(names(c->get_fanouts(lines[1][1])), "(none)");
    EXPECT_EQ(names(c->get_fanins(lines[1][1])), "A:p");
    EXPECT_EQ(c->get_all_ports().size(), 1u);
    EXPECT_EQ(processor.find_block("Z"), nullptr);
    std::string order;
    for (const BSGI_FCL_BLOCK *block : processor.get_all_blocks())
        order += block->get_name();
    EXPECT_EQ(order, "ABC") << "blocks in the order the file names them";
}

TEST(BsgiFclProcessor, PortKeysKeepNameAndIndexApart)
{
    // Name and index run together would make "a10" of both a1[0] and a[10]. The four records after
    // the block prefix therefore give three ports: a1[0], a[10] and p, with p[0] falling on the
    // same key as p.
    std::istringstream in("route n X:a1[0] X:a[10] X:p X:p[0]{dir=bi}\n");
    std::ostringstream out;
    BSGI_FCL_PROCESSOR processor(out);
    BSGI_FCL_LINES lines;
    ASSERT_TRUE(processor.process_file_stream(in, lines));
    BSGI_FCL_BLOCK *x = processor.find_block("X");
    ASSERT_NE(x, nullptr);
    std::string ports;
    // The "{bi}" suffix shows which record stands for the port. X:p comes first without a
    // direction, so the later p[0]{dir=bi} must not turn the port into an inout.
    for (const BSGI_FCL_NODE *port : x->get_all_ports())
        ports += port->get_full_name() + (port->is_inout() ? "{bi} " : " ");
    // p and p[0] are one port; its first record wins; both connections stay.
    EXPECT_EQ(ports, "X:a1[0] X:a[10] X:p ");
    EXPECT_EQ(names(x->get_fanouts(lines[0][0])), "X:a[10] X:p X:p[0]");
    // Compares addresses, not names: the port found is the very record held in the caller's lines.
    // Those records must therefore stay alive and in place while ports are looked up.
    EXPECT_EQ(x->find_port(bsgi_fcl_port_key("p", 0)), &lines[0][2]);
    // The source appears twice because the line reaches this port twice, once as p and once as
    // p[0]. Fan-ins are not reduced to distinct sources.
    EXPECT_EQ(names(x->get_fanins(lines[0][2])), "X:a1[0] X:a1[0]");
    EXPECT_NE(x->find_port(bsgi_fcl_port_key("a1", 0)), x->find_port(bsgi_fcl_port_key("a", 10)));
}

TEST(BsgiFclProcessor, EmptyAndMalformedFiles)
{
    // A file with no records still loads successfully, but the output stops after the first
    // loading line, so fcl_loaded(0, 0) would not match here.
    for (const char *text : {"", "# only\n\n# comments\n"})
    {
        std::istringstream in(text);
        std::ostringstream out;
        BSGI_FCL_PROCESSOR processor(out);
        BSGI_FCL_LINES lines;
        EXPECT_TRUE(processor.process_file_stream(in, lines));
        EXPECT_EQ(out.str(), "process file_Stream successfully\n");
        EXPECT_TRUE(processor.get_all_blocks().empty());
    }
    // The first line is valid and the second has no colon after its block, so there is already one
    // good line to give back when the load fails.
    std::istringstream in("route n A:p B:q\nroute n B\n");
    std::ostringstream out;
    BSGI_FCL_PROCESSOR processor(out);
    BSGI_FCL_LINES lines;
    std::string error;
    EXPECT_FALSE(processor.process_file_stream(in, lines, &error));
    EXPECT_EQ(error, "FCL line 2: m_colon_tokenizer.get_token(block_state, port_name_str)");
    // The success text is not printed ahead of the parse. On failure the stream stays empty and
    // the reason goes to error alone.
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(processor.get_all_blocks().empty());

    // A failed load after a good one gives back only its own lines: the
    // first file's lines and records stay as they were.
    std::istringstream first("route n A:p B:q\nroute n C:r\n");
    // Uses the same processor and lines as the failed load above, which works because that load
    // left both empty.
    ASSERT_TRUE(processor.process_file_stream(first, lines));
    // Two good lines come before the bad one, so a partial load would leave four lines instead of
    // two. The reported number, 3, counts from the start of this file, not from the lines already
    // held.
    std::istringstream second("route n D:s\nroute n E:t F:u\nroute n G\n");
    EXPECT_FALSE(processor.process_file_stream(second, lines, &error));
    EXPECT_EQ(error, "FCL line 3: m_colon_tokenizer.get_token(block_state, port_name_str)");
    ASSERT_EQ(lines.size(), 2u);
    std::string kept;
    // Reads every record back, since a correct count alone would not show that the contents
    // survived the failed load.
    for (const BSGI_FCL_LINE &line : lines)
        for (const BSGI_FCL_NODE &record : line)
            kept += record.get_full_name() + " ";
    EXPECT_EQ(kept, "A:p B:q C:r ");
    EXPECT_EQ(lines[1].front().get_full_name(), "C:r");
}

TEST(BsgiFclDumps, BlockAndPortConnectivity)
{
    FCL_FILES files;
    // A named string, so the c_str() pointers put into the cases stay valid until the last command
    // has run.
    const std::string path = files.write("dump.fcl", k_dump_file);
    // The tieoff line counts as a line like the two routes, giving 3, and the blocks are A to E,
    // giving 5.
    const std::string loaded = fcl_loaded(3, 5);
    // One command run: expected is its whole standard output, compared exactly, spacing included.
    struct CASE
    {
        std::function<void(const BSGI_VALUE_LIST *)> command;
        BSGI_VALUE_LIST args;
        std::string expected;
    };
    // Where loaded stands in each text fixes the order of work. The block dump loads the file
    // before it prints the block name, while the single port dump prints both names and parses the
    // port first. That is why "[" and "r[]" end with a parse message and no loading lines. For C,
    // r and r[0] find the same port but r[1] finds none. The ports dump accepts a third argument
    // without using it.
    const CASE cases[] = {
        {bsgi_dump_connectivities_on_single_block,
         {path.c_str(), "A"},
         loaded + "Block name is A\n"
                  "No of fanout of block A port p[1] is 2\nB:q[2]\nC:r[0]\nNo fanin for block A port p[1]\n"
                  "No fanout for block A port t[0]\nNo fanin for block A port t[0]\n"},
        {bsgi_dump_connectivities_on_single_block,
         {path.c_str(), "B"},
         loaded + "Block name is B\nNo fanout for block B port q[2]\n"
                  "No of fanin of block B port q[2] is 2\nA:p[1]\nD:s[-1]\n"},
        {bsgi_dump_connectivities_on_single_block,
         {path.c_str(), "Z"},
         loaded + "Block name is Z\nNo such block Z in fcl file\n"},
        // Fan-ins of index -1 lose their brackets here, fan-outs keep them.
        {bsgi_dump_single_port_connectivity,
         {path.c_str(), "B", "q[2]"},
         "Block name is B\nPort name is q[2]\n" + loaded +
             "No fanout for block B port q\nNo of fanin of block Bport q is 2\nA:p[1]\nD:s\n"},
        {bsgi_dump_single_port_connectivity,
         {path.c_str(), "D", "s[-1]"},
         "Block name is D\nPort name is s[-1]\n" + loaded +
             "No of fanout of block D port s is 2\nB:q[2]\nE:u[-1]\nNo fanin for block D port s\n"},
        {bsgi_dump_single_port_connectivity,
         {path.c_str(), "C", "r"},
         "Block name is C\nPort name is r\n" + loaded +
             "No fanout for block C port r\nNo of fanin of block Cport r is 1\nA:p[1]\n"},
        {bsgi_dump_single_port_connectivity,
         {path.c_str(), "C", "r[0]"},
         "Block name is C\nPort name is r[0]\n" + loaded +
             "No fanout for block C port r\nNo of fanin of block Cport r is 1\nA:p[1]\n"},
        {bsgi_dump_single_port_connectivity,
         {path.c_str(), "C", "r[1]"},
         "Block name is C\nPort name is r[1]\n" + loaded + "No such port on block\n"},
        {bsgi_dump_single_port_connectivity,
         {path.c_str(), "Z", "r"},
         "Block name is Z\nPort name is r\n" + loaded + "No such block in fcl file\n"},
        {bsgi_dump_single_port_connectivity,
         {path.c_str(), "C", "["},
         "Block name is C\nPort name is [\nm_open_bracket_tokenizer.get_token(port_name_state, port_name)\n"},
        {bsgi_dump_single_port_connectivity,
         {path.c_str(), "C", "r[]"},
         "Block name is C\nPort name is r[]\nm_close_bracket_tokenizer.get_token(bus_state, bus_index_str)\n"},
        {bsgi_dump_fcl_ports_on_single_block,
         {path.c_str(), "A", "ignored"},
         "inside fcl ports dumper\n" + loaded +
             "block name is A\nsize of ports on this block is 2\nOn block A, there are following FCL ports\n"
             "port name p, bus index is 1, tie_off is -1,port type is NORMAL, is INOUT: 0\n"
             "port name t, bus index is 0, tie_off is 0,port type is TIEOFF, is INOUT: 0\n"},
        {bsgi_dump_fcl_ports_on_single_block,
         {path.c_str(), "Z"},
         "inside fcl ports dumper\n" + loaded + "block name is Z\nNo such block Z in fcl file\n"},
    };
    // The failure message prints the first two arguments to identify the case, so each case needs
    // at least two.
    for (const CASE &c : cases)
        EXPECT_EQ(fcl_stdout([&] { c.command(&c.args); }), c.expected) << c.args.front() << " " << *++c.args.begin();
}

TEST(BsgiFclDumps, FilesThatCannotBeReadPrintOneLine)
{
    FCL_FILES files;
    const std::string missing = files.missing();
    const std::string bad = files.write("bad.fcl", "route n A:p B:q\nroute n A:p[]\n");
    const std::string empty = files.write("empty.fcl", "");
    // The path is quoted and followed by the parser's own message, whose line number points at the
    // empty brackets in the second line.
    const std::string bad_line =
        "\"" + bad + "\": FCL line 2: m_close_bracket_tokenizer.get_token(bus_state, bus_index_str)\n";
    const BSGI_VALUE_LIST missing_a{missing.c_str(), "A"};
    const BSGI_VALUE_LIST bad_a{bad.c_str(), "A"};
    const BSGI_VALUE_LIST empty_a{empty.c_str(), "A"};
    EXPECT_EQ(fcl_stdout([&] { bsgi_dump_connectivities_on_single_block(&missing_a); }),
              "Can not open file " + missing + "\n");
    EXPECT_EQ(fcl_stdout([&] { bsgi_dump_connectivities_on_single_block(&bad_a); }), bad_line);
    // This command prints its heading before it loads, so the heading stays in front of the error.
    // The connectivity dump above prints nothing first.
    EXPECT_EQ(fcl_stdout([&] { bsgi_dump_fcl_ports_on_single_block(&bad_a); }), "inside fcl ports dumper\n" + bad_line);
    // An empty file is not an error: the load succeeds, and it is the block lookup that then finds
    // nothing.
    EXPECT_EQ(fcl_stdout([&] { bsgi_dump_connectivities_on_single_block(&empty_a); }),
              "process file_Stream successfully\nBlock name is A\nNo such block A in fcl file\n");
}

TEST(BsgiFclDumps, OnlyRegularFilesAreRead)
{
    // A FIFO, a folder or a device given as the FCL file is refused unread
    // with a line naming it, by the commands that load the file in one step
    // and by those that open it first.
    kvtest::TEMP_DIR dir;
    // Opening a FIFO for reading normally blocks until a writer appears, and there is none here,
    // so a command that simply opened it would hang the test. /dev/zero below never reaches an
    // end.
    const std::string fifo = (dir.path() / "pipe.fcl").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = (dir.path() / "folder.fcl").string();
    std::filesystem::create_directory(folder);
    for (const std::string &path : {fifo, folder, std::string("/dev/zero")})
    {
        const std::string refused = "\"" + path + "\" is not a regular file\n";
        const BSGI_VALUE_LIST args{path.c_str(), "A"};
        // The port check prints the block name before it turns the path down, so its expected text
        // differs from the other two.
        struct
        {
            void (*command)(const BSGI_VALUE_LIST *);
            std::string printed;
        } const commands[] = {
            {bsgi_dump_connectivities_on_single_block, refused},
            {bsgi_check_ports_on_single_block, "Block name is A\n" + refused},
            {bsgi_check_single_block_connectivity, refused},
        };
        for (const auto &c : commands)
        {
            uint64_t bytes = 0;
            // The counter is created just before the command and read just after it, inside the
            // lambda. Reading the captured output back happens later in fcl_stdout and so stays
            // out of the count.
            EXPECT_EQ(fcl_stdout([&] {
                          const kvtest::PROCESS_READS reads;
                          c.command(&args);
                          bytes = reads.bytes();
                      }),
                      c.printed);
            // None of it read (the count's own read aside).
            EXPECT_LT(bytes, 4096u) << path;
        }
    }
}

TEST(BsgiFclDumps, ArgumentCounts)
{
    MSG_INTERNAL_ERROR_TRAP trap;
    const BSGI_VALUE_LIST one{"f"};
    const BSGI_VALUE_LIST three{"f", "A", "p"};
    // The expected text is the condition as the command spells it, so "==2" without a space is
    // deliberate here and differs from the next two.
    EXPECT_INTERNAL_ERROR(bsgi_dump_connectivities_on_single_block(&three), "value_list->size() ==2");
    EXPECT_INTERNAL_ERROR(bsgi_dump_dygr_fcd_port_connectivity(&three), "value_list->size() == 2");
    EXPECT_INTERNAL_ERROR(bsgi_dump_single_port_connectivity(&one), "value_list->size() == 3");
    // Too short for what it reads: a count error, not a read past the end.
    EXPECT_INTERNAL_ERROR(bsgi_dump_fcl_ports_on_single_block(&one), "value_list->size() >= 2");
    msg_clear_recorded();
}
