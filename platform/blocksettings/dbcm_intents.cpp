/*
 * Keeps one intent model per part in a process-wide map, filled with the core blocks' intents when
 * the part is first asked for. Chips reach the model through their part, so a change made for one
 * is seen by all chips of that part. The mutex guards the map only; work on a returned model is
 * not covered by it.
 */
#include "blocksettings/dbcm_intents.h"

#include <mutex>

#include "blocksettings/blocksettings.h"

namespace
{
KSYM intent_symbol(const std::string &name)
{
    return KSYM::use(KSYM::use_namespace(BCM_NAMESPACE::name), name);
}

// The core blocks' intents: the LAB and RLAB blocks with their local control
// blocks as sub-intents, the DSP and RAM blocks.
void add_core_intents(DBCM_INTENT_MODEL &model)
{
    // The control blocks come first, because the blocks containing them take their pointers as
    // sub-intents.
    DBCM_INTENT *la_lcb = model.add_intent("cw_la_lcb");
    la_lcb->add_attribute("lcb_clk_sel", DBCM_ATTRIBUTE::CAT_NORMAL, 600);
    la_lcb->add_attribute("lcb_lent", DBCM_ATTRIBUTE::CAT_LENT, 200);
    la_lcb->add_attribute("lcb_debug", DBCM_ATTRIBUTE::CAT_DEBUG, 50);
    DBCM_INTENT *ml_lcb = model.add_intent("cw_ml_lcb");
    ml_lcb->add_attribute("lcb_clk_sel", DBCM_ATTRIBUTE::CAT_NORMAL, 1000);
    DBCM_INTENT *lab = model.add_intent("cw_la_lab");
    lab->add_attribute("lab_mode", DBCM_ATTRIBUTE::CAT_NORMAL, 11000);
    lab->add_sub_intent(la_lcb);
    DBCM_INTENT *rlab = model.add_intent("cw_ml_rlab");
    rlab->add_attribute("rlab_mode", DBCM_ATTRIBUTE::CAT_NORMAL, 13000);
    rlab->add_sub_intent(ml_lcb);
    model.add_intent("cw_ds")->add_attribute("dsp_mode", DBCM_ATTRIBUTE::CAT_NORMAL, 7000);
    model.add_intent("cw_mm_r20k")->add_attribute("ram_mode", DBCM_ATTRIBUTE::CAT_BORROWED, 3000);
}

struct MODELS
{
    std::mutex mutex;
    std::map<int, std::unique_ptr<DBCM_INTENT_MODEL>> by_part;
};
MODELS &models()
{
    static MODELS s_models;
    return s_models;
}
} // namespace

void DBCM_INTENT::add_attribute(const std::string &name, DBCM_ATTRIBUTE::CATEGORY category, int64_t bits)
{
    m_attributes.push_back({intent_symbol(name), category, bits});
}

DBCM_INTENT_MODEL &DBCM_INTENT_MODEL::of(DEV_PART_ENUM part)
{
    MODELS &m = models();
    std::lock_guard<std::mutex> lock(m.mutex);
    // The slot is null on first use and is filled while the lock is held, so two threads cannot
    // both build it.
    std::unique_ptr<DBCM_INTENT_MODEL> &model = m.by_part[static_cast<int>(part)];
    if (!model)
    {
        model = std::make_unique<DBCM_INTENT_MODEL>();
        add_core_intents(*model);
    }
    return *model;
}

DBCM_INTENT_MODEL &DBCM_INTENT_MODEL::of(const DBCM_CHIP &chip)
{
    return of(chip.get_part());
}

void DBCM_INTENT_MODEL::reset_all()
{
    MODELS &m = models();
    std::lock_guard<std::mutex> lock(m.mutex);
    // Destroys the models, so references obtained from of() end here.
    m.by_part.clear();
}

const DBCM_INTENT *DBCM_INTENT_MODEL::find_intent(KSYM name) const
{
    const auto it = m_intents.find(name);
    return it == m_intents.end() ? nullptr : it->second.get();
}

DBCM_INTENT *DBCM_INTENT_MODEL::add_intent(const std::string &name)
{
    const KSYM key = intent_symbol(name);
    // An existing intent is returned with its attributes, so adding them again would append
    // duplicates.
    std::unique_ptr<DBCM_INTENT> &intent = m_intents[key];
    if (!intent)
        intent = std::make_unique<DBCM_INTENT>(key);
    return intent.get();
}

void DBCM_INTENT_MODEL::remove_intent(const std::string &name)
{
    // Destroys the intent; no sub-intent list may still point to it.
    m_intents.erase(intent_symbol(name));
}
