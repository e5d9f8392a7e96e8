#include "imagewriter/imagewriter.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include <zlib.h>

#include "pathkit/pathkit.h"

namespace
{
constexpr char k_magic[6] = {'K', 'V', 'S', 'O', 'F', '\0'};
constexpr uint32_t k_version = 1;

void put_u32(std::string &out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void put_bytes(std::string &out, const std::vector<uint8_t> &bytes)
{
    put_u32(out, static_cast<uint32_t>(bytes.size()));
    out.append(bytes.begin(), bytes.end());
}

uint32_t crc_of(const char *data, size_t size)
{
    return static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data), static_cast<uInt>(size)));
}

// Reads the file's fields in order; every read checks what is left first.
class SOF_READER
{
public:
    explicit SOF_READER(const std::string &bytes) : m_bytes(bytes) {}
    bool u32(uint32_t &value)
    {
        if (m_bytes.size() - m_pos < 4)
            return false;
        value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(static_cast<uint8_t>(m_bytes[m_pos + i])) << (8 * i);
        m_pos += 4;
        return true;
    }
    bool u8(uint8_t &value)
    {
        if (m_pos >= m_bytes.size())
            return false;
        value = static_cast<uint8_t>(m_bytes[m_pos++]);
        return true;
    }
    bool bytes(std::vector<uint8_t> &out)
    {
        uint32_t length = 0;
        if (!u32(length) || length > m_bytes.size() - m_pos)
            return false;
        out.assign(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos),
                   m_bytes.begin() + static_cast<std::ptrdiff_t>(m_pos + length));
        m_pos += length;
        return true;
    }
    bool text(std::string &out)
    {
        std::vector<uint8_t> raw;
        if (!bytes(raw))
            return false;
        out.assign(raw.begin(), raw.end());
        return true;
    }
    // A mask: absent, or present with its bytes.
    template <class MASK> bool mask(std::unique_ptr<MASK> &out)
    {
        uint8_t present = 0;
        if (!u8(present) || present > 1)
            return false;
        if (present == 1)
        {
            out = std::make_unique<MASK>();
            return bytes(out->bytes);
        }
        return true;
    }
    size_t pos() const { return m_pos; }

private:
    const std::string &m_bytes;
    size_t m_pos = 0;
};

template <class MASK> void put_mask(std::string &out, const MASK *mask)
{
    out.push_back(mask != nullptr ? 1 : 0);
    if (mask != nullptr)
        put_bytes(out, mask->bytes);
}
} // namespace

PGMIO_BITFIELD::PGMIO_BITFIELD(size_t cram_bytes, size_t cff_bytes, size_t unvm_bytes, size_t option_bit_bytes)
{
    m_areas[CRAM].assign(cram_bytes, 0);
    m_areas[CFF].assign(cff_bytes, 0);
    m_areas[UNVM].assign(unvm_bytes, 0);
    m_areas[OPTION_BITS].assign(option_bit_bytes, 0);
}

std::string PGMIO_ASSEMBLER_SCRIBE::sof_bytes(const PGMIO_BITFIELD &bits, const std::string &part_name,
                                              const PGMIO_SENSITIVITY_MAP *sensitivity, const PGMIO_PR_MASK *pr_mask,
                                              const PGMIO_REGION_MASK *region_mask)
{
    std::string out(k_magic, sizeof(k_magic));
    put_u32(out, k_version);
    put_bytes(out, std::vector<uint8_t>(part_name.begin(), part_name.end()));
    put_u32(out, bits.get_option_reg());
    put_u32(out, bits.get_jtag_user_code());
    for (int area = 0; area < PGMIO_BITFIELD::AREA_COUNT; ++area)
        put_bytes(out, bits.area(static_cast<PGMIO_BITFIELD::AREA>(area)));
    put_mask(out, sensitivity);
    put_mask(out, pr_mask);
    put_mask(out, region_mask);
    put_u32(out, crc_of(out.data(), out.size()));
    return out;
}

