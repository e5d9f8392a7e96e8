// Borrowed-bit nets of routing mode.
#include "bsgi_routing_fcl_importer.h"

#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "blockgraph/blockgraph.h"
#include "borrowedbitnet.pb.h"
#include "bsgi_cdb_block_mapper.h"
#include "bsgi_dev_data.h"
#include "bsgi_dygr_proxy.h"
#include "bsgi_msg.h"
#include "partcatalog/dev_device.h"
#include "partcatalog/partcatalog.h"
#include "partnames/partnames.h"
#include "runtimeinfo/gen_data_paths.h"
#include "runtimeinfo/runtimeinfo.h"

namespace
{
// The process-node folder of the device data per family.
const std::map<int, std::string> l_family_to_string_map = {
    {DEV_FAMILY_PELLISH, "14nm"},
    {DEV_FAMILY_SARNDEL, "10nm"},
};
} // namespace

// Owns the one processor through a raw pointer: import_block() makes it on first use and
// reset_instance() deletes it. It is null before the first import and again after a reset.
BSGI_ROUTING_FCL_PROCESSOR *BSGI_ROUTING_FCL_PROCESSOR::s_routing_fcl_processor = nullptr;

// Joins the family's process folder and the lower-case name of the base device under the unshipped
// data root. A DEV_FAMILY_SARNDEL part, for instance, takes its file from below
// devinfo/10nm/blockbench_fcd.
std::string BSGI_ROUTING_FCL_PROCESSOR::get_borrowed_bit_nets_path()
{
    const DEV_DEVICE *device = BSGI_DEV_PROXY::get_instance().get_dev_device();
    BSGI_ASSERT(device);
    const DEV_FAMILY_ENUM family = device->get_basic_info()->get_family_enum();
    const DEV_DEVICE_ENUM device_enum = device->get_basic_info()->get_device_enum();
    const auto family_it = l_family_to_string_map.find(family);
    // A family without an entry in the table stops here, because the iterator is dereferenced for
    // the path below. A new family needs its folder in the table first.
    if (family_it == l_family_to_string_map.end())
        BSGI_INTERNAL_ERROR("l_family_to_string_map.find( family ) != l_family_to_string_map.end()");
    DEV_DEVICE_ENUM base_device = DEV_PART_MANAGER::get().get_base_device_of(device_enum);
    // Zero means that the part manager names no base device, so the device counts as its own base.
    // Devices with a common base share one folder and so one file.
    if (base_device == 0)
        base_device = device_enum;
    std::string device_name = dstr_get_debug_string(base_device);
    gen_tolower(device_name);
    std::filesystem::path path(gen_get_unshipped_data_fullpath());
    for (const std::string &component :
         {std::string("devinfo"), family_it->second, std::string("blockbench_fcd"), device_name,
          std::string("ddb_bsgi_borrowed_bit_nets")})
    {
        // Appending an empty component to a filesystem path would only add a trailing separator,
        // so it is left out.
        if (!component.empty())
            path /= component;
    }
    return path.string();
}

BSGI_ROUTING_FCL_PROCESSOR::BSGI_ROUTING_FCL_PROCESSOR()
{
    const std::string path = get_borrowed_bit_nets_path();
    std::ostringstream line;
    // The escape character is '&' instead of the default backslash, so a path with backslashes
    // prints as it is, while a quote or '&' inside it gets an '&' in front.
    line << "Loading borrowed bit nets file: " << std::quoted(path, '"', '&') << "\n";
    std::cout << line.str() << std::flush;
    // The loader returns an owned object or null and reports through the flag whether the file was
    // refused. Null with the flag clear means no usable file, which gives only a warning below;
    // null with the flag set makes import_block() fail.
    m_borrowed_bit_nets.reset(BSGI_BORROWED_BIT_NETS::load_from_file(path, &m_file_refused));
    m_pb_borrowed_bit_nets = std::make_unique<PB::BorrowedBitNet>();
    if (m_borrowed_bit_nets != nullptr)
    {
        m_has_borrowed_bit_nets = true;
        build_maps();
    }
    else if (!m_file_refused)
    {
        m_has_borrowed_bit_nets = false;
        BSGI_HACK_WARNING_ONCE(
            "Couldn't load borrowed bit nets file! Either device doesn't have borrowed bit or file is missing!");
    }
}

BSGI_ROUTING_FCL_PROCESSOR::~BSGI_ROUTING_FCL_PROCESSOR()
{
    // Only the registered processor clears the pointer; one constructed elsewhere leaves it alone
    // when it dies.
    if (s_routing_fcl_processor == this)
        s_routing_fcl_processor = nullptr;
}

void BSGI_ROUTING_FCL_PROCESSOR::reset_instance()
{
    // The pointer is cleared before the delete, so get_instance() already gives null while the
    // destructor runs.
    BSGI_ROUTING_FCL_PROCESSOR *processor = s_routing_fcl_processor;
    s_routing_fcl_processor = nullptr;
    delete processor;
}

