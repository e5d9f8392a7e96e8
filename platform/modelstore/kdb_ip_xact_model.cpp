// The IP-XACT description model.
#include "modelstore/kdb_ip_xact_model.h"

#include <sstream>
#include <stdexcept>

// The search is linear, so entries keep their order and duplicates stay; only the first match is
// reachable here. The returned reference points into the vector, so a later append can leave it
// dangling.
std::string &KDB_IP_XACT_PARAMETERS::operator[](const std::string &name)
{
    for (ENTRY &e : m_entries)
        if (e.first == name)
            return e.second;
    m_entries.emplace_back(name, std::string());
    return m_entries.back().second;
}

const std::string &KDB_IP_XACT_PARAMETERS::at(const std::string &name) const
{
    for (const ENTRY &e : m_entries)
        if (e.first == name)
            return e.second;
    throw std::out_of_range("no IP-XACT parameter \"" + name + "\"");
}

// Takes ownership of the pointer, which must come from new and must not be deleted by the caller.
// m_description is therefore set from the start, and the other methods dereference it unchecked.
KDB_IP_XACT_MODEL::KDB_IP_XACT_MODEL(KDB_IP_XACT_DESCRIPTION *description)
    : m_description(description ? description : new KDB_IP_XACT_DESCRIPTION)
{
}

bool KDB_IP_XACT_MODEL::write_bytes(std::string &out) const
{
    const KDB_VLNV &v = m_description->vlnv;
    std::string s = "ipxact " + std::to_string(m_description->parameters.size()) + "\n";
    // Lengths count bytes, so a text may hold spaces or line feeds without escaping.
    for (const std::string *part : {&v.vendor, &v.library, &v.name, &v.version})
        s += std::to_string(part->size()) + "\n" + *part + "\n";
    // A parameter Version with value 26.1.0 becomes "7 6", a line feed, "Version26.1.0" and a line
    // feed.
    for (const auto &[name, value] : m_description->parameters)
        s += std::to_string(name.size()) + " " + std::to_string(value.size()) + "\n" + name + value + "\n";
    out = std::move(s);
    return true;
}

bool KDB_IP_XACT_MODEL::read_bytes(const std::string &in)
{
    std::istringstream is(in);
    std::string key;
    size_t count = 0;
    if (!(is >> key >> count) || key != "ipxact" || count > in.size() || is.get() != '\n')
        return false;
    // Filled aside, so input that fails halfway leaves the model's current description untouched.
    auto description = std::make_unique<KDB_IP_XACT_DESCRIPTION>();
    KDB_VLNV &v = description->vlnv;
    for (std::string *part : {&v.vendor, &v.library, &v.name, &v.version})
    {
        size_t size = 0;
        // Extraction into an unsigned type accepts a minus sign and wraps the number, hence the
        // peek. The length is held against the whole input before resize, so a huge one allocates
        // nothing.
        if (is.peek() == '-' || !(is >> size) || size > in.size() || is.get() != '\n')
            return false;
        part->resize(size);
        if (!is.read(part->data(), static_cast<std::streamsize>(size)) || is.get() != '\n')
            return false;
    }
    for (size_t i = 0; i < count; ++i)
    {
        size_t name_size = 0;
        size_t value_size = 0;
        if (is.peek() == '-' || !(is >> name_size) || is.peek() != ' ' || !(is >> value_size) || is.get() != '\n' ||
            name_size > in.size() || value_size > in.size())
            return false;
        std::string name(name_size, '\0');
        std::string value(value_size, '\0');
        if (!is.read(name.data(), static_cast<std::streamsize>(name_size)) ||
            !is.read(value.data(), static_cast<std::streamsize>(value_size)) || is.get() != '\n')
            return false;
        description->parameters.add(std::move(name), std::move(value));
    }
    // Nothing may follow the last parameter.
    if (is.peek() != std::char_traits<char>::eof())
        return false;
    // Frees the previous description, so references taken earlier from get_description end here.
    m_description = std::move(description);
    return true;
}
