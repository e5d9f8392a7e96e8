// Architecture-group selections of the bit settings: a group of the die's
// assembler database chosen by type, index and block type produces the bits
// of one element or of all of them.
#include <xercesc/dom/DOM.hpp>

#include "asm_options.h"
#include "asm_options_internal.h"
#include "chipstate/chipstate.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

using asm_options_detail::fail;

namespace
{
// The family whose clock selectors take a value for every element at once.
constexpr DEV_FAMILY_ENUM k_whole_clock_select_family = DEV_FAMILY_TAVISH;

// Gathers the matching nodes into a vector in the node list's order, so the readers below can walk
// them with a range loop. No match gives an empty list, and the loops over it then add nothing.
ASM_OPTIONS::DOMElementList descendants(const XERCES_CPP_NAMESPACE::DOMElement *element, const char *tag)
{
    ASM_OPTIONS::DOMElementList list;
    XERCES_CPP_NAMESPACE::DOMNodeList *nodes = ASM_OPTIONS::get_elements_by_tag_name(tag, element);
    for (XMLSize_t i = 0; i < nodes->getLength(); ++i)
        list.push_back(ASM_OPTIONS::to_element(nodes->item(i)));
    return list;
}

// Turns the block_type attribute into the enum value that find_group compares for equality. An
// unknown name stops here, before the by-string lookup is asked for it.
ASMDB_ARCH_GROUP_BLOCK_TYPE block_type_of(const XERCES_CPP_NAMESPACE::DOMElement *element)
{
    const std::string name = ASM_OPTIONS::get_attribute("block_type", element);
    if (!asmdb_exists_asmdb_arch_group_block_type_by_string(name))
        fail("No match found for block type \"" + name + "\" in block index element" + asm_options_detail::k_in_file, __LINE__);
    const ASMDB_ARCH_GROUP_BLOCK_TYPE type = asmdb_get_asmdb_arch_group_block_type_by_string(name);
    // ANY is folded into NONE because no wildcard test follows: find_group then looks for groups
    // that carry no block type, and the message texts treat the selection as having none.
    return type == ASMDB_ARCH_GROUP_BLOCK_TYPE_ANY ? ASMDB_ARCH_GROUP_BLOCK_TYPE_NONE : type;
}

// "(type = ..., index = ..., block_type = ...)" of the group messages.
std::string group_text(const ASM_ARCH_GROUP_SELECTION &selection)
{
    return std::string("(type = ") + asmdb_get_debug_string(selection.group_type) +
           ", index = " + gen_itoa(selection.arch_index) + ", block_type = " +
           (selection.block_type == ASMDB_ARCH_GROUP_BLOCK_TYPE_NONE ? "BLOCK_NO_TYPE"
                                                                     : asmdb_get_debug_string(selection.block_type)) +
           ")";
}

// Builds the text from the parts that were really chosen. For example, arch_index 2, no block
// type, value 1 and group_index 5 give the type followed by ", arch_index = 2, value = 1,
// group_index = 5". An arch_index of -1 and a block type of NONE are left out.
std::string default_description(const ASM_ARCH_GROUP_SELECTION &selection)
{
    std::string text = std::string("arch_type = ") + asmdb_get_debug_string(selection.group_type);
    if (selection.arch_index != -1)
        text += ", arch_index = " + gen_itoa(selection.arch_index);
    if (selection.block_type != ASMDB_ARCH_GROUP_BLOCK_TYPE_NONE)
        text += std::string(", block_type = ") + asmdb_get_debug_string(selection.block_type);
    if (selection.value_given)
        text += selection.value != 0 ? ", value = 1" : ", value = 0";
    if (selection.all_elements)
        text += ", all group elements selected";
    else
        text += ", group_index = " + gen_itoa(selection.group_index);
    return text;
}

// Searches the die's groups in two passes, an exact one and a looser one, and returns the first
// hit in database order. It ends in fail instead of returning null, so add_arch_group_settings
// uses the result without a test.
const ASMDB_ARCH_GROUP_BASE *find_group(const ASM_BIT_SETTINGS_ENGINE &engine,
                                        const ASM_ARCH_GROUP_SELECTION &selection, ASMDB_SETTING_STREAMS &stream)
{
    const ASMDB_DIE &die = *engine.m_asmdb_die;
    const int32_t count = die.get_num_groups();
    // With this setting on, the first group that agrees in type, index and block type is taken
    // without asking whether it accepts the element index and argument.
    const bool relax = cfg_is_on("asm_xml_relax_bcm_index", false);
    for (int32_t i = 0; i < count; ++i)
    {
        const ASMDB_ARCH_GROUP_BASE *group = die.get_arch_group(i);
        if (group->get_type() != selection.group_type)
            continue;
        // The BCM block narrows the search only when the select element names one; an empty name
        // lets groups of every BCM block through.
        if (!selection.bcm_block.empty() &&
            gen_stricmp(selection.bcm_block, asmdb_get_debug_string(group->get_bcm_block_type())) != 0)
            continue;
        if (group->get_index() != selection.arch_index || group->get_block_type() != selection.block_type)
            continue;
        if (relax || group->accepts(selection.group_index, selection.arg, stream))
            return group;
    }
    // The second pass falls back on a group of the same type and index that has no block type. It
    // looks at neither the BCM block nor accepts, so it can return a group that the first pass
    // turned down for one of those.
    for (int32_t i = 0; i < count; ++i)
    {
        const ASMDB_ARCH_GROUP_BASE *group = die.get_arch_group(i);
        if (group->get_type() == selection.group_type && group->get_index() == selection.arch_index &&
            group->get_block_type() == ASMDB_ARCH_GROUP_BLOCK_TYPE_NONE)
            return group;
    }
    fail("Archgroup not found in Assembler database " + group_text(selection), __LINE__);
}
} // namespace

