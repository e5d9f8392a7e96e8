// The FCL processor: loading, the device-graph queries, the verdicts and
// the check and dump commands.
#include "bsgi_fcl_processor.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <set>
#include <stdexcept>

#include "bsgi_compiler_proxy.h"
#include "bsgi_dygr_debug_dump.h"
#include "bsgi_msg.h"
#include "partcatalog/dev_device.h"
#include "pathkit/fio_input.h"
#include "routinggraph/routinggraph.h"

namespace
{
// Element kinds of hio ports.
constexpr int k_fcl_hio_core_out_kind = 281;
// The kind settles which way check_feedthrough_block searches the device: kinds 281 and 911 count
// as outputs and are followed downstream, kind 270 is followed upstream. get_hio_port_gid picks
// the kind from the port name, so a new kind has to be added in both places.
constexpr int k_fcl_hio_data_in_kind = 270;
constexpr int k_fcl_hio_clock_out_kind = 911;

// Feedthrough blocks: core-side port, hio-side port.
struct FCL_FEEDTHROUGH_PAIR
{
    // Compared for equality with the port name of a listed record.
    const char *core_side;
    // Looked up on the same block at the same bus index. Whether it contains "out" decides if the
    // fan-outs or the fan-ins of that port are read, so the spelling matters beyond the lookup.
    const char *hio_side;
};
// get_feedthrough_far_ends goes through these pairs from the core side to the hio side.
// get_feedthrough_partner spells out the same pairs in the opposite direction, so a changed or
// added pair must be entered there too.
constexpr FCL_FEEDTHROUGH_PAIR k_fcl_feedthrough_pairs[] = {
    {"coreout", "hioout"},
    {"hioclkout", "hclkout"},
    {"corein", "hioin"},
};

// Throws for a port without indices, as first_bus_index does for a record. The orderings call it,
// so sorting a list that holds such a port ends in std::out_of_range.
int32_t fcl_first_index(const std::vector<int32_t> &indices)
{
    if (indices.empty())
        throw std::out_of_range("invalid vector<T> subscript");
    return indices[0];
}

BSGI_DEV_PROXY &fcl_dev_proxy() { return BSGI_DEV_PROXY::get_instance(); }

// The block gid of a uid; DEV_ILLEGAL_GLOBAL_ID when the device does not
// place it (its port map cannot be built then).
uint32_t fcl_block_gid(const std::string &uid)
{
    return fcl_dev_proxy().get_placement_proxy()->get_block_gid(uid);
}

int32_t fcl_port_gid_by_name(const std::string &uid, const std::string &port_name)
{
    // The placement is tested before the port map is asked for, because no map can be built for an
    // unplaced block. The callers get -1 both for such a block and for a name the map does not
    // know, and read it as "not on the device".
    const uint32_t block_gid = fcl_block_gid(uid);
    if (block_gid == DEV_ILLEGAL_GLOBAL_ID)
        return -1;
    return fcl_dev_proxy().get_re_portmap_cache()->get_port_map(block_gid).get_port_gid(port_name);
}

// A block-instance port of a "uid:port" text; null when the port-name
// reader refuses the text (a port the device cannot have).
std::unique_ptr<BSGI_ICD_INSTANCE_PORT> fcl_icd_port_of_text(const std::string &text)
{
    // The text is cut at the first colon: of "B:p[3]" the reader sees "p[3]". The name and indices
    // it gives are dropped, since only its verdict counts here; the port is then built from the
    // whole text. Text without a colon gives null as well.
    const size_t colon = text.find(':');
    if (colon == std::string::npos)
        return nullptr;
    std::string name;
    std::vector<int> indices;
    if (!bsgi_try_parse_port_name(text.substr(colon + 1), name, indices))
        return nullptr;
    return std::make_unique<BSGI_ICD_INSTANCE_PORT>(text);
}

// The gid of a block-instance port; -1 for a block the device does not place.
int32_t fcl_icd_port_gid(const BSGI_ICD_INSTANCE_PORT &port)
{
    // Has to come before get_re_gid: a block without a placement has no port map in which the gid
    // could be found.
    if (fcl_block_gid(port.m_block_name) == DEV_ILLEGAL_GLOBAL_ID)
        return -1;
    return port.get_re_gid();
}

// Highest bus index first, see BSGI_FCL_PORT_ORDER. The sort is stable, so records that compare
// equal stay in file order and the messages come out the same from run to run.
void fcl_sort(BSGI_FCL_NODE_LIST &list) { std::stable_sort(list.begin(), list.end(), BSGI_FCL_PORT_ORDER()); }

// Opens an FCL file through the opener of outside files; prints "Can not
// open file <path>" when it is missing or unreadable, and the opener's
// text, which names the file, when it is no regular file.
bool fcl_open(const std::string &path, FIO_INPUT_FILE &input_file)
{
    // The caller hands in a closed file object and keeps it open for the parser after a true
    // answer.
    BSGI_ASSERT(!input_file.is_open());
    if (!input_file.open(path, BSGI_FCL_MAX_FILE_BYTES))
    {
        if (input_file.status() == FIO_INPUT_FILE::NOT_FOUND)
            std::cout << "Can not open file " << path << "\n";
        else
            std::cout << input_file.error_text() << "\n";
        return false;
    }
    return true;
}

// Opens and loads an FCL file; prints the reason and answers false when
// either fails.
bool fcl_open_and_load(const std::string &path, BSGI_FCL_PROCESSOR &processor, BSGI_FCL_LINES &lines)
{
    // The file object may go at the end of this function, because the bytes the records refer to
    // are kept by lines. The processor stores pointers into lines, so the caller must keep lines
    // alive and untouched for as long as it queries the processor.
    FIO_INPUT_FILE input_file;
    if (!fcl_open(path, input_file))
        return false;
    std::string error;
    if (!processor.process_input_file(input_file, lines, &error))
    {
        std::cout << error << "\n";
        return false;
    }
    return true;
}

std::vector<std::string> fcl_arguments(const BSGI_VALUE_LIST *value_list)
{
    BSGI_ASSERT(value_list != NULL);
    std::vector<std::string> args;
    // A null entry becomes an empty string instead of being skipped, so args[i] still belongs to
    // the i-th value and the size checks on value_list hold for args too.
    for (const char *value : *value_list)
        args.emplace_back(value != nullptr ? value : "");
    return args;
}

// Splits "p[3]" into the port name and index (0 without brackets); false,
// with the failed check, for a text without a name or with empty brackets.
bool fcl_split_port_text(const std::string &text, std::string &port_name, int32_t &bus_index, const char *&why)
{
    // Built once and shared by later calls; get_token is const and keeps its progress in the state
    // object, so nothing carries over from one text to the next.
    static const BSGI_FCL_TOKENIZER open_bracket("[");
    static const BSGI_FCL_TOKENIZER close_bracket("]");
    BSGI_FCL_TOKENIZER_STATE port_state(text);
    if (!open_bracket.get_token(port_state, port_name))
    {
        why = "m_open_bracket_tokenizer.get_token(port_name_state, port_name)";
        return false;
    }
    // The index stays 0 when nothing follows the name, so "p" and "p[" both give 0. For "p[3]" the
    // second token is "3]", which the close-bracket tokenizer cuts to "3". For "p[]" it is "]",
    // which holds no token, and the text is refused. Of "p[3][4]" only the 3 is read.
    bus_index = 0;
    std::string_view bus_part;
    if (open_bracket.get_token(port_state, bus_part))
    {
        BSGI_FCL_TOKENIZER_STATE bus_state(bus_part);
        std::string_view bus_index_str;
        if (!close_bracket.get_token(bus_state, bus_index_str))
        {
            why = "m_close_bracket_tokenizer.get_token(bus_state, bus_index_str)";
            return false;
        }
        bus_index = bsgi_fcl_atoi(bus_index_str);
    }
    return true;
}
} // namespace

// ---- keys, hash and order

size_t BSGI_FCL_NAME_HASH::operator()(std::string_view key) const
{
    // A polynomial hash with factor 17 that wraps at 64 bits: "ab" gives 97 * 17 + 98 = 1747.
    uint64_t h = 0;
    for (const char c : key)
    {
        // The hash ends at the first NUL, so keys that differ only after one get the same hash and
        // are told apart by the map's key comparison.
        if (c == '\0')
            break;
        // The cast through signed char fixes the result for bytes from 0x80 up whatever the sign
        // of plain char on the platform: byte 0xFF adds -1, not 255.
        h = 17 * h + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
    }
    return static_cast<size_t>(h);
}

// The one spelling of a port within its block: "p" and 3 give "p[3]". The port, fan-out and fan-in
// maps of a block are keyed by it, so a lookup from typed text must build its key here as well,
// with 0 when the text names no index.
std::string bsgi_fcl_port_key(std::string_view port_name, int32_t bus_index)
{
    std::string key(port_name);
    key += "[" + std::to_string(bus_index) + "]";
    return key;
}

std::string bsgi_fcl_port_key(const BSGI_FCL_NODE &record)
{
    // Only the first bus index enters the key, so records of one block that differ in a second
    // index alone share an entry. A record without any index throws std::out_of_range here.
    return bsgi_fcl_port_key(record.port_name(), record.first_bus_index());
}

