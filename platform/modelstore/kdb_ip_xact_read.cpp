// IP-XACT component documents: the reader and the schema check, on the
// Xerces-C parser (kept out of every header).
#include <map>
#include <mutex>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include "modelstore/kdb_ip_xact.h"
#include "pathkit/fio_input.h"

namespace
{
namespace X = xercesc;

constexpr const char *NS = "http://www.accellera.org/XMLSchema/IPXACT/1685-2022";

// The parser's process-wide set-up, once; never undone, so no static
// destructor runs the parser's code at exit.
bool xerces_ready()
{
    // A local static is initialised once even when several threads arrive together. A failed
    // set-up is remembered as well: later calls return false without trying again.
    static const bool ready = [] {
        try
        {
            X::XMLPlatformUtils::Initialize();
            return true;
        }
        catch (...)
        {
            return false;
        }
    }();
    return ready;
}

// Turns the parser's zero-terminated UTF-16 text into UTF-8; a null pointer gives an empty string.
std::string to_utf8(const XMLCh *text)
{
    std::string out;
    if (text == nullptr)
        return out;
    for (size_t i = 0; text[i] != 0; ++i)
    {
        uint32_t cp = text[i];
        // Looking one unit ahead stays inside the text, since the terminating zero fails the low
        // surrogate test. The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, and the
        // extra increment skips its second half.
        if (cp >= 0xD800 && cp <= 0xDBFF && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        else if (cp >= 0xD800 && cp <= 0xDFFF)
        {
            // A surrogate without its partner has no UTF-8 form, so the replacement character
            // stands in for it.
            cp = 0xFFFD;
        }
        if (cp < 0x80)
        {
            out += static_cast<char>(cp);
        }
        else if (cp < 0x800)
        {
            // The shift binds tighter than the or: U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 =
            // A9.
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        else if (cp < 0x10000)
        {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | cp >> 18);
            out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// Collects the parser's problems as "<line>:<column>: <text>" lines.
class COLLECTOR : public X::HandlerBase
{
public:
    // Warnings are dropped, so they never make a document fail.
    void warning(const X::SAXParseException &) override {}
    void error(const X::SAXParseException &e) override { add(e); }
    // The base class throws here. Recording instead keeps the line and column with the message and
    // lets the caller decide after the parse.
    void fatalError(const X::SAXParseException &e) override { add(e); }
    void resetErrors() override { m_text.clear(); }
    bool any() const { return !m_text.empty(); }
    const std::string &text() const { return m_text; }

private:
    void add(const X::SAXParseException &e)
    {
        m_text += std::to_string(e.getLineNumber()) + ":" + std::to_string(e.getColumnNumber()) + ": " +
                  to_utf8(e.getMessage()) + "\n";
    }
    std::string m_text;
};

// Runs a parse; a parser exception becomes the reason in why.
template <class BODY>
void guarded(BODY &&body, std::string &why)
{
    // On a normal return why is left alone, so the body can set a reason of its own. The handlers
    // cover the parser's exception types only; others, such as std::bad_alloc, pass through to the
    // caller.
    try
    {
        body();
    }
    catch (const X::XMLException &e)
    {
        why = to_utf8(e.getMessage());
    }
    catch (const X::DOMException &e)
    {
        why = to_utf8(e.getMessage());
    }
    catch (const X::OutOfMemoryException &)
    {
        why = "out of memory";
    }
    catch (const X::SAXException &e)
    {
        why = to_utf8(e.getMessage());
    }
}

// Matches by namespace address and local name, so the document may use any prefix. A null node is
// simply no match, which lets callers pass a missing root.
bool is_ipxact(const X::DOMNode *node, const char *local)
{
    return node != nullptr && node->getNodeType() == X::DOMNode::ELEMENT_NODE &&
           to_utf8(node->getNamespaceURI()) == NS && to_utf8(node->getLocalName()) == local;
}

// The element's own character data (its text children; deeper content is
// not a field's value).
std::string own_text(const X::DOMNode *element)
{
    std::string out;
    // Text may be split over several nodes: a, a CDATA section holding b, then c gives "abc".
    // White space is kept as it stands.
    for (const X::DOMNode *c = element->getFirstChild(); c != nullptr; c = c->getNextSibling())
    {
        if (c->getNodeType() == X::DOMNode::TEXT_NODE || c->getNodeType() == X::DOMNode::CDATA_SECTION_NODE)
            out += to_utf8(c->getNodeValue());
    }
    return out;
}

const X::DOMNode *first_child(const X::DOMNode *parent, const char *local)
{
    // Looks at direct children only, so an element of the same name deeper down is not mistaken
    // for the field.
    for (const X::DOMNode *c = parent->getFirstChild(); c != nullptr; c = c->getNextSibling())
    {
        if (is_ipxact(c, local))
            return c;
    }
    return nullptr;
}

// Fills out as it goes, so after a false return it may hold part of the component. Callers need to
// pass a scratch description and discard it on failure.
bool read_component(const X::DOMElement *root, KDB_IP_XACT_DESCRIPTION &out, std::string &why)
{
    if (!is_ipxact(root, "component"))
    {
        why = "the root element is not an IP-XACT 1685-2022 component";
        return false;
    }
    // The two arrays run in parallel: entry i of names is the element whose text goes to entry i
    // of fields, so they must be changed together.
    std::string *fields[] = {&out.vlnv.vendor, &out.vlnv.library, &out.vlnv.name, &out.vlnv.version};
    const char *names[] = {"vendor", "library", "name", "version"};
    for (int i = 0; i < 4; ++i)
    {
        const X::DOMNode *field = first_child(root, names[i]);
        // Only a missing element is refused here; one that is present but empty gives an empty
        // field.
        if (field == nullptr)
        {
            why = std::string("the component has no ") + names[i];
            return false;
        }
        *fields[i] = own_text(field);
    }
    // Every parameters list directly below the root is read, and their entries are appended in
    // document order. Other elements are passed over, and duplicate names are kept.
    for (const X::DOMNode *list = root->getFirstChild(); list != nullptr; list = list->getNextSibling())
    {
        if (!is_ipxact(list, "parameters"))
            continue;
        for (const X::DOMNode *p = list->getFirstChild(); p != nullptr; p = p->getNextSibling())
        {
            if (!is_ipxact(p, "parameter"))
                continue;
            const X::DOMNode *name = first_child(p, "name");
            const X::DOMNode *value = first_child(p, "value");
            if (name == nullptr || value == nullptr)
            {
                why = "a parameter without its name or value";
                return false;
            }
            out.parameters.add(own_text(name), own_text(value));
        }
    }
    return true;
}
} // namespace

bool kdb_read_ip_xact_text(const std::string &text, KDB_IP_XACT_DESCRIPTION &description, std::string *error)
{
    std::string why;
    // The result is gathered here and moved to the caller's description only after success, which
    // keeps that one unchanged on failure.
    KDB_IP_XACT_DESCRIPTION read;
    bool ok = false;
    if (!xerces_ready())
    {
        why = "the XML parser could not be set up";
    }
    else
    {
        guarded(
            [&] {
                X::XercesDOMParser parser;
                COLLECTOR collector;
                // Plain reading: no DTD, no external entity, no schema
                // fetched, and a bound on entity expansion.
                X::SecurityManager security;
                security.setEntityExpansionLimit(10000);
                parser.setValidationScheme(X::XercesDOMParser::Val_Never);
                parser.setDoNamespaces(true);
                parser.setDoSchema(false);
                parser.setLoadExternalDTD(false);
                parser.setLoadSchema(false);
                parser.setDisableDefaultEntityResolution(true);
                // Entity text then lands directly among the element's text children. As separate
                // reference nodes it would be skipped by own_text, which takes only text and CDATA
                // nodes.
                parser.setCreateEntityReferenceNodes(false);
                parser.setSecurityManager(&security);
                parser.setErrorHandler(&collector);
                // The source refers to the bytes of text without copying them, so text has to
                // outlive the parse.
                X::MemBufInputSource source(reinterpret_cast<const XMLByte *>(text.data()), text.size(), "ip-xact");
                parser.parse(source);
                // The handler does not throw, so a broken document can still leave a partial tree.
                // The tree is read only when no problem was recorded; the collected lines are
                // preferred as the reason because they carry positions.
                if (collector.any() || parser.getErrorCount() != 0 || parser.getDocument() == nullptr)
                    why = collector.any() ? collector.text() : "the document is not well-formed";
                else
                    ok = read_component(parser.getDocument()->getDocumentElement(), read, why);
            },
            why);
    }
    if (!ok)
    {
        if (error)
            *error = why;
        return false;
    }
    description = std::move(read);
    return true;
}

bool kdb_read_ip_xact(const std::string &path, KDB_IP_XACT_DESCRIPTION &description, std::string *error)
{
    std::string text;
    std::string why;
    if (!fio_read_input_file(path, KDB_IP_XACT_MAX_BYTES, text, &why))
    {
        if (error)
            *error = why;
        return false;
    }
    return kdb_read_ip_xact_text(text, description, error);
}

bool kdb_validate_ip_xact(const std::string &path, const std::string &schema_path, std::string *errors)
{
    // Returns false in every case, so a caller can report the reason and leave in one statement.
    auto fail = [&](const std::string &why) {
        if (errors)
            *errors = why;
        return false;
    };
    std::string document;
    std::string why_not_read;
    if (!fio_read_input_file(path, KDB_IP_XACT_MAX_BYTES, document, &why_not_read))
        return fail(why_not_read);
    if (!xerces_ready())
        return fail("the XML parser could not be set up");

    // The schema is read once per process and path; its grammar pools live
    // as long as the process. The table is never destroyed, so the pools stay
    // reachable at exit instead of being dropped with it.
    static std::mutex s_mutex;
    static auto &s_pools = *new std::map<std::string, X::XMLGrammarPool *>;
    // Held until the function returns, so whole validations run one at a time, not just the schema
    // loading; the pools are shared between calls.
    std::lock_guard<std::mutex> lock(s_mutex);
    // An unknown path gets a null entry here, which is either filled or erased below. The key is
    // the path as spelled, so two spellings of one file load the schema twice.
    X::XMLGrammarPool *pool = s_pools[schema_path];
    const bool loaded = pool != nullptr;
    if (!loaded)
        pool = new X::XMLGrammarPoolImpl(X::XMLPlatformUtils::fgMemoryManager);
    // Tells the clean-up below whether the pool is worth keeping. It starts true for a pool from
    // the table, so a failure in this call never deletes a cached one.
    bool grammar_in_pool = loaded;
    std::string why;
    bool valid = false;
    guarded(
        [&] {
            // The parser goes before a pool that failed to load.
            X::XercesDOMParser parser(nullptr, X::XMLPlatformUtils::fgMemoryManager, pool);
            COLLECTOR collector;
            parser.setErrorHandler(&collector);
            parser.setDoNamespaces(true);
            parser.setDoSchema(true);
            parser.setValidationScheme(X::XercesDOMParser::Val_Always);
            // Breaking a schema rule does not stop the parse, so one run can list several
            // problems.
            parser.setValidationConstraintFatal(false);
            parser.setLoadExternalDTD(false);
            // The document's own schema hint names a web address: never fetched.
            parser.setLoadSchema(false);
            // Makes the parse take its grammar from the pool, which is where the schema comes
            // from, given that loading by the document's hint is off.
            parser.useCachedGrammarInParse(true);
            // The last argument puts the grammar into the pool for later calls. A grammar that
            // loaded with recorded errors is refused too, so an incomplete schema is not cached.
            if (!loaded && (parser.loadGrammar(schema_path.c_str(), X::Grammar::SchemaGrammarType, true) == nullptr ||
                            collector.any()))
            {
                why = "the schema " + schema_path + " cannot be read\n" + collector.text();
                return;
            }
            // Set before the document is parsed, so an invalid document, or a parser exception
            // while reading it, does not throw away a good schema.
            grammar_in_pool = true;
            collector.resetErrors();
            X::MemBufInputSource source(reinterpret_cast<const XMLByte *>(document.data()), document.size(),
                                        path.c_str());
            parser.parse(source);
            valid = !collector.any() && parser.getErrorCount() == 0;
            if (!valid)
                why = collector.any() ? collector.text() : "the document is not valid";
        },
        why);
    // Reached with false when the schema was refused or the parser threw before it was loaded.
    // Deleting the pool and erasing its entry lets the next call try the path afresh. The parser
    // using the pool was local to the body and is already gone.
    if (!grammar_in_pool)
    {
        delete pool;
        s_pools.erase(schema_path);
    }
    else
    {
        s_pools[schema_path] = pool;
    }
    // When valid is false, why holds the schema failure, the collected problems or the text of a
    // parser exception.
    return valid ? true : fail(why);
}