// Turns the file's index-based arrays into lookups by text and by borrower. Needs
// m_borrowed_bit_nets to be loaded.
void BSGI_ROUTING_FCL_PROCESSOR::build_maps()
{
    const BSGI_BORROWED_BIT_NETS &nets = *m_borrowed_bit_nets;
    for (uint64_t i = 0; i < nets.get_num_uids(); ++i)
        m_block_uids.insert(nets.get_uid(i).cname(), i);
    for (uint64_t j = 0; j < nets.get_num_ports(); ++j)
        m_port_names.insert(nets.get_port(j), j);
    // The vector is indexed by uid index and keeps null for a block that borrows nothing, which
    // get_borrowed_connections() relies on.
    m_borrower_nets.clear();
    m_borrower_nets.resize(static_cast<size_t>(nets.get_num_uids()));
    for (uint64_t k = 0; k < nets.get_num_nets(); ++k)
    {
        const uint64_t b = nets.get_borrower(k);
        BSGI_ASSERT(b < m_borrower_nets.size());
        std::unique_ptr<BORROWER> &entry = m_borrower_nets[static_cast<size_t>(b)];
        if (entry == nullptr)
        {
            entry = std::make_unique<BORROWER>();
            entry->uid_index = b;
        }
        // Of several nets of one borrower port the first counts.
        entry->ports.emplace(nets.get_borrower_port(k), std::make_pair(nets.get_lender(k), nets.get_lender_port(k)));
    }
}

// Resolves uid to its index, then turns each stored index back into text. If "A" borrows at port 7
// from port 9 of block 4, the pair is "A:" plus the text of port 7, and the uid of block 4, ":"
// and the text of port 9. An unknown uid, or one that borrows nothing, gives an empty list.
std::vector<std::pair<std::string, std::string>>
BSGI_ROUTING_FCL_PROCESSOR::get_borrowed_connections(const std::string &uid) const
{
    std::vector<std::pair<std::string, std::string>> connections;
    if (!m_has_borrowed_bit_nets)
        return connections;
    const auto uid_it = m_block_uids.left.find(uid);
    if (uid_it == m_block_uids.left.end())
        return connections;
    const BORROWER *entry = m_borrower_nets.at(static_cast<size_t>(uid_it->second)).get();
    if (entry == nullptr)
        return connections;
    for (const auto &[borrower_port, lender] : entry->ports)
    {
        const auto borrow_port_it = m_port_names.right.find(borrower_port);
        BSGI_ASSERT(borrow_port_it != m_port_names.right.end());
        const auto lend_block_it = m_block_uids.right.find(lender.first);
        BSGI_ASSERT(lend_block_it != m_block_uids.right.end());
        const auto lend_port_it = m_port_names.right.find(lender.second);
        BSGI_ASSERT(lend_port_it != m_port_names.right.end());
        connections.emplace_back(uid + ":" + borrow_port_it->second,
                                 lend_block_it->second + ":" + lend_port_it->second);
    }
    return connections;
}

bool BSGI_ROUTING_FCL_PROCESSOR::import_block(BSG_NETLIST *netlist, BSG_RECIPE *recipe,
                                              const BSGI_ICD_BLOCK_INSTANCE &block)
{
    if (s_routing_fcl_processor == nullptr)
        s_routing_fcl_processor = new BSGI_ROUTING_FCL_PROCESSOR();
    // Tested on every call, not just the one that loads, so that each later block fails too while
    // the refused processor is in place.
    if (s_routing_fcl_processor->file_refused())
        return false;
    for (const auto &[borrower, lender] : s_routing_fcl_processor->get_borrowed_connections(block.get_uid()))
    {
        // The lender's uid is the text before the first colon: "U1:P" gives "U1". Only the lender
        // is tested against the block mapper; the caller answers for the borrower's block.
        const std::string lender_uid = lender.substr(0, lender.find(':'));
        if (BSGI_CDB_BLOCK_MAPPER::get_instance()->has_block(BSGI_ICD_BLOCK_INSTANCE(lender_uid)))
            s_routing_fcl_processor->create_net(netlist, recipe, borrower, lender);
    }
    return true;
}

void BSGI_ROUTING_FCL_PROCESSOR::create_net(BSG_NETLIST *netlist, BSG_RECIPE *recipe, const std::string &borrower,
                                            const std::string &lender) const
{
    // Both ends are looked up by text in the netlist, so the ports of both blocks must exist by
    // now. The borrower goes first into the net operation.
    const BSG_PORT *borrower_port = BSGI_ICD_INSTANCE_PORT(borrower).lookup_bsg_port(*netlist);
    const BSG_PORT *lender_port = BSGI_ICD_INSTANCE_PORT(lender).lookup_bsg_port(*netlist);
    if (borrower_port == nullptr)
        MSG_INTERNAL_ERROR::report_varg("BSGI", __FILE__, __LINE__, "Failed to find FCL port: %s!", borrower.c_str());
    if (lender_port == nullptr)
        MSG_INTERNAL_ERROR::report_varg("BSGI", __FILE__, __LINE__, "Failed to find FCL port: %s!", lender.c_str());
    recipe->add_operation(BSG_CREATE_NET_OP({borrower_port, lender_port}));
}
