/*
 * Builds gate netlists, turns them into text and back, and loads, links and saves the
 * reconstruction database. A netlist owns its nodes by slot and a node owns its terminals, so the
 * raw pointers handed out last as long as their owners. Reading builds a fresh netlist and swaps
 * it in at the end, so a failed read leaves the old one in place. For the reconstruction database
 * the order is load_elab_db, link_elab_dbs, then save_elab_hdb, all working on the same DB.
 */
#include "synthnetlist/synthnetlist.h"

#include <sstream>

#include "instancetree/instancetree.h"
#include "elementnames/elementnames.h"

KSYM CDB_SGATE_ITERM::get_port_symbol() const
{
    return dsym_enum_to_symbol(DSYM_DB_INPUT_PORT_TYPE, m_port_type);
}

KSYM CDB_SGATE_OTERM::get_port_symbol() const
{
    return dsym_enum_to_symbol(DSYM_DB_OUTPUT_PORT_TYPE, m_port_type);
}

CDB_SGATE_ITERM *CDB_SGATE_NODE::add_iterm(int port_type)
{
    // The size before the append becomes the terminal's index, so indexes run from 0 without gaps.
    // Plain new is used because the constructor is private and make_unique could not call it.
    m_iterms.emplace_back(new CDB_SGATE_ITERM(this, port_type, static_cast<int>(m_iterms.size())));
    return m_iterms.back().get();
}

CDB_SGATE_OTERM *CDB_SGATE_NODE::add_oterm(int port_type)
{
    m_oterms.emplace_back(new CDB_SGATE_OTERM(this, port_type, static_cast<int>(m_oterms.size())));
    return m_oterms.back().get();
}

CDB_SGATE_NODE *CDB_SGATE_NETLIST::add_node(const std::string &name, HDB_INSTANCE_NAME *iname, int inputs,
                                            int outputs)
{
    // Empty slots count in the size, so the id of a removed node is not given out again.
    m_nodes.emplace_back(new CDB_SGATE_NODE(static_cast<uint32_t>(m_nodes.size()), name));
    CDB_SGATE_NODE *node = m_nodes.back().get();
    node->set_instance_name(iname);
    for (int i = 0; i < inputs; ++i)
        node->add_iterm();
    for (int i = 0; i < outputs; ++i)
        node->add_oterm();
    return node;
}

bool CDB_SGATE_NETLIST::remove_node(uint32_t id)
{
    if (get_node(id) == nullptr)
        return false;
    // The slot stays, which keeps later ids equal to their positions. Pointers to the node and its
    // terminals are invalid from here on.
    m_nodes[id].reset();
    return true;
}

std::vector<CDB_SGATE_NODE *> CDB_SGATE_NETLIST::nodes() const
{
    std::vector<CDB_SGATE_NODE *> out;
    out.reserve(m_nodes.size());
    for (const auto &n : m_nodes)
        if (n)
            out.push_back(n.get());
    return out;
}

// Stores the terminal counts and names; instance names, type names and port types are not part of
// the text.
bool CDB_SGATE_NETLIST::write_bytes(std::string &out) const
{
    std::ostringstream os;
    os << "sgates " << m_nodes.size() << "\n";
    for (const auto &n : m_nodes)
    {
        if (!n)
            os << "-\n";
        else
            os << n->num_iterms() << ' ' << n->num_oterms() << ' ' << n->get_name().size() << ' ' << n->get_name()
               << "\n";
    }
    out = os.str();
    return true;
}

