// Interface assignments kept as JSON text in an instance option.
#include "instancetree/hdb_if_json.h"

#include <nlohmann/json.hpp>

#include "instancetree/instancetree.h"

namespace
{
// Reads and writes an instance's interface list as JSON text in one named option. Writing builds
// the document and stores it; reading parses it back and keeps only the type names. A reader has
// to call init before its answers mean anything, and one malformed entry rejects the whole list.
struct TYPE_ROW
{
    HDB_IF_INTERFACE::TYPE type;
    const char *name;
};
constexpr TYPE_ROW TYPE_NAMES[] = {
    {HDB_IF_INTERFACE::TYPE_CONDUIT, "conduit"},
    {HDB_IF_INTERFACE::TYPE_CLOCK, "clock"},
    {HDB_IF_INTERFACE::TYPE_POST_FIT_TAP, "post_fit_tap"},
};
} // namespace

const char *HDB_IF_INTERFACE::get_type_name(TYPE type)
{
    for (const TYPE_ROW &row : TYPE_NAMES)
        if (row.type == type)
            return row.name;
    return "";
}

bool HDB_IF_INTERFACE::is_type(const std::string &type_name, TYPE type)
{
    const char *name = get_type_name(type);
    // The empty name has to be ruled out, or an empty text would match a type that has no row in
    // the table.
    return *name != '\0' && type_name == name;
}

bool HDB_IF_JSON::init()
{
    // Earlier results are cleared first, so a failed second read does not leave old types behind.
    m_has_assignment = false;
    m_types.clear();
    if (m_iname == nullptr)
        return false;
    const HDB_OPTION *option = m_iname->find_single_option(0, OPTION_NAME);
    if (option == nullptr || option->get_kind() != HDB_OPTION::STRING_OPTION)
        return false;
    // With exceptions turned off, bad text gives a discarded value, which the next test catches.
    const nlohmann::json doc = nlohmann::json::parse(option->get_string_value(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return false;
    const auto list = doc.find("interfaces");
    if (list == doc.end() || !list->is_array())
        return false;
    // Types are gathered in a local list and moved over only after the last entry passes, so a bad
    // third entry does not leave two types behind.
    std::vector<std::string> types;
    for (const nlohmann::json &item : *list)
    {
        if (!item.is_object())
            return false;
        const auto type = item.find("type");
        if (type == item.end() || !type->is_string())
            return false;
        types.push_back(type->get<std::string>());
    }
    m_types = std::move(types);
    m_has_assignment = true;
    return true;
}

void HDB_IF_JSON::set_assignment(HDB_INSTANCE_NAME &iname,
                                 const std::vector<std::pair<std::string, std::string>> &interfaces)
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto &[name, type] : interfaces)
        list.push_back({{"name", name}, {"type", type}});
    const nlohmann::json doc = {{"interfaces", list}};
    // The replace handler substitutes invalid UTF-8 bytes in a name or type; the default handler
    // would throw here.
    iname.set_string_option(0, doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                            HDB_ASSIGNMENT_ORIGIN::OTHER, OPTION_NAME);
}
