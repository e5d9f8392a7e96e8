#pragma once
// The routing-element dumper: creation and binding, paths and modes, the
// walk (asm_asmre_dumper.cpp), the file's text (asm_asmre_dump_text.cpp) and
// the terminal ids (asm_asmre_dump_ids.cpp).
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "asm_asmre_dumper.h"
#include "pathkit/fio_stream.h"
#include "pathkit/pathkit.h"
#include "templatekit/kgl_index_forest.h"

class CDB_ATOM_ITERM;
class CDB_ATOM_NODE;
class CDB_ATOM_OTERM;
class DBCM_CHIP;
class DBCM_DB_MANAGER;
class DBCM_DEVICE;
class DEV_BASIC_INFO;
class DEV_DIE_INFO;
class DEV_PAD_INFO;
class DEV_PKG_INFO;
class DYGR_PLACE_INFO;
class DYGR_ROUTE_ASM_INFO;
class DYGR_ROUTE_INFO;
class U2B2_PORT_MAP_DB;
class U2B2_TIMING_UTIL;
class DYGR_KDL_TRANSLATOR;
namespace DYGR_KDL
{
class EMULATOR;
}
namespace KDL
{
class ITRANSLATE;
}

namespace asm_asmre_detail
{
// The internal error of the dumper's source.
[[noreturn]] void fail(const std::string &text, int line);
inline void require(bool condition, const char *expression, int line)
{
    if (!condition)
        fail(expression, line);
}
} // namespace asm_asmre_detail

class ASM_ASMRE_DUMPER final : public ASM_IASMRE_DUMPER
{
public:
    using NETWORK = KGL::INDEX_FOREST<int, int>;
    // The networks in the order roots are looked up: CRF, BLC, FCD.
    enum NETWORK_KIND : int
    {
        NETWORK_CRF = 0,
        NETWORK_BLC = 1,
        NETWORK_FCD = 2,
    };
    using ROOTS = std::map<int, NETWORK_KIND>;

    ASM_ASMRE_DUMPER(CDB_CHIP_DB_ENTRY *chip, int device_handle);
    ~ASM_ASMRE_DUMPER() override;
    ASM_ASMRE_DUMPER(const ASM_ASMRE_DUMPER &) = delete;
    ASM_ASMRE_DUMPER &operator=(const ASM_ASMRE_DUMPER &) = delete;

    // Takes the chip entry's networks, the current device's data and the
    // block-configuration and port-map databases.
    void bind(CDB_CHIP_DB_ENTRY *chip, int device_handle);

    void set_paths(const FIO_PATH &design_path, const FIO_PATH &output_directory) override;
    void set_mode(int bits_mode, int coordinate_mode) override;
    bool dump(CDB_ATOM_NETLIST *netlist) override;
    bool get_bit_value(unsigned flat_address, int &device_handle) override;

    const FIO_PATH &get_file_path() const { return m_file_path; }
    int get_bits_mode() const { return m_bits_mode; }
    int get_coordinate_mode() const { return m_coordinate_mode; }
    int get_device_handle() const { return m_device_handle; }

    // ---- terminal ids
    uint32_t get_oterm_gid(const CDB_ATOM_OTERM *oterm) const;
    std::vector<uint32_t> get_source_gids(const CDB_ATOM_OTERM *oterm) const;
    std::vector<uint32_t> get_sink_gids(const CDB_ATOM_ITERM *iterm) const;
    uint32_t get_output_port_gid(int64_t port_value) const;
    uint32_t get_input_port_gid(int64_t port_value) const;

    // ---- text
    std::string get_label(uint32_t gid) const;
    static std::string get_graph_kind_name(int kind);
    bool is_carry_connection(const CDB_ATOM_OTERM *oterm, const CDB_ATOM_ITERM *iterm) const;
    // The roots of a gid in the three networks, by ascending node index (a
    // node index that two networks share keeps the earlier network's).
    ROOTS find_roots(uint32_t gid) const;

private:
    const NETWORK &network(NETWORK_KIND kind) const { return *m_networks[kind]; }
    uint32_t global_id(const NETWORK &net, int node) const;
    uint32_t port_gid(int64_t port_value, const char *direction) const;