// Handles the element_index entries before the all_elements entries, whatever their order in the
// document, so the settings reach the target list grouped by kind. Both calls append to the same
// list and description map.
void ASM_OPTIONS::read_archgroups(const ASM_BIT_SETTINGS_ENGINE &engine, const DOMElement *archgroups,
                                  ASM_BIT_SETTING_LIST &target, ASM_DESCRIPTION_MAP &descriptions)
{
    read_element_index(engine, descendants(archgroups, "element_index"), descriptions, target);
    read_all_elements(engine, descendants(archgroups, "all_elements"), descriptions, target);
}

void ASM_OPTIONS::read_element_index(const ASM_BIT_SETTINGS_ENGINE &engine, const DOMElementList &elements,
                                     ASM_DESCRIPTION_MAP &descriptions, ASM_BIT_SETTING_LIST &target)
{
    for (const DOMElement *element : elements)
    {
        const int32_t group_index = gen_atoi(get_attribute("index", element));
        const ASMDB_ARCH_GROUP_BLOCK_TYPE block_type = block_type_of(element);
        read_archgroup_selects(engine, descendants(element, "select"), group_index, block_type, false, descriptions,
                               target);
    }
}

// The 0 stands in for an element index. The all-elements branch of add_arch_group_settings does
// not use it, but find_group still hands it to accepts when it tests a candidate group.
void ASM_OPTIONS::read_all_elements(const ASM_BIT_SETTINGS_ENGINE &engine, const DOMElementList &elements,
                                    ASM_DESCRIPTION_MAP &descriptions, ASM_BIT_SETTING_LIST &target)
{
    for (const DOMElement *element : elements)
        read_archgroup_selects(engine, descendants(element, "select"), 0, block_type_of(element), true, descriptions,
                               target);
}

void ASM_OPTIONS::read_archgroup_selects(const ASM_BIT_SETTINGS_ENGINE &engine, const DOMElementList &selects,
                                         int32_t group_index, ASMDB_ARCH_GROUP_BLOCK_TYPE block_type,
                                         bool all_elements, ASM_DESCRIPTION_MAP &descriptions,
                                         ASM_BIT_SETTING_LIST &target)
{
    for (const DOMElement *select : selects)
    {
        // A fresh selection for each select element keeps a value or description of one from
        // carrying over to the next. Only the index, block type and all-elements flag come from
        // the enclosing element.
        ASM_ARCH_GROUP_SELECTION selection;
        selection.group_index = group_index;
        selection.all_elements = all_elements;
        selection.block_type = block_type;
        selection.arch_index = gen_atoi(get_attribute("arch_index", select));
        const std::string arch_type = get_attribute("arch_type", select);
        if (!asmdb_exists_asmdb_arch_group_type_by_string(arch_type))
            fail("No match found for archgroup type \"" + arch_type + "\" in archgroup select element" + asm_options_detail::k_in_file,
                 __LINE__);
        selection.group_type = asmdb_get_asmdb_arch_group_type_by_string(arch_type);
        selection.arg = parse_hex_value(get_attribute("arg", select));
        selection.arg_string = get_attribute("arg_string", select);
        // The attribute has three valid forms. "none" leaves value_given unset, so the group's own
        // settings are fetched later; "0" and "1" ask for that value to be set. Any other text, an
        // empty one included, stops at the requirement.
        const std::string str = get_attribute("value", select);
        if (str != "none")
        {
            const bool ram_select_value = str == "1";
            asm_options_detail::require(ram_select_value || (gen_strcmp(str.c_str(), "0") == 0),
                    "ram_select_value || (::gen_strcmp(str.c_str(), \"0\") == 0)", __LINE__);
            selection.value_given = true;
            selection.value = ram_select_value ? 1 : 0;
        }
        // -1 means that every setting the group produces is taken. From 0 upwards it is a position
        // in the produced list, used as the starting point of the stepping in
        // add_arch_group_settings.
        selection.array_index = gen_atoi(get_attribute("array_index", select));
        // A position before the list would be read outside it.
        if (selection.array_index < -1)
            fail("Archgroup select array_index " + gen_itoa(selection.array_index) + " lies before the group's settings" +
                     asm_options_detail::k_in_file,
                 __LINE__);
        // Checked even when array_index is -1 and the value goes unused. The range of 0 to 1 also
        // makes the narrowing to uint8_t below lossless.
        const int array_index_value = gen_atoi(get_attribute("array_index_value", select));
        asm_options_detail::require(array_index_value == 0 || array_index_value == 1, "array_index_value == 0 || array_index_value == 1",
                __LINE__);
        selection.array_index_value = static_cast<uint8_t>(array_index_value);
        selection.desc = get_attribute("desc", select);
        selection.bcm_block = get_attribute("bcm_block", select);
        // The default text has to come after the other fields are filled, since it is put together
        // from the type, indexes, block type and value read above.
        if (selection.desc.empty())
            selection.desc = default_description(selection);
        add_arch_group_settings(engine, selection, target, descriptions);
    }
}

