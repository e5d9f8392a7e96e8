#pragma once
// A design with the top partition and its child c (top|c), each with its own
// netlist (the child's held by the top's black box "c"), a flat chip whose
// routing is bound to the top netlist, and a toy device whose route graph
// gives the routing's element ids.
//
// Clock topologies (all sinks global unless said):
//   local:  drv (top) --> reg (top)
//   down:   drv2 (top) --> c.in1 ; child: in1 --> creg
//   up:     child: cdrv --> out1, cdrv --> cg ; top: c.out1 --> preg
#include <memory>
#include <string>
#include <vector>

#include "chipstate/chipstate.h"
#include "khd_check_design_fixture.h"
#include "khd_database_splitter_sys.h"
#include "kvdevice.h"
#include "netlistcore/netlistcore.h"
#include "routenets/routenets.h"
#include "switchreader/switchreader.h"

// Sets INI switches for one scope.
struct KHD_SCOPED_INI
{
    KHD_SCOPED_INI(const std::string &name, const std::string &value) : KHD_SCOPED_INI(std::vector<std::pair<std::string, std::string>>{{name, value}}) {}
    explicit KHD_SCOPED_INI(std::vector<std::pair<std::string, std::string>> values) : m_values(std::move(values))
    {
        for (const auto &[k, v] : m_values)
            cfg_set_value(k, v);
    }
    ~KHD_SCOPED_INI()
    {
        for (const auto &[k, v] : m_values)
            cfg_clear_value(k);
    }
    std::vector<std::pair<std::string, std::string>> m_values;
};

inline std::vector<kvtest::KSF_ASSIGNMENT> split_assignments(bool pr)
{
    std::vector<kvtest::KSF_ASSIGNMENT> a = {{"PARTITION", "c", "top|c"}};
    if (pr)
        a.emplace_back("PARTIAL_RECONFIGURATION_PARTITION", "ON", "top|c");
    return a;
}

struct KHD_SPLIT_DESIGN
{
    explicit KHD_SPLIT_DESIGN(bool pr = true, DEV_PART_ENUM part = DEV_PART_DRV16F672C6)
        : f("Drovenal", split_assignments(pr))
    {
        kvfixtures::make_toy_device(part);
        KHD_ROUTING_SPLITTER::reset_sclk_ownership_rules_cache();
        KHD_PARTITION &top_p = f.design->get_top_partition();
        KHD_PARTITION &c_p = f.partition("top|c");
        auto top_nl = std::make_unique<CDB_ATOM_NETLIST>(nullptr, top_p.get_instance_name());
        top = top_nl.get();
        top_p.get_state(KHD_PARTITION::s_unspecified)
            ->get_kdb_state()
            ->put_model(new CDB_ATOM_KDB_MODEL(std::move(top_nl)));
        bb = top->add_blackbox("c", c_p.get_instance_name());
        child = bb->set_child_netlist(std::make_unique<CDB_ATOM_NETLIST>(nullptr, c_p.get_instance_name()));
        auto *child_model = new CDB_ATOM_KDB_MODEL();
        child_model->set_borrowed_netlist(child);
        c_p.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->put_model(child_model);

        auto entry = std::make_unique<CDB_CHIP_DB_ENTRY>();
        entry->set_part_enum(part);
        chip = entry.get();
        static_cast<KDB_BASIC_STATE &>(*f.design->get_flat_state().get_kdb_state())
            .put_model(new CDB_CHIP_KDB_MODEL(std::move(entry)));
    }
    ~KHD_SPLIT_DESIGN() { KHD_ROUTING_SPLITTER::reset_sclk_ownership_rules_cache(); }

    KHD_PARTITION &top_partition() { return f.design->get_top_partition(); }
    KHD_PARTITION &child_partition() { return f.partition("top|c"); }

