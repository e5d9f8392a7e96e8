#pragma once
// The atom-mapping text of backward-compatible states: the bytes as the file
// "a2c.cdbx" (plain bytes pass through the gzip reader), read for a netlist
// of two atoms with terminals through a remap table.
#include <memory>

#include "fuzz_support.h"
#include "mappingreader/a2c_reader.h"
#include "mappingreader/mappingreader.h"
#include "netlistcore/netlistcore.h"
#include "templatekit/templatekit.h"

inline int kvfuzz_a2c_text(const uint8_t *data, size_t size)
{
    kvfuzz::TEMP_DIR dir;
    const std::string file = (dir / "a2c.cdbx").string();
    kvfuzz::write_file(file, kvfuzz::bytes(data, size));
    CDB_ATOM_NETLIST netlist;
    CDB_ATOM_NODE *a = netlist.add_node("a", CDB_ATOM_TYPE_REGISTER);
    a->add_iterm();
    a->add_oterm();
    netlist.add_node("b", CDB_ATOM_TYPE_RAM)->add_oterm();
    A2C_INTERFACE::uninstall();
    KTL_ZIFSTREAM in(file);
    const bool ok = a2c_read_ascii_for_partition(netlist, {{10, 0}, {11, 1}, {12, 7}}, in);
    // A refused file adds nothing.
    FUZZ_CHECK(ok || A2C_INTERFACE::get_instance() == nullptr);
    A2C_INTERFACE::uninstall();
    FUZZ_CHECK(dir.untouched_outside());
    return 0;
}
