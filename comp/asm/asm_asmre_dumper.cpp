// The routing-element dumper: the export, the one dumper of the process,
// its paths and modes, the root maps and pad index, and the walk over atoms,
// terminals and routing trees.
#include "asm_asmre_dumper_internal.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "asm_msg.h"
#include "asm_root.h"
#include "asm_util.h"
#include "blocksettings/blocksettings.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "graphemulator/graphemulator.h"
#include "graphlanguage/graphlanguage.h"
#include "instancetree/hdb_name_mgr.h"
#include "kcu_facade_util.h"
#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "partnames/partnames.h"
#include "portmapstore/u2b2_timing_util.h"
#include "routinggraph/dygr_route_asm.h"
#include "runtimeinfo/runtimeinfo.h"
#include "siliconutils/siliconutils.h"


namespace
{
// Prints the routing trees of a chip's output terminals to a text file. The command turns its
// words into modes and then works the single dumper in a fixed order: bind to chip and device, set
// the paths, set the mode, dump. Dumping first indexes tree roots and pads by routing id, then
// walks the atoms, turns their output terminals into source ids and prints the trees rooted there.
// A leaf that is itself a root in one of the three networks continues in that tree; other leaves
// end at the input terminals they reach.
constexpr const char *k_root_source = "comp/asm/asm_root";
constexpr const char *k_extensions[] = {"asmre", "mcfd.asmre", "sch.asmre"};
// Atom types the walk leaves out: black boxes and hierarchy wrappers.
constexpr int k_blackbox_type = 2;
constexpr int k_wrapper_type = 221;

void require_root(bool condition, const char *expression, int line)
{
    if (!condition)
        MSG_INTERNAL_ERROR::report(expression, "ASM", k_root_source, line);
}

// Gives the position of the word in the list and 0 for an unknown one, so a misspelt mode acts
// like the first: mcfd gives 1, xyz gives 0.
int word_index(const std::string &word, std::initializer_list<const char *> words)
{
    int i = 0;
    for (const char *w : words)
    {
        if (word == w)
            return i;
        ++i;
    }
    return 0;
}
} // namespace

void asm_asmre_detail::fail(const std::string &text, int line)
{
    MSG_INTERNAL_ERROR::report(text.c_str(), "ASM", "comp/asm/asm_asmre_dumper", line);
}

