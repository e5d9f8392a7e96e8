#pragma once
// The assembler bits of block-configuration instances: the one object of the
// process that sets the assembler's bit model up for the current device,
// converts an instance's attributes into bits (a bit conflict ends the
// process) and renders bit fields as text. Dropped with the device proxy
// when another part is loaded, so bits never come from an earlier device.
#include <memory>
#include <string>

#include "korvane_export.h"

class ASM2_IINSTANCE;
class ASM2_IINSTANCE_CREATOR;
class ASMM_ATTRIBUTE_BITS;
class ASMM_BIT_VECTOR;
class ASMM_IBIT_CONVERTER;
class ASMM_IBIT_MODEL;
class ASMM_IINSTANCE_MODEL;
class ASMM_ITYPE_LOOKUP;
class ASMMDB_ITYPE_FACTORY;
class DBCM_FLAT_INSTANCE;
class DBCM_FLATTENED_INSTANCE;
class DBCM_INSTANCE;
namespace ASMM_IEXTERNALS
{
class IATTRIBUTES_TO_BITS;
}

class BSGI_API BSGI_ASM_BITS_PROXY
{
public:
    // Built on first use for the device current then.
    static BSGI_ASM_BITS_PROXY &get_instance();
    // Drops the process's proxy (a part switch).
    static void reset_instance();
    ~BSGI_ASM_BITS_PROXY();
    BSGI_ASM_BITS_PROXY(const BSGI_ASM_BITS_PROXY &) = delete;
    BSGI_ASM_BITS_PROXY &operator=(const BSGI_ASM_BITS_PROXY &) = delete;

    // The attribute bits of the instance's type filled with its bits; null
    // when the type has no bits. The model keeps the object: it holds this
    // instance's bits until bits of the same type are asked for again.
    ASMM_ATTRIBUTE_BITS *get_instance_bits(const DBCM_INSTANCE &instance, const DBCM_FLATTENED_INSTANCE &flattened);
    ASMM_ATTRIBUTE_BITS *get_instance_bits(const DBCM_INSTANCE &instance, const DBCM_FLAT_INSTANCE &flat);
    // One character a bit of the segment, its highest bit first.
    std::string get_segment_bits(const ASMM_ATTRIBUTE_BITS &abits, int kind, int segment) const;
    // "1", "0", or for an undefined bit "x" ("0" with
    // bsgi_set_undefined_bit_to_0).
    std::string get_bit_char(const ASMM_BIT_VECTOR &bits, int index, int sub) const;

private:
    BSGI_ASM_BITS_PROXY();
    template <class SOURCE>
    ASMM_ATTRIBUTE_BITS *instance_bits(const DBCM_INSTANCE &instance, const SOURCE &source, bool modern);

    std::unique_ptr<ASMM_IEXTERNALS::IATTRIBUTES_TO_BITS> m_attributes_to_bits;
    ASMM_IBIT_MODEL *m_bit_model = nullptr;
    ASMM_IINSTANCE_MODEL *m_instance_model = nullptr;
    ASMM_IBIT_CONVERTER *m_bit_converter = nullptr;
    ASMM_ITYPE_LOOKUP *m_type_lookup = nullptr;
    ASMMDB_ITYPE_FACTORY *m_type_factory = nullptr;
    std::unique_ptr<ASM2_IINSTANCE> m_asm_instance;
    ASM2_IINSTANCE_CREATOR *m_instance_creator = nullptr;
    bool m_undefined_bits_as_zero = false;
};