// A descending order: first bus index, then port name, then block name. So p[3] comes before p[1],
// and at equal index q before p. Equal records give false both ways, as the sort requires. The
// overload for device ports and is_fcl_port_before must keep the same order, because
// check_loaded_ports_on_block merges two lists sorted by it.
bool BSGI_FCL_PORT_ORDER::operator()(const BSGI_FCL_NODE &a, const BSGI_FCL_NODE &b) const
{
    const int32_t ia = a.first_bus_index();
    const int32_t ib = b.first_bus_index();
    if (ia != ib)
        return ia > ib;
    if (a.port_name() != b.port_name())
        return a.port_name() > b.port_name();
    return a.block_name() > b.block_name();
}

// The device-side twin of the record order above; change both together.
bool BSGI_FCL_PORT_ORDER::operator()(const BSGI_ICD_INSTANCE_PORT &a, const BSGI_ICD_INSTANCE_PORT &b) const
{
    const int32_t ia = fcl_first_index(a.m_bus_indices);
    const int32_t ib = fcl_first_index(b.m_bus_indices);
    if (ia != ib)
        return ia > ib;
    if (a.m_port_name != b.m_port_name)
        return a.m_port_name > b.m_port_name;
    return a.m_block_name > b.m_block_name;
}

std::string bsgi_fcl_to_string(int value)
{
    // The longest result, "-2147483648", takes 11 characters and the NUL, so 16 bytes hold any
    // 32-bit value.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    return text;
}

// ---- blocks

BSGI_FCL_BLOCK::BSGI_FCL_BLOCK(std::string name) : m_name(std::move(name)) {}

BSGI_FCL_BLOCK::~BSGI_FCL_BLOCK() = default;

// Keeps the pointer, not a copy: the record must stay where it is while the block is in use.
void BSGI_FCL_BLOCK::add_port(const BSGI_FCL_NODE *port)
{
    if (port == nullptr)
        BSGI_INTERNAL_ERROR("port!=NULL");
    // The first record with a key wins. emplace reports false for a later one, which is then left
    // out of m_port_order too, so the order list names each key once, in the order of first
    // appearance. A port that occurs on ten lines is thus checked once.
    if (m_ports.emplace(bsgi_fcl_port_key(*port), port).second)
        m_port_order.push_back(port);
}

void BSGI_FCL_BLOCK::add_fanout(const BSGI_FCL_NODE *source_port, BSGI_FCL_BLOCK *dest_block,
                                const BSGI_FCL_NODE *dest_port)
{
    if (source_port == nullptr)
        BSGI_INTERNAL_ERROR("source_port!=NULL");
    if (dest_port == nullptr)
        BSGI_INTERNAL_ERROR("dest_port!=NULL");
    if (dest_block == nullptr)
        BSGI_INTERNAL_ERROR("dest_block!=NULL");
    // The key needs no block name because the map belongs to one block. The destination is stored
    // as a copied record, and repeats are kept: a connection given on two lines is listed twice.
    m_fanouts[bsgi_fcl_port_key(*source_port)].push_back(*dest_port);
}

void BSGI_FCL_BLOCK::add_fanin(const BSGI_FCL_NODE *source_port, const BSGI_FCL_NODE *dest_port)
{
    if (source_port == nullptr)
        BSGI_INTERNAL_ERROR("source_port!=NULL");
    if (dest_port == nullptr)
        BSGI_INTERNAL_ERROR("dest_port!=NULL");
    // The mirror of add_fanout: filed under the destination port, in the destination's block, with
    // the source as the entry.
    m_fanins[bsgi_fcl_port_key(*dest_port)].push_back(*source_port);
}

// Expects the form made by bsgi_fcl_port_key, "p[3]"; a bare "p" finds nothing.
const BSGI_FCL_NODE *BSGI_FCL_BLOCK::find_port(const std::string &port_key) const
{
    const auto it = m_ports.find(port_key);
    return it != m_ports.end() ? it->second : nullptr;
}

// Null means that no connection of the port was recorded. A list comes into being with its first
// entry, so one that is returned here starts out non-empty. It is the block's own list, which lets
// check_port_fanout sort it in place.
BSGI_FCL_NODE_LIST *BSGI_FCL_BLOCK::get_fanouts(const BSGI_FCL_NODE &port)
{
    const auto it = m_fanouts.find(bsgi_fcl_port_key(port));
    return it != m_fanouts.end() ? &it->second : nullptr;
}

BSGI_FCL_NODE_LIST *BSGI_FCL_BLOCK::get_fanins(const BSGI_FCL_NODE &port)
{
    const auto it = m_fanins.find(bsgi_fcl_port_key(port));
    return it != m_fanins.end() ? &it->second : nullptr;
}

// ---- processor: loading

BSGI_FCL_PROCESSOR::BSGI_FCL_PROCESSOR(std::ostream &output_stream) : m_output_stream(output_stream) {}

BSGI_FCL_PROCESSOR::~BSGI_FCL_PROCESSOR() = default;

bool BSGI_FCL_PROCESSOR::process_file_stream(std::istream &input_stream, BSGI_FCL_LINES &lines, std::string *error)
{
    BSGI_FCL_PARSER parser(input_stream);
    return process_parsed(parser, lines, error);
}

bool BSGI_FCL_PROCESSOR::process_input_file(FIO_INPUT_FILE &input_file, BSGI_FCL_LINES &lines, std::string *error)
{
    BSGI_FCL_PARSER parser(input_file);
    return process_parsed(parser, lines, error);
}

bool BSGI_FCL_PROCESSOR::process_parsed(BSGI_FCL_PARSER &parser, BSGI_FCL_LINES &lines, std::string *error)
{
    // The caller's lines may already hold earlier ones. This count marks where the new ones start,
    // both for undoing a failed read and for skipping the old ones below.
    const size_t first = lines.size();
    if (!parser.parse_stream(lines, error))
    {
        // Drops the lines that were read before the malformed one. No block has seen them yet,
        // since records are entered only after the whole input has parsed; entering them during
        // the read would leave pointers to dropped records.
        lines.truncate(first);
        return false;
    }
    m_output_stream << "process file_Stream successfully\n";
    // Input without records, such as a file of comments, is a success, but the connectivity
    // messages are left out.
    if (lines.size() == first)
        return true;
    m_output_stream << "connectivity is correct\n";
    m_output_stream << "size of the connectivity " << lines.size() - first << "\n";
    size_t index = 0;
    for (const BSGI_FCL_LINE &line : lines)
    {
        // Lines from before this call are passed over by counting, as the iterator only steps
        // forward. Entering them again would double their connections, because the fan-out and
        // fan-in lists keep repeats.
        if (index++ < first)
            continue;
        // The line is a temporary view, but front() refers to the record inside lines, so this
        // address outlives the loop step. The first endpoint is the source of the others: "route n
        // A:x B:y C:z" gives A:x -> B:y and A:x -> C:z. A line with one endpoint adds just a port.
        const BSGI_FCL_NODE *source = &line.front();
        add_port(source);
        for (size_t d = 1; d < line.size(); ++d)
        {
            // The port goes in first, because add_connection treats a block it cannot find as an
            // internal error.
            add_port(&line[d]);
            add_connection(source, &line[d]);
        }
    }
    m_output_stream << "end of processor\n";
    m_output_stream << "Size of m_blocks map in processor is " << m_blocks.size() << "\n";
    return true;
}

void BSGI_FCL_PROCESSOR::add_port(const BSGI_FCL_NODE *port)
{
    if (port == nullptr)
        BSGI_INTERNAL_ERROR("port!=NULL");
    // The search takes the name as a view, so a string is made only when the block is new.
    auto it = m_blocks.find(port->block_name());
    if (it == m_blocks.end())
    {
        std::string name(port->block_name());
        auto block = std::make_unique<BSGI_FCL_BLOCK>(name);
        it = m_blocks.emplace(std::move(name), std::move(block)).first;
        // Blocks are listed in the order the file first names them, which is the order the checks
        // report in. The list holds plain pointers; m_blocks owns the blocks through unique_ptr,
        // so they stay put when the map grows.
        m_block_order.push_back(it->second.get());
    }
    it->second->add_port(port);
}

void BSGI_FCL_PROCESSOR::add_connection(const BSGI_FCL_NODE *source, const BSGI_FCL_NODE *dest)
{
    BSGI_ASSERT(source != NULL && dest != NULL);
    BSGI_FCL_BLOCK *source_block = find_block(source->block_name());
    BSGI_FCL_BLOCK *dest_block = find_block(dest->block_name());
    if (source_block == nullptr)
        BSGI_INTERNAL_ERROR("source_block!= NULL");
    if (dest_block == nullptr)
        BSGI_INTERNAL_ERROR("dest_block!=NULL");
    // Each connection is stored twice, as a fan-out in the source's block and as a fan-in in the
    // destination's, so that a check can start from either end. find_common_source relies on the
    // fan-in half.
    source_block->add_fanout(source, dest_block, dest);
    dest_block->add_fanin(source, dest);
}

BSGI_FCL_BLOCK *BSGI_FCL_PROCESSOR::find_block(std::string_view block_name) const
{
    const auto it = m_blocks.find(block_name);
    return it != m_blocks.end() ? it->second.get() : nullptr;
}

// ---- device-graph queries

int32_t BSGI_FCL_PROCESSOR::get_port_gid(const BSGI_FCL_NODE &record) const
{
    // The device is asked for the name as the file wrote it: "p[0]" when an index was given, "p"
    // when not. This differs from the block's own key, which always carries an index.
    return fcl_port_gid_by_name(record.get_block_name(),
                                record.m_has_bus_index ? record.get_port_name_with_bus() : record.get_port_name());
}

