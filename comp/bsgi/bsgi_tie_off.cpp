// The tie-off manager and the device's tie-off rule files.
#include "bsgi_tie_off.h"

#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/io/zero_copy_stream_impl.h>
#include <google/protobuf/text_format.h>

#include <algorithm>
#include <cstdint>
#include <istream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "blockgraph/blockgraph.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_dygr_proxy.h"
#include "bsgi_msg.h"
#include "partcatalog/dev_device.h"
#include "partcatalog/partcatalog.h"
#include "partnames/partnames.h"
#include "pathkit/fio_full_path.h"
#include "pathkit/fio_input.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"
#include "tie_off_rule.pb.h"

// Ties the ports of block nodes to constants, following rules read from protobuf text files. On
// construction the manager settles its mode and, in file mode, finds the rule folder, parses each
// file and merges the rules into this table, keyed by block type. For each node, tie_off_node then
// looks up the rule by node type and applies its port entries and its vector entries, or hands the
// node to the built-in tables. Some ties are set on the port at once and others become recipe
// operations. The table is filled before nodes are handled, and tying off nodes only reads it.
struct BSGI_TIE_OFF_RULE_TABLE : std::unordered_map<std::string, BSGI::TIE_OFFS_TIE_OFF_RULE>
{
};

namespace
{
constexpr const char *k_use_dvl_switch = "bsgi_use_dvl_tie_off_manager";
constexpr const char *k_separate_net_key = "needs_separate_net";
// Rule files are small texts of the device data; a larger file is refused
// before it is read on.
constexpr uint64_t k_max_rule_file_bytes = uint64_t(16) << 20;

// Keeps the parser's first complaint (with its line and column) for the
// debug channel; the parse error itself names only the file.
class RULE_FILE_ERRORS : public google::protobuf::io::ErrorCollector
{
public:
    void AddError(int line, google::protobuf::io::ColumnNumber column, const std::string &message) override
    {
        if (m_first.empty())
            m_first = std::to_string(line + 1) + ":" + std::to_string(column + 1) + ": " + message;
    }
    const std::string &first() const { return m_first; }

private:
    std::string m_first;
};

// Closes a directory search however the walk over it ends.
class FIND_HANDLE
{
public:
    explicit FIND_HANDLE(intptr_t handle) : m_handle(handle) {}
    ~FIND_HANDLE()
    {
        // The value -1 marks a search that found nothing, so there is no handle to close.
        if (m_handle != -1)
            FIO_FILE_SYSTEM::findclose(m_handle);
    }
    // A copy would close the same search handle twice.
    FIND_HANDLE(const FIND_HANDLE &) = delete;
    FIND_HANDLE &operator=(const FIND_HANDLE &) = delete;
    intptr_t get() const { return m_handle; }

private:
    intptr_t m_handle;
};

// The location digit of a block node: its name's last character code
// minus 48; a nameless node has none.
bool node_location(const BSG_NODE *node, int32_t &location)
{
    const std::string &name = node->get_name();
    if (name.empty())
        return false;
    // A name ending in '3' (code 51) gives 3. Other characters are not refused: 'A' (code 65)
    // gives 17, which matches only an entry with that location. The unsigned cast keeps codes
    // above 127 from turning negative.
    location = static_cast<int32_t>(static_cast<unsigned char>(name.back())) - 48;
    return true;
}

void mark_separate_net(BSG_PORT *port)
{
    // A port may be marked only once. Two entries that both ask for a separate net on the same
    // port therefore end in an internal error.
    if (port->get_properties().has_int_key(k_separate_net_key))
        BSGI_INTERNAL_ERROR("!port->get_properties()->has_int_key(\"needs_separate_net\")");
    port->get_properties().set_int(k_separate_net_key, 1);
}
} // namespace

