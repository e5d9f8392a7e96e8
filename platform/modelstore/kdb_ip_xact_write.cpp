// IP-XACT component documents: the component and the document writer.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "modelstore/kdb_ip_xact.h"
#include "pathkit/pathkit.h"

namespace
{
constexpr const char *NS = "http://www.accellera.org/XMLSchema/IPXACT/1685-2022";
constexpr const char *REPLACEMENT = "\xEF\xBF\xBD"; // U+FFFD

// The code point of the UTF-8 sequence at text[i] and its length; length 0
// for a sequence that is not well-formed UTF-8 (overlong forms, surrogates
// and values past U+10FFFF included).
uint32_t decode_utf8(const std::string &text, size_t i, size_t &length)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    length = 0;
    if (b0 < 0x80)
    {
        length = 1;
        return b0;
    }
    size_t n = 0;
    uint32_t cp = 0;
    uint32_t min = 0;
    if ((b0 & 0xE0) == 0xC0)
    {
        // min is the smallest code point that really needs n bytes. The bytes C0 80 decode to 0,
        // which is below 0x80, so the check after the loop refuses them as overlong.
        n = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    }
    else if ((b0 & 0xF0) == 0xE0)
    {
        n = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    }
    else if ((b0 & 0xF8) == 0xF0)
    {
        n = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    }
    else
    {
        return 0;
    }
    // Tested before the continuation bytes are read, so a sequence cut off by the end of the text
    // is refused rather than read past it.
    if (i + n > text.size())
        return 0;
    for (size_t k = 1; k < n; ++k)
    {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds its low six bits: for E2 82 AC, cp goes from 0x02 to 0x82 to
        // 0x20AC.
        cp = cp << 6 | (byte(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    length = n;
    return cp;
}

// Character data of an element.
std::string escape_text(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        size_t length = 0;
        const uint32_t cp = decode_utf8(text, i, length);
        if (length == 0)
        {
            out += REPLACEMENT;
            // Only the one bad byte is skipped, so decoding resumes at the next byte and a valid
            // character after a stray lead byte survives. Length is 0 here, and adding it instead
            // would loop forever.
            ++i;
            continue;
        }
        switch (cp)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\r':
            // A parser turns a raw one into a line feed.
            out += "&#13;";
            break;
        case '\t':
        case '\n':
            out += static_cast<char>(cp);
            break;
        default:
            // XML 1.0 allows none of these characters, not even as numeric references, so they are
            // replaced rather than escaped. Tab, line feed and carriage return have their own
            // cases above.
            if (cp < 0x20 || cp == 0xFFFE || cp == 0xFFFF)
                out += REPLACEMENT;
            else
                out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

// An identifier field in the schema's name forms (xs:Name for vendor and
// library, xs:NMTOKEN for name and version), ASCII only.
std::string name_form(const std::string &text, bool must_start_a_name)
{
    std::string out;
    for (size_t i = 0; i < text.size();)
    {
        size_t length = 0;
        decode_utf8(text, i, length);
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A length of 1 means ASCII, so the bytes of a longer character never reach isalnum as if
        // they were letters.
        const bool plain = length == 1 && (std::isalnum(c) || c == '_' || c == '.' || c == '-' || c == ':');
        out += plain ? static_cast<char>(c) : '_';
        // A whole multi-byte character becomes one underscore, while malformed input gives one
        // underscore per byte. The mapping loses information: "a b" and "a_b" both come out as
        // "a_b".
        i += length == 0 ? 1 : length;
    }
    // An empty field becomes "_", since neither name form may be empty. With must_start_a_name,
    // "1abc" becomes "_1abc"; without it, a leading digit stays, as in a version "1.0".
    if (out.empty() || (must_start_a_name && !(std::isalpha(static_cast<unsigned char>(out[0])) || out[0] == '_')))
        out.insert(out.begin(), '_');
    return out;
}

// Writes its content unchanged, so callers must pass text that has already gone through
// escape_text or name_form.
void element(std::string &out, const char *indent, const char *tag, const std::string &escaped)
{
    out += indent;
    out += "<ipxact:";
    out += tag;
    out += '>';
    out += escaped;
    out += "</ipxact:";
    out += tag;
    out += ">\n";
}
} // namespace

void KDB_IP_XACT_COMPONENT::add_parameter(KDB_IP_XACT_PARAMETER *parameter)
{
    // Takes ownership: the parameter is deleted on return, even if add throws, so the caller must
    // pass one made with new and not use it afterwards. A null pointer adds nothing.
    std::unique_ptr<KDB_IP_XACT_PARAMETER> owned(parameter);
    if (owned)
        m_description.parameters.add(owned->get_name(), owned->get_value());
}

std::string kdb_ip_xact_document(const KDB_IP_XACT_COMPONENT &component)
{
    const KDB_VLNV &v = component.get_vlnv();
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    for (const char *piece : {"<ipxact:component xmlns:ipxact=\"", NS,
                              "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"", NS,
                              " ", NS, "/index.xsd\">\n"})
        out += piece;
    element(out, "  ", "vendor", name_form(v.vendor, true));
    element(out, "  ", "library", name_form(v.library, true));
    element(out, "  ", "name", name_form(v.name, false));
    element(out, "  ", "version", name_form(v.version, false));
    // The schema wants at least one parameter inside "parameters".
    if (!component.get_parameters().empty())
    {
        out += "  <ipxact:parameters>\n";
        for (const auto &[name, value] : component.get_parameters())
        {
            out += "    <ipxact:parameter>\n";
            // Parameter names and values are free text, so they are escaped and keep their
            // characters, unlike the identifier fields above.
            element(out, "      ", "name", escape_text(name));
            element(out, "      ", "value", escape_text(value));
            out += "    </ipxact:parameter>\n";
        }
        out += "  </ipxact:parameters>\n";
    }
    out += "</ipxact:component>\n";
    return out;
}

bool kdb_write_ip_xact(const KDB_IP_XACT_COMPONENT &component, const std::string &path)
{
    if (path.empty())
        return false;
    // The document is built completely in memory before the write starts, and the result of the
    // write is passed on to the caller.
    return fio_write_file_replacing(FIO_PATH(path), kdb_ip_xact_document(component));
}
