#pragma once
// The port-use query of the block import takes a block name and a port text
// from its user: any bytes (split at the first newline; a missing second
// part is a null text) either answer whether a port of the fixed netlist is
// used or stop with one of the query's two errors for an unknown block or
// port, never anything else.
#include <cstdio>
#include <string>
#include <vector>

#include "blockgraph/blockgraph.h"
#include "bsgi_netlist_optimization.h"
#include "fuzz_support.h"
#include "noticeboard/noticeboard.h"

inline int kvfuzz_port_use(const uint8_t *data, size_t size)
{
    const std::string text = kvfuzz::bytes(data, size);
    const size_t split = text.find('\n');
    const std::string block = text.substr(0, split);
    const std::string port = split == std::string::npos ? std::string() : text.substr(split + 1);

    BSG_NETLIST netlist;
    BSG_NODE *node = netlist.create_node_if_needed("blk").first;
    node->add_port(new BSG_PORT(node, "p", BSG_END_POINT::INPUT, {0}, BSG_PORT::CONNECTED));
    node->add_port(new BSG_PORT(node, "p", BSG_END_POINT::INPUT, {1}, BSG_PORT::UNCONNECTED));
    node->add_port(new BSG_PORT(node, "m", BSG_END_POINT::INPUT, {4, 7}, BSG_PORT::GND));

    const std::vector<const char *> args = {block.c_str(),
                                            split == std::string::npos ? nullptr : port.c_str()};
    std::string expression;
    bool used = false;
    {
        MSG_INTERNAL_ERROR_TRAP trap;
        try
        {
            used = bsgi_single_port_is_used(&args, &netlist);
        }
        catch (const MSG_INTERNAL_ERROR_EXCEPTION &e)
        {
            expression = e.expression;
        }
    }
    if (expression.empty())
    {
        // Only the fixed netlist's ports answer; the unconnected one is unused.
        // The query sees the texts up to their first NUL, as C texts end.
        FUZZ_CHECK(std::string(block.c_str()) == "blk");
        const BSG_PORT *found = node->lookup_full_port_string(std::string(port.c_str()));
        FUZZ_CHECK(found != nullptr);
        FUZZ_CHECK(used == (found->get_connection_type() != BSG_PORT::UNCONNECTED));
    }
    else
    {
        FUZZ_CHECK(expression == "Cannot find block in the netlist, please check the name!" ||
                   expression == "Cannot find port on the block, please check the name!");
    }
    msg_clear_recorded();
    return 0;
}
