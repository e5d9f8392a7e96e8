/*
 * Turns a device's configuration bits and optional masks into one checksummed byte string, parses
 * such a string back into objects, and moves both through files. On the way out, write_all_files
 * has sof_bytes build the whole image in memory before the disk is touched. On the way in,
 * read_pof loads the file and passes its bytes to read_pof_bytes, which checks the checksum first
 * and then walks the fields with SOF_READER. The field order in sof_bytes and read_pof_bytes is
 * one contract: change both together. Failures travel up as a false return plus an error value
 * that names the file.
 */
#include "imagewriter/imagewriter.h"

#include <cstring>
#include <utility>

#include <zlib.h>

#include "pathkit/fio_input.h"
#include "pathkit/pathkit.h"

namespace
{
// The NUL is the sixth byte of the signature and is written to the file. Use the array with
// sizeof, which gives 6; strlen would give 5 and shift every later field.
constexpr char k_magic[6] = {'K', 'V', 'S', 'O', 'F', '\0'};
constexpr uint32_t k_version = 1;

class PGMIO_CATEGORY final : public std::error_category
{
public:
    const char *name() const noexcept override { return "pgmio"; }
    std::string message(int value) const override
    {
        // A value without a case here falls through to "unknown error", so a new PGMIO_ERRC needs
        // its own text.
        switch (static_cast<PGMIO_ERRC>(value))
        {
        case PGMIO_ERRC::NOT_REGULAR:
            return "not a regular file";
        case PGMIO_ERRC::TOO_LARGE:
            return "larger than " + std::to_string(PGMIO_MAX_FILE_BYTES) + " bytes";
        case PGMIO_ERRC::DAMAGED:
            return "truncated or damaged";
        case PGMIO_ERRC::NO_BITS:
            return "holds no configuration bits";
        }
        return "unknown error";
    }
};

// Returns false in every case so that a caller can report and leave in one statement. A PGMIO_ERRC
// can be passed as the code, because the header marks it as an error code enum and make_error_code
// converts it.
bool failed_read(PGMIO_FILE_ERROR *error, const std::string &path, std::error_code code)
{
    if (error != nullptr)
        *error = PGMIO_FILE_ERROR{path, true, code, FIO_WRITE_FAILURE{}};
    return false;
}

bool failed_write(PGMIO_FILE_ERROR *error, const std::string &path, FIO_WRITE_FAILURE failure)
{
    if (error != nullptr)
        *error = PGMIO_FILE_ERROR{path, false, std::error_code(), std::move(failure)};
    return false;
}

// A write refused before the writer ran, as the writer would say it.
bool failed_write(PGMIO_FILE_ERROR *error, const std::string &path, int system_error)
{
    return failed_write(error, path, FIO_WRITE_FAILURE{system_error, std::strerror(system_error)});
}

// The whole file, read through the one opener of outside files: regular
// files only, and none larger than the writer reads.
bool read_programming_file(const std::string &path, std::string &bytes, PGMIO_FILE_ERROR *error)
{
    // Clearing first means that a file that fails to open leaves an empty string, not the caller's
    // earlier content.
    bytes.clear();
    FIO_INPUT_FILE file;
    if (file.open(path, PGMIO_MAX_FILE_BYTES) && file.read_all(bytes))
        return true;
    switch (file.status())
    {
    case FIO_INPUT_FILE::NOT_REGULAR:
        return failed_read(error, path, PGMIO_ERRC::NOT_REGULAR);
    case FIO_INPUT_FILE::TOO_LARGE:
        return failed_read(error, path, PGMIO_ERRC::TOO_LARGE);
    default:
        // An error code of value 0 means success, so a failure that carries no system error is
        // reported as EIO.
        return failed_read(error, path,
                           std::error_code(file.system_error() != 0 ? file.system_error() : EIO, std::generic_category()));
    }
}

bool write_programming_file(const std::string &path, std::string_view bytes, PGMIO_FILE_ERROR *error)
{
    FIO_WRITE_FAILURE failure;
    if (fio_write_file_replacing(FIO_PATH(path), bytes, &failure))
        return true;
    return failed_write(error, path, std::move(failure));
}

// A file beside path: its last extension replaced ("rev.v2.sof" gives
// "rev.v2.rbf"; the revision's own dots stay).
std::string beside(const std::string &path, const char *extension)
{
    return FIO_PATH(path).extension(extension).fullpath();
}

void put_u32(std::string &out, uint32_t value)
{
    // Lowest byte first, whatever the byte order of the host: 0x12345678 goes out as 78 56 34 12.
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
    // The inner call with Z_NULL yields zlib's starting value for a CRC, and the outer one runs it
    // over the data.
    return static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data), static_cast<uInt>(size)));
}

