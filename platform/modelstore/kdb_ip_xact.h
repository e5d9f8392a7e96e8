#pragma once
// IP-XACT component documents (IEEE 1685-2022): the component the suite's
// metadata writers fill, its document text, the writer and reader of such
// documents, and a check of a document against the standard's schema.
//
// A document holds the component's identifier (vendor, library, name,
// version) and, when there are any, its parameters in order, each a name and
// a value:
//   <ipxact:component xmlns:ipxact="http://www.accellera.org/XMLSchema/IPXACT/1685-2022" ...>
//     <ipxact:vendor>user</ipxact:vendor> ... <ipxact:version>1.0</ipxact:version>
//     <ipxact:parameters>
//       <ipxact:parameter><ipxact:name>Version</ipxact:name><ipxact:value>26.1.0</ipxact:value></ipxact:parameter>
//     </ipxact:parameters>
//   </ipxact:component>
// Texts are written as UTF-8 with "&", "<" and ">" escaped and a carriage
// return as a character reference; a byte sequence that is not UTF-8, and a
// character that XML cannot carry (control characters other than tab, line
// feed and carriage return, U+FFFE, U+FFFF), become U+FFFD. The identifier
// fields are written in the schema's name forms: a character those forms
// refuse becomes "_", and a vendor or library that cannot start a name (or is
// empty) gets a leading "_".
#include <cstdint>
#include <string>

#include "modelstore/kdb_ip_xact_model.h"
#include "modelstore/modelstore.h"

// One parameter: a name and a value.
class KDB_IP_XACT_PARAMETER
{
public:
    KDB_IP_XACT_PARAMETER(std::string name, std::string value) : m_name(std::move(name)), m_value(std::move(value)) {}
    const std::string &get_name() const { return m_name; }
    const std::string &get_value() const { return m_value; }

private:
    std::string m_name;
    std::string m_value;
};

// A component: the identifier it was made with and the parameters added.
class KDB_IP_XACT_COMPONENT
{
public:
    explicit KDB_IP_XACT_COMPONENT(const KDB_VLNV &vlnv) { m_description.vlnv = vlnv; }

    // Takes the parameter: its name and value are appended and the object is
    // deleted. Null is ignored.
    void add_parameter(KDB_IP_XACT_PARAMETER *parameter);

    const KDB_VLNV &get_vlnv() const { return m_description.vlnv; }
    const KDB_IP_XACT_PARAMETERS &get_parameters() const { return m_description.parameters; }
    const KDB_IP_XACT_DESCRIPTION &get_description() const { return m_description; }

private:
    KDB_IP_XACT_DESCRIPTION m_description;
};

// The component's document text.
std::string kdb_ip_xact_document(const KDB_IP_XACT_COMPONENT &component);

// Writes the component's document to the path through
// fio_write_file_replacing: a unique temporary file beside it, renamed into
// place (a link at the path is replaced, never written through). False,
// leaving the path as it was, when the write fails.
bool kdb_write_ip_xact(const KDB_IP_XACT_COMPONENT &component, const std::string &path);

// Reads a component document: the identifier and the parameters, in order.
// False, with the reason in *error when given and the description left as it
// was, for text that is not well-formed XML or whose root is not an IP-XACT
// 1685-2022 component with its four identifier fields. No DTD or external
// entity is loaded.
bool kdb_read_ip_xact_text(const std::string &text, KDB_IP_XACT_DESCRIPTION &description,
                           std::string *error = nullptr);
// The document at the path, read as an outside file: a regular file of at
// most KDB_IP_XACT_MAX_BYTES (anything else is refused, naming the file).
bool kdb_read_ip_xact(const std::string &path, KDB_IP_XACT_DESCRIPTION &description, std::string *error = nullptr);

// The largest component document read (16 MiB): the suite's documents hold
// a few dozen parameters.
constexpr uint64_t KDB_IP_XACT_MAX_BYTES = uint64_t(16) << 20;

// Validates the document at the path (read as kdb_read_ip_xact reads it)
// against the schema whose top file is
// schema_path (the standard's "index.xsd", with the files it includes beside
// it; nothing is fetched from the network). True when the document is valid;
// otherwise *errors (when given) lists each problem as "<line>:<column>:
// <text>" on a line of its own.
bool kdb_validate_ip_xact(const std::string &path, const std::string &schema_path, std::string *errors = nullptr);
