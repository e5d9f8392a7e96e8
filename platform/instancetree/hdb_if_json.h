#pragma once
// Interface assignments of an instance: the interfaces (groups of ports of
// one kind) that tools record on an instance, kept as one JSON text in the
// instance's string option named HDB_IF_JSON::OPTION_NAME (option id 0, so
// the names model stores it with the other options):
//   {"interfaces": [{"name": "<text>", "type": "<type name>"}, ...]}
// Type names: "conduit" (1), "clock" (2) and "post_fit_tap" (3, the taps
// that a post-fit debug tool connects to the instance's signals).
#include <string>
#include <utility>
#include <vector>

class HDB_INSTANCE_NAME;

class HDB_IF_INTERFACE
{
public:
    enum TYPE : int
    {
        TYPE_UNKNOWN = 0,
        TYPE_CONDUIT = 1,
        TYPE_CLOCK = 2,
        TYPE_POST_FIT_TAP = 3,
    };
    // "" for a value without a name.
    static const char *get_type_name(TYPE type);
    // Whether the type name (exact text) names the type.
    static bool is_type(const std::string &type_name, TYPE type);
};

class HDB_IF_JSON
{
public:
    static constexpr const char *OPTION_NAME = "interface_assignments";

    explicit HDB_IF_JSON(const HDB_INSTANCE_NAME *iname) : m_iname(iname) {}

    // Reads the instance's interface assignment. False, with nothing read,
    // when the instance carries none or its text is no interface list.
    bool init();
    // An interface list was read.
    bool has_assignment() const { return m_has_assignment; }
    // The type names of the listed interfaces, in list order.
    const std::vector<std::string> &get_types() const { return m_types; }

    // Records the interfaces (name, type name) as the instance's assignment,
    // replacing an earlier one.
    static void set_assignment(HDB_INSTANCE_NAME &iname,
                               const std::vector<std::pair<std::string, std::string>> &interfaces);

private:
    const HDB_INSTANCE_NAME *m_iname;
    bool m_has_assignment = false;
    std::vector<std::string> m_types;
};
