#pragma once
// An exported block's IP-XACT description as a model of its state: the
// component's identifier and its parameters by name.
#include <utility>
#include <vector>
#include <memory>
#include <string>

#include "modelstore/modelstore.h"

// Named parameters in the order given; a name may come more than once.
class KDB_IP_XACT_PARAMETERS
{
public:
    using ENTRY = std::pair<std::string, std::string>;

    // The value of the first parameter of the name; a parameter of that name
    // with an empty value is appended when there is none.
    std::string &operator[](const std::string &name);
    // The value of the first parameter of the name; std::out_of_range when
    // there is none.
    const std::string &at(const std::string &name) const;
    void add(std::string name, std::string value) { m_entries.emplace_back(std::move(name), std::move(value)); }
    bool empty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }
    std::vector<ENTRY>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<ENTRY>::const_iterator end() const { return m_entries.end(); }
    bool operator==(const KDB_IP_XACT_PARAMETERS &) const = default;

private:
    std::vector<ENTRY> m_entries;
};

// An IP-XACT component's identifier and parameters: the record that the
// description model stores and an IP-XACT document holds.
class KDB_IP_XACT_DESCRIPTION
{
public:
    KDB_VLNV vlnv;
    KDB_IP_XACT_PARAMETERS parameters;
    bool operator==(const KDB_IP_XACT_DESCRIPTION &) const = default;
};

// Owns its description. Stored form: "ipxact <parameter count>\n", the four
// identifier fields as "<length>\n<text>\n", then "<name length> <value
// length>\n<name><value>\n" per parameter, in order.
class KDB_IP_XACT_MODEL : public KDB_MODEL
{
public:
    static constexpr const char *s_model_type_string = "ip_xact";
    // A null description stands for an empty one.
    explicit KDB_IP_XACT_MODEL(KDB_IP_XACT_DESCRIPTION *description = nullptr);

    std::string get_type() const override { return s_model_type_string; }
    std::string get_default_name() const override { return "meta"; }
    bool write_bytes(std::string &out) const override;
    bool read_bytes(const std::string &in) override;

    KDB_IP_XACT_DESCRIPTION &get_description() { return *m_description; }
    const KDB_IP_XACT_DESCRIPTION &get_description() const { return *m_description; }

private:
    std::unique_ptr<KDB_IP_XACT_DESCRIPTION> m_description;
};

class KDB_IP_XACT_MODEL_HANDLER : public KDB_SIMPLE_MODEL_HANDLER<KDB_IP_XACT_MODEL>
{
};
