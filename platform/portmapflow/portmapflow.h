#pragma once
// Stand-in of the suite's port-map flow: a director that rebuilds the
// port-map data of a chip's configuration from its atom netlist, and the
// registry of the port-map modules that the flow registers.
#include <string>
#include <vector>

class CDB_CHIP_DB_ENTRY;

struct U2B2_DIRECTOR_ARGS
{
    bool verbose = false;
    // The routing of the chip is kept while the port maps are rebuilt.
    bool keep_routing = false;
    static U2B2_DIRECTOR_ARGS get_default_args() { return U2B2_DIRECTOR_ARGS{}; }
};

class U2B2_DIRECTOR
{
public:
    U2B2_DIRECTOR(CDB_CHIP_DB_ENTRY *chip, const U2B2_DIRECTOR_ARGS &args);
    // Rebuilds the chip's port maps: records the run with the chip's atom
    // count and registers the module registry. False without a chip.
    bool run();

    // The runs since the last reset: "<atoms>:<keep_routing 0|1>".
    static std::vector<std::string> get_runs();
    static void reset();

private:
    CDB_CHIP_DB_ENTRY *m_chip;
    U2B2_DIRECTOR_ARGS m_args;
};

class U2B2_MODULE_REGISTRY
{
public:
    // Null until a director made it.
    static U2B2_MODULE_REGISTRY *get_instance();
    static U2B2_MODULE_REGISTRY *create_instance();
    void register_module(const std::string &name);
    void unregister_modules();
    const std::vector<std::string> &get_modules() const { return m_modules; }

private:
    std::vector<std::string> m_modules;
};
