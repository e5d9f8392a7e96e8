#pragma once
// Assignment texts of the tool facade: the bytes split at NUL bytes into a
// "<name>=<value>" text for kcu_split_acf_assignment, a partition name for
// kcu_sanitise_partition_name and, after those, names of partitions the
// project's top entity holds already.
#include <cctype>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kcu_utility_sys.h"
#include "settingsbook/settingsbook.h"

inline int kvfuzz_acf_assignment(const uint8_t *data, size_t size)
{
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < size && pieces.size() <= 8; ++i)
    {
        if (data[i] == 0)
            pieces.emplace_back();
        else
            pieces.back() += static_cast<char>(data[i]);
    }
    pieces.resize(std::max<size_t>(pieces.size(), 2));

    // Split: the name is the text before the first '=', the value all after.
    const std::string &text = pieces[0];
    auto variable = ACF_VARIABLE_TYPE_INVALID;
    std::string value = "untouched";
    const bool split = kcu_split_acf_assignment(text.c_str(), &variable, &value);
    const size_t eq = text.find('=');
    FUZZ_CHECK(split == (eq != std::string::npos && eq > 0 && eq + 1 < text.size()));
    if (eq != std::string::npos)
        FUZZ_CHECK(value == text.substr(eq + 1));
    else
        FUZZ_CHECK(value == "untouched");

    // Sanitise: an empty name is the callers' precondition.
    const std::string &name = pieces[1];
    if (name.empty())
        return 0;
    kvfuzz::TEMP_DIR dir;
    kvfuzz::write_file(dir / "top.kpf", "KHD_MODE = \"on\"\n\nPROJECT_REVISION = \"top\"\n");
    kvfuzz::write_file(dir / "top.ksf", acf_settings_line("TOP_LEVEL_ENTITY", "top", "") + "\n");
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    FUZZ_CHECK(acf->open_project(dir.path().string(), "top", "top") == ACF_MANAGER::LEGAL);
    std::vector<std::string> taken;
    for (size_t p = 2; p < pieces.size(); ++p)
    {
        if (pieces[p].empty())
            continue;
        const std::string target = "top|u" + std::to_string(p);
        if (acf->set_instance_assignment_of_entity(ACF_VARIABLE_TYPE_PARTITION, target, "top", pieces[p]))
            taken.push_back(pieces[p]);
    }
    const std::string clean = kcu_sanitise_partition_name(*acf, name);
    FUZZ_CHECK(!acf->holds_lock());
    acf->close_project();

    // A name of letters, digits and '_' that starts with a letter and is
    // none of the taken ones.
    FUZZ_CHECK(!clean.empty());
    FUZZ_CHECK(static_cast<unsigned char>(clean[0]) < 0x80 && std::isalpha(static_cast<unsigned char>(clean[0])));
    for (char c : clean)
        FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80 && (std::isalnum(static_cast<unsigned char>(c)) || c == '_'));
    for (const std::string &t : taken)
        FUZZ_CHECK(clean != t);
    FUZZ_CHECK(dir.untouched_outside());
    return 0;
}
