#pragma once
// Clean-up of a finished block netlist: virtual pins become top-level pins,
// constant nodes the compiler made and pass-through buffers go, generated
// pins are removed; pins take their device pad names; a port's use can be
// asked.
#include <string>
#include <vector>

#include "korvane_export.h"

class BSG_NETLIST;
class BSG_NODE;
class BSG_PIN;

BSGI_API void bsgi_optimize_bsg_netlist(BSG_NETLIST *netlist);
// Every pin takes its "icd_name" (lower-cased) as its name, keeps the old
// one as "rtl_name" and becomes bidirectional with bus index 0.
BSGI_API void bsgi_rename_pins_to_icd_names(BSG_NETLIST *netlist);
// Whether the block's port is connected (its connection type is not
// "unconnected"). The list holds the block name and the port text
// ("data[3]"); it prints both.
BSGI_API bool bsgi_single_port_is_used(const std::vector<const char *> *value_list, BSG_NETLIST *netlist);

class BSGI_API BSGI_NETLIST_SIMPLIFIER
{
public:
    // Reads the switches bsgi_report_unconnected_input_ports and
    // bsgi_remove_tied_off_io_buffers.
    explicit BSGI_NETLIST_SIMPLIFIER(BSG_NETLIST *netlist);
    virtual ~BSGI_NETLIST_SIMPLIFIER();
    void simplify();

private:
    void convert_virtual_pin(BSG_NODE *node);
    void report_unconnected_inputs(const BSG_NODE *node) const;
    static bool is_created_gnd_node(const BSG_NODE *node);
    void remove_pass_through_node(BSG_NODE *node, const std::string &input_port, const std::string &output_port);
    void remove_generated_pin(BSG_PIN *pin);

    BSG_NETLIST *m_netlist;
    bool m_report_unconnected_input_ports;
    bool m_remove_tied_off_io_buffers;
};