    CDB_ATOM_NODE *node(CDB_ATOM_NETLIST &nl, const std::string &name, int inputs, int outputs,
                        bool global_inputs = false)
    {
        CDB_ATOM_NODE *n = nl.add_node(name, CDB_ATOM_TYPE_REGISTER);
        for (int i = 0; i < inputs; ++i)
            n->add_iterm()->set_global(global_inputs);
        for (int i = 0; i < outputs; ++i)
            n->add_oterm();
        return n;
    }
    CDB_ATOM_BOUNDARY_PORT *port(const std::string &name, CDB_PORT_DIRECTION direction)
    {
        CDB_ATOM_BOUNDARY_PORT *p = child->add_boundary_port(name, direction);
        bb->bind_port(p);
        return p;
    }
    // The three topologies of the header.
    void build_topologies()
    {
        drv = node(*top, "drv", 0, 1);
        reg = node(*top, "reg", 1, 0, true);
        top->connect(drv->oterms()[0], reg->iterms()[0]);
        drv2 = node(*top, "drv2", 0, 1);
        in1 = port("in1", CDB_PORT_DIRECTION_INPUT);
        top->connect(drv2->oterms()[0], bb->get_input_pin(in1));
        creg = node(*child, "creg", 1, 0, true);
        child->connect(in1->get_inner_oterm(), creg->iterms()[0]);
        cdrv = node(*child, "cdrv", 0, 1);
        out1 = port("out1", CDB_PORT_DIRECTION_OUTPUT);
        cg = node(*child, "cg", 1, 0, true);
        child->connect(cdrv->oterms()[0], out1->get_inner_iterm());
        child->connect(cdrv->oterms()[0], cg->iterms()[0]);
        preg = node(*top, "preg", 1, 0, true);
        top->connect(bb->get_output_pin(out1), preg->iterms()[0]);
    }

    // ---- routing of the flat chip (bind after the netlist is complete)
    CDB_RE_ROUTING &flat() { return *chip->get_routing(); }
    void bind() { flat().attach_atom_netlist(top, CDB_TRAVERSE::FLATTEN); }
    // A route element of the type; answers its id with bit 31 set.
    uint32_t re(int type, int x = 0, int y = 0, int index = 0)
    {
        return kvfixtures::add_re(kvfixtures::toy_route_info(), type, x, y, index) | 0x80000000u;
    }
    int net(const CDB_ATOM_OTERM *o)
    {
        return flat().tree().add_root(flat().add_term_port(flat().get_atom_number(o->get_atom()),
                                                           DB_INPUT_PORT_TYPE_COUNT + o->get_port_type(),
                                                           o->get_index()));
    }
    // Elements below parent in a chain; answers the last.
    int chain(int parent, std::initializer_list<uint32_t> ids)
    {
        for (uint32_t id : ids)
            parent = flat().tree().add_child(parent, static_cast<int>(id));
        return parent;
    }
    int sink(int parent, const CDB_ATOM_ITERM *i)
    {
        return flat().tree().add_child(parent, flat().add_term_port(flat().get_atom_number(i->get_atom()),
                                                                    i->get_port_type(), i->get_index()));
    }
    void set_dangling_wires(KHD_PARTITION &p, std::vector<int32_t> wires)
    {
        auto *model = new CDB_ROUTING_MODEL();
        model->get_dangling_wires() = std::move(wires);
        p.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->put_model(model);
    }

    KHD_CHECK_DESIGN_FIXTURE f;
    CDB_ATOM_NETLIST *top = nullptr;
    CDB_ATOM_BLACKBOX *bb = nullptr;
    CDB_ATOM_NETLIST *child = nullptr;
    CDB_CHIP_DB_ENTRY *chip = nullptr;
    CDB_ATOM_NODE *drv = nullptr, *reg = nullptr, *drv2 = nullptr, *creg = nullptr, *cdrv = nullptr, *cg = nullptr,
                  *preg = nullptr;
    CDB_ATOM_BOUNDARY_PORT *in1 = nullptr, *out1 = nullptr;
};
