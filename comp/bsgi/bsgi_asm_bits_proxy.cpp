// The assembler bits of block-configuration instances.
#include "bsgi_asm_bits_proxy.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>

#include "bitgenerator/bitgenerator_bits.h"
#include "bitmodelreg/bitmodelreg.h"
#include "blocksettings/blocksettings.h"
#include "bsgi_msg.h"
#include "partloader/partloader.h"
#include "partnames/partnames.h"
#include "switchreader/switchreader.h"

namespace
{
// Part traits: the part has a programming file (5); it has none (4).
constexpr int k_trait_programming_file = 5;
constexpr int k_trait_no_programming_file = 4;

// Holds the one proxy for get_instance() and reset_instance(), which both work on the slot itself
// through the reference. It is empty until first use and again after a reset.
std::unique_ptr<BSGI_ASM_BITS_PROXY> &asm_bits_proxy_slot()
{
    static std::unique_ptr<BSGI_ASM_BITS_PROXY> s_proxy;
    return s_proxy;
}

// The lambda takes an unsigned char because std::tolower is undefined for negative values other
// than EOF, which a plain char above 127 may become.
std::string lower_case(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}
} // namespace

// A reference taken from here dies with reset_instance(), so fetch it again after a part switch
// instead of keeping it.
BSGI_ASM_BITS_PROXY &BSGI_ASM_BITS_PROXY::get_instance()
{
    std::unique_ptr<BSGI_ASM_BITS_PROXY> &slot = asm_bits_proxy_slot();
    if (!slot)
        slot.reset(new BSGI_ASM_BITS_PROXY());
    return *slot;
}

void BSGI_ASM_BITS_PROXY::reset_instance() { asm_bits_proxy_slot().reset(); }

// Defined here because the header only declares the types held by the unique_ptr members, and
// deleting them needs their full definitions.
BSGI_ASM_BITS_PROXY::~BSGI_ASM_BITS_PROXY() = default;

// Any missing piece is fatal, so a built proxy has its device data loaded and its part accepted.
// The assembler data must be loaded before the model objects are created.
BSGI_ASM_BITS_PROXY::BSGI_ASM_BITS_PROXY()
{
    DEV_DEVICE *dev_device = DMGR_UTILITY::get_current_device();
    BSGI_ASSERT(dev_device != NULL);
    DEV_ASM_INFO *asm_info = dev_device->get_asm_info();
    BSGI_ASSERT(asm_info != NULL);
    const DEV_BASIC_INFO *basic_info = dev_device->get_basic_info();
    BSGI_ASSERT(basic_info != NULL);
    if (!asm_info->load_data_from_pdb())
        BSGI_INTERNAL_ERROR("Missing Assembler data");

    const DEV_PART_ENUM part = basic_info->get_part_enum();
    const DEV_DEVICE_ENUM device = basic_info->get_device_enum();
    const DEV_PART_MANAGER &parts = DEV_PART_MANAGER::get();
    const bool has_programming_file = parts.test_part_trait_of(part, k_trait_programming_file);
    const bool no_programming_file = parts.test_part_trait_of(part, k_trait_no_programming_file);
    // Refused only when trait 4 is set without trait 5; a part with both traits, or with neither,
    // goes on.
    if (no_programming_file && !has_programming_file)
        BSGI_INTERNAL_ERROR("Unsupported device for assembler.");

    // The device is registered in the same registry that is searched by base name further down, so
    // this step has to come first.
    ASMMDB_TYPE_FACTORY_REGISTRY *registry = asmmdb_get_type_factory_registry();
    ASMM_IREGISTER *reg = bitgenerator_create_iregister(registry);
    reg->register_device(device, part);
    reg->release();

    // A base device of 0 means there is none, and the device then serves as its own base.
    DEV_DEVICE_ENUM base_device = parts.get_base_device_of(device);
    if (base_device == 0)
        base_device = device;
    const std::string base_name = lower_case(dstr_get_debug_string(base_device));
    const std::string family_name = lower_case(dstr_get_debug_string(basic_info->get_family_enum()));

    // The assembler instance keeps being handed this object as a raw pointer. In the header it is
    // declared before m_asm_instance, so it is destroyed after it; keep that order.
    m_attributes_to_bits.reset(bitgenerator_create_bcm2bits(family_name, base_name));
    m_type_factory = registry->lookup(base_name);
    m_asm_instance.reset(bitgenerator_create_iinstance_deprecated(m_type_factory, m_attributes_to_bits.get()));
    // This pointer and the ones fetched below are borrowed from the assembler instance and are not
    // deleted here.
    m_instance_creator = m_asm_instance->get_instance_creator();
    m_instance_model = m_asm_instance->get_instance_model();
    m_bit_model = m_instance_model->get_bit_model();
    m_bit_converter = m_instance_model->get_bit_converter();
    m_type_lookup = m_instance_model->get_type_lookup();
    // Read once per proxy: a changed setting shows only after a reset and rebuild.
    m_undefined_bits_as_zero = cfg_is_on("bsgi_set_undefined_bit_to_0", false);
}