int32_t BSGI_FCL_PROCESSOR::get_hio_port_gid(const BSGI_FCL_NODE &record) const
{
    static const BSGI_FCL_TOKENIZER underscore("_");
    const int32_t bus_index = record.first_bus_index();
    // The block name gives the position: "rt_hio_r3_c12" splits into "rt", "hio", "r3" and "c12",
    // hence row 3 and column 12. The first two tokens are only required to exist.
    BSGI_FCL_TOKENIZER_STATE source_state(record.block_name());
    std::string_view token1;
    std::string_view token2;
    std::string_view row_str;
    std::string_view col_str;
    // A name short of tokens locates nothing.
    if (!underscore.get_token(source_state, token1) || !underscore.get_token(source_state, token2) ||
        !underscore.get_token(source_state, row_str))
        return -1;
    // Reading the first character needs no length test, since a token is never empty.
    if (row_str[0] != 'r')
        return -1;
    if (!underscore.get_token(source_state, col_str))
        return -1;
    const std::string_view row_no = row_str.substr(1);
    const size_t c = col_str.find('c');
    const std::string_view col_no = c == std::string_view::npos ? std::string_view() : col_str.substr(c + 1);
    // An "r" or "c" with nothing after it is refused here; the number reader would turn the empty
    // text into 0 and so into a position.
    if (row_no.empty() || col_no.empty())
        return -1;
    const std::string_view name = record.port_name();
    int kind = 0;
    // Matched as substrings and in this order, so a name may carry a prefix or suffix, and the
    // first hit decides. Any other port name gives -1, which the callers take as "not on the
    // device".
    if (name.find("hcoreoutdata") != std::string::npos)
        kind = k_fcl_hio_core_out_kind;
    else if (name.find("io_datain") != std::string::npos)
        kind = k_fcl_hio_data_in_kind;
    else if (name.find("hio_clkout") != std::string::npos)
        kind = k_fcl_hio_clock_out_kind;
    else
        return -1;
    // The column is passed before the row, the reverse of their order in the block name. The
    // record's bus index selects the element at that position.
    const uint32_t gid =
        bsgi_get_route_info()->find_element_at(kind, bsgi_fcl_atoi(col_no), bsgi_fcl_atoi(row_no), 0, bus_index);
    return static_cast<int32_t>(gid);
}

bool BSGI_FCL_PROCESSOR::is_block_in_dbcm(const std::string &uid)
{
    return BSGI_ICD_BLOCK_INSTANCE(uid).exists_in_dbcm();
}

std::string BSGI_FCL_PROCESSOR::get_block_type(const std::string &uid)
{
    // Asked first so that a block outside the configuration gets the word "unknown" and its type
    // is not queried.
    if (!is_block_in_dbcm(uid))
        return "unknown";
    // The type of the configuration instance the uid names (the instance
    // placed at the uid's block).
    return BSGI_ICD_BLOCK_INSTANCE(uid).get_block_type();
}

std::vector<std::string> BSGI_FCL_PROCESSOR::get_device_port_names(const std::string &uid)
{
    // Stays empty for a block the device does not place, which the caller cannot tell from a block
    // without ports.
    std::vector<std::string> names;
    const uint32_t block_gid = fcl_block_gid(uid);
    if (block_gid != DEV_ILLEGAL_GLOBAL_ID)
        fcl_dev_proxy().get_re_portmap_cache()->get_port_map(block_gid).get_port_names(names);
    return names;
}

std::unique_ptr<BSGI_ICD_INSTANCE_PORT> BSGI_FCL_PROCESSOR::make_icd_port(uint32_t gid)
{
    const DEV_DIE_INFO *die_info = bsgi_get_die_info();
    const DYGR_DIE_INFO *dygr_die_info = die_info != nullptr ? die_info->get_dygr_die_info() : nullptr;
    if (dygr_die_info == nullptr)
        BSGI_INTERNAL_ERROR("dygr_die_info!=NULL");
    const DYGR_ROUTE_INFO *route_info = bsgi_get_route_info();
    // The illegal gid is ruled out before the route info is asked about it. Null is the normal
    // answer for a gid that stands for no block port, whereas a device without die info is an
    // internal error.
    if (gid == DEV_ILLEGAL_GLOBAL_ID || !route_info->is_top_level_blc_port(gid))
        return nullptr;
    if (!bsgi_re_gid_is_block_port(gid))
        return nullptr;
    return std::make_unique<BSGI_ICD_INSTANCE_PORT>(static_cast<int32_t>(gid));
}

std::vector<BSGI_ICD_INSTANCE_PORT> BSGI_FCL_PROCESSOR::make_icd_ports(const std::vector<uint32_t> &gids)
{
    std::vector<BSGI_ICD_INSTANCE_PORT> ports;
    // Gids that stand for no block port are dropped, so the result can be shorter than gids and
    // its positions do not correspond to theirs.
    for (const uint32_t gid : gids)
        if (std::unique_ptr<BSGI_ICD_INSTANCE_PORT> port = make_icd_port(gid))
            ports.push_back(*port);
    return ports;
}

namespace
{
BSGI_FCL_GRAPH_TYPE_MAP fcl_graph_ports(uint32_t gid, bool fanout)
{
    std::vector<uint32_t> gids;
    if (fanout)
        bsgi_get_fanout_gids(gid, gids);
    else
        bsgi_get_fanin_gids(gid, gids);
    BSGI_FCL_GRAPH_TYPE_MAP map;
    if (gids.empty())
        return map;
    // BLC edges are left out. The order of the two graphs matters: the assignment overwrites, so a
    // port reached through both FCD and CRF is reported as CRF.
    for (const DYGR_GRAPH_TYPE graph : {DYGR_GRAPH_TYPE_FCD, DYGR_GRAPH_TYPE_CRF})
    {
        std::vector<uint32_t> kept;
        if (fanout)
            bsgi_filter_fanout_gids_by_graph(gid, gids, graph, kept);
        else
            bsgi_filter_fanin_gids_by_graph(gid, gids, graph, kept);
        for (const BSGI_ICD_INSTANCE_PORT &port : BSGI_FCL_PROCESSOR::make_icd_ports(kept))
            map[port] = graph;
    }
    return map;
}

// Depth-first along CRF edges (visited gids are not searched again) for a
// top-level BLC port with a BLC edge in the same direction.
uint32_t fcl_find_blc_port(uint32_t gid, bool downstream)
{
    const DYGR_ROUTE_INFO *route_info = bsgi_get_route_info();
    if (route_info == nullptr)
        BSGI_INTERNAL_ERROR("route_info");
    // A stack of its own takes the place of recursion, so a long chain of edges cannot exhaust the
    // call stack.
    std::vector<uint32_t> stack{gid};
    std::set<uint32_t> visited;
    std::vector<uint32_t> next;
    std::vector<uint32_t> blc;
    std::vector<uint32_t> crf;
    while (!stack.empty())
    {
        const uint32_t g = stack.back();
        stack.pop_back();
        // A gid is marked when it is taken off the stack, not when it is pushed, so it may lie
        // there twice; the second one is dropped here. This is also what ends the search on a
        // cycle.
        if (g == DEV_ILLEGAL_GLOBAL_ID || !visited.insert(g).second)
            continue;
        if (downstream)
        {
            bsgi_get_fanout_gids(g, next);
            bsgi_filter_fanout_gids_by_graph(g, next, DYGR_GRAPH_TYPE_BLC, blc);
            bsgi_filter_fanout_gids_by_graph(g, next, DYGR_GRAPH_TYPE_CRF, crf);
        }
        else
        {
            bsgi_get_fanin_gids(g, next);
            bsgi_filter_fanin_gids_by_graph(g, next, DYGR_GRAPH_TYPE_BLC, blc);
            bsgi_filter_fanin_gids_by_graph(g, next, DYGR_GRAPH_TYPE_CRF, crf);
        }
        // The starting gid is tested like any other and can itself be the answer. A BLC edge alone
        // is not enough: at an element that is not a top-level BLC port the search goes on along
        // its CRF edges.
        if (!blc.empty() && route_info->is_top_level_blc_port(g))
            return g;
        // Pushed in reverse so that the first CRF neighbour is searched first.
        stack.insert(stack.end(), crf.rbegin(), crf.rend());
    }
    // The CRF edges are exhausted without a hit; callers must compare with this id before they use
    // the result as a port.
    return DEV_ILLEGAL_GLOBAL_ID;
}
} // namespace

BSGI_FCL_GRAPH_TYPE_MAP BSGI_FCL_PROCESSOR::get_graph_fanin_ports(uint32_t gid) { return fcl_graph_ports(gid, false); }

BSGI_FCL_GRAPH_TYPE_MAP BSGI_FCL_PROCESSOR::get_graph_fanout_ports(uint32_t gid) { return fcl_graph_ports(gid, true); }

uint32_t BSGI_FCL_PROCESSOR::find_blc_port_upstream(uint32_t gid) { return fcl_find_blc_port(gid, false); }

uint32_t BSGI_FCL_PROCESSOR::find_blc_port_downstream(uint32_t gid) { return fcl_find_blc_port(gid, true); }

// Edges of every graph type count here, unlike in get_graph_fanin_ports and
// get_graph_fanout_ports, which keep FCD and CRF edges only. A port can therefore be connected
// while both of those maps are empty.
bool BSGI_FCL_PROCESSOR::is_gid_connected(uint32_t gid)
{
    std::vector<uint32_t> gids;
    bsgi_get_fanin_gids(gid, gids);
    if (!gids.empty())
        return true;
    bsgi_get_fanout_gids(gid, gids);
    return !gids.empty();
}

