/*
 * Takes a reader from installation to removal and checks that the two terminals of one atom keep
 * separate entries.
 */
#include <gtest/gtest.h>

#include "kvnetlist.h"
#include "mappingreader/mappingreader.h"

namespace
{
TEST(MappingReader, MappingsAndMetadataPerTerminalSide)
{
    // Holds only if nothing earlier in the process left a reader installed.
    EXPECT_EQ(A2C_INTERFACE::get_instance(), nullptr);
    A2C_INTERFACE &a2c = A2C_INTERFACE::install();
    EXPECT_EQ(A2C_INTERFACE::get_instance(), &a2c);
    CDB_ATOM_NETLIST nl;
    CDB_ATOM_NODE *atom = kvfixtures::add_atom(nl, "a", 202);
    const CDB_ATOM_PORT_BASE<0> in(atom->iterms()[0]);
    const CDB_ATOM_PORT_BASE<0> out(atom->oterms()[0]);
    const KSYM key = KSYM::use(4, "WIRELUT_LOCATION");
    a2c.add_atom_mapping(in, KSYM::use(4, "rowclk0"));
    a2c.add_atom_mapping(in, KSYM::use(4, "other"));
    a2c.set_port_metadata(out, key, KSYM::use(4, "LOC_7"));
    ASSERT_EQ(a2c.get_atom_mapping(in).size(), 2u);
    EXPECT_STREQ(a2c.get_atom_mapping(in)[0].cname(), "rowclk0");
    // Both names went to the input, so the output has none; the metadata below is checked the
    // other way round.
    EXPECT_TRUE(a2c.get_atom_mapping(out).empty());
    EXPECT_STREQ(a2c.get_port_metadata(out, key).cname(), "LOC_7");
    EXPECT_TRUE(a2c.get_port_metadata(in, key).is_null());
    A2C_INTERFACE::uninstall();
    EXPECT_EQ(A2C_INTERFACE::get_instance(), nullptr);
}
} // namespace
