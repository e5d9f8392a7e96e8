/*
 * Writes the constraints of the process-wide database as readable text, one comment line and one
 * command line for each. The command line lists the value options and then the target options,
 * each as a name in square brackets and its contents in braces. The caller's flag says whether
 * targets are read as gate or atom objects, and a target of the other level raises an internal
 * error.
 */
#include <sstream>

#include "elementnames/elementnames.h"
#include "instancetree/instancetree.h"
#include "khd_constraints_sys.h"
#include "netlistcore/netlistcore.h"
#include "synthnetlist/synthnetlist.h"

namespace
{
// "_IPORT[<index>]" for a terminal of the last port type (known only by its
// position), else the name of its port type.
template <class TERM>
std::string port_text(const TERM &term, DSYM_ENUM_KIND kind, const char *generic)
{
    const KSYM symbol = term.get_port_symbol();
    // With index 3, an input terminal of the last port type reads _IPORT[3], as that type's name
    // would not tell such terminals apart.
    if (symbol == dsym_enum_to_symbol(kind, dsym_get_max_enum(kind)))
        return std::string(generic) + "[" + std::to_string(term.get_port_index()) + "]";
    return symbol.name();
}

std::string sgate_node_text(const CDB_SGATE_NODE &node)
{
    // A gate node may lack an instance name; its own name then stands in for the path.
    const HDB_INSTANCE_NAME *iname = node.get_instance_name();
    return iname != nullptr ? iname->get_short_hpath(HDB_HPATH_FORMAT_SHORT) : node.get_name();
}

[[noreturn]] void unexpected(const CDB_CONSTRAINT_TARGET &target)
{
    MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Unexpected constraint target type (%s) found.",
                                    cdb_constraint_target_type_name(target));
    throw std::logic_error("unreachable");
}

std::string target_text(const CDB_CONSTRAINT_TARGET &target, bool sgate)
{
    // Clocks are tested before the level is considered, so they print alike for both.
    if (const auto *clk = std::get_if<const CDB_CONSTRAINTS_CLK *>(&target))
        return (*clk)->get_name() + "#clk";
    if (sgate)
    {
        if (const auto *node = std::get_if<const CDB_SGATE_NODE *>(&target))
            return sgate_node_text(**node);
        if (const auto *iterm = std::get_if<const CDB_SGATE_ITERM *>(&target))
            return port_text(**iterm, DSYM_DB_INPUT_PORT_TYPE, "_IPORT") + "#iterm";
        if (const auto *oterm = std::get_if<const CDB_SGATE_OTERM *>(&target))
            return port_text(**oterm, DSYM_DB_OUTPUT_PORT_TYPE, "_OPORT") + "#oterm";
    }
    else
    {
        if (const auto *node = std::get_if<const CDB_ATOM_NODE *>(&target))
            return (*node)->get_hpath();
        if (const auto *iterm = std::get_if<const CDB_ATOM_ITERM *>(&target))
            return port_text(**iterm, DSYM_DB_INPUT_PORT_TYPE, "_IPORT") + "#iterm";
        if (const auto *oterm = std::get_if<const CDB_ATOM_OTERM *>(&target))
            return port_text(**oterm, DSYM_DB_OUTPUT_PORT_TYPE, "_OPORT") + "#oterm";
    }
    unexpected(target);
}

// A missing value gives two dashes, and a present one gets a leading space, so 5 becomes " 5".
std::string value_text(const std::optional<CDB_CONSTRAINT_VALUE> &value)
{
    std::ostringstream os;
    if (!value)
        os << "--";
    else
        std::visit([&](const auto &v) { os << ' ' << v; }, *value);
    return os.str();
}
} // namespace

void KHD_CONSTRAINTS_TOOLS::dump_constraints_as_sdc(std::ostream &stream, bool sgate)
{
    const CDB_CONSTRAINTS_DB &db = CDB_CONSTRAINTS_MGR::get();
    for (int32_t id : db.get_constraint_list())
    {
        const CDB_CONSTRAINTS_DB::ENTRY &entry = db.get_constraint(id);
        stream << "### ";
        // Text and number are each optional. With text a.sdc and number 12 the line reads "###
        // a.sdc: 12"; with neither, only the hash marks remain.
        if (entry.text && stream.good())
            stream << " " << *entry.text;
        if (entry.number && stream.good())
            stream << ": " << *entry.number;
        stream << "\n" << std::flush;

        stream << entry.command << " ";
        for (const auto &[name, value] : entry.value_options)
            stream << " [" << name << "] { " << value_text(value) << " } ";
        for (const auto &[name, targets] : entry.target_options)
        {
            stream << " [" << name << "] { ";
            for (const CDB_CONSTRAINT_TARGET &target : targets)
                stream << target_text(target, sgate) << " ";
            stream << " }";
        }
        stream << "\n" << std::flush;
    }
}