// Answers who drives both ports: a if it drives b, b if it drives a, otherwise a source common to
// their fan-ins. With the line "route n S:o A:x B:y", asking for A:x and B:y gives S:o, and asking
// for S:o and A:x gives S:o too. Both blocks must be in the loaded file. The result points to an
// argument or into a fan-in list, so it lasts only as long as that does.
const BSGI_FCL_NODE *BSGI_FCL_PROCESSOR::find_common_source(const BSGI_FCL_NODE &a, const BSGI_FCL_NODE &b) const
{
    BSGI_FCL_BLOCK *src_block = find_block(a.block_name());
    BSGI_FCL_BLOCK *dest_block = find_block(b.block_name());
    BSGI_ASSERT(src_block != NULL);
    BSGI_ASSERT(dest_block != NULL);
    const BSGI_FCL_NODE_LIST *fanins_a = src_block->get_fanins(a);
    const BSGI_FCL_NODE_LIST *fanins_b = dest_block->get_fanins(b);
    // The comparison ignores whether an index was written, so "p" and "p[0]" count as the same
    // port when their first index is 0.
    if (fanins_b != nullptr && std::find(fanins_b->begin(), fanins_b->end(), a) != fanins_b->end())
        return &a;
    if (fanins_a != nullptr && std::find(fanins_a->begin(), fanins_a->end(), b) != fanins_a->end())
        return &b;
    if (fanins_a != nullptr && fanins_b != nullptr)
        for (const BSGI_FCL_NODE &x : *fanins_a)
            for (const BSGI_FCL_NODE &y : *fanins_b)
                if (x == y)
                    return &y;
    return nullptr;
}

std::vector<std::string> BSGI_FCL_PROCESSOR::get_feedthrough_far_ends(const BSGI_FCL_NODE_LIST &list) const
{
    std::vector<std::string> far_ends;
    // Takes the far side of a feedthrough from its core side. For a record F:coreout[2] the pair
    // names hioout, so F:hioout[2] is looked up and the ports it drives are the far ends. For
    // F:corein[2] it is F:hioin[2] and the ports that drive it.
    for (const BSGI_FCL_NODE &record : list)
    {
        const int32_t bus_index = record.first_bus_index();
        const FCL_FEEDTHROUGH_PAIR *pair = nullptr;
        for (const FCL_FEEDTHROUGH_PAIR &p : k_fcl_feedthrough_pairs)
            if (record.port_name() == p.core_side)
                pair = &p;
        if (pair == nullptr)
            continue;
        BSGI_FCL_BLOCK *feedthrough_block = find_block(record.block_name());
        if (feedthrough_block == nullptr)
            continue;
        const BSGI_FCL_NODE *far_port = feedthrough_block->find_port(bsgi_fcl_port_key(pair->hio_side, bus_index));
        if (far_port == nullptr)
            continue;
        // True for hioout and hclkout, false for hioin: an output port is followed to what it
        // drives, an input port back to what drives it.
        const bool out = std::string_view(pair->hio_side).find("out") != std::string_view::npos;
        const BSGI_FCL_NODE_LIST *far_list =
            out ? feedthrough_block->get_fanouts(*far_port) : feedthrough_block->get_fanins(*far_port);
        if (far_list == nullptr)
            continue;
        for (const BSGI_FCL_NODE &far : *far_list)
            far_ends.push_back(far.get_full_name_with_bus());
        // The first record that leads to a list ends the search; later records are not added to
        // it. Records that miss a step are passed over by the continues above.
        return far_ends;
    }
    return far_ends;
}

std::string BSGI_FCL_PROCESSOR::get_feedthrough_partner(const BSGI_FCL_NODE &record)
{
    const std::string_view name = record.port_name();
    const char *partner = nullptr;
    // Of the partners only corein is followed through its fan-outs. coreout and hioclkout are
    // followed back through their fan-ins, so the walk crosses the block and leaves it on the core
    // side.
    bool partner_fanout = false;
    if (name == "hioin")
    {
        partner = "corein";
        partner_fanout = true;
    }
    else if (name == "hioout")
        partner = "coreout";
    else if (name == "hclkout")
        partner = "hioclkout";
    // Any other port name is reported, so callers should ask only for ports of feedthrough blocks;
    // passes_feedthrough tests the block name first.
    if (partner == nullptr)
    {
        m_output_stream << "Port " << record.get_full_name_with_bus() << "not handled" << std::endl;
        return "";
    }
    BSGI_FCL_BLOCK *block = find_block(record.block_name());
    const BSGI_FCL_NODE *feedthrough_node =
        block != nullptr ? block->find_port(bsgi_fcl_port_key(partner, record.first_bus_index())) : nullptr;
    if (feedthrough_node == nullptr)
        return "";
    const BSGI_FCL_NODE_LIST *list =
        partner_fanout ? block->get_fanouts(*feedthrough_node) : block->get_fanins(*feedthrough_node);
    // The partner is given only when it is unambiguous. With two or more ports at the other side
    // the answer is empty, just as with none.
    if (list == nullptr || list->size() != 1)
        return "";
    return list->front().get_full_name_with_bus();
}

// "B:p[3]" gives "B" and the key "p[3]"; "B:p" gives "B" and "p[0]", so the key can go straight to
// find_port. On a false answer block_uid may already have been overwritten.
bool BSGI_FCL_PROCESSOR::split_port_full_name(const std::string &text, std::string &block_uid, std::string &port_key)
{
    static const BSGI_FCL_TOKENIZER colon(":");
    BSGI_FCL_TOKENIZER_STATE source_state(text);
    std::string port_full_name;
    if (!colon.get_token(source_state, block_uid) || !colon.get_token(source_state, port_full_name))
        return false;
    std::string port_name;
    int32_t bus_index = 0;
    const char *why = nullptr;
    if (!fcl_split_port_text(port_full_name, port_name, bus_index, why))
        return false;
    port_key = bsgi_fcl_port_key(port_name, bus_index);
    return true;
}

bool BSGI_FCL_PROCESSOR::is_tr_red_name(const std::string &name) { return name.find("tr_red") != std::string::npos; }

// ---- verdicts

std::string BSGI_FCL_PROCESSOR::get_graph_type_name(int graph_type)
{
    switch (graph_type)
    {
    case DYGR_GRAPH_TYPE_BLC:
        return "DYGR_SUBGRAPH_BLC";
    case DYGR_GRAPH_TYPE_CRF:
        return "DYGR_SUBGRAPH_CRF";
    case DYGR_GRAPH_TYPE_FCD:
        return "DYGR_SUBGRAPH_FCD";
    default:
        return "INVALID";
    }
}

bool BSGI_FCL_PROCESSOR::is_fcl_port_before(const BSGI_FCL_NODE &record, const BSGI_ICD_INSTANCE_PORT &port)
{
    // BSGI_FCL_PORT_ORDER across the two types: the higher index comes first, then the greater
    // name. It has to match the order both lists were sorted by, or the merge in
    // check_loaded_ports_on_block would report matching ports as missing and extra.
    const int32_t ir = record.first_bus_index();
    const int32_t ip = fcl_first_index(port.m_bus_indices);
    if (ir != ip)
        return ir > ip;
    if (record.port_name() != port.m_port_name)
        return record.port_name() > port.m_port_name;
    return record.block_name() > port.m_block_name;
}

std::vector<BSGI_ICD_INSTANCE_PORT> BSGI_FCL_PROCESSOR::get_device_ports_of_block(
    const std::vector<std::string> &port_names, const std::string &block_name)
{
    std::vector<BSGI_ICD_INSTANCE_PORT> ports;
    const uint32_t block_gid = fcl_block_gid(block_name);
    if (block_gid == DEV_ILLEGAL_GLOBAL_ID)
        return ports;
    const BSGI_DBCM_RE_GID_PORT_MAP &map = fcl_dev_proxy().get_re_portmap_cache()->get_port_map(block_gid);
    for (const std::string &name : port_names)
    {
        // A port with a route element is built from its gid. One without is built from its text,
        // and a name the reader refuses is dropped, so the result can be shorter than port_names.
        const int32_t gid = map.get_port_gid(name);
        if (gid != -1)
            ports.emplace_back(gid);
        // A described port no route element stands for: named by its text.
        else if (std::unique_ptr<BSGI_ICD_INSTANCE_PORT> port = fcl_icd_port_of_text(block_name + ":" + name))
            ports.push_back(*port);
    }
    return ports;
}

bool BSGI_FCL_PROCESSOR::any_port_in_list(const BSGI_FCL_GRAPH_TYPE_MAP &ports, const BSGI_FCL_NODE_LIST &list)
{
    for (const auto &entry : ports)
    {
        const std::string name = entry.first.get_full_name();
        // The record's name is written with its index even when the file gave none, since the
        // device port is compared by its full name as text.
        for (const BSGI_FCL_NODE &record : list)
            if (record.get_full_name_with_bus() == name)
                return true;
    }
    return false;
}