// The table is created in both modes, so get_num_rules and rules_to_text also work with the
// built-in tables, where it stays empty.
BSGI_TIE_OFF_MANAGER::BSGI_TIE_OFF_MANAGER() : m_tie_off_rules(std::make_unique<BSGI_TIE_OFF_RULE_TABLE>())
{
    // Two readings tell "not set" (the default answers) from "off".
    if (cfg_is_on(k_use_dvl_switch, false))
        m_use_dvl_tie_off_manager = true;
    else if (cfg_is_on(k_use_dvl_switch, true))
        m_use_dvl_tie_off_manager = BSGI_COMPILER_PROXY::get_instance()->get_base_family() == DEV_FAMILY_DROVENAL;
    else
        m_use_dvl_tie_off_manager = false;
    if (!m_use_dvl_tie_off_manager)
        load_tie_off_rules(get_tie_off_rules_dir());
}

BSGI_TIE_OFF_MANAGER::~BSGI_TIE_OFF_MANAGER() = default;

size_t BSGI_TIE_OFF_MANAGER::get_num_rules() const { return m_tie_off_rules->size(); }

std::string BSGI_TIE_OFF_MANAGER::rules_to_text() const
{
    std::vector<const BSGI::TIE_OFFS_TIE_OFF_RULE *> rules;
    for (const auto &entry : *m_tie_off_rules)
        rules.push_back(&entry.second);
    // The map has no defined iteration order, so the sort is what makes dumps of the same rules
    // comparable. Block types are the map's keys, so no two compare equal.
    std::sort(rules.begin(), rules.end(),
              [](const auto *a, const auto *b) { return a->block_type() < b->block_type(); });
    BSGI::TIE_OFFS all;
    for (const BSGI::TIE_OFFS_TIE_OFF_RULE *rule : rules)
        *all.add_tie_off_rule() = *rule;
    std::string text;
    google::protobuf::TextFormat::PrintToString(all, &text);
    return text;
}

void BSGI_TIE_OFF_MANAGER::tie_off_node(BSG_NODE *node, BSG_RECIPE *recipe)
{
    BSGI_ASSERT(node);
    if (m_use_dvl_tie_off_manager)
    {
        // This manager has no data members, so a temporary one for each node loses nothing.
        BSGI_DVL_TIE_OFF_MANAGER dvl_manager;
        dvl_manager.tie_off_node(node, recipe);
        return;
    }
    // A node type without a rule still gets the CRF tie-offs. One with a rule gets them only if
    // the rule is marked peripheral, so adding a rule for a type can take them away.
    auto it = m_tie_off_rules->find(node->get_node_type());
    if (it == m_tie_off_rules->end())
    {
        tie_off_crf_ports(node, recipe);
        return;
    }
    const BSGI::TIE_OFFS_TIE_OFF_RULE &rule = it->second;
    if (rule.is_peripheral())
        tie_off_crf_ports(node, recipe);
    // Port entries run before vector entries, so where both set the same port directly, the
    // vector's value is the one that stays.
    for (const BSGI::TIE_OFFS_TIE_OFF_RULE_TIE_OFF_PORT &entry : rule.tie_off_port())
        apply_tie_off_port(node, entry);
    for (const BSGI::TIE_OFFS_TIE_OFF_RULE_TIE_OFF_VECTOR &entry : rule.tie_off_vector())
        apply_tie_off_vector(node, entry, recipe);
}

// ---- rule files

std::string BSGI_TIE_OFF_MANAGER::get_tie_off_rules_dir() const
{
    const DEV_DEVICE *device = BSGI_DEV_PROXY::get_instance().get_dev_device();
    BSGI_ASSERT(device);
    const DEV_DEVICE_ENUM device_enum = device->get_basic_info()->get_device_enum();
    DEV_DEVICE_ENUM base_device = DEV_PART_MANAGER::get().get_base_device_of(device_enum);
    // Zero means that the device has no base device, and its own name then selects the folder.
    if (base_device == 0)
        base_device = device_enum;
    std::string device_name = dstr_get_debug_string(base_device);
    gen_tolower(device_name);

    std::string dir;
    DEV_FAMILY_MANAGER::get().get_ddb_fullpath_of(BSGI_COMPILER_PROXY::get_instance()->get_base_family(), dir);
    static const std::string k_devinfo = "/devinfo/";
    const size_t at = dir.find(k_devinfo);
    // A data folder outside any "devinfo" tree has no unshipped copy: the
    // caller takes the empty answer for a missing folder.
    if (at == std::string::npos)
        return std::string();
    // A path "/data/devinfo/x/" becomes "/data/not_shipped/devinfo/x/". Only the first match is
    // replaced.
    dir.replace(at, k_devinfo.size(), "/not_shipped/devinfo/");
    // The subfolder is appended without a separator, so the data folder's path has to end in "/".
    return dir + "blockbench_tie_offs/" + device_name + "/";
}

