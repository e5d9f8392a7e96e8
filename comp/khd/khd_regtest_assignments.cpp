// The assignment regression dump. The variables to show come from
// "assignments.rin" in the current directory, read once per process.
#include "khd_regtest_sys.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <sstream>
#include <strings.h>

#include "instancetree/instancetree.h"
#include "khd_design_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "noticeboard/noticeboard.h"
#include "pathkit/fio_input.h"
#include "pathkit/pathkit.h"
#include "settingsbook/settingsbook_panels.h"
#include "settingsbook/settingsbook_values.h"
#include "switchreader/switchreader.h"
#include "trialharness/trialharness.h"

namespace
{
// Being relative, the name is resolved against the directory the process is in at the time of the
// dump. The existence test for a forced run and the read itself share it, so both look at the same
// file.
constexpr const char *k_rin_file = "assignments.rin";
constexpr const char *k_section = "General Section";
constexpr const char *k_key = "TST_KHD_ASSIGNMENTS";
// Far beyond a list of every variable of the settings.
constexpr uint64_t k_rin_max_bytes = uint64_t{1} << 20;

// Splits at white space into at most max_words + 1 elements: whatever follows the first max_words
// words becomes one extra element with its inner blanks kept. With max_words 3, "instance: A B C
// D" gives "instance:", "A", "B" and "C D". A blank line gives an empty vector.
std::vector<std::string> split_words(const std::string &line, size_t max_words)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (words.size() < max_words && in >> word)
        words.push_back(word);
    // More than max_words: the rest joins the last word, as a bounded split
    // keeps it, so counts of extra words still show.
    std::string rest;
    // If the line ran out in the loop above, the stream is at its end and getline fails, so a
    // short line gains no extra element. The second test keeps trailing blanks from counting as
    // one.
    if (std::getline(in, rest) && rest.find_first_not_of(" \t\r\n\v\f") != std::string::npos)
        words.push_back(rest.substr(rest.find_first_not_of(" \t\r\n\v\f")));
    return words;
}

// Judges by the first character of the line's first word. A "#" further along does not start a
// comment: "instance: X # note" splits into four elements and is rejected for its argument count.
bool is_comment(const std::string &word)
{
    const char c = word.empty() ? '\0' : word[0];
    return c == '#' || c == '-' || c == '/' || c == ';' || c == 0x10 || c == 0x13;
}

// Built on first use and shared by the whole process. Callers hold lists_mutex, also for as long
// as they use the returned reference.
KHD_REGTEST_LISTS &process_lists()
{
    static KHD_REGTEST_LISTS lists;
    return lists;
}

std::mutex &lists_mutex()
{
    static std::mutex m;
    return m;
}

// Replaces the process lists with the content of the file; the caller already holds lists_mutex.
// Parsing fills a local object that is moved into place as the last step, so the shared lists stay
// untouched while lines are being read.
void read_rin_file()
{
    // A regular file of a list of names: a folder, a FIFO or a device is
    // refused at once, and so is a file larger than any such list.
    std::string text;
    std::string refusal;
    if (!fio_read_input_file(k_rin_file, k_rin_max_bytes, text, &refusal))
    {
        khd_print_debug(MSG_D_LEVEL_2, "%s", refusal.c_str());
        MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Could not open %s", k_rin_file);
    }
    khd_print_debug(MSG_D_LEVEL_2, "Reading %s", k_rin_file);
    std::istringstream in(text);
    KHD_REGTEST_LISTS lists;
    if (!khd_regtest_parse_assignments_rin(in, k_rin_file, lists))
        MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__,
                                        "Error reading %s. See debug messages for more info", k_rin_file);
    process_lists() = std::move(lists);
}

// P + "S:" + section name + ": " + line, for every listed assignment.
void dump_sections(const std::vector<HDB_SECTION *> &sections, const std::string &prefix,
                   const KHD_REGTEST_LISTS &lists, std::set<std::string> &out)
{
    // With the prefix "P:top - " and a section named sec, the lines start with "P:top - S:sec: ".
    // The set sorts them and merges identical ones.
    for (const HDB_SECTION *section : sections)
    {
        const std::string s = prefix + "S:" + acf_get_section_name(section->get_type()) + ": ";
        for (const HDB_ASSIGNMENT *a : section->get_assignments())
            if (lists.is_listed(a->get_variable()))
                out.insert(s + khd_regtest_assignment_line(*a));
    }
}

void dump_namespace(const HDB_NAMESPACE &ns, const std::string &prefix, const KHD_REGTEST_LISTS &lists,
                    std::set<std::string> &out)
{
    dump_sections(ns.get_sections(), prefix, lists, out);
    // Component lines carry the component name between prefix and section, as in "P:top - SC:c1 -
    // S:sec: ", which keeps them apart from the same assignment in the namespace's own sections.
    for (const HDB_SOURCE_COMPONENT *component : ns.get_components())
        dump_sections(component->get_sections(), prefix + "SC:" + component->get_name() + " - ", lists, out);
}
} // namespace