bool BSGI_FCL_PROCESSOR::is_bidir_connected(const BSGI_FCL_NODE &record, const BSGI_ICD_INSTANCE_PORT &port,
                                            bool &is_source)
{
    // The device port is looked up among the file's ports, because the question is about the file:
    // do the two lie on one net there, with at least one of them marked inout? Such a net can
    // carry device edges that no single source-to-destination entry of the file shows.
    const BSGI_FCL_BLOCK *block = find_block(port.m_block_name);
    if (block == nullptr)
        return false;
    const BSGI_FCL_NODE *other = block->find_port(bsgi_fcl_port_key(port.m_port_name, fcl_first_index(port.m_bus_indices)));
    if (other == nullptr)
        return false;
    if (!record.m_is_inout && !other->m_is_inout)
        return false;
    const BSGI_FCL_NODE *source = find_common_source(record, *other);
    if (source == nullptr)
        return false;
    // is_source is only ever set, never cleared, so the caller must start it as false. It tells
    // that the record itself drives the net. If A:x drives B:y and C:z and B:y is inout, A:x
    // against B:y sets it, while C:z against B:y answers true and leaves it alone.
    if (record == *source)
        is_source = true;
    return true;
}

bool BSGI_FCL_PROCESSOR::check_connection(const BSGI_FCL_NODE &source, const BSGI_FCL_NODE &dest)
{
    // True means "no disagreement", not "found": a block the device does not model gives a
    // warning, and the connection passes.
    if (!is_block_in_dbcm(source.get_block_name()))
    {
        m_output_stream << "WARNING: Block " << source.block_name() << " Source block not modeled in KORVANE\n";
        return true;
    }
    if (!is_block_in_dbcm(dest.get_block_name()))
    {
        m_output_stream << "WARNING: Block " << dest.block_name() << " Dest block not modeled in KORVANE\n";
        return true;
    }
    const int32_t gs = get_port_gid(source);
    const int32_t gt = get_port_gid(dest);
    const std::string s = source.get_full_name();
    const std::string t = dest.get_full_name();
    if (gs == -1 && gt == -1)
    {
        m_output_stream << "WARNING: Ports " << s << " -> " << t
                        << " Both ports of this FCL connection are not in Korvane (blocks exist)\n";
        return true;
    }
    if (gs == -1 || gt == -1)
    {
        // One end missing: a warning while the other end is connected to
        // something, else a disagreement. [source missing][other connected]
        static const char *const k_one_end_missing[2][2] = {
            {" Src in KORVANE but unconnected, dest missing from Korvane\n",
             " Src port is connected in KORVANE, dest port missing from Korvane\n"},
            {" Src port missing from KORVANE, dest in Korvane, but is unconnected\n",
             " Src port missing from KORVANE, dest in Korvane and connected to something else\n"},
        };
        // The two flags pick the text from the table. With the source missing and the destination
        // connected, [1][1] gives "connected to something else".
        const bool source_missing = gs == -1;
        // The end that exists is the one examined. If it has any edge, the connection cannot be
        // judged and passes with a warning; if it has none, the file claims a connection that the
        // device lacks, which is a mistake.
        const bool connected = is_gid_connected(static_cast<uint32_t>(source_missing ? gt : gs));
        m_output_stream << (connected ? "WARNING: Ports " : "MISTAKE: Ports ") << s << " -> " << t
                        << k_one_end_missing[source_missing][connected];
        return connected;
    }
    // Both ports exist here. What can still account for the connection is a net with an inout
    // port, for which the device may have its edges between other members.
    const std::unique_ptr<BSGI_ICD_INSTANCE_PORT> dest_port = make_icd_port(static_cast<uint32_t>(gt));
    bool is_source = false;
    if (dest_port != nullptr && is_bidir_connected(source, *dest_port, is_source))
        return true;
    m_output_stream << "MISTAKE :" << s << " -> " << t << "(" << static_cast<uint32_t>(gt) << ")"
                    << " connection not in Korvane\n";
    return false;
}

bool BSGI_FCL_PROCESSOR::check_bidir_port(const BSGI_FCL_NODE &source)
{
    const std::string s = source.get_full_name();
    BSGI_FCL_BLOCK *block = find_block(source.block_name());
    if (block == nullptr || !is_block_in_dbcm(source.get_block_name()))
    {
        m_output_stream << "WARNING: " << s << " = Block out of KORVANE\n";
        return true;
    }
    if (get_port_gid(source) == -1)
    {
        m_output_stream << "WARNING: " << s << " = out of KORVANE\n";
        return true;
    }
    const BSGI_FCL_NODE_LIST *fanouts = block->get_fanouts(source);
    // A port that drives nothing in the file has no net to check.
    if (fanouts == nullptr)
        return true;
    // The net as a whole: the destinations and the source itself. It is a copy, since adding the
    // source to the block's own list would make the port its own fan-out in later checks.
    BSGI_FCL_NODE_LIST list = *fanouts;
    list.push_back(source);
    const std::string source_name = source.get_full_name_with_bus();
    bool verdict = true;
    // Each member needs at least one device neighbour that also belongs to the net; the exact
    // pairs are not compared. For A:x driving B:y and C:z, the list is B:y, C:z, A:x, and B:y
    // passes if any of these is among its fan-ins.
    for (const BSGI_FCL_NODE &node : list)
    {
        const std::string n = node.get_full_name();
        if (!is_block_in_dbcm(node.get_block_name()))
        {
            m_output_stream << "WARNING: " << s << "= in KORVANE -> " << n << " = Block out of KORVNAE\n";
            continue;
        }
        const int32_t gid = get_port_gid(node);
        if (gid == -1)
        {
            m_output_stream << "WARNING: " << s << " = in KORVANE -> " << n << " = out of KORVANE\n";
            continue;
        }
        const BSGI_FCL_GRAPH_TYPE_MAP fanin_ports = get_graph_fanin_ports(static_cast<uint32_t>(gid));
        const BSGI_FCL_GRAPH_TYPE_MAP fanout_ports = get_graph_fanout_ports(static_cast<uint32_t>(gid));
        // The source is a member like the others, so it is recognised by name. It needs a fan-out
        // within the net, a plain destination needs a fan-in, and an inout member may have either.
        const bool is_source = node.get_full_name_with_bus() == source_name;
        bool pass;
        if (node.m_is_inout)
            pass = any_port_in_list(fanout_ports, list) || any_port_in_list(fanin_ports, list);
        else
            pass = any_port_in_list(is_source ? fanout_ports : fanin_ports, list);
        if (!pass)
        {
            m_output_stream << "Mistake: " << s << " -> " << n << " connection not in KORVANE (BIDIR)\n";
            verdict = false;
        }
    }
    return verdict;
}

bool BSGI_FCL_PROCESSOR::passes_feedthrough(const BSGI_FCL_NODE &record, const BSGI_FCL_NODE &port, bool fanout_side)
{
    // Only blocks with this name are followed. It also keeps get_feedthrough_partner from printing
    // its message for ordinary ports.
    if (!is_tr_red_name(record.get_block_name()))
        return false;
    // From here the connection is followed across the feedthrough: the record's partner is the
    // single port at its far side, that port is found in the file and then on the device by its
    // position. The connection passes if the device has a direct CRF edge between it and the given
    // port. Any step that fails answers false, which leaves the verdict to check_connection.
    const std::string partner = get_feedthrough_partner(record);
    if (partner.empty())
        return false;
    std::string uid;
    std::string key;
    if (!split_port_full_name(partner, uid, key))
        return false;
    // The partner must be a port of the loaded file, because its position is read from the block
    // name of that record.
    const BSGI_FCL_BLOCK *feedthrough_block = find_block(uid);
    const BSGI_FCL_NODE *feedthrough_fcl_node = feedthrough_block != nullptr ? feedthrough_block->find_port(key) : nullptr;
    if (feedthrough_fcl_node == nullptr)
        return false;
    const int32_t hio_gid = get_hio_port_gid(*feedthrough_fcl_node);
    if (hio_gid == -1)
        return false;
    // The given port is found through its text with the index written out, and a name the reader
    // refuses ends the attempt.
    const std::unique_ptr<BSGI_ICD_INSTANCE_PORT> port_icd = fcl_icd_port_of_text(port.get_full_name_with_bus());
    if (port_icd == nullptr)
        return false;
    const int32_t gid = fcl_icd_port_gid(*port_icd);
    if (gid == -1)
        return false;
    std::vector<uint32_t> gids;
    std::vector<uint32_t> subset_crf_gid_list;
    if (fanout_side)
    {
        bsgi_get_fanout_gids(static_cast<uint32_t>(gid), gids);
        bsgi_filter_fanout_gids_by_graph(static_cast<uint32_t>(gid), gids, DYGR_GRAPH_TYPE_CRF, subset_crf_gid_list);
    }
    else
    {
        bsgi_get_fanin_gids(static_cast<uint32_t>(gid), gids);
        bsgi_filter_fanin_gids_by_graph(static_cast<uint32_t>(gid), gids, DYGR_GRAPH_TYPE_CRF, subset_crf_gid_list);
    }
    return std::find(subset_crf_gid_list.begin(), subset_crf_gid_list.end(), static_cast<uint32_t>(hio_gid)) !=
           subset_crf_gid_list.end();
}

namespace
{
// Marks the first listed record named so; false when none is.
bool fcl_mark_first(const BSGI_FCL_NODE_LIST &list, std::vector<bool> &marked, const std::string &name)
{
    // Only one entry is marked per device port. A second entry with the same name stays unmarked
    // and is judged by check_listed on its own.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get_full_name_with_bus() == name)
        {
            marked[i] = true;
            return true;
        }
    return false;
}
} // namespace