void BSGI_TIE_OFF_MANAGER::load_tie_off_rules(const std::string &dir)
{
    if (dir.empty() || !FIO_FILE_SYSTEM::exists(dir))
        BSGI_INTERNAL_ERROR("Device not_shipped folder doesn't exist!");
    FIO_FIND_RECORD record;
    // The search answers names in sorted order, so rules of one block type
    // in several files merge in the same order on every run.
    const FIND_HANDLE search(FIO_FILE_SYSTEM::findfirst(dir + "/*.pb.txt", record));
    // A folder without rule files is accepted. The table then stays empty and nodes get just the
    // CRF tie-offs.
    if (search.get() == -1)
        return;
    do
    {
        const std::string path = dir + "/" + record.name;
        FIO_INPUT_FILE file;
        std::string text;
        if (!file.open(fio_get_unc_full_path(path), k_max_rule_file_bytes))
        {
            // A folder, pipe or device of a rule file's name is no rule
            // file (the opener refuses it without waiting for a writer).
            if (file.status() == FIO_INPUT_FILE::NOT_REGULAR)
            {
                bsgi_debug_print(MSG_D_LEVEL_2, "Skipping %s: not a regular file", path.c_str());
                // In a do-while loop, continue jumps to the condition, so findnext still runs and
                // the walk moves on to the next file.
                continue;
            }
            BSGI_INTERNAL_ERROR(file.error_text().c_str());
        }
        // A regular file that cannot be opened or read stops the load with an error, so rules are
        // not left out silently.
        if (!file.read_all(text))
            BSGI_INTERNAL_ERROR(file.error_text().c_str());
        std::istringstream is(text);
        parse_tie_off_rules_file(is, record.name);
    } while (FIO_FILE_SYSTEM::findnext(search.get(), record) == 0);
}

void BSGI_TIE_OFF_MANAGER::parse_tie_off_rules_file(std::istream &is, const std::string &file_name)
{
    BSGI::TIE_OFFS tie_offs;
    google::protobuf::io::IstreamInputStream input(&is);
    google::protobuf::TextFormat::Parser parser;
    RULE_FILE_ERRORS errors;
    // The parser keeps only a pointer to the collector, so errors has to outlive the Parse call.
    parser.RecordErrorsTo(&errors);
    if (!parser.Parse(&input, &tie_offs))
    {
        // The position is printed first, because the internal error that follows carries only the
        // file name.
        bsgi_debug_print(MSG_D_LEVEL_2, "%s:%s", file_name.c_str(), errors.first().c_str());
        MSG_INTERNAL_ERROR::report_varg("BSGI", __FILE__, __LINE__, "Failed to parse the tie_off_rules file %s!",
                                        file_name.c_str());
    }
    for (const BSGI::TIE_OFFS_TIE_OFF_RULE &rule : tie_offs.tie_off_rule())
    {
        // The first rule of a block type is stored whole, including its peripheral flag. Later
        // ones, from the same file or another, add only their entries, so a flag set just in a
        // later rule has no effect.
        auto it = m_tie_off_rules->find(rule.block_type());
        if (it == m_tie_off_rules->end())
            m_tie_off_rules->emplace(rule.block_type(), rule);
        else
            merge_tie_off_rule(&it->second, rule);
    }
}

void BSGI_TIE_OFF_MANAGER::merge_tie_off_rule(BSGI::TIE_OFFS_TIE_OFF_RULE *dst_rule,
                                              const BSGI::TIE_OFFS_TIE_OFF_RULE &src_rule)
{
    BSGI_ASSERT(dst_rule->block_type().compare(src_rule.block_type()) == 0);
    // Entries are appended without looking for duplicates, so a port named in both rules is
    // handled twice, in the order read.
    for (const BSGI::TIE_OFFS_TIE_OFF_RULE_TIE_OFF_PORT &entry : src_rule.tie_off_port())
        *dst_rule->add_tie_off_port() = entry;
    for (const BSGI::TIE_OFFS_TIE_OFF_RULE_TIE_OFF_VECTOR &entry : src_rule.tie_off_vector())
        *dst_rule->add_tie_off_vector() = entry;
}