    void build_root_maps();
    void build_pad_index();
    void prepare_annotations();

    void write_header();
    void write_body();
    void write_atom_routes(const CDB_ATOM_NODE *atom);
    void write_pin_routes(const CDB_ATOM_NODE *atom);
    void write_source_record(const CDB_ATOM_OTERM *oterm, uint32_t source_gid, const ROOTS &roots);
    void write_trees(const CDB_ATOM_OTERM *oterm, NETWORK_KIND kind, int root, const std::string &indent, int hop);
    void write_hop(int hop, uint32_t parent_gid, uint32_t gid);
    void write_hop_bits(uint32_t parent_gid, uint32_t gid);
    void write_annotation(uint32_t parent_gid, uint32_t gid);
    void write_graph_language_annotation(uint32_t parent_gid, uint32_t gid);
    void write_sinks(const CDB_ATOM_OTERM *oterm, uint32_t gid);
    void write_source_head(const CDB_ATOM_OTERM *oterm);
    void write_sink(const CDB_ATOM_ITERM *iterm);
    bool write_pin_head(const CDB_ATOM_OTERM *oterm);
    bool write_pin_tail(const CDB_ATOM_ITERM *iterm);
    void write_unrouted(const CDB_ATOM_OTERM *oterm, const CDB_ATOM_ITERM *iterm);
    void end_line();

    std::string software_label(uint32_t gid) const;
    std::string pad_label(uint32_t gid) const;
    std::string block_instance_name(uint32_t gid) const;
    // The pin name and I/O block cell name of a pad location.
    std::pair<std::string, std::string> pin_names(uint32_t location) const;

    // Device data (not owned).
    const DEV_PKG_INFO *m_package_info = nullptr;
    const DEV_BASIC_INFO *m_basic_info = nullptr;
    const DEV_PAD_INFO *m_pad_info = nullptr;
    DEV_DIE_INFO *m_die_info = nullptr;
    DYGR_ROUTE_INFO *m_dygr_route_info = nullptr;
    DYGR_PLACE_INFO *m_dygr_place_info = nullptr;
    DYGR_ROUTE_ASM_INFO *m_dygr_route_asm_info = nullptr;
    const NETWORK *m_networks[3] = {};
    CDB_CHIP_DB_ENTRY *m_chip = nullptr;
    CDB_ATOM_NETLIST *m_netlist = nullptr;
    std::map<uint32_t, int> m_pad_index;
    std::unordered_map<uint32_t, int> m_root_maps[3];
    std::string m_part_name;
    const U2B2_PORT_MAP_DB *m_port_map_db = nullptr;
    // The port map read from the project database when no bundle has one.
    std::unique_ptr<U2B2_PORT_MAP_DB> m_own_port_map;
    DBCM_DB_MANAGER *m_dbcm_db_manager = nullptr;
    DBCM_CHIP *m_dbcm_chip = nullptr;
    const DBCM_DEVICE *m_dbcm_device = nullptr;
    std::unique_ptr<U2B2_TIMING_UTIL> m_timing_util;
    FIO_REPLACING_OFSTREAM m_out;
    FIO_PATH m_file_path;
    // Without the extension (set_mode adds the mode's).
    FIO_PATH m_file_stem;
    std::shared_ptr<DYGR_KDL::EMULATOR> m_emulator;
    // Graph-language mode: the translator and its interface (null otherwise).
    std::shared_ptr<DYGR_KDL_TRANSLATOR> m_translator;
    const KDL::ITRANSLATE *m_kdl = nullptr;
    bool m_annotate = false;
    int m_coordinate_mode = 0;
    int m_bits_mode = 0;
    bool m_icname_loaded = false;
    bool m_route_asm_loaded = false;
    int m_device_handle = -1;
    // The trees written on the current path (network, root), so that a leaf
    // leading back into one of them ends there.
    std::set<std::pair<int, int>> m_on_path;
};