// Reads the file's fields in order; every read checks what is left first.
class SOF_READER
{
public:
    // The reader keeps a reference, so the string must outlive it and stay unchanged while it is
    // read.
    explicit SOF_READER(const std::string &bytes) : m_bytes(bytes) {}
    bool u32(uint32_t &value)
    {
        // m_pos never passes the end, so the subtraction cannot wrap below zero. The same holds
        // for the length check in bytes().
        if (m_bytes.size() - m_pos < 4)
            return false;
        value = 0;
        // The inner cast to uint8_t matters where char is signed: without it a byte such as 0x80
        // would be sign-extended and set all the higher bits of value.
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
        // The length is compared with the bytes left before anything is allocated, so a length of
        // 0x7F000001 in a short file costs no memory. After a refusal the position may already
        // stand past the length field, so a caller must stop at the first false.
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
        // A flag other than 0 or 1 is refused, not taken as "present".
        uint8_t present = 0;
        if (!u8(present) || present > 1)
            return false;
        if (present == 1)
        {
            // A mask that is present with length 0 becomes an object with empty bytes, which
            // differs from an absent mask, where out keeps the null it came with. If the bytes
            // fail to read, the new object stays in out and the caller's unique_ptr frees it.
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
    // The flag byte is what mask() reads back; an absent mask takes this one byte and no length.
    out.push_back(mask != nullptr ? 1 : 0);
    if (mask != nullptr)
        put_bytes(out, mask->bytes);
}
} // namespace

const std::error_category &pgmio_error_category()
{
    // Error categories compare by address, so all codes must refer to this one object. It is built
    // on first use.
    static const PGMIO_CATEGORY s_category;
    return s_category;
}

std::error_code make_error_code(PGMIO_ERRC e)
{
    return std::error_code(static_cast<int>(e), pgmio_error_category());
}

PGMIO_BITFIELD::PGMIO_BITFIELD(size_t cram_bytes, size_t cff_bytes, size_t unvm_bytes, size_t option_bit_bytes)
{
    // The two words are not touched here and keep their defaults from the class: 0 for the option
    // register, all ones for the JTAG user code.
    m_areas[CRAM].assign(cram_bytes, 0);
    m_areas[CFF].assign(cff_bytes, 0);
    m_areas[UNVM].assign(unvm_bytes, 0);
    m_areas[OPTION_BITS].assign(option_bit_bytes, 0);
}

std::string PGMIO_ASSEMBLER_SCRIBE::sof_bytes(const PGMIO_BITFIELD &bits, const std::string &part_name,
                                              const PGMIO_SENSITIVITY_MAP *sensitivity, const PGMIO_PR_MASK *pr_mask,
                                              const PGMIO_REGION_MASK *region_mask)
{
    // The length is passed explicitly because the signature ends in a NUL that has to be kept.
    std::string out(k_magic, sizeof(k_magic));
    put_u32(out, k_version);
    put_bytes(out, std::vector<uint8_t>(part_name.begin(), part_name.end()));
    put_u32(out, bits.get_option_reg());
    put_u32(out, bits.get_jtag_user_code());
    // An empty area is still written, as a zero length, because the reader expects AREA_COUNT
    // areas in enum order.
    for (int area = 0; area < PGMIO_BITFIELD::AREA_COUNT; ++area)
        put_bytes(out, bits.area(static_cast<PGMIO_BITFIELD::AREA>(area)));
    put_mask(out, sensitivity);
    put_mask(out, pr_mask);
    put_mask(out, region_mask);
    // The checksum is computed before put_u32 appends to out, so it covers everything up to here
    // and not itself.
    put_u32(out, crc_of(out.data(), out.size()));
    return out;
}

bool PGMIO_ASSEMBLER_SCRIBE::read_pof_bytes(const std::string &bytes, PGMIO_BITFIELD *&bits,
                                            PGMIO_SENSITIVITY_MAP *&sensitivity, PGMIO_PR_MASK *&pr_mask,
                                            PGMIO_REGION_MASK *&region_mask, std::string &part_name,
                                            std::error_code *error)
{
    // The old pointers are overwritten, not deleted, so the caller must have released earlier
    // objects. part_name is left alone until the read succeeds.
    bits = nullptr;
    sensitivity = nullptr;
    pr_mask = nullptr;
    region_mask = nullptr;
    const auto refuse = [error](PGMIO_ERRC reason) {
        if (error != nullptr)
            *error = reason;
        return false;
    };
    // The size test comes first: it keeps memcmp inside the string and the subtraction for body
    // from wrapping. The shortest input that passes has 10 bytes, signature and checksum.
    if (bytes.size() < sizeof(k_magic) + 4 || std::memcmp(bytes.data(), k_magic, sizeof(k_magic)) != 0)
        return refuse(PGMIO_ERRC::DAMAGED);
    // The checksum covers everything before it; check it before the fields.
    const size_t body = bytes.size() - 4;
    uint32_t stored = 0;
    // Goes from the highest byte down to undo put_u32: 78 56 34 12 becomes 0x12, 0x1234, 0x123456
    // and then 0x12345678.
    for (int i = 3; i >= 0; --i)
        stored = (stored << 8) | static_cast<uint8_t>(bytes[body + static_cast<size_t>(i)]);
    if (stored != crc_of(bytes.data(), body))
        return refuse(PGMIO_ERRC::DAMAGED);

    // Signature and checksum are cut off, so the reader's positions count from the version field
    // and cannot run into the checksum.
    const std::string content = bytes.substr(sizeof(k_magic), body - sizeof(k_magic));
    SOF_READER in(content);
    uint32_t version = 0;
    std::string part;
    // The results stay in unique_ptrs until the whole content has parsed, so each early return
    // frees what was read so far.
    auto read_bits = std::make_unique<PGMIO_BITFIELD>();
    uint32_t option_reg = 0;
    uint32_t jtag = 0;
    std::unique_ptr<PGMIO_SENSITIVITY_MAP> map;
    std::unique_ptr<PGMIO_PR_MASK> pr;
    std::unique_ptr<PGMIO_REGION_MASK> region;
    if (!in.u32(version) || version != k_version || !in.text(part) || !in.u32(option_reg) || !in.u32(jtag))
        return refuse(PGMIO_ERRC::DAMAGED);
    for (int area = 0; area < PGMIO_BITFIELD::AREA_COUNT; ++area)
    {
        if (!in.bytes(read_bits->area(static_cast<PGMIO_BITFIELD::AREA>(area))))
            return refuse(PGMIO_ERRC::DAMAGED);
    }
    // The position must end exactly at the end: bytes left over after the last mask are damage
    // even when the checksum matches.
    if (!in.mask(map) || !in.mask(pr) || !in.mask(region) || in.pos() != content.size())
        return refuse(PGMIO_ERRC::DAMAGED);
    sensitivity = map.release();
    pr_mask = pr.release();
    region_mask = region.release();
    // A whole file without configuration bits: its masks are handed over
    // (the caller may need to refuse them), but there are no bits to use.
    if (read_bits->area(PGMIO_BITFIELD::CRAM).empty())
        return refuse(PGMIO_ERRC::NO_BITS);
    read_bits->set_option_reg(option_reg);
    read_bits->set_jtag_user_code(jtag);
    bits = read_bits.release();
    part_name = part;
    return true;
}

bool PGMIO_ASSEMBLER_SCRIBE::read_pof(const std::string &path, PGMIO_BITFIELD *&bits,
                                      PGMIO_SENSITIVITY_MAP *&sensitivity, PGMIO_PR_MASK *&pr_mask,
                                      PGMIO_REGION_MASK *&region_mask, std::string &part_name, PGMIO_FILE_ERROR *error)
{
    // Cleared here as well, since a file that cannot be read returns before read_pof_bytes gets to
    // clear them.
    bits = nullptr;
    sensitivity = nullptr;
    pr_mask = nullptr;
    region_mask = nullptr;
    std::string bytes;
    if (!read_programming_file(path, bytes, error))
        return false;
    std::error_code code;
    if (read_pof_bytes(bytes, bits, sensitivity, pr_mask, region_mask, part_name, &code))
        return true;
    // With NO_BITS the masks have already been handed over, so the caller has to free them
    // although the answer is false.
    return failed_read(error, path, code);
}

bool PGMIO_ASSEMBLER_SCRIBE::write_all_files(const std::string &path, const PGMIO_BITFIELD *bits,
                                             const std::string &part_name, const PGMIO_FILE_OPTIONS &options,
                                             const PGMIO_SENSITIVITY_MAP *sensitivity, const PGMIO_PR_DATA *pr_data,
                                             const PGMIO_PRESERVATION_DATA *, std::vector<std::string> &files,
                                             PGMIO_FILE_ERROR *error)
{
    if (bits == nullptr)
        return failed_write(error, path, EINVAL);
    const std::string sof = sof_bytes(*bits, part_name, sensitivity, pr_data ? pr_data->pr_mask.get() : nullptr,
                                      pr_data ? pr_data->region_mask.get() : nullptr);
    if (!write_programming_file(path, sof, error))
        return false;
    // Each name is added as soon as its file is in place. If the raw binary then fails, the SOF
    // stays on disk and in the list.
    files.push_back(path);
    if (options.get_create_rbf_file())
    {
        const std::string rbf = beside(path, "rbf");
        // The raw binary is the CRAM area alone, with no signature, length or checksum.
        const std::vector<uint8_t> &cram = bits->area(PGMIO_BITFIELD::CRAM);
        if (!write_programming_file(rbf, std::string(cram.begin(), cram.end()), error))
            return false;
        files.push_back(rbf);
    }
    return true;
}

bool PGMIO_ASSEMBLER_SCRIBE::write_pmsf_secondary_file(const std::string &pmsf_path, const std::string &rbf_name,
                                                       const PGMIO_FILE_OPTIONS &options, bool, bool compress,
                                                       PGMIO_FILE_ERROR *error)
{
    std::string bytes;
    if (!read_programming_file(pmsf_path, bytes, error))
        return false;
    if (compress)
    {
        // compressBound gives the largest size the packed data can need. compress2 takes size as
        // the room available and sets it to the length used, to which the buffer is then cut.
        uLongf size = compressBound(static_cast<uLong>(bytes.size()));
        std::string packed(size, '\0');
        if (compress2(reinterpret_cast<Bytef *>(packed.data()), &size, reinterpret_cast<const Bytef *>(bytes.data()),
                      static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
            return failed_write(error, rbf_name, ENOMEM);
        packed.resize(size);
        bytes.swap(packed);
    }
    // The text depends on the raw binary: without that option nothing is written, though the
    // source has been read by then and an unreadable one still fails.
    if (!options.get_create_rbf_file())
        return true;
    if (!write_programming_file(rbf_name, bytes, error))
        return false;
    if (!options.get_create_ttf_file())
        return true;
    std::string text;
    // Bytes 0 to 15 make the first line, and the break follows the comma after index 15. The last
    // byte gets no separator, so 22 bytes give a line of 16 and a line of 6, and empty input gives
    // a lone newline.
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        // The unsigned cast makes 0xFF print as 255 and not as -1.
        text += std::to_string(static_cast<unsigned char>(bytes[i]));
        if (i + 1 < bytes.size())
            text += (i % 16 == 15) ? ",\n" : ", ";
    }
    text += '\n';
    // If the text fails, the raw binary written just before stays in place.
    return write_programming_file(beside(rbf_name, "ttf"), text, error);
}