bool PGMIO_ASSEMBLER_SCRIBE::read_pof_bytes(const std::string &bytes, PGMIO_BITFIELD *&bits,
                                            PGMIO_SENSITIVITY_MAP *&sensitivity, PGMIO_PR_MASK *&pr_mask,
                                            PGMIO_REGION_MASK *&region_mask, std::string &part_name)
{
    bits = nullptr;
    sensitivity = nullptr;
    pr_mask = nullptr;
    region_mask = nullptr;
    if (bytes.size() < sizeof(k_magic) + 4 || std::memcmp(bytes.data(), k_magic, sizeof(k_magic)) != 0)
        return false;
    // The checksum covers everything before it; check it before the fields.
    const size_t body = bytes.size() - 4;
    uint32_t stored = 0;
    for (int i = 3; i >= 0; --i)
        stored = (stored << 8) | static_cast<uint8_t>(bytes[body + static_cast<size_t>(i)]);
    if (stored != crc_of(bytes.data(), body))
        return false;

    const std::string content = bytes.substr(sizeof(k_magic), body - sizeof(k_magic));
    SOF_READER in(content);
    uint32_t version = 0;
    std::string part;
    auto read_bits = std::make_unique<PGMIO_BITFIELD>();
    uint32_t option_reg = 0;
    uint32_t jtag = 0;
    std::unique_ptr<PGMIO_SENSITIVITY_MAP> map;
    std::unique_ptr<PGMIO_PR_MASK> pr;
    std::unique_ptr<PGMIO_REGION_MASK> region;
    if (!in.u32(version) || version != k_version || !in.text(part) || !in.u32(option_reg) || !in.u32(jtag))
        return false;
    for (int area = 0; area < PGMIO_BITFIELD::AREA_COUNT; ++area)
    {
        if (!in.bytes(read_bits->area(static_cast<PGMIO_BITFIELD::AREA>(area))))
            return false;
    }
    if (!in.mask(map) || !in.mask(pr) || !in.mask(region) || in.pos() != content.size())
        return false;
    sensitivity = map.release();
    pr_mask = pr.release();
    region_mask = region.release();
    // A whole file without configuration bits: its masks are handed over
    // (the caller may need to refuse them), but there are no bits to use.
    if (read_bits->area(PGMIO_BITFIELD::CRAM).empty())
        return false;
    read_bits->set_option_reg(option_reg);
    read_bits->set_jtag_user_code(jtag);
    bits = read_bits.release();
    part_name = part;
    return true;
}

bool PGMIO_ASSEMBLER_SCRIBE::read_pof(const std::string &path, PGMIO_BITFIELD *&bits,
                                      PGMIO_SENSITIVITY_MAP *&sensitivity, PGMIO_PR_MASK *&pr_mask,
                                      PGMIO_REGION_MASK *&region_mask, std::string &part_name)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    if (in)
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return read_pof_bytes(bytes, bits, sensitivity, pr_mask, region_mask, part_name);
}

bool PGMIO_ASSEMBLER_SCRIBE::write_all_files(const std::string &path, const PGMIO_BITFIELD *bits,
                                             const std::string &part_name, const PGMIO_FILE_OPTIONS &options,
                                             const PGMIO_SENSITIVITY_MAP *sensitivity, const PGMIO_PR_DATA *pr_data,
                                             const PGMIO_PRESERVATION_DATA *, std::vector<std::string> &files)
{
    if (bits == nullptr)
        return false;
    const std::string sof = sof_bytes(*bits, part_name, sensitivity, pr_data ? pr_data->pr_mask.get() : nullptr,
                                      pr_data ? pr_data->region_mask.get() : nullptr);
    if (!fio_write_file_replacing(FIO_PATH(path), sof))
        return false;
    files.push_back(path);
    if (options.get_create_rbf_file())
    {
        const FIO_PATH rbf = FIO_PATH(path).no_extension().extension("rbf");
        const std::vector<uint8_t> &cram = bits->area(PGMIO_BITFIELD::CRAM);
        if (!fio_write_file_replacing(rbf, std::string(cram.begin(), cram.end())))
            return false;
        files.push_back(rbf.fullpath());
    }
    return true;
}

bool PGMIO_ASSEMBLER_SCRIBE::write_pmsf_secondary_file(const std::string &pmsf_path, const std::string &rbf_name,
                                                       const PGMIO_FILE_OPTIONS &options, bool, bool compress)
{
    std::ifstream in(pmsf_path, std::ios::binary);
    if (!in)
        return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    if (compress)
    {
        uLongf size = compressBound(static_cast<uLong>(bytes.size()));
        std::string packed(size, '\0');
        if (compress2(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(bytes.data()),
                      static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
            return false;
        packed.resize(size);
        bytes.swap(packed);
    }
    if (!options.get_create_rbf_file())
        return true;
    if (!fio_write_file_replacing(FIO_PATH(rbf_name), bytes))
        return false;
    if (!options.get_create_ttf_file())
        return true;
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        text += std::to_string(static_cast<unsigned char>(bytes[i]));
        if (i + 1 < bytes.size())
            text += (i % 16 == 15) ? ",\n" : ", ";
    }
    text += '\n';
    return fio_write_file_replacing(FIO_PATH(rbf_name).no_extension().extension("ttf"), text);
}
