// Port descriptions of a block type: three lists by port type, ids in the
// order added, names unique within the block.
#include "blockports/blockports.h"
#include "kvtest.h"

// Adds ports of mixed types and checks that ids run on across the types while each list holds only
// its own.
TEST(Blockports, PortListsByTypeWithIdsInOrder)
{
    IHC_BLOCK block("la_lab");
    EXPECT_EQ(block.add_port(IHC_PORT_TYPE_OUTPUT, "dataout"), 0);
    EXPECT_EQ(block.add_port(IHC_PORT_TYPE_INPUT, "datain[0]"), 1);
    EXPECT_EQ(block.add_port(IHC_PORT_TYPE_INPUT, "datain[1]"), 2);
    EXPECT_EQ(block.add_port(IHC_PORT_TYPE_BIDIR, "io"), 3);
    // The name is taken by an input, and asking for another type does not make it free. A refused
    // port uses up no id.
    EXPECT_EQ(block.add_port(IHC_PORT_TYPE_OUTPUT, "datain[0]"), -1) << "a name is one port";
    EXPECT_EQ(block.add_port(IHC_PORT_TYPE_INVALID, "x"), -1);
    auto names = [&](IHC_PORT_TYPE type) {
        std::string out;
        for (auto it = block.begin_port_id(type); it != block.end_port_id(type); ++it)
            out += block.get_port_from_id(*it)->get_name() + " ";
        return out;
    };
    EXPECT_EQ(names(IHC_PORT_TYPE_INPUT), "datain[0] datain[1] ");
    EXPECT_EQ(names(IHC_PORT_TYPE_OUTPUT), "dataout ");
    EXPECT_EQ(names(IHC_PORT_TYPE_BIDIR), "io ");
    // A value outside the enumeration must give an empty range, not an access beyond the lists.
    EXPECT_EQ(names(static_cast<IHC_PORT_TYPE>(7)), "");
    // Four ports were accepted with ids 0 to 3, so 4 is the first id without a port.
    EXPECT_EQ(block.get_port_from_id(4), nullptr);
    EXPECT_EQ(block.get_port_from_id(-1), nullptr);
    EXPECT_EQ(block.find_port("io")->get_type(), IHC_PORT_TYPE_BIDIR);
}
