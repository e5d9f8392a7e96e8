#pragma once
// The borrowed bit nets of a device: block ports that take a configuration
// bit from a port of another block. The device data holds them in an
// archive file (write_to_file / load_from_file); tools that build the
// device data keep one set in BSGI_DEV_DATA_SINGLETON.
#include <cstdint>
#include <string>
#include <vector>

#include "interner/interner.h"
#include "korvane_export.h"
#include "serialarchive/serialarchive.h"

class BSGI_API BSGI_BORROWED_BIT_NETS : public PDB_VIRTUAL_OBJECT
{
public:
    BSGI_BORROWED_BIT_NETS() = default;
    BSGI_BORROWED_BIT_NETS(const BSGI_BORROWED_BIT_NETS &other) = default;
    BSGI_BORROWED_BIT_NETS &operator=(const BSGI_BORROWED_BIT_NETS &other) = default;
    BSGI_BORROWED_BIT_NETS(BSGI_BORROWED_BIT_NETS &&other) noexcept;
    BSGI_BORROWED_BIT_NETS &operator=(BSGI_BORROWED_BIT_NETS &&other) noexcept;
    ~BSGI_BORROWED_BIT_NETS() override;

    // Additions; each is refused (internal error) once the object is frozen,
    // and add_net checks its indexes against the lists.
    void add_uid(KSYM uid);
    void add_port(const std::string &port);
    void add_net(uint64_t borrower_idx, uint64_t borrower_port_idx, uint64_t lender_idx, uint64_t lender_port_idx);

    uint64_t get_num_uids() const { return m_uids.size(); }
    uint64_t get_num_ports() const { return m_ports.size(); }
    uint64_t get_num_nets() const { return m_lenders.size(); }
    // An index outside its list throws std::out_of_range.
    KSYM get_uid(uint64_t index) const;
    std::string get_port(uint64_t index) const;
    uint64_t get_borrower(uint64_t net) const;
    uint64_t get_borrower_port(uint64_t net) const;
    uint64_t get_lender(uint64_t net) const;
    uint64_t get_lender_port(uint64_t net) const;
    bool is_frozen() const { return m_frozen; }

    // A new object (the caller owns it) read from the file; null, with the
    // debug line "Could not read <name>", for a file that is missing,
    // unreadable or whose contents break the object's invariants, and for a
    // file that is no regular file or is larger than 64 MiB (after a debug
    // line of the refusal, naming the file). A file the archive refuses
    // posts the archive's error first; error_posted (when given) tells so.
    static BSGI_BORROWED_BIT_NETS *load_from_file(const std::string &filename, bool *error_posted = nullptr);
    // Freezes the object and writes it; a failed write is an internal error.
    void write_to_file(const std::string &filename);

    BSGI_BORROWED_BIT_NETS &operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE> &segment);
    void serialize(PDB_SEGMENT &segment) override;
    static const PDB_CLASS_THUNK_BASE &pdb_thunk() { return s_thunk; }
    const PDB_VIRTUAL_THUNK_INFO &pdb_thunk_info() const override { return s_thunk.info(); }
    const void *pdb_this_ptr() const override { return this; }

    // Both objects hold the same six lists (the frozen flag is not stored).
    bool operator==(const BSGI_BORROWED_BIT_NETS &o) const
    {
        return m_uids == o.m_uids && m_ports == o.m_ports && m_borrowers == o.m_borrowers &&
               m_borrower_ports == o.m_borrower_ports && m_lenders == o.m_lenders &&
               m_lender_ports == o.m_lender_ports;
    }
    // The four index lists have one length and every index points into its
    // list (what a file from outside must show before it is used).
    bool is_consistent() const;

    static const PDB_CLASS_THUNK<BSGI_BORROWED_BIT_NETS> s_thunk;
    static constexpr uint32_t k_class_id = 74847072;

private:
    std::vector<KSYM> m_uids;
    std::vector<std::string> m_ports;
    std::vector<uint64_t> m_borrowers;
    std::vector<uint64_t> m_borrower_ports;
    std::vector<uint64_t> m_lenders;
    std::vector<uint64_t> m_lender_ports;
    bool m_frozen = false;
};

// The one set of borrowed bit nets that a device-data tool builds.
class BSGI_API BSGI_DEV_DATA_SINGLETON
{
public:
    BSGI_DEV_DATA_SINGLETON &operator=(const BSGI_DEV_DATA_SINGLETON &) { return *this; }
    BSGI_DEV_DATA_SINGLETON &operator=(BSGI_DEV_DATA_SINGLETON &&) noexcept { return *this; }

    static void create_borrowed_bit_nets();
    // Takes ownership.
    static void set_borrowed_bit_nets(BSGI_BORROWED_BIT_NETS *nets);
    static BSGI_BORROWED_BIT_NETS *get_borrowed_bit_nets() { return s_bb_nets; }
    static void destroy_borrowed_bit_nets();

private:
    static BSGI_BORROWED_BIT_NETS *s_bb_nets;
};