bool CDB_SGATE_NETLIST::read_bytes(const std::string &in)
{
    std::istringstream is(in);
    std::string word;
    long long slots = -1;
    if (!(is >> word >> slots) || word != "sgates" || slots < 0)
        return false;
    std::vector<std::unique_ptr<CDB_SGATE_NODE>> nodes;
    for (long long i = 0; i < slots; ++i)
    {
        if (!(is >> word))
            return false;
        // The first word is read as text because it may be the "-" of an empty slot; otherwise it
        // is parsed as the input count.
        if (word == "-")
        {
            nodes.emplace_back();
            continue;
        }
        long long inputs = -1, outputs = -1, length = -1;
        std::istringstream first(word);
        // The length is held to the size of the whole input before the name is allocated. The
        // get() takes exactly one space, so spaces that belong to the name are kept.
        if (!(first >> inputs) || !(is >> outputs >> length) || inputs < 0 || outputs < 0 || length < 0 ||
            inputs > 1 << 20 || outputs > 1 << 20 || static_cast<size_t>(length) > in.size() || is.get() != ' ')
            return false;
        std::string name(static_cast<size_t>(length), '\0');
        is.read(name.data(), length);
        if (is.gcount() != length)
            return false;
        nodes.emplace_back(new CDB_SGATE_NODE(static_cast<uint32_t>(i), name));
        for (long long k = 0; k < inputs; ++k)
            nodes.back()->add_iterm();
        for (long long k = 0; k < outputs; ++k)
            nodes.back()->add_oterm();
    }
    // Line ends after the last slot are skipped, but any further word makes the read fail.
    if (is >> word)
        return false;
    m_nodes = std::move(nodes);
    return true;
}

bool CDB_SGATE_KDB_MODEL::write_bytes(std::string &out) const
{
    if (!m_netlist)
        return false;
    return m_netlist->write_bytes(out);
}

bool CDB_SGATE_KDB_MODEL::read_bytes(const std::string &in)
{
    auto netlist = std::make_unique<CDB_SGATE_NETLIST>();
    if (!netlist->read_bytes(in))
        return false;
    m_netlist = std::move(netlist);
    return true;
}

// These are defined here because the header only declares HDB_MODEL, and destroying its unique_ptr
// needs the full type.
CDB_SGATE_RECONSTRUCT::DB::DB() = default;
CDB_SGATE_RECONSTRUCT::DB::~DB() = default;
CDB_SGATE_RECONSTRUCT::DB::DB(DB &&) noexcept = default;
CDB_SGATE_RECONSTRUCT::DB &CDB_SGATE_RECONSTRUCT::DB::operator=(DB &&) noexcept = default;

CDB_SGATE_RECONSTRUCT::DB CDB_SGATE_RECONSTRUCT::load_elab_db(KDB_SERVICE &service, const KDB_PATH &state_path)
{
    DB db;
    db.state_path = service.complete_path(state_path, 5);
    // The kept path names no model; each user copies it and fills in the model type it wants.
    db.state_path.set_model_name("");
    KDB_PATH path = db.state_path;
    path.set_model_name(CDB_SGATE_RECONSTRUCT_ENTRY_KDB_MODEL::s_model_type_string);
    if (service.model_exists(path))
        db.entry.reset(service.read_model(path));
    path.set_model_name(CDB_SGATE_RECONSTRUCT_HDB_INFO_KDB_MODEL::s_model_type_string);
    if (service.model_exists(path))
        db.hdb_info.reset(service.read_model(path));
    return db;
}

HDB_MODEL *CDB_SGATE_RECONSTRUCT::link_elab_dbs(HDB_MODEL_LINKER *, DB &db)
{
    // The cast gives null for a missing model as well as for one that does not hold bytes, so one
    // check covers both.
    auto *info = dynamic_cast<KDB_BYTES_CONTENT *>(db.hdb_info.get());
    if (info == nullptr)
        return nullptr;
    auto names = std::make_unique<HDB_MODEL>();
    if (!names->read_bytes(info->get_bytes()) || names->get_namespace() == nullptr)
        return nullptr;
    // The DB owns the names and the caller gets a plain pointer; linking the same DB again
    // destroys the earlier names.
    db.names = std::move(names);
    return db.names.get();
}

bool CDB_SGATE_RECONSTRUCT::save_elab_hdb(KDB_SERVICE &service, DB &db)
{
    auto *info = dynamic_cast<KDB_BYTES_CONTENT *>(db.hdb_info.get());
    std::string bytes;
    if (info == nullptr || db.names == nullptr || !db.names->write_bytes(bytes))
        return false;
    // The model in memory takes the new bytes before the store, so it keeps them even if
    // write_model fails.
    info->set_bytes(bytes);
    KDB_PATH path = db.state_path;
    path.set_model_name(CDB_SGATE_RECONSTRUCT_HDB_INFO_KDB_MODEL::s_model_type_string);
    return service.write_model(*info, path);
}
