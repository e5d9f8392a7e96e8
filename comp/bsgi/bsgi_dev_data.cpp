// Borrowed bit nets: the in-memory lists, their archive file and the
// holder of the device-data tools.
#include "bsgi_dev_data.h"

#include <memory>
#include <stdexcept>

#include "bsgi_msg.h"
#include "pathkit/fio_input.h"

namespace
{
// The standard subscript failure of the lists.
template <typename T> const T &checked_at(const std::vector<T> &list, uint64_t index)
{
    if (index >= list.size())
        throw std::out_of_range("invalid vector<T> subscript");
    return list[static_cast<size_t>(index)];
}

// Bytes the stream takes at least per element: the "val" announcement (a
// 32-bit length and three letters) and the element's own smallest form.
constexpr size_t k_announce_bytes = 4 + 3;
constexpr size_t k_min_uid_bytes = k_announce_bytes + KSYM_MIN_STREAM_BYTES;
constexpr size_t k_min_port_bytes = k_announce_bytes + 4;
constexpr size_t k_index_bytes = 8;

// The largest borrowed-bit-nets file read: far above the nets of any
// device (a net takes 32 bytes).
constexpr uint64_t k_max_file_bytes = uint64_t(64) << 20;

// Why the opener of outside files refuses the archive's file of the name
// (a kind other than a regular file, a size beyond the bound), naming it;
// empty when the archive may read it (a missing file is the archive's to
// tell).
std::string borrowed_bit_nets_refusal(const std::string &filename)
{
    const std::string path = PDB_ARCHIVE(filename).segment_filename(PDB_DDB_SEG_BASE::extension(), "").fullpath();
    FIO_INPUT_FILE file;
    std::string bytes;
    if (!file.open(path, k_max_file_bytes))
        return file.status() == FIO_INPUT_FILE::NOT_FOUND ? std::string() : file.error_text();
    return file.read_all(bytes) ? std::string() : file.error_text();
}

void stream_index_list(PDB_SEGMENT &segment, const char *name, std::vector<uint64_t> &list)
{
    segment.member(name);
    uint64_t count = list.size();
    segment.count(count, k_index_bytes);
    segment.begin_collection();
    if (segment.is_reading())
        list.resize(static_cast<size_t>(count));
    segment.member("Val");
    segment.u64_block(list);
    segment.end_collection();
}
} // namespace

BSGI_BORROWED_BIT_NETS::BSGI_BORROWED_BIT_NETS(BSGI_BORROWED_BIT_NETS &&other) noexcept
    : m_uids(std::move(other.m_uids)), m_ports(std::move(other.m_ports)), m_borrowers(std::move(other.m_borrowers)),
      m_borrower_ports(std::move(other.m_borrower_ports)), m_lenders(std::move(other.m_lenders)),
      m_lender_ports(std::move(other.m_lender_ports)), m_frozen(other.m_frozen)
{
    other.m_uids.clear();
    other.m_ports.clear();
    other.m_borrowers.clear();
    other.m_borrower_ports.clear();
    other.m_lenders.clear();
    other.m_lender_ports.clear();
}

BSGI_BORROWED_BIT_NETS &BSGI_BORROWED_BIT_NETS::operator=(BSGI_BORROWED_BIT_NETS &&other) noexcept
{
    if (this != &other)
    {
        m_uids = std::move(other.m_uids);
        m_ports = std::move(other.m_ports);
        m_borrowers = std::move(other.m_borrowers);
        m_borrower_ports = std::move(other.m_borrower_ports);
        m_lenders = std::move(other.m_lenders);
        m_lender_ports = std::move(other.m_lender_ports);
        m_frozen = other.m_frozen;
        other.m_uids.clear();
        other.m_ports.clear();
        other.m_borrowers.clear();
        other.m_borrower_ports.clear();
        other.m_lenders.clear();
        other.m_lender_ports.clear();
    }
    return *this;
}

BSGI_BORROWED_BIT_NETS::~BSGI_BORROWED_BIT_NETS() = default;

void BSGI_BORROWED_BIT_NETS::add_uid(KSYM uid)
{
    BSGI_ASSERT(!m_frozen);
    m_uids.push_back(uid);
}