// Treats the three lists alike. For a global entry the section type is ignored, so a variable
// listed with "global:" also shows up among the instance lines wherever it is assigned.
bool KHD_REGTEST_LISTS::is_listed(int variable) const
{
    auto same = [variable](ACF_VARIABLE_TYPE_ENUM v) { return static_cast<int>(v) == variable; };
    return std::any_of(instance.begin(), instance.end(), same) ||
           std::any_of(multi_instance.begin(), multi_instance.end(), same) ||
           std::any_of(global.begin(), global.end(), [&](const auto &g) { return same(g.second); });
}

// Appends to lists without clearing them and stops at the first bad line, leaving the entries of
// earlier lines in place. The cause goes to the debug messages. Input with nothing but blank and
// comment lines succeeds and adds nothing.
bool khd_regtest_parse_assignments_rin(std::istream &in, const std::string &file_name, KHD_REGTEST_LISTS &lists)
{
    const char *fn = file_name.c_str();
    std::string line;
    int line_no = 0;
    while (std::getline(in, line))
    {
        // Counted before blank and comment lines are skipped, so the number in a message matches
        // the line in the file.
        ++line_no;
        const std::vector<std::string> words = split_words(line, 3);
        if (words.empty() || is_comment(words[0]))
            continue;
        // The keyword itself is not an argument: "global: S V" has 2. Surplus words collapse into
        // one element, so the count reported is at most 3.
        const int args = static_cast<int>(words.size()) - 1;
        if (words[0] == "global:")
        {
            if (args != 2)
            {
                khd_print_debug(MSG_D_LEVEL_2, "Error reading %s:%d: Expected 2 arguments after \"global:\" but got %d",
                                fn, line_no, args);
                return false;
            }
            const int section = acf_string_to_section_type(words[1]);
            const ACF_VARIABLE_TYPE_ENUM variable = acf_string_to_variable_type(words[2]);
            // Both names are checked before the return below, so a line with two unknown names
            // gets a message for each.
            if (section == 0)
                khd_print_debug(MSG_D_LEVEL_2, "Error reading %s:%d: Don't understand section type %s", fn, line_no,
                                words[1].c_str());
            if (variable == ACF_VARIABLE_TYPE_INVALID)
                khd_print_debug(MSG_D_LEVEL_2, "Error reading %s:%d: Don't understand variable type %s", fn, line_no,
                                words[2].c_str());
            if (section == 0 || variable == ACF_VARIABLE_TYPE_INVALID)
                return false;
            if (!acf_is_variable_allowed_in_section_type(variable, section))
            {
                khd_print_debug(MSG_D_LEVEL_2, "Error reading %s:%d: Variable %s is not allowed to be in section %s", fn,
                                line_no, words[2].c_str(), words[1].c_str());
                return false;
            }
            // Section type first, variable second. The section is needed later to find the value
            // in the flat names.
            lists.global.emplace_back(section, variable);
            khd_print_debug(MSG_D_LEVEL_2, "Added global assignment %s section %s", words[2].c_str(),
                            words[1].c_str());
        }
        else if (words[0] == "instance:" || words[0] == "multi_instance:")
        {
            if (args != 1)
            {
                khd_print_debug(MSG_D_LEVEL_2, "Error reading %s:%d: Expected 1 arguments after \"%s\" but got %d", fn,
                                line_no, words[0].c_str(), args);
                return false;
            }
            const ACF_VARIABLE_TYPE_ENUM variable = acf_string_to_variable_type(words[1]);
            if (variable == ACF_VARIABLE_TYPE_INVALID)
            {
                khd_print_debug(MSG_D_LEVEL_2, "Error reading %s:%d: Don't understand variable type %s", fn, line_no,
                                words[1].c_str());
                return false;
            }
            if (words[0] == "instance:")
            {
                lists.instance.push_back(variable);
                khd_print_debug(MSG_D_LEVEL_2, "Added instance assignment %s", words[1].c_str());
            }
            else
            {
                lists.multi_instance.push_back(variable);
                khd_print_debug(MSG_D_LEVEL_2, "Added multi-valued instance assignment %s", words[1].c_str());
            }
        }
        else
        {
            // Keywords are compared exactly, so "Global:" or "instance" without its colon ends up
            // here.
            khd_print_debug(MSG_D_LEVEL_2,
                            "Error reading %s:%d. Expected to start with \"global:\" or \"instance:\" or "
                            "\"multi_instance:\".",
                            fn, line_no);
            return false;
        }
    }
    return true;
}