bool BSGI_FCL_PROCESSOR::check_listed(const BSGI_FCL_NODE_LIST &list, const std::vector<bool> &marked,
                                      const BSGI_FCL_NODE &port, bool fanout_side, bool try_feedthrough)
{
    bool verdict = true;
    for (size_t i = 0; i < list.size(); ++i)
    {
        // Marked entries were matched with a device port and need no more work. The feedthrough
        // walk is tried only on request; the callers ask for it when the device shows no FCD or
        // CRF neighbour for the port.
        if (marked[i] || (try_feedthrough && passes_feedthrough(list[i], port, fanout_side)))
            continue;
        // The given port is the source on the fan-out side and the destination on the fan-in side.
        // A failure does not end the loop, so each remaining entry still gets its message.
        if (!(fanout_side ? check_connection(port, list[i]) : check_connection(list[i], port)))
            verdict = false;
    }
    return verdict;
}

bool BSGI_FCL_PROCESSOR::compare_fanouts(BSGI_FCL_NODE_LIST *fanouts, const BSGI_FCL_GRAPH_TYPE_MAP &ports,
                                         const BSGI_FCL_NODE &port)
{
    const std::string p = port.get_full_name();
    bool verdict = true;
    if (fanouts == nullptr)
    {
        // The file lists no fan-out, so a device edge is accepted only if the file explains it by
        // a net with an inout port.
        for (const auto &[device_port, graph] : ports)
        {
            bool is_source = false;
            if (!is_bidir_connected(port, device_port, is_source))
            {
                m_output_stream << "Mistake: FCL file missing " << p << " -> " << device_port.get_full_name()
                                << " with edge type " << get_graph_type_name(graph) << "\n";
                verdict = false;
            }
        }
        return verdict;
    }
    std::vector<bool> marked(fanouts->size(), false);
    // The device shows no neighbour, so nothing can be marked, and each listed entry must be
    // explained by a feedthrough or by check_connection.
    if (ports.empty())
        return check_listed(*fanouts, marked, port, true, true);
    for (const auto &[device_port, graph] : ports)
    {
        bool is_source = false;
        const bool bidir = is_bidir_connected(port, device_port, is_source);
        // The port drives a net with an inout member, so the net is checked as a whole instead of
        // edge by edge. The entry is left unmarked, and check_listed judges it later with the same
        // test for a shared net.
        if (is_source)
        {
            if (!check_bidir_port(port))
                verdict = false;
            continue;
        }
        const std::string name = device_port.get_full_name();
        if (fcl_mark_first(*fanouts, marked, name))
            continue;
        verdict = false;
        if (!bidir)
            m_output_stream << "Mistake: FCL FCD mismatch file missing " << p << " -> " << name << " with edge type "
                            << get_graph_type_name(graph) << "\n";
    }
    // check_listed stands on the left so that it runs, and prints, even when the verdict is
    // already false.
    return check_listed(*fanouts, marked, port, true, false) && verdict;
}

bool BSGI_FCL_PROCESSOR::compare_fanins(BSGI_FCL_NODE_LIST *fanins, const BSGI_FCL_GRAPH_TYPE_MAP &ports,
                                        const BSGI_FCL_NODE &port)
{
    const std::string p = port.get_full_name();
    bool verdict = true;
    if (fanins == nullptr)
    {
        for (const auto &[device_port, graph] : ports)
        {
            m_output_stream << "MISTAKE: FCL file missing " << device_port.get_full_name() << " -> " << p
                            << " with edge type " << get_graph_type_name(graph) << "\n";
            verdict = false;
        }
        return verdict;
    }
    std::vector<bool> marked(fanins->size(), false);
    if (ports.empty())
        return check_listed(*fanins, marked, port, false, true);
    for (const auto &[device_port, graph] : ports)
    {
        const std::string name = device_port.get_full_name();
        const BSGI_FCL_BLOCK *src_fcl_block = find_block(device_port.m_block_name);
        // The device names the driver, and its record is needed from the file because the test for
        // a shared net takes a record as its first argument.
        const BSGI_FCL_NODE *record =
            src_fcl_block != nullptr ? src_fcl_block->find_port(bsgi_fcl_port_key(
                                           device_port.m_port_name, fcl_first_index(device_port.m_bus_indices)))
                                     : nullptr;
        // A driver that the file never mentions is only warned about and does not change the
        // verdict.
        if (record == nullptr)
        {
            m_output_stream << "WARNING : Port " << name << " -> " << p << " dest is not in FCL but in Korvane";
            continue;
        }
        bool bidir = false;
        // The text is turned into a device port only for a block the configuration has; otherwise
        // the net test is skipped and bidir stays false.
        if (is_block_in_dbcm(port.get_block_name()))
        {
            // A port name the reader refuses is a port the device lacks.
            if (const std::unique_ptr<BSGI_ICD_INSTANCE_PORT> dest_icd_port =
                    fcl_icd_port_of_text(port.get_full_name_with_bus()))
            {
                bool is_source = false;
                bidir = is_bidir_connected(*record, *dest_icd_port, is_source);
                // The roles are swapped compared with compare_fanouts: the record is the driver,
                // so its net is the one checked, not that of the given port.
                if (is_source)
                {
                    if (!check_bidir_port(*record))
                        verdict = false;
                    continue;
                }
            }
        }
        if (fcl_mark_first(*fanins, marked, name))
            continue;
        verdict = false;
        if (!bidir)
            m_output_stream << "Mistake: FCL file missing " << record->get_full_name() << " -> " << p
                            << " with edge type " << get_graph_type_name(graph) << "\n";
    }
    return check_listed(*fanins, marked, port, false, false) && verdict;
}

bool BSGI_FCL_PROCESSOR::check_port_fanout(const BSGI_FCL_NODE &port)
{
    BSGI_FCL_BLOCK *block = find_block(port.block_name());
    BSGI_ASSERT(block != NULL);
    // This is the list held by the block, so sorting it changes the order that later readers of
    // the same list see. The messages then come out by descending index instead of in file order.
    BSGI_FCL_NODE_LIST *fanouts = block->get_fanouts(port);
    if (fanouts != nullptr)
        fcl_sort(*fanouts);
    const int32_t gid = get_port_gid(port);
    return compare_fanouts(fanouts, get_graph_fanout_ports(static_cast<uint32_t>(gid)), port);
}

bool BSGI_FCL_PROCESSOR::check_port_connectivity(const BSGI_FCL_NODE &port)
{
    // Both results are stored before they are combined; calling the second check inside the &&
    // would skip its messages whenever the first one fails.
    const bool fanouts_agree = check_port_fanout(port);
    BSGI_FCL_BLOCK *block = find_block(port.block_name());
    const int32_t gid = get_port_gid(port);
    const bool fanins_agree =
        compare_fanins(block->get_fanins(port), get_graph_fanin_ports(static_cast<uint32_t>(gid)), port);
    return fanouts_agree && fanins_agree;
}

bool BSGI_FCL_PROCESSOR::check_block_connectivity(const std::string &block_name)
{
    BSGI_FCL_BLOCK *block = find_block(block_name);
    if (block == nullptr)
    {
        m_output_stream << "Block " << block_name << " is not in FCL\n";
        return false;
    }
    bool verdict = true;
    for (const BSGI_FCL_NODE *fcl_node : block->get_all_ports())
    {
        BSGI_ASSERT(fcl_node != NULL);
        // A port the device lacks has no neighbours to compare with. Its file connections are
        // judged one by one below, where check_connection still tells a connected destination (a
        // warning) from an unconnected one (a mistake).
        if (get_port_gid(*fcl_node) != -1)
        {
            if (!check_port_connectivity(*fcl_node))
                verdict = false;
            continue;
        }
        const BSGI_FCL_NODE_LIST *fanouts = block->get_fanouts(*fcl_node);
        m_output_stream << "WARNING: Port " << fcl_node->get_full_name() << " not in Korvane and the number of fanout is "
                        << (fanouts != nullptr ? fanouts->size() : 0) << "\n";
        if (fanouts != nullptr)
            for (const BSGI_FCL_NODE &dest : *fanouts)
                if (!check_connection(*fcl_node, dest))
                    verdict = false;
    }
    return verdict;
}

bool BSGI_FCL_PROCESSOR::check_ports_on_block(std::istream &input_stream, const std::string &block_name)
{
    std::string error;
    // The lines go into a member and not into a local, because the blocks keep pointers into them
    // after this function returns.
    if (!process_file_stream(input_stream, m_own_lines, &error))
    {
        m_output_stream << error << "\n";
        return false;
    }
    return check_loaded_ports_on_block(block_name);
}

bool BSGI_FCL_PROCESSOR::check_ports_on_block(FIO_INPUT_FILE &input_file, const std::string &block_name)
{
    std::string error;
    // Loaded into the member lines for the same reason as in the stream version.
    if (!process_input_file(input_file, m_own_lines, &error))
    {
        m_output_stream << error << "\n";
        return false;
    }
    return check_loaded_ports_on_block(block_name);
}