void BSGI_BORROWED_BIT_NETS::add_port(const std::string &port)
{
    BSGI_ASSERT(!m_frozen);
    m_ports.push_back(port);
}

void BSGI_BORROWED_BIT_NETS::add_net(uint64_t borrower_idx, uint64_t borrower_port_idx, uint64_t lender_idx,
                                     uint64_t lender_port_idx)
{
    BSGI_ASSERT(!m_frozen);
    BSGI_ASSERT(borrower_idx < m_uids.size());
    BSGI_ASSERT(borrower_port_idx < m_ports.size());
    BSGI_ASSERT(lender_idx < m_uids.size());
    BSGI_ASSERT(lender_port_idx < m_ports.size());
    m_borrowers.push_back(borrower_idx);
    m_borrower_ports.push_back(borrower_port_idx);
    m_lenders.push_back(lender_idx);
    m_lender_ports.push_back(lender_port_idx);
}

KSYM BSGI_BORROWED_BIT_NETS::get_uid(uint64_t index) const { return checked_at(m_uids, index); }
std::string BSGI_BORROWED_BIT_NETS::get_port(uint64_t index) const { return checked_at(m_ports, index); }
uint64_t BSGI_BORROWED_BIT_NETS::get_borrower(uint64_t net) const { return checked_at(m_borrowers, net); }
uint64_t BSGI_BORROWED_BIT_NETS::get_borrower_port(uint64_t net) const { return checked_at(m_borrower_ports, net); }
uint64_t BSGI_BORROWED_BIT_NETS::get_lender(uint64_t net) const { return checked_at(m_lenders, net); }
uint64_t BSGI_BORROWED_BIT_NETS::get_lender_port(uint64_t net) const { return checked_at(m_lender_ports, net); }

bool BSGI_BORROWED_BIT_NETS::is_consistent() const
{
    const size_t nets = m_lenders.size();
    if (m_borrowers.size() != nets || m_borrower_ports.size() != nets || m_lender_ports.size() != nets)
        return false;
    for (size_t k = 0; k < nets; ++k)
    {
        if (m_borrowers[k] >= m_uids.size() || m_lenders[k] >= m_uids.size() ||
            m_borrower_ports[k] >= m_ports.size() || m_lender_ports[k] >= m_ports.size())
            return false;
    }
    return true;
}

BSGI_BORROWED_BIT_NETS &BSGI_BORROWED_BIT_NETS::operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE> &segment)
{
    segment.begin_object(s_thunk);

    segment.member("m_uids");
    uint64_t count = m_uids.size();
    segment.count(count, k_min_uid_bytes);
    segment.begin_collection();
    if (segment.is_reading())
        m_uids.resize(static_cast<size_t>(count));
    for (KSYM &uid : m_uids)
    {
        segment.member("val");
        segment << uid;
    }
    segment.end_collection();

    segment.member("m_ports");
    count = m_ports.size();
    segment.count(count, k_min_port_bytes);
    segment.begin_collection();
    if (segment.is_reading())
        m_ports.resize(static_cast<size_t>(count));
    for (std::string &port : m_ports)
    {
        segment.member("val");
        segment.text(port);
    }
    segment.end_collection();

    stream_index_list(segment, "m_borrowers", m_borrowers);
    stream_index_list(segment, "m_borrower_ports", m_borrower_ports);
    stream_index_list(segment, "m_lenders", m_lenders);
    stream_index_list(segment, "m_lender_ports", m_lender_ports);
    segment.end_object();
    return *this;
}

void BSGI_BORROWED_BIT_NETS::serialize(PDB_SEGMENT &segment)
{
    // The class thunk streams this class through segments of the device
    // database's kind only.
    *this << static_cast<PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE> &>(segment);
}

