#pragma once
// Intents of a device's block-configuration model: the block types, each
// with its configuration attributes (a category and a bit count each) and
// its sub-intents. Intents belong to the part: every chip of a part sees
// the same ones. A part starts with the intents of its core blocks; tests
// and device data add more.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "interner/interner.h"
#include "partcatalog/partcatalog.h"

class DBCM_CHIP;

struct DBCM_ATTRIBUTE
{
    enum CATEGORY : int
    {
        CAT_NORMAL = 0,
        CAT_LENT = 1,
        CAT_BORROWED = 2,
        CAT_DEBUG = 3,
    };
    KSYM name;
    CATEGORY category = CAT_NORMAL;
    int64_t bit_count = 0;
    CATEGORY get_category() const { return category; }
    int64_t get_bit_count() const { return bit_count; }
};

class DBCM_INTENT
{
public:
    explicit DBCM_INTENT(KSYM name) : m_name(name) {}
    KSYM get_name() const { return m_name; }
    const std::vector<DBCM_ATTRIBUTE> &get_attributes() const { return m_attributes; }
    const std::vector<const DBCM_INTENT *> &get_sub_intents() const { return m_sub_intents; }
    void add_attribute(const std::string &name, DBCM_ATTRIBUTE::CATEGORY category, int64_t bits);
    void add_sub_intent(const DBCM_INTENT *intent) { m_sub_intents.push_back(intent); }

private:
    KSYM m_name;
    std::vector<DBCM_ATTRIBUTE> m_attributes;
    std::vector<const DBCM_INTENT *> m_sub_intents;
};

class DBCM_INTENT_MODEL
{
public:
    // The intents of the part (of a chip's part).
    static DBCM_INTENT_MODEL &of(DEV_PART_ENUM part);
    static DBCM_INTENT_MODEL &of(const DBCM_CHIP &chip);
    // Back to the intents every part starts with.
    static void reset_all();

    // The intent of a name (a symbol of the BCM name space); null for none.
    const DBCM_INTENT *find_intent(KSYM name) const;
    // The intent of that name, made empty on first use.
    DBCM_INTENT *add_intent(const std::string &name);
    void remove_intent(const std::string &name);

private:
    std::map<KSYM, std::unique_ptr<DBCM_INTENT>> m_intents;
};