template <class SOURCE>
ASMM_ATTRIBUTE_BITS *BSGI_ASM_BITS_PROXY::instance_bits(const DBCM_INSTANCE &instance, const SOURCE &source,
                                                        bool modern)
{
    const KSYM type = instance.get_type();
    const int type_index = m_type_lookup->lookup(type.cname());
    // Leaves before a handle exists, so there is nothing to release. Callers have to test for
    // null.
    if (!m_bit_model->type_has_bits(type_index))
        return nullptr;
    ASM2_INSTANCE_HANDLE *handle = m_instance_creator->create_handle(type, source);
    // The scratch bits are owned here, while the attribute bits belong to the model and must not
    // be freed.
    std::unique_ptr<ASMM_BITS> bits(m_bit_model->create_bits(type_index));
    ASMM_ATTRIBUTE_BITS *abits = m_bit_model->create_attribute_bits(type_index);
    // Both branches test the same pointers; they differ only in how the expression is spelled,
    // with nullptr or NULL.
    if (modern)
    {
        BSGI_ASSERT(bits != nullptr);
        BSGI_ASSERT(abits != nullptr);
    }
    else
    {
        BSGI_ASSERT(bits != NULL);
        BSGI_ASSERT(abits != NULL);
    }
    ASMM_BIT_CONFLICT_LIST conflicts;
    m_bit_converter->convert(*handle, *bits, conflicts);
    if (!conflicts.empty())
    {
        // The details are flushed before the error is raised, since its message points back to
        // them.
        std::cout << m_bit_converter->describe_conflicts(conflicts) << std::flush;
        m_instance_creator->release_handle(handle);
        BSGI_INTERNAL_ERROR("Assembler bit conflict (see above for details)");
    }
    // Copied after the conflict check, so conflicting bits do not reach the attribute bits.
    m_bit_converter->copy(*bits, *abits);
    m_instance_creator->release_handle(handle);
    return abits;
}

ASMM_ATTRIBUTE_BITS *BSGI_ASM_BITS_PROXY::get_instance_bits(const DBCM_INSTANCE &instance,
                                                            const DBCM_FLATTENED_INSTANCE &flattened)
{
    return instance_bits(instance, flattened, false);
}

ASMM_ATTRIBUTE_BITS *BSGI_ASM_BITS_PROXY::get_instance_bits(const DBCM_INSTANCE &instance,
                                                            const DBCM_FLAT_INSTANCE &flat)
{
    return instance_bits(instance, flat, true);
}

// Segments lie end to end in the bit vector. With widths 3, 4 and 2, segment 1 starts at 3 and
// ends at 3 + 4 - 1 = 6, and the text holds bits 6, 5, 4, 3. A segment of width 0 gives an empty
// text.
std::string BSGI_ASM_BITS_PROXY::get_segment_bits(const ASMM_ATTRIBUTE_BITS &abits, int kind, int segment) const
{
    const std::vector<int> segment_widths = abits.get_segment_widths(kind);
    if (segment < 0 || static_cast<size_t>(segment) >= segment_widths.size())
        BSGI_INTERNAL_ERROR("segment < segment_widths.size()");
    int first = 0;
    for (int s = 0; s < segment; ++s)
        first += segment_widths[static_cast<size_t>(s)];
    const int last = first + segment_widths[static_cast<size_t>(segment)] - 1;
    const ASMM_BIT_VECTOR *bits = abits.get_bits(kind);
    std::string text;
    for (int index = last; index >= first; --index)
        text += get_bit_char(*bits, index, 0);
    return text;
}

std::string BSGI_ASM_BITS_PROXY::get_bit_char(const ASMM_BIT_VECTOR &bits, int index, int sub) const
{
    switch (bits.get_bit(index, sub))
    {
    case ASMM_BIT_1:
        return "1";
    case ASMM_BIT_0:
        return "0";
    default:
        return m_undefined_bits_as_zero ? "0" : "x";
    }
}