// Reads a decimal number the way atoi does, but clamps it to the int range. Null or text without a
// leading number gives 0, and whatever follows the digits is ignored, so -12abc gives -12.
int asm_parse_device_handle(const char *text)
{
    if (text == nullptr)
        return 0;
    const char *p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    // All digits are consumed, but value stops growing above 2147483648, so it stays below 22
    // billion and a long long cannot overflow. That bound still lets -2147483648 through
    // unclamped.
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        // Stop growing past the int range: the result is clamped.
        if (value <= static_cast<long long>(INT_MAX) + 1)
            value = value * 10 + (*p - '0');
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// The static dumper is built once and lives until the process ends. Its constructor already binds,
// so the first call skips bind; a later call binds again because chip, device and handle may
// differ.
ASM_IASMRE_DUMPER &get_dumper_instance(CDB_CHIP_DB_ENTRY *chip, int &device_handle)
{
    static ASM_ASMRE_DUMPER s_dumper(chip, device_handle);
    // The first call made the dumper from these; later calls dump other
    // compiles and bind it to theirs.
    static bool s_first = true;
    if (!s_first)
        s_dumper.bind(chip, device_handle);
    s_first = false;
    return s_dumper;
}

// Runs one dump from the command's words: bits mode, coordinate mode and an optional device
// handle. The result is true when the file was written whole and renamed into place.
bool asm_dump_re_network(std::list<const char *> *str_list)
{
    asm_console_print("_____DBG_____ Calling asm_dump_re_network()\n");
    std::vector<std::string> words;
    if (str_list != nullptr)
    {
        for (const char *w : *str_list)
            words.emplace_back(w != nullptr ? w : "");
    }
    // Words 0 and 1 are read without a test below, so the count is checked here; a missing third
    // word gives handle -1.
    require_root(words.size() >= 2, "str_list->size() >=2", __LINE__);
    int device_handle = words.size() >= 3 ? asm_parse_device_handle(words[2].c_str()) : -1;
    asm_console_print("outside dump bits and device_handle from tcl is %d\n", device_handle);
    const int bits_mode = word_index(words[0], {"pre_asm", "pre_asm_with_bits", "pre_asm_with_2d_bits"});
    const int coordinate_mode = word_index(words[1], {"mcfs", "mcfd", "sch"});

    HDB_NAME_MGR *hdb_mgr = HDB_NAME_MGR::get_current_manager();
    require_root(hdb_mgr != nullptr, "hdb_mgr != NULL", __LINE__);
    HDB_NAMESPACE *cap_inst = hdb_mgr->get_current_cap_inst();
    require_root(cap_inst != nullptr, "cap_inst != NULL", __LINE__);
    CDB_DB_ENTRIES *db_entries = CDB_CMP_ENTRY::get_db_entries_no_update(cap_inst);
    require_root(db_entries != nullptr, "db_entries != NULL", __LINE__);
    CDB_CHIP_DB_ENTRY *chip = db_entries->get_chip_db_entry();
    require_root(chip != nullptr, "chip !=NULL", __LINE__);
    KCU_FACADE_UTIL *facade_util = KCU_FACADE_UTIL::get_instance();
    require_root(facade_util != nullptr, "facade_util!= NULL", __LINE__);
    CMP_FACADE *cmp = facade_util->get_facade();
    require_root(cmp != nullptr, "cmp != NULL", __LINE__);

    CDB_ATOM_NETLIST *netlist = chip->get_atom_netlist();
    FIO_PATH design_path;
    asm_pof_output_path(cmp, chip, design_path, true);
    const FIO_PATH output_directory(gen_make_project_output_directory());

    ASM_IASMRE_DUMPER &dumper = get_dumper_instance(chip, device_handle);
    // set_mode builds the final file name from the stem that set_paths stores, so the paths come
    // first, and dump needs both.
    dumper.set_paths(design_path, output_directory);
    dumper.set_mode(bits_mode, coordinate_mode);
    return dumper.dump(netlist);
}

ASM_ASMRE_DUMPER::ASM_ASMRE_DUMPER(CDB_CHIP_DB_ENTRY *chip, int device_handle)
{
    bind(chip, device_handle);
}

ASM_ASMRE_DUMPER::~ASM_ASMRE_DUMPER() = default;

// Points the dumper at a chip and the current device by fetching the data pointers afresh. The
// netlist, root maps, pad index and annotation objects are not touched; dump renews those.
void ASM_ASMRE_DUMPER::bind(CDB_CHIP_DB_ENTRY *chip, int device_handle)
{
    m_chip = chip;
    m_device_handle = device_handle;
    m_dbcm_db_manager = DBCM_DB_MANAGER::get_or_create_instance();
    m_timing_util.reset(U2B2_TIMING_UTIL::create_util(chip));

    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    m_package_info = device != nullptr ? device->get_pkg_info() : nullptr;
    m_basic_info = device != nullptr ? device->get_basic_info() : nullptr;
    m_pad_info = device != nullptr ? device->get_pad_info() : nullptr;
    m_die_info = device != nullptr ? device->get_die_info() : nullptr;
    asm_asmre_detail::require(m_die_info != nullptr, "m_die_info!=NULL", __LINE__);
    asm_asmre_detail::require(m_basic_info != nullptr, "m_basic_info!=NULL", __LINE__);

    m_networks[NETWORK_BLC] = chip->get_blc_re_network();
    m_networks[NETWORK_FCD] = chip->get_fcd_re_network();
    m_networks[NETWORK_CRF] = chip->get_crf_re_network();
    m_part_name = dstr_get_user_string(m_basic_info->get_part_enum());

    // The port map is borrowed from the bundle when it has one and is otherwise read and owned
    // here. m_port_map_db is a plain view of either, so the own copy is released only after the
    // view has moved to the bundle's.
    DBCM_BUNDLE *bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    if (bundle != nullptr && bundle->get_port_map_db() != nullptr)
    {
        m_port_map_db = bundle->get_port_map_db();
        m_own_port_map.reset();
    }
    else
    {
        m_own_port_map = u2b2_read_port_map_from_pdb();
        m_port_map_db = m_own_port_map.get();
    }
    asm_asmre_detail::require(m_port_map_db != nullptr, "m_port_map_db != NULL", __LINE__);

    asm_asmre_detail::require(m_dbcm_db_manager != nullptr, "m_dbcm_db_manager !=NULL", __LINE__);
    m_dbcm_chip = m_dbcm_db_manager->get_chip(0);
    asm_asmre_detail::require(m_dbcm_chip != nullptr, "m_dbcm_chip!=NULL", __LINE__);
    m_dbcm_device = m_dbcm_chip->get_device();
    asm_asmre_detail::require(m_dbcm_device != nullptr, "m_dbcm_device !=NULL", __LINE__);

    m_dbcm_db_manager->load_asm_data();
    asm_debug_print(2, "Copying borrowed bits to lent bits");
    m_dbcm_chip->copy_borrowed_bits_to_lent_bits(2);

    DYGR_DIE_INFO *dygr = m_die_info->get_dygr_die_info();
    m_dygr_route_info = dygr->get_route_info();
    m_dygr_place_info = dygr->get_place_info();
    m_dygr_route_asm_info = dygr->get_route_asm_info();
    dygr->load_data(2, std::string());
    dygr->load_data(3, std::string());
    if (!m_dygr_route_info->is_data_loaded())
        m_dygr_route_info->load_data();
    if (!m_dygr_place_info->is_data_loaded())
        m_dygr_place_info->load_data();
    m_route_asm_loaded = false;
}

// Keeps the stem without an extension; set_mode adds that. A design path a/top with output
// directory out gives the stem out/top, and an empty directory leaves a/top.
void ASM_ASMRE_DUMPER::set_paths(const FIO_PATH &design_path, const FIO_PATH &output_directory)
{
    m_file_stem = design_path;
    asm_console_print("asmre dump directory is %s\n", output_directory.fullpath().c_str());
    if (!output_directory.fullpath().empty())
        m_file_stem = FIO_PATH(output_directory.fullpath()) / design_path.filename();
    m_file_path = m_file_stem;
    asm_console_print("%s\n", m_file_path.fullpath().c_str());
}

void ASM_ASMRE_DUMPER::set_mode(int bits_mode, int coordinate_mode)
{
    m_bits_mode = bits_mode;
    m_icname_loaded = false;
    // Each call asks afresh: a request the device cannot serve dumps in
    // software coordinates.
    m_coordinate_mode = 0;
    // Item 8 is the one the header prints as the MCFS_TO_MCFD file. A device without it stays in
    // mode 0 for requests 1 and 2.
    if ((coordinate_mode == 1 || coordinate_mode == 2) && m_basic_info->is_valid_string_enum(8))
    {
        asm_asmre_detail::require(m_die_info->load_data(DEV_DIE_INFO_TYPE_ICNAME, std::string()), "Unable to load ICNAME device data",
                __LINE__);
        // dump unloads the names at its end when this is set, so a further dump in mode 1 or 2
        // needs its own set_mode call.
        m_icname_loaded = true;
        m_coordinate_mode = coordinate_mode;
    }
    else if (coordinate_mode != 0 && coordinate_mode != 1 && coordinate_mode != 2)
    {
        m_coordinate_mode = coordinate_mode;
    }
    asm_asmre_detail::require(m_coordinate_mode >= 0 && m_coordinate_mode <= 2, "unknown ASMRE mode", __LINE__);
    // The chip's name may hold dots: the mode's extension is added to the
    // whole file name, never put in place of its last part.
    m_file_path = FIO_PATH(m_file_stem.fullpath() + "." + k_extensions[m_coordinate_mode]);
}

bool ASM_ASMRE_DUMPER::get_bit_value(unsigned flat_address, int &device_handle)
{
    KASM_ACCESSOR_PROXY *proxy = set_and_get_asm_kasm_accessor(nullptr, false);
    return proxy != nullptr && proxy->get_bit_value(flat_address, device_handle);
}

bool ASM_ASMRE_DUMPER::dump(CDB_ATOM_NETLIST *netlist)
{
    m_netlist = netlist;
    // get_source_gids, find_roots and the pad lookups read these maps, so both are built before
    // any text is written.
    build_root_maps();
    build_pad_index();
    m_route_asm_loaded = false;
    // Bits modes 1 and 2 need the bit data; m_route_asm_loaded stays false in mode 0, which keeps
    // write_hop from asking for it.
    if (m_bits_mode == 1 || m_bits_mode == 2)
    {
        asm_asmre_detail::require(m_dygr_route_asm_info->load_data(std::string()), "Unable to load dygr_route_asm_info\n", __LINE__);
        m_route_asm_loaded = true;
    }
    asm_debug_print(2, "Writing asmre files");
    // Each dump writes its own file whole under a temporary name, renamed
    // over the earlier one only when every write went well.
    const std::string path = m_file_path.fullpath();
    m_out.discard();
    m_out.open_replacing(path);
    bool written = m_out.good();
    if (written)
    {
        write_header();
        prepare_annotations();
        write_body();
        written = m_out.commit();
    }
    if (!written)
    {
        // The reason is copied before discard drops the failed output.
        const std::string reason = m_out.file().reason();
        m_out.discard();
        asm_post_write_error(path, reason);
    }
    if (m_icname_loaded)
        m_die_info->unload_data(DEV_DIE_INFO_TYPE_ICNAME);
    return written;
}

uint32_t ASM_ASMRE_DUMPER::global_id(const NETWORK &net, int node) const
{
    return m_dygr_route_info->get_global_id(net.value(node));
}

// Records for each network which node roots the tree at a given id. The maps are emptied first
// because the dumper is reused, and if two roots in one network share an id the later one stays.
void ASM_ASMRE_DUMPER::build_root_maps()
{
    for (int kind : {NETWORK_CRF, NETWORK_BLC, NETWORK_FCD})
    {
        std::unordered_map<uint32_t, int> &roots = m_root_maps[kind];
        roots.clear();
        const NETWORK &net = *m_networks[kind];
        // Pre-order over the whole forest: node, first child's subtree, then
        // the next sibling's, climbing through parents when a subtree ends.
        int node = net.get_first_root();
        while (node != -1)
        {
            // A node that is not live is left out of the map, but the walk still goes down to its
            // children.
            if (net.is_live(node))
            {
                const uint32_t gid = global_id(net, node);
                asm_asmre_detail::require(gid != DEV_ILLEGAL_GLOBAL_ID, "dest_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
                if (net.node(node).parent == -1)
                    roots[gid] = node;
            }
            if (net.node(node).first_child != -1)
            {
                node = net.node(node).first_child;
                continue;
            }
            // Climbs until a node with a further sibling turns up. With root 0, its children 1 and
            // 2, and the next root 3, the order is 0, 1, 2, then back up to 0 and on to 3; at the
            // last root the climb ends at -1 and so does the outer loop.
            while (node != -1 && net.node(node).next_sibling == -1)
                node = net.node(node).parent;
            if (node != -1)
                node = net.node(node).next_sibling;
        }
    }
}

void ASM_ASMRE_DUMPER::build_pad_index()
{
    m_pad_index.clear();
    if (m_pad_info == nullptr)
        return;
    for (int i = 0; i < m_pad_info->get_number_of_pads(); ++i)
    {
        const DEV_PAD *pad = m_pad_info->get_pad(i);
        asm_asmre_detail::require(pad != nullptr, "dev_pad != NULL", __LINE__);
        // Item 0 is the pad's location id, the key that pin atoms are looked up by. The map holds
        // the pad's position in the pad list, so pad_label and pin_names fetch the pad again with
        // get_pad.
        if (pad->is_valid_int_enum(0))
            m_pad_index[static_cast<uint32_t>(pad->get_int_data(0))] = i;
    }
}

// Returns at most one root from each network. An empty result tells the callers that no tree
// starts at this id.
ASM_ASMRE_DUMPER::ROOTS ASM_ASMRE_DUMPER::find_roots(uint32_t gid) const
{
    ROOTS roots;
    for (NETWORK_KIND kind : {NETWORK_CRF, NETWORK_BLC, NETWORK_FCD})
    {
        auto it = m_root_maps[kind].find(gid);
        if (it != m_root_maps[kind].end())
            roots.emplace(it->second, kind);
    }
    return roots;
}

// Clears the annotation state first, since the last dump may have been for another device. m_kdl
// is a plain pointer obtained from the translator, so it is dropped together with it.
void ASM_ASMRE_DUMPER::prepare_annotations()
{
    m_annotate = false;
    m_emulator.reset();
    m_translator.reset();
    m_kdl = nullptr;
    const int family = m_basic_info->get_family_enum();
    if (family == 15 || family == 50)
        return;
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    m_emulator = DYGR_KDL::EMULATOR::obtain(device, false);
    // An emulator in mode 0 works on the graph language: hops are named by
    // the translator's edges when the device has one.
    if (m_emulator != nullptr && m_emulator->get_mode() == 0)
    {
        m_translator = DYGR_KDL_TRANSLATOR::obtain_translator(device);
        m_kdl = m_translator != nullptr ? m_translator->get_kdl_translator() : nullptr;
    }
    m_annotate = m_emulator != nullptr;
}

void ASM_ASMRE_DUMPER::write_body()
{
    asm_asmre_detail::require(m_die_info->get_dygr_die_info() != nullptr, "dygr_die_info", __LINE__);
    // A null netlist gives a file with just the header, which still counts as written.
    if (m_netlist == nullptr)
        return;
    for (const CDB_ATOM_NODE *atom : m_netlist->nodes(CDB_TRAVERSE::FLATTEN))
    {
        if (atom->is_pin())
        {
            write_pin_routes(atom);
            continue;
        }
        const int32_t location = atom->get_location_index();
        const uint32_t gid = static_cast<uint32_t>(location);
        if (CUT_DEV_FXPI_UTIL::is_fxpi_gid(m_die_info, gid) && !CUT_DEV_FXPI_UTIL::is_fxpi_lab_gid(m_die_info, gid))
            continue;
        if (atom->get_atom_type() == k_blackbox_type || atom->get_atom_type() == k_wrapper_type || location == -1)
            continue;
        write_atom_routes(atom);
    }
}

// An output terminal can have several source ids, and each is handled on its own: an illegal one
// gives an unrouted line, one with roots gives a record, and a legal one without roots gives no
// text.
void ASM_ASMRE_DUMPER::write_atom_routes(const CDB_ATOM_NODE *atom)
{
    for (const CDB_ATOM_OTERM *oterm : atom->oterms())
    {
        if (!oterm->has_fanout(CDB_TRAVERSE::FLATTEN))
            continue;
        for (uint32_t source : get_source_gids(oterm))
        {
            if (source == DEV_ILLEGAL_GLOBAL_ID)
            {
                const CDB_ATOM_ITERM *first = oterm->get_first_fanout(CDB_TRAVERSE::FLATTEN);
                if (first != nullptr && first->get_atom() != nullptr)
                    write_unrouted(oterm, first);
                continue;
            }
            const ROOTS roots = find_roots(source);
            if (!roots.empty())
                write_source_record(oterm, source, roots);
        }
    }
}

void ASM_ASMRE_DUMPER::write_pin_routes(const CDB_ATOM_NODE *atom)
{
    for (const CDB_ATOM_OTERM *oterm : atom->oterms())
    {
        if (!oterm->has_fanout(CDB_TRAVERSE::FLATTEN))
            continue;
        const CDB_ATOM_ITERM *first = oterm->get_first_fanout(CDB_TRAVERSE::FLATTEN);
        if (write_pin_head(oterm))
        {
            write_sink(first);
            m_out << "\n";
        }
    }
}

void ASM_ASMRE_DUMPER::end_line()
{
    m_out << std::endl;
}

// Writes the source, its label and the trees rooted there. The first tree goes on in the same
// line; a further one starts on a new line after a tab, and its hop numbers begin at 1 again.
void ASM_ASMRE_DUMPER::write_source_record(const CDB_ATOM_OTERM *oterm, uint32_t source_gid, const ROOTS &roots)
{
    write_source_head(oterm);
    m_out << " : " << get_label(source_gid);
    bool first = true;
    for (const auto &[root, kind] : roots)
    {
        if (!first)
        {
            end_line();
            m_out << "\t";
        }
        first = false;
        write_trees(oterm, kind, root, "    ", 1);
    }
    end_line();
}

// The tree walk from one root, with the trees that continue its leaves, as
// an explicit stack of steps: a cyclic routing or a long route neither
// loops nor exhausts the call stack.
void ASM_ASMRE_DUMPER::write_trees(const CDB_ATOM_OTERM *oterm, NETWORK_KIND root_kind, int root,
                                   const std::string &root_indent, int root_hop)
{
    enum STEP_KIND
    {
        WALK,   // write a node and push its children
        BRANCH, // end the line and indent a further child
        LEAVE,  // a continued tree is done: it leaves the current path
    };
    struct STEP
    {
        STEP_KIND kind;
        NETWORK_KIND network;
        int node;
        std::string indent;
        int hop;
    };
    std::vector<STEP> stack;
    // Holds the trees now being walked or waiting to be, as pairs of network and root, so that a
    // leaf leading back to one of them is not followed again.
    m_on_path.clear();
    m_on_path.emplace(root_kind, root);
    stack.push_back({WALK, root_kind, root, root_indent, root_hop});
    while (!stack.empty())
    {
        STEP step = std::move(stack.back());
        stack.pop_back();
        if (step.kind == BRANCH)
        {
            end_line();
            m_out << step.indent;
            continue;
        }
        if (step.kind == LEAVE)
        {
            m_on_path.erase({step.network, step.node});
            continue;
        }
        const NETWORK &net = network(step.network);
        const int a = step.node;
        const std::string child_indent = step.indent + "    ";
        int child_hop = step.hop;
        // A root has no incoming hop, so it prints nothing and passes its hop number on. If a leaf
        // was hop 3, the tree that continues it is entered with 4, and the children of its root
        // are printed as hop 4.
        if (net.node(a).parent != -1)
        {
            const uint32_t gid = global_id(net, a);
            asm_asmre_detail::require(gid != DEV_ILLEGAL_GLOBAL_ID, "dest_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
            const uint32_t parent_gid = global_id(net, net.node(a).parent);
            asm_asmre_detail::require(parent_gid != DEV_ILLEGAL_GLOBAL_ID, "parent_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
            write_hop(step.hop, parent_gid, gid);
            child_hop = step.hop + 1;
        }
        const std::vector<int> children = net.children(a);
        if (children.empty())
        {
            // The leaf step: the route goes on in the trees rooted at the
            // leaf's id, or ends at the input terminals it reaches.
            asm_asmre_detail::require(net.node(a).first_child == -1 || children.empty(), "re_network.is_leaf(dest_id)", __LINE__);
            const uint32_t gid = global_id(net, a);
            asm_asmre_detail::require(gid != DEV_ILLEGAL_GLOBAL_ID, "dest_gid != DEV_ILLEGAL_GLOBAL_ID", __LINE__);
            const ROOTS roots = find_roots(gid);
            if (roots.empty())
            {
                write_sinks(oterm, gid);
                continue;
            }
            // The stack reverses the order, so the roots are pushed last to first and walked first
            // to last.
            for (auto it = roots.rbegin(); it != roots.rend(); ++it)
            {
                // A tree already on the path would repeat forever.
                if (m_on_path.count({it->second, it->first}) != 0)
                    continue;
                // Pushed beneath the WALK, so it is popped once the whole continued tree, with all
                // that follows its leaves, has been written.
                stack.push_back({LEAVE, it->second, it->first, std::string(), 0});
                stack.push_back({WALK, it->second, it->first, child_indent, child_hop});
            }
            // Mark them on the path as they are pushed: the first is walked next.
            for (const auto &[node, kind] : roots)
                m_on_path.emplace(kind, node);
            continue;
        }
        // Children are pushed from the last to the second, each WALK with its BRANCH on top. For
        // children 7, 8 and 9 the steps come off as 7, BRANCH, 8, BRANCH, 9, with the whole
        // subtree of a child written before the next BRANCH.
        for (size_t i = children.size(); i-- > 1;)
        {
            stack.push_back({WALK, step.network, children[i], child_indent, child_hop});
            stack.push_back({BRANCH, step.network, -1, child_indent, 0});
        }
        stack.push_back({WALK, step.network, children[0], child_indent, child_hop});
    }
    m_on_path.clear();
}

// Writes the loads that the leaf's id feeds. More than one may match and share the line, and if
// none does nothing is added.
void ASM_ASMRE_DUMPER::write_sinks(const CDB_ATOM_OTERM *oterm, uint32_t gid)
{
    for (const CDB_ATOM_ITERM *iterm : oterm->fanout(CDB_TRAVERSE::FLATTEN))
    {
        const std::vector<uint32_t> sinks = get_sink_gids(iterm);
        for (uint32_t s : sinks)
        {
            if (s == gid)
            {
                write_sink(iterm);
                write_pin_tail(iterm);
                // A load can have several equivalent ids; one match is enough, and stopping here
                // keeps it from being written twice.
                break;
            }
        }
    }
}