// Fills a local stream in one of three ways (set a value, fetch all elements, fetch one element),
// then copies the produced bits to the target list, either all of them or one position per step.
void ASM_OPTIONS::add_arch_group_settings(const ASM_BIT_SETTINGS_ENGINE &engine,
                                          const ASM_ARCH_GROUP_SELECTION &selection, ASM_BIT_SETTING_LIST &target,
                                          ASM_DESCRIPTION_MAP &descriptions)
{
    ASMDB_SETTING_STREAMS stream;
    const ASMDB_ARCH_GROUP_BASE *group = find_group(engine, selection, stream);
    if (selection.value_given)
    {
        if (selection.all_elements)
            fail("No support available for RAM-based select function upon all muxes for this archgroup " +
                     group_text(selection),
                 __LINE__);
        // Without a chip entry (reprocessing a programming file) the family
        // is unknown and the rule does not apply.
        const bool whole_clock_select = engine.m_chip_db_entry != nullptr &&
                                        engine.m_chip_db_entry->get_base_family_enum() == k_whole_clock_select_family &&
                                        selection.group_type == ASMDB_ARCH_GROUP_TYPE_CLOCK_SELECT;
        group->set_element_value(whole_clock_select ? -1 : selection.group_index, selection.arg, selection.value,
                                 stream);
    }
    else if (selection.all_elements)
    {
        // A named argument takes precedence over the numeric one. Names are supported only when
        // fetching all elements; the single-element branch below refuses them.
        if (!selection.arg_string.empty())
            group->get_group_settings_by_name(selection.arg_string, stream);
        else
            group->get_group_settings(selection.arg, stream);
    }
    else
    {
        if (!selection.arg_string.empty())
            fail("SOF XML dump for generic atom not implemented", __LINE__);
        group->get_element_settings(selection.group_index, selection.arg, stream);
    }

    const std::vector<DB_BIT_SETTING> &produced = stream.get_bit_settings();
    // The description is filed under the serial id of the entry just added, so the entry must be
    // appended before its id can be read from the back of the list.
    const auto take = [&](const DB_BIT_SETTING &setting) {
        target.emplace_back(setting.address, setting.value);
        descriptions[target.back().serial_id] = selection.desc;
    };
    if (selection.array_index == -1)
    {
        for (const DB_BIT_SETTING &setting : produced)
            take(setting);
        return;
    }
    const int32_t group_size = group->get_size();
    asm_options_detail::require(group_size > 0, "group_size > 0", __LINE__);
    // The produced settings are treated as equal runs, one per element. With 12 settings and a
    // group size of 4 the step is 3, so array_index 1 takes positions 1, 4, 7 and 10. A start
    // beyond the list takes nothing.
    const size_t step = produced.size() / static_cast<size_t>(group_size);
    for (size_t position = static_cast<size_t>(selection.array_index); position < produced.size(); position += step)
    {
        // Only the address comes from the group; the value it produced is replaced by
        // array_index_value.
        take(DB_BIT_SETTING{produced[position].address, selection.array_index_value});
        // With fewer settings than elements, such as 2 for a size of 4, the division gives 0 and
        // the position would never advance. One setting is taken and the loop ends.
        if (step == 0)
            break;
    }
}