bool BSGI_FCL_PROCESSOR::check_loaded_ports_on_block(const std::string &block_name)
{
    m_output_stream << "block name is " << block_name << "\n";
    BSGI_FCL_NODE_LIST records;
    // The else belongs to this if; the for is its whole branch. A block missing from the file
    // leaves records empty, so if the device has the block, each of its ports is then reported as
    // missing.
    if (const BSGI_FCL_BLOCK *block = find_block(block_name))
        for (const BSGI_FCL_NODE *record : block->get_all_ports())
            records.push_back(*record);
    else
        m_output_stream << "No such block in fcl file\n";
    // Both lists must be in the same order before the merge below; the device ports are sorted in
    // the same way a few lines on.
    fcl_sort(records);
    if (!is_block_in_dbcm(block_name))
    {
        m_output_stream << "No such block " << block_name << " in Korvane\n";
        return false;
    }
    const std::vector<std::string> names = get_device_port_names(block_name);
    std::vector<BSGI_ICD_INSTANCE_PORT> device_ports = get_device_ports_of_block(names, block_name);
    std::stable_sort(device_ports.begin(), device_ports.end(), BSGI_FCL_PORT_ORDER());
    bool result = true;
    // Counts the names the device describes, not device_ports, which lacks the names that could
    // not be turned into a port.
    if (names.size() == records.size())
        m_output_stream << "size equal\n";
    else
    {
        m_output_stream << "size not matching\n";
        result = false;
    }
    size_t r = 0;
    size_t d = 0;
    // A merge of two lists in descending order. With p[3], p[1] in the file and p[3], p[2] on the
    // device, p[3] matches, then p[2] comes before p[1] and is reported missing, and the file's
    // p[1] is left over as extra. Each step advances at least one list, so the loop ends.
    while (r < records.size() && d < device_ports.size())
    {
        if (records[r].get_port_name_with_bus() == device_ports[d].get_port_name_with_index())
        {
            ++r;
            ++d;
        }
        else if (is_fcl_port_before(records[r], device_ports[d]))
        {
            m_output_stream << "FCL file has extra port " << records[r++].get_full_name() << "\n";
            result = false;
        }
        else
        {
            m_output_stream << "FCL file missing port " << device_ports[d++].get_full_name() << "\n";
            result = false;
        }
    }
    // What remains in either list has no counterpart. The result is cleared in the loop's step, so
    // it changes only if something was left.
    for (; d < device_ports.size(); ++d, result = false)
        m_output_stream << "FCL file missing port " << device_ports[d].get_full_name() << "\n";
    for (; r < records.size(); ++r, result = false)
        m_output_stream << "FCL file has extra port " << records[r].get_full_name() << "\n";
    return result;
}

void BSGI_FCL_PROCESSOR::check_feedthrough_block(BSGI_FCL_BLOCK &block)
{
    for (const BSGI_FCL_NODE *port : block.get_all_ports())
    {
        BSGI_ASSERT(port != NULL);
        BSGI_FCL_BLOCK *fcl_block = find_block(port->block_name());
        BSGI_ASSERT(fcl_block != NULL);
        // Found by position and not by port map, since the hio port's place is encoded in the
        // block name. The function returns no verdict; its findings are only printed.
        const int32_t gid = get_hio_port_gid(*port);
        const std::string name = port->get_full_name();
        if (gid == -1)
        {
            m_output_stream << "WARNING: Port " << name << " is not in Korvane\n";
            continue;
        }
        const DYGR_ROUTE_INFO *route_info = bsgi_get_route_info();
        if (route_info == nullptr)
            BSGI_INTERNAL_ERROR("route_info");
        const DYGR_ROUTE_ELEMENT *element = route_info->get_route_element(static_cast<uint32_t>(gid));
        BSGI_ASSERT(element != NULL);
        const int kind = element->get_element_enum();
        const bool output_kind = kind == k_fcl_hio_core_out_kind || kind == k_fcl_hio_clock_out_kind;
        if (!output_kind && kind != k_fcl_hio_data_in_kind)
        {
            m_output_stream << "WARNING: Port " << name << " is not Feedthrough \n";
            continue;
        }
        // Both sides now look for the other end of the path: the device by its CRF edges up to a
        // BLC port, the file by crossing the feedthrough block the port is connected to.
        const uint32_t device_end = output_kind ? find_blc_port_downstream(static_cast<uint32_t>(gid))
                                                : find_blc_port_upstream(static_cast<uint32_t>(gid));
        // A hio port without a list in the file reaches nothing through it.
        const BSGI_FCL_NODE_LIST *list = output_kind ? fcl_block->get_fanouts(*port) : fcl_block->get_fanins(*port);
        const std::vector<std::string> far_ends =
            list != nullptr ? get_feedthrough_far_ends(*list) : std::vector<std::string>();
        // Without a block port at the device end there is nothing to hold the file's far ends
        // against, so the port is passed over silently.
        if (device_end == DEV_ILLEGAL_GLOBAL_ID || !bsgi_re_gid_is_block_port(device_end))
            continue;
        const std::string device_name = BSGI_ICD_INSTANCE_PORT(static_cast<int32_t>(device_end)).get_full_name();
        // The device gives one end, the file possibly several; each one that differs from it is
        // reported, with the arrow in the direction of the signal.
        for (const std::string &far : far_ends)
        {
            if (far == device_name)
                continue;
            if (output_kind)
                m_output_stream << name << " -> " << far << " in FCL but -> " << device_name << "in Korvane\n";
            else
                m_output_stream << far << " in FCL but " << device_name << " in Korvane " << " -> " << name << "\n";
        }
    }
}

// ---- check commands

void bsgi_check_block_type_connectivity(const BSGI_VALUE_LIST *value_list)
{
    const std::vector<std::string> args = fcl_arguments(value_list);
    // The first value is the file path, and the ones after it are block uids.
    BSGI_ASSERT(value_list->size() >= 1);
    BSGI_FCL_PROCESSOR processor(std::cout);
    BSGI_FCL_LINES lines;
    if (!fcl_open_and_load(args[0], processor, lines))
        return;
    bool all_match = true;
    for (size_t i = 1; i < args.size(); ++i)
    {
        std::cout << "Block uid is " << args[i] << std::endl;
        std::cout << "Running bsgi_check_block_type_connectivity" << std::endl;
        if (!processor.check_block_connectivity(args[i]))
            all_match = false;
    }
    std::cout << (all_match ? "FCL and FCD are match\n" : "FCL and FCD does not match\n");
}

void bsgi_check_connectivities(const char *fcl_file_path)
{
    BSGI_ASSERT(fcl_file_path != NULL);
    BSGI_FCL_PROCESSOR processor(std::cout);
    BSGI_FCL_LINES lines;
    if (!fcl_open_and_load(fcl_file_path, processor, lines))
        return;
    for (BSGI_FCL_BLOCK *block : processor.get_all_blocks())
    {
        BSGI_ASSERT(block != NULL);
        const std::string &name = block->get_name();
        const bool in_dbcm = BSGI_FCL_PROCESSOR::is_block_in_dbcm(name);
        const std::vector<const BSGI_FCL_NODE *> ports = block->get_all_ports();
        // Tested before the configuration is considered: these blocks are located by the row and
        // column in their name, so they are checked even when is_block_in_dbcm is false.
        if (name.find("rt_hio") != std::string::npos)
        {
            processor.check_feedthrough_block(*block);
            continue;
        }
        if (!in_dbcm)
        {
            std::cout << "WARNING: Block " << name << "{" << BSGI_FCL_PROCESSOR::get_block_type(name)
                      << "} is not in KORVANE and the number of ports on it is " << ports.size() << "\n";
            continue;
        }
        for (const BSGI_FCL_NODE *fcl_node : ports)
        {
            BSGI_ASSERT(fcl_node != NULL);
            if (processor.get_port_gid(*fcl_node) != -1)
            {
                // Fan-outs suffice here: each connection in the file is stored as a fan-out of its
                // source, and this loop visits the blocks one after another. Checking fan-ins as
                // well would judge the same connections a second time.
                processor.check_port_fanout(*fcl_node);
                continue;
            }
            const BSGI_FCL_NODE_LIST *fanouts = block->get_fanouts(*fcl_node);
            std::cout << "WARNING: Port " << fcl_node->get_full_name_with_bus()
                      << " not in Korvane and the number of fanout is " << (fanouts != nullptr ? fanouts->size() : 0)
                      << "\n";
            if (fanouts != nullptr)
                for (const BSGI_FCL_NODE &dest : *fanouts)
                    processor.check_connection(*fcl_node, dest);
        }
    }
}

void bsgi_check_ports_on_single_block(const BSGI_VALUE_LIST *value_list)
{
    const std::vector<std::string> args = fcl_arguments(value_list);
    BSGI_ASSERT(value_list->size() >= 2);
    std::cout << "Block name is " << args[1] << "\n";
    FIO_INPUT_FILE input_file;
    // Opened before the processor exists, so an unreadable file ends the command with the opener's
    // message alone.
    if (!fcl_open(args[0], input_file))
        return;
    BSGI_FCL_PROCESSOR processor(std::cout);
    // Only agreement gets a closing line; in the other case the messages of the check itself are
    // the answer.
    if (processor.check_ports_on_block(input_file, args[1]))
        std::cout << "FCL and FCD data match for Block " << args[1] << "\n";
}

void bsgi_check_single_block_connectivity(const BSGI_VALUE_LIST *value_list)
{
    const std::vector<std::string> args = fcl_arguments(value_list);
    BSGI_ASSERT(value_list->size() >= 2);
    FIO_INPUT_FILE input_file;
    if (!fcl_open(args[0], input_file))
        return;
    // The next line is written through printf. Flushing cout before it and stdout after it keeps
    // the output in order even if the two streams buffer separately.
    std::cout << std::flush;
    std::printf("Block name is %s\n", args[1].c_str());
    std::fflush(stdout);
    BSGI_FCL_PROCESSOR processor(std::cout);
    BSGI_FCL_LINES lines;
    std::string error;
    if (!processor.process_input_file(input_file, lines, &error))
    {
        std::cout << error << "\n";
        return;
    }
    std::cout << (processor.check_block_connectivity(args[1]) ? "FCL and FCD are identical\n"
                                                              : "FCL and FCD are not match to each other\n");
}

