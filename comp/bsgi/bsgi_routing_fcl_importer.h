#pragma once
// Routing mode's last pass: each block of the block set gets a net for
// every configuration bit it borrows from another block of the set, from
// the device's borrowed-bit-nets file. The file is loaded once per device
// by the first block that asks.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "korvane_export.h"

class BSG_NETLIST;
class BSG_RECIPE;
class BSGI_BORROWED_BIT_NETS;
class BSGI_ICD_BLOCK_INSTANCE;
namespace PB
{
class BorrowedBitNet;
}

class BSGI_API BSGI_ROUTING_FCL_PROCESSOR
{
public:
    // Loads the borrowed-bit-nets file of the current device; a file there
    // that the archive refuses has its error posted and marks the processor
    // refused (file_refused()).
    BSGI_ROUTING_FCL_PROCESSOR();
    virtual ~BSGI_ROUTING_FCL_PROCESSOR();
    BSGI_ROUTING_FCL_PROCESSOR(const BSGI_ROUTING_FCL_PROCESSOR &) = delete;
    BSGI_ROUTING_FCL_PROCESSOR &operator=(const BSGI_ROUTING_FCL_PROCESSOR &) = delete;

    // Adds to the recipe a net for each borrowed bit of the block whose
    // lender is a block of the block mapper. Makes the process's processor
    // on first use. False, adding nothing, when the device's file was
    // refused (its error is posted): the import must not go on as for a
    // device without borrowed bits.
    static bool import_block(BSG_NETLIST *netlist, BSG_RECIPE *recipe, const BSGI_ICD_BLOCK_INSTANCE &block);
    // Drops the process's processor (a part switch): the next import loads
    // the file of the device current then.
    static void reset_instance();
    static BSGI_ROUTING_FCL_PROCESSOR *get_instance() { return s_routing_fcl_processor; }

    // ("<uid>:<borrower port>", "<lender uid>:<lender port>") per borrowed
    // bit of the block, in ascending borrower-port index.
    std::vector<std::pair<std::string, std::string>> get_borrowed_connections(const std::string &uid) const;
    void create_net(BSG_NETLIST *netlist, BSG_RECIPE *recipe, const std::string &borrower,
                    const std::string &lender) const;
    bool has_borrowed_bit_nets() const { return m_has_borrowed_bit_nets; }
    bool file_refused() const { return m_file_refused; }

    // "<unshipped data>/devinfo/<process folder>/blockbench_fcd/<device>/
    // ddb_bsgi_borrowed_bit_nets" of the current device.
    static std::string get_borrowed_bit_nets_path();

private:
    void build_maps();

    // A two-way map between texts and file indexes; a text keeps its first
    // index.
    struct NAME_INDEX
    {
        std::map<std::string, uint64_t> left;
        std::map<uint64_t, std::string> right;
        void insert(const std::string &text, uint64_t index)
        {
            if (left.emplace(text, index).second)
                right.emplace(index, text);
        }
    };
    struct BORROWER
    {
        uint64_t uid_index = 0;
        // Borrower port index -> (lender uid index, lender port index).
        std::map<uint64_t, std::pair<uint64_t, uint64_t>> ports;
    };

    bool m_has_borrowed_bit_nets = false;
    bool m_file_refused = false;
    std::unique_ptr<BSGI_BORROWED_BIT_NETS> m_borrowed_bit_nets;
    NAME_INDEX m_block_uids;
    NAME_INDEX m_port_names;
    std::vector<std::unique_ptr<BORROWER>> m_borrower_nets;
    // The message form of the same data, held for the tools that want it.
    std::unique_ptr<PB::BorrowedBitNet> m_pb_borrowed_bit_nets;

    static BSGI_ROUTING_FCL_PROCESSOR *s_routing_fcl_processor;
};