void BSGI_TIE_OFF_MANAGER::apply_tie_off_port(BSG_NODE *node, const BSGI::TIE_OFFS_TIE_OFF_RULE_TIE_OFF_PORT &entry)
{
    const std::vector<BSG_PORT *> ports = node->lookup_ports(entry.port_name());
    // An unknown port name is only reported on the debug channel, and the node's other entries are
    // still applied.
    if (ports.empty())
    {
        bsgi_debug_print(MSG_D_LEVEL_2, "WARNING: Couldn't find port %s in node %s!", entry.port_name().c_str(),
                         node->get_node_type().c_str());
        return;
    }
    for (BSG_PORT *port : ports)
    {
        // A port that already has a net keeps it, and it also skips the separate-net mark below.
        if (port->get_net() != nullptr)
            continue;
        switch (entry.value())
        {
        case BSGI::TIE_OFFS_TIE_OFF_RULE::VCC: port->set_connection_type(BSG_PORT::VCC); break;
        case BSGI::TIE_OFFS_TIE_OFF_RULE::GND: port->set_connection_type(BSG_PORT::GND); break;
        case BSGI::TIE_OFFS_TIE_OFF_RULE::HI_Z: port->set_connection_type(BSG_PORT::HI_Z); break;
        case BSGI::TIE_OFFS_TIE_OFF_RULE::UNKNOWN_X: port->set_connection_type(BSG_PORT::UNKNOWN_X); break;
        default: BSGI_INTERNAL_ERROR("Unknown tie-off port value in tie-off rules file!");
        }
        if (entry.separate_net())
            mark_separate_net(port);
    }
}

void BSGI_TIE_OFF_MANAGER::apply_tie_off_vector(BSG_NODE *node,
                                                const BSGI::TIE_OFFS_TIE_OFF_RULE_TIE_OFF_VECTOR &entry,
                                                BSG_RECIPE *recipe)
{
    int32_t location = 0;
    // An entry for location 2 applies only to nodes whose name ends in '2'. Other nodes, and
    // nameless ones, are passed over without a message.
    if (!node_location(node, location) || location != entry.location())
        return;
    // 64-bit so that a range reaching INT32_MAX ends.
    for (int64_t bit = entry.initial_bit(); bit <= entry.last_bit(); ++bit)
    {
        BSG_PORT *port = node->lookup_port(entry.port_name(), {static_cast<int>(bit)});
        if (port == nullptr)
        {
            bsgi_debug_print(MSG_D_LEVEL_2, "WARNING: Couldn't find port %s with index %d in node %s!",
                             entry.port_name().c_str(), static_cast<int>(bit), node->get_node_type().c_str());
            continue;
        }
        // The value's lowest bit belongs to the first index of the range. With initial_bit 8 and
        // value 5 (binary 101), index 8 goes to VCC, 9 to GND and 10 to VCC. The remainder keeps
        // the shift below 32, so longer ranges repeat the pattern: index 40 uses bit 0 again.
        const unsigned shift = static_cast<unsigned>((bit - entry.initial_bit()) % 32);
        const BSG_PORT::CONNECTION_TYPE setting = ((entry.value() >> shift) & 1u) != 0 ? BSG_PORT::VCC : BSG_PORT::GND;
        // With override the tie becomes a recipe operation, so only this case needs a recipe.
        // Otherwise the setting goes on the port at once.
        if (entry.override())
        {
            BSGI_ASSERT(recipe);
            recipe->add_operation(BSG_TIE_OFF_CONNECTED_PORT_OP(port, setting));
        }
        else
            port->set_connection_type(setting);
        // The mark is put on the port here even when the tie itself waits in the recipe.
        if (entry.separate_net())
            mark_separate_net(port);
    }
}