void bsgi_check_single_port_connectivity(const BSGI_VALUE_LIST *value_list)
{
    const std::vector<std::string> args = fcl_arguments(value_list);
    // Exactly the file path, the block uid and the port text.
    if (value_list->size() != 3)
        BSGI_INTERNAL_ERROR("value_list->size() == 3");
    const std::string &uid = args[1];
    const std::string &port_text = args[2];
    std::cout << "Block name is " << uid << "\n";
    std::cout << "Port name is " << port_text << "\n";
    BSGI_FCL_PROCESSOR processor(std::cout);
    BSGI_FCL_LINES lines;
    if (!fcl_open_and_load(args[0], processor, lines))
        return;
    BSGI_FCL_BLOCK *block = processor.find_block(uid);
    if (block == nullptr)
    {
        std::cout << "Block " << uid << " is not in FCL\n";
        return;
    }
    // Brings the typed port to the form of the block's keys: "p" becomes "p[0]", while "p[3]" and
    // an unclosed "p[3" both become "p[3]". The index passes through the number reader, so "p[03]"
    // finds p[3] too.
    const size_t open = port_text.find('[');
    std::string key;
    if (open == std::string::npos)
        key = bsgi_fcl_port_key(port_text, 0);
    else
    {
        const size_t close = port_text.find(']', open + 1);
        const std::string index_text =
            port_text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
        key = bsgi_fcl_port_key(port_text.substr(0, open), bsgi_fcl_atoi(index_text));
    }
    const BSGI_FCL_NODE *port = block->find_port(key);
    if (port == nullptr)
    {
        std::cout << "Port " << uid << ":" << port_text << " not in FCL\n";
        return;
    }
    const bool same = processor.check_port_fanout(*port);
    std::cout << "Port connectivity for " << uid << ":" << port_text
              << (same ? " in fcl and fcd is same\n" : " in fcl and fcd is different\n");
}

// ---- dump commands

namespace
{
// "No of fanout of block <uid> port <P> is <n>" and the entries, or the
// "No fanout" line; the fan-in lines of the single-port dump differ.
void fcl_dump_list(const BSGI_FCL_NODE_LIST *list, const std::string &uid, const std::string &port_text, bool fanout,
                   bool single_port)
{
    if (list == nullptr || list->empty())
    {
        std::cout << (fanout ? "No fanout for block " : "No fanin for block ") << uid << " port " << port_text << "\n";
        return;
    }
    std::cout << (fanout ? "No of fanout of block " : "No of fanin of block ") << uid
              << (single_port && !fanout ? "port " : " port ") << port_text << " is " << list->size() << "\n";
    for (const BSGI_FCL_NODE &record : *list)
    {
        // An index of -1 is printed as a bare "B:p" here, in the fan-in list of the single-port
        // dump only.
        if (single_port && !fanout && record.first_bus_index() == -1)
            std::cout << record.block_name() << ":" << record.port_name() << "\n";
        else
            std::cout << record.get_full_name_with_bus() << "\n";
    }
}

const char *fcl_port_type_word(int32_t port_type)
{
    switch (port_type)
    {
    case BSGI_FCL_PORT_TYPE_TIEOFF:
        return "TIEOFF";
    case BSGI_FCL_PORT_TYPE_PIN:
        return "PIN";
    // Any value other than the two above, known or not, is shown as NORMAL.
    default:
        return "NORMAL";
    }
}
} // namespace

void bsgi_dump_connectivities_on_single_block(const BSGI_VALUE_LIST *value_list)
{
    const std::vector<std::string> args = fcl_arguments(value_list);
    if (value_list->size() != 2)
        BSGI_INTERNAL_ERROR("value_list->size() ==2");
    const std::string &uid = args[1];
    BSGI_FCL_PROCESSOR processor(std::cout);
    BSGI_FCL_LINES lines;
    if (!fcl_open_and_load(args[0], processor, lines))
        return;
    std::cout << "Block name is " << uid << "\n";
    BSGI_FCL_BLOCK *block = processor.find_block(uid);
    if (block == nullptr)
    {
        std::cout << "No such block " << uid << " in fcl file\n";
        return;
    }
    const std::vector<const BSGI_FCL_NODE *> ports = block->get_all_ports();
    if (ports.empty())
    {
        std::cout << "No ports on block " << uid << "\n";
        return;
    }
    for (const BSGI_FCL_NODE *fcl_node : ports)
    {
        BSGI_ASSERT(fcl_node != NULL);
        // The index is shown for each port, also where the file gave none, so the text agrees with
        // the key the port is filed under.
        const std::string port_text =
            std::string(fcl_node->port_name()) + "[" + std::to_string(fcl_node->first_bus_index()) + "]";
        fcl_dump_list(block->get_fanouts(*fcl_node), uid, port_text, true, false);
        fcl_dump_list(block->get_fanins(*fcl_node), uid, port_text, false, false);
    }
}

void bsgi_dump_single_port_connectivity(const BSGI_VALUE_LIST *value_list)
{
    const std::vector<std::string> args = fcl_arguments(value_list);
    if (value_list->size() != 3)
        BSGI_INTERNAL_ERROR("value_list->size() == 3");
    const std::string &uid = args[1];
    std::cout << "Block name is " << uid << "\n";
    std::cout << "Port name is " << args[2] << "\n";
    std::string port_name;
    int32_t bus_index = 0;
    const char *why = nullptr;
    // The port text is examined before the file is loaded, so a malformed one is reported without
    // reading a possibly very large file.
    if (!fcl_split_port_text(args[2], port_name, bus_index, why))
    {
        std::cout << why << "\n";
        return;
    }
    BSGI_FCL_PROCESSOR processor(std::cout);
    BSGI_FCL_LINES lines;
    if (!fcl_open_and_load(args[0], processor, lines))
        return;
    BSGI_FCL_BLOCK *block = processor.find_block(uid);
    if (block == nullptr)
    {
        std::cout << "No such block in fcl file" << "\n";
        return;
    }
    // The name and index from the split are joined again into a key, which makes "p" find the port
    // filed as "p[0]".
    const BSGI_FCL_NODE *port = block->find_port(bsgi_fcl_port_key(port_name, bus_index));
    if (port == nullptr)
    {
        std::cout << "No such port on block\n";
        return;
    }
    fcl_dump_list(block->get_fanouts(*port), uid, port_name, true, true);
    fcl_dump_list(block->get_fanins(*port), uid, port_name, false, true);
}

void bsgi_dump_fcl_ports_on_single_block(const BSGI_VALUE_LIST *value_list)
{
    const std::vector<std::string> args = fcl_arguments(value_list);
    BSGI_ASSERT(value_list->size() >= 2);
    const std::string &uid = args[1];
    // Same order of flushes around printf as in bsgi_check_single_block_connectivity, for the same
    // reason.
    std::cout << std::flush;
    std::printf("inside fcl ports dumper\n");
    std::fflush(stdout);
    BSGI_FCL_PROCESSOR processor(std::cout);
    BSGI_FCL_LINES lines;
    if (!fcl_open_and_load(args[0], processor, lines))
        return;
    std::cout << "block name is " << uid << std::endl;
    BSGI_FCL_BLOCK *block = processor.find_block(uid);
    if (block == nullptr)
    {
        std::cout << "No such block " << uid << " in fcl file\n";
        return;
    }
    const std::vector<const BSGI_FCL_NODE *> ports = block->get_all_ports();
    std::cout << "size of ports on this block is " << ports.size() << "\n";
    if (ports.empty())
    {
        std::cout << "NO ports on the givien block " << uid << "\n";
        return;
    }
    std::cout << "On block " << uid << ", there are following FCL ports\n";
    for (const BSGI_FCL_NODE *port : ports)
        std::cout << "port name " << port->port_name() << ", bus index is " << port->first_bus_index()
                  << ", tie_off is " << port->m_tie_off_value << ",port type is "
                  << fcl_port_type_word(port->m_port_type) << ", is INOUT: " << (port->m_is_inout ? 1 : 0) << "\n";
}

void bsgi_dump_dygr_fcd_port_connectivity(const BSGI_VALUE_LIST *value_list)
{
    const std::vector<std::string> args = fcl_arguments(value_list);
    // Takes the block uid and the port name only: this command looks at the device and reads no
    // FCL file.
    if (value_list->size() != 2)
        BSGI_INTERNAL_ERROR("value_list->size() == 2");
    const std::string &uid = args[0];
    const std::string &port_name = args[1];
    std::cout << "block name is " << uid << "\n";
    std::cout << "port name is " << port_name << "\n";
    if (!BSGI_FCL_PROCESSOR::is_block_in_dbcm(uid))
    {
        std::cout << "Block " << uid << "is not in KORVANE\n";
        return;
    }
    // The name goes to the port map as typed, without a default index, so "p" and "p[0]" are
    // different requests here, unlike in the commands that look a port up in a file.
    const int32_t gid = fcl_port_gid_by_name(uid, port_name);
    BSGI_DYGR_DEBUG_DUMP(std::cout).dump_port(static_cast<uint32_t>(gid), port_name, BLC_PORT_TYPE_INPUT);
}