void BSGI_BORROWED_BIT_NETS::write_to_file(const std::string &filename)
{
    BSGI_ASSERT(!m_frozen);
    BSGI_ASSERT(!filename.empty());
    m_frozen = true;
    bool done = false;
    try
    {
        PDB_ARCHIVE archive(filename);
        archive.open(PDB_ARCHIVE::WRITE);
        BSGI_BORROWED_BIT_NETS *self = this;
        pdb_write_ptr(
            archive, PDB_DDB_SEG_BASE::extension(), std::string(),
            [&](PDB_BASE_SEGMENT &segment) { segment.ptr("ptr", self, s_thunk.pointer_thunk()); }, 0, 7, 0);
        done = true;
        archive.close();
    }
    catch (const KORVANE_EXCEPTION &e)
    {
        if (!e.is_category(PDB_ERRC))
            throw;
        std::unique_ptr<MSG_E> msg(e.get_error()->make_msg());
        msg->post();
    }
    if (!done)
        MSG_INTERNAL_ERROR::report_varg("BSGI", __FILE__, __LINE__, "Could not write %s to disk", filename.c_str());
    bsgi_debug_print(MSG_D_LEVEL_2, "Successfully wrote %s to file", filename.c_str());
}

BSGI_BORROWED_BIT_NETS *BSGI_BORROWED_BIT_NETS::load_from_file(const std::string &filename, bool *error_posted)
{
    BSGI_ASSERT(!filename.empty());
    if (error_posted != nullptr)
        *error_posted = false;
    BSGI_BORROWED_BIT_NETS *nets = nullptr;
    bool done = false;
    // A folder, pipe or device at the file's name, or a file beyond the
    // bound, is refused before the archive reads it: no borrowed bit nets.
    const std::string refusal = borrowed_bit_nets_refusal(filename);
    if (!refusal.empty())
    {
        bsgi_debug_print(MSG_D_LEVEL_2, "%s", refusal.c_str());
        bsgi_debug_print(MSG_D_LEVEL_2, "Could not read %s", filename.c_str());
        return nullptr;
    }
    try
    {
        PDB_ARCHIVE archive(filename);
        try
        {
            archive.open(PDB_ARCHIVE::READ);
            pdb_read_ptr(archive, PDB_DDB_SEG_BASE::extension(), std::string(),
                         [&](PDB_BASE_SEGMENT &segment) { segment.ptr("ptr", nets, s_thunk.pointer_thunk()); });
            archive.close();
            done = true;
        }
        catch (const KORVANE_EXCEPTION &e)
        {
            // A file that cannot be opened is a device without borrowed
            // bits: no message.
            if (!e.is_category(PDB_INVALID_PATH_ERRC))
                throw;
        }
    }
    catch (const KORVANE_EXCEPTION &e)
    {
        if (!e.is_category(PDB_ERRC))
            throw;
        std::unique_ptr<MSG_E> msg(e.get_error()->make_msg());
        msg->post();
        if (error_posted != nullptr)
            *error_posted = true;
    }
    // The file comes from outside: lists that do not fit together are no
    // borrowed bit nets, and the caller must never index past them.
    if (done && nets != nullptr && !nets->is_consistent())
        done = false;
    if (!done)
    {
        bsgi_debug_print(MSG_D_LEVEL_2, "Could not read %s", filename.c_str());
        delete nets;
        return nullptr;
    }
    bsgi_debug_print(MSG_D_LEVEL_2, "Successfully read %s", filename.c_str());
    if (nets != nullptr)
        nets->m_frozen = true;
    return nets;
}

// ---- holder

BSGI_BORROWED_BIT_NETS *BSGI_DEV_DATA_SINGLETON::s_bb_nets = nullptr;

void BSGI_DEV_DATA_SINGLETON::create_borrowed_bit_nets()
{
    BSGI_ASSERT(s_bb_nets == nullptr);
    s_bb_nets = new BSGI_BORROWED_BIT_NETS();
}

void BSGI_DEV_DATA_SINGLETON::set_borrowed_bit_nets(BSGI_BORROWED_BIT_NETS *nets)
{
    BSGI_ASSERT(s_bb_nets == nullptr);
    s_bb_nets = nets;
}

void BSGI_DEV_DATA_SINGLETON::destroy_borrowed_bit_nets()
{
    BSGI_ASSERT(s_bb_nets != nullptr);
    delete s_bb_nets;
    s_bb_nets = nullptr;
}
