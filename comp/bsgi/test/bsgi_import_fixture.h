#pragma once
// A compiler proxy over an atom netlist of the test's own (no design
// loaded), with the answers that the import asks the compiled design for
// set by the test: block-configuration data, an optional pin table,
// location texts and generated pins.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "bsgi_compiler_proxy.h"
#include "chipstate/chipstate.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/partcatalog.h"

namespace bsgitest
{
class TEST_PROXY final : public BSGI_COMPILER_PROXY
{
public:
    TEST_PROXY(CDB_CHIP_DB_ENTRY *chip, DEV_FAMILY_ENUM family) : m_chip(chip), m_family(family) {}
    DEV_FAMILY_ENUM get_internal_family() const override { return m_family; }
    DEV_FAMILY_ENUM get_base_family() const override { return m_family; }
    BSGI_ATOM_NAME_PROXY *get_atom_name_proxy() override { return &m_names; }
    CDB_CHIP_DB_ENTRY *get_chip_db_entry() const override { return m_chip; }
    std::string get_chip_name() const override { return "chip_top"; }
    CDB_ATOM_NETLIST *get_atom_netlist() const override { return m_chip->get_atom_netlist(); }
    std::string get_user_location_string(const CDB_ATOM_NODE *atom) override
    {
        auto it = locations.find(atom);
        return it != locations.end() ? it->second : std::string();
    }
    bool is_pintable_optional() const override { return pintable_optional; }
    bool is_virtual_pin(const CDB_ATOM_NODE *atom) const override
    {
        return atom->bit_is_legal(CDB_ATOM_BIT_VIRTUAL_PIN) && atom->test_bit(CDB_ATOM_BIT_VIRTUAL_PIN);
    }
    bool bcm_data_available() const override { return bcm_data; }
    bool is_korvane_generated_pin(const CDB_ATOM_NODE *atom) const override { return generated.count(atom) != 0; }

    std::map<const CDB_ATOM_NODE *, std::string> locations;
    std::set<const CDB_ATOM_NODE *> generated;
    bool pintable_optional = false;
    bool bcm_data = false;

private:
    CDB_CHIP_DB_ENTRY *m_chip;
    DEV_FAMILY_ENUM m_family;
    BSGI_ATOM_HDB_NAME_PROXY m_names;
};

// An empty design netlist of the family behind a registered test proxy.
struct IMPORT_DESIGN
{
    explicit IMPORT_DESIGN(DEV_FAMILY_ENUM family = DEV_FAMILY_DROVENAL)
        : tree(kvfixtures::build_instance_tree("")), nl(kvfixtures::make_partition_netlist(tree.top_ns()))
    {
        chip.set_base_family_enum(family);
        chip.get_internal_family_view()->set_internal_family_enum(family);
        chip.set_atom_netlist(nl.get());
        proxy = std::make_unique<TEST_PROXY>(&chip, family);
    }
    // An atom with an instance name and no terminals.
    CDB_ATOM_NODE *atom(const std::string &name, int type)
    {
        return kvfixtures::add_atom(*nl, name, type, 0, 0);
    }

    kvfixtures::INSTANCE_TREE tree;
    std::unique_ptr<CDB_ATOM_NETLIST> nl;
    CDB_CHIP_DB_ENTRY chip;
    std::unique_ptr<TEST_PROXY> proxy;
};
} // namespace bsgitest