// The separating blanks stay even when a field is empty, so the spacing is part of the format. An
// assignment with just the target n1 gives "VAR = v  target n1  ", with two blanks on either side
// of the field.
std::string khd_regtest_assignment_line(const HDB_ASSIGNMENT &a)
{
    auto field = [](const char *label, const std::string &value) {
        return value.empty() ? std::string() : std::string(label) + value;
    };
    // May be null, which counts as an empty field below.
    const char *library = a.get_argument(ACF_ARGUMENT_TYPE_LIBRARY);
    // The store keeps no parameter text, so that field is always empty.
    return acf_variable_type_to_string(static_cast<ACF_VARIABLE_TYPE_ENUM>(a.get_variable())) + " = " +
           a.get_value_str() + " " + field("source ", a.get_source()) + " " + field("target ", a.get_target()) + " " +
           std::string() + " " + field("library ", library ? library : "");
}

void khd_regtest_assignments(KHD_DESIGN &design)
{
    // A forced run needs both the setting and the file, and then passes over the tests for regtest
    // mode and for the value of the key.
    const bool forced = cfg_is_on("khd_debug_reread_instance_assignments", false) &&
                        FIO_FILE_SYSTEM::exists(FIO_PATH(k_rin_file));
    if (!tst_is_regtest_mode() && !forced)
    {
        khd_print_debug(MSG_D_LEVEL_2, "Skipping assignment regtest because it's not in regtest mode. Use -r");
        return;
    }
    std::string value;
    const bool set = tst_get_value(k_section, k_key, value);
    if (!set && !forced)
    {
        khd_print_debug(MSG_D_LEVEL_2,
                        "Skipping assignment regtest because TST_ASSIGNMENTS is not set in reg.rin.");
        return;
    }
    // Case does not matter, so "on" works too. Other values end the run without a message.
    if (!forced && strcasecmp(value.c_str(), "ON") != 0)
        return;
    khd_print_debug(MSG_D_LEVEL_2, "Running assignment regtest");

    // Held until the function returns, because lists below refers to the shared object and
    // khd_regtest_forget_lists could otherwise empty it during the dump.
    std::lock_guard<std::mutex> lock(lists_mutex());
    if (process_lists().empty())
        read_rin_file();
    else
        khd_print_debug(MSG_D_LEVEL_2, "Skip reading assignments");
    const KHD_REGTEST_LISTS &lists = process_lists();

    std::set<std::string> instance_lines;
    // Walks the partition tree with an explicit stack instead of recursion. The visiting order has
    // no effect on the output, since the lines are collected in a sorted set.
    std::vector<KHD_PARTITION *> stack{&design.get_top_partition()};
    while (!stack.empty())
    {
        KHD_PARTITION *partition = stack.back();
        stack.pop_back();
        // A partition without names adds no lines itself, but its children are still visited.
        if (partition->has_hdb())
            dump_namespace(partition->get_hdb(), "P:" + partition->get_vlnv().name + " - ", lists, instance_lines);
        for (KHD_PARTITION &child : partition->children())
            stack.push_back(&child);
    }

    KHD_STATE &flat = design.get_flat_state();
    if (!flat.has_hdb())
        MSG_INTERNAL_ERROR::report("flat_names != nullptr", "KHD", __FILE__, __LINE__);
    const HDB_NAMESPACE &flat_names = flat.get_hdb();
    std::set<std::string> global_lines;
    for (const auto &[section_type, variable] : lists.global)
    {
        // A global entry whose section does not exist, or for which no option is found, is left
        // out without a message.
        const HDB_SECTION *section = flat_names.find_section(section_type, "");
        if (section == nullptr)
            continue;
        if (const HDB_OPTION *option = HDB_OPTION::get_option(*section, variable, true, 4))
            global_lines.insert("Global: " + acf_variable_type_to_string(variable) + " = " +
                                option->get_string_value());
    }
    // Flat lines share the set with the partition lines and sort ahead of them, as "FLAT" comes
    // before "P:".
    dump_namespace(flat_names, "FLAT - ", lists, instance_lines);

    // The two headings are written even when no line follows them.
    tst_set_value(k_section, k_key, "Begin names with assignments");
    for (const std::string &line : global_lines)
        tst_set_value(k_section, k_key, line);
    tst_set_value(k_section, k_key, "Begin all assignments");
    for (const std::string &line : instance_lines)
        tst_set_value(k_section, k_key, line);
}

// Makes the next dump read the file again. It takes the same lock as the dump, so it waits for one
// that is running.
void khd_regtest_forget_lists()
{
    std::lock_guard<std::mutex> lock(lists_mutex());
    process_lists() = KHD_REGTEST_LISTS();
}
