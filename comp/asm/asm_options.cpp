// The settings object and its assignments file: parsing with the schema,
// merging the sections that match the run, includes, the netlist
// description, the dump of the merged document and the DOM helpers.
#include "asm_options.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string_view>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/util/XMLUniDefs.hpp>

#include "asm_msg.h"
#include "asm_options_internal.h"
#include "bitgroups/bitgroups.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "noticeboard/noticeboard.h"
#include "partloader/partloader.h"
#include "partnames/partnames.h"
#include "pathkit/fio_input.h"
#include "runtimeinfo/gen_module_path.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

namespace X = XERCES_CPP_NAMESPACE;
using asm_options_detail::fail;

// Takes the caller's line, because __LINE__ in here would be the same for each failure. value_of
// depends on this call not returning.
void asm_options_detail::fail(const std::string &text, int line)
{
    MSG_INTERNAL_ERROR::report(text.c_str(), "ASM", "comp/asm/asm_options", line);
}

namespace
{
constexpr const char *k_schema_name = "assembler_asgn.xsd";
constexpr int k_assignments_file_setting = 1372;
constexpr int k_keyword_setting = 1302;
// Limit for the cmp, device and keyword texts written back into the merged section. Matching uses
// the full texts.
constexpr size_t k_max_selector_chars = 99;
// An assignments file is a few kilobytes of settings; even one listing every
// bit of a large die stays far below this.
constexpr uint64_t k_max_file_bytes = uint64_t{64} << 20;
// The schema nests a handful of levels; the open elements it accepts
// anywhere may nest further, but not without end.
constexpr int k_max_element_depth = 256;

// Counts for the whole process and is not reset between loads, so a test has to compare the value
// before and after a load.
std::atomic<uint64_t> g_schema_reads{0};

// Texts of the file are nearly always plain ASCII, which is copied as it
// stands: a transcoder is made per call, and the bit settings read several
// names and values per address.
std::string narrow(const XMLCh *text)
{
    // A null text reads as empty, so callers can pass on what the parser returns without a check.
    if (text == nullptr)
        return std::string();
    std::string ascii;
    for (const XMLCh *c = text; *c != 0; ++c)
    {
        if (*c >= 0x80)
        {
            // At the first character beyond ASCII the copy made so far is dropped and the whole
            // text is transcoded from its start, so the result never mixes the two ways.
            X::TranscodeToStr utf8(text, "UTF-8");
            return std::string(reinterpret_cast<const char *>(utf8.str()), utf8.length());
        }
        ascii.push_back(static_cast<char>(*c));
    }
    return ascii;
}

// A wide copy of a narrow text, released at scope end.
class WIDE
{
public:
    // Copies byte by byte while the text is ASCII. A byte from 0x80 up, or a zero byte, hands the
    // entire text with its length to the transcoder, and get() then prefers that result over the
    // partial copy.
    explicit WIDE(const std::string &text)
    {
        for (const char c : text)
        {
            if (static_cast<unsigned char>(c) >= 0x80 || c == 0)
            {
                m_from = std::make_unique<X::TranscodeFromStr>(reinterpret_cast<const XMLByte *>(text.c_str()),
                                                               text.size(), "UTF-8");
                return;
            }
            m_ascii.push_back(static_cast<XMLCh>(c));
        }
    }
    // The pointer belongs to this object, so the object has to be a named local that lives as long
    // as the pointer is in use.
    const XMLCh *get() const { return m_from ? m_from->str() : m_ascii.c_str(); }

private:
    std::basic_string<XMLCh> m_ascii;
    std::unique_ptr<X::TranscodeFromStr> m_from;
};

// Whether an element's tag is the ASCII name (compared as narrow texts
// otherwise).
bool tag_is(const X::DOMElement *element, const std::string &name)
{
    // Compares in place without a conversion, since get_child_elements asks this for each child
    // element of a node. The slower comparison is taken once a character beyond ASCII turns up on
    // either side.
    const XMLCh *tag = element->getTagName();
    size_t i = 0;
    for (; tag[i] != 0 && i < name.size(); ++i)
    {
        if (tag[i] >= 0x80 || static_cast<unsigned char>(name[i]) >= 0x80)
            return gen_strcmp(narrow(tag).c_str(), name.c_str()) == 0;
        if (tag[i] != static_cast<XMLCh>(static_cast<unsigned char>(name[i])))
            return false;
    }
    // Both texts must end together: the tag "include" against the name "includes" leaves the loop
    // at i = 7 with one character of the name to go, and is no match.
    return tag[i] == 0 && i == name.size();
}

// The assignments-file error: the file, where in it and what is wrong.
void post_file_error(const std::string &file, uint64_t line, const std::string &text, uint64_t column)
{
    MSG_E *msg = asm_msg_EASM_ASM_ASSIGNMENTS_FILE_ERROR(file, static_cast<int>(line), text, static_cast<int>(column));
    msg->post();
    delete msg;
}

// Posts each parser report as the assignments-file error and counts it; a
// warning counts as much as an error.
class ASM_XML_ERROR_HANDLER : public X::ErrorHandler
{
public:
    ~ASM_XML_ERROR_HANDLER() override = default;
    // None of the reports throws. The count is how parse_file and load_schema learn that something
    // was wrong.
    void warning(const X::SAXParseException &e) override { report(e); }
    void error(const X::SAXParseException &e) override { report(e); }
    void fatalError(const X::SAXParseException &e) override { report(e); }
    // Does nothing, so the count is cleared in one place, ASM_OPTIONS_PARSER::start().
    void resetErrors() override {}

    int32_t m_error_count = 0;

private:
    void report(const X::SAXParseException &e)
    {
        post_file_error(narrow(e.getSystemId()), e.getLineNumber(), narrow(e.getMessage()), e.getColumnNumber());
        ++m_error_count;
    }
};

// Every read of the schema goes through here, so that tests can see it is
// read once per load, however many files the load parses.
X::InputSource *open_schema(const std::string &schema)
{
    ++g_schema_reads;
    WIDE wide(schema);
    // The caller owns the source. It keeps its own copy of the path, so the wide text may go at
    // the end of this function.
    return new X::LocalFileInputSource(wide.get());
}

// Resolves the assignments schema and nothing else: a file cannot make the
// parser read another file (an external DTD, an entity, another schema).
class SCHEMA_ONLY_RESOLVER : public X::XMLEntityResolver
{
public:
    explicit SCHEMA_ONLY_RESOLVER(const std::string &schema) : m_schema(schema) {}
    X::InputSource *resolveEntity(X::XMLResourceIdentifier *resource) override
    {
        // Both the kind of resource and the name must match. The name is compared exactly, so it
        // has to be the same text that ASM_OPTIONS_PARSER sets as the schema location.
        if (resource->getResourceIdentifierType() == X::XMLResourceIdentifier::SchemaGrammar &&
            narrow(resource->getSystemId()) == m_schema)
            return open_schema(m_schema);
        // Read as empty: nothing outside the file and its schema is opened.
        static const XMLByte s_nothing[] = {0};
        // The parser takes over the returned source but not the buffer, hence the false. The
        // buffer is static and so outlives any parse.
        return new X::MemBufInputSource(s_nothing, 0, resource->getSystemId(), false);
    }

private:
    std::string m_schema;
};

// The DOM parser with a bound on element depth: past the bound it notes
// where it stands, and the caller stops the parse there.
class BOUNDED_DOM_PARSER : public X::XercesDOMParser
{
public:
    explicit BOUNDED_DOM_PARSER(X::XMLGrammarPool *pool)
        : X::XercesDOMParser(nullptr, X::XMLPlatformUtils::fgMemoryManager, pool)
    {
    }
    void startElement(const X::XMLElementDecl &decl, const unsigned int url_id, const XMLCh *const prefix,
                      const X::RefVectorOf<X::XMLAttr> &attributes, const XMLSize_t count, const bool is_empty,
                      const bool is_root) override
    {
        // The count goes up before the comparison: 256 open elements are accepted and the 257th
        // passes the bound. The position is noted once, at the first element too deep. The parse
        // does not stop here; parse_file checks too_deep() after each token.
        if (++m_depth > k_max_element_depth && !m_too_deep)
        {
            m_too_deep = true;
            const X::Locator *at = getScanner()->getLocator();
            m_line = at->getLineNumber();
            m_column = at->getColumnNumber();
        }
        X::XercesDOMParser::startElement(decl, url_id, prefix, attributes, count, is_empty, is_root);
    }
    void endElement(const X::XMLElementDecl &decl, const unsigned int url_id, const bool is_root,
                    const XMLCh *const prefix) override
    {
        --m_depth;
        X::XercesDOMParser::endElement(decl, url_id, is_root, prefix);
    }

    // Ready for the next file.
    void restart()
    {
        // A parse abandoned at the bound leaves elements open, so the depth would carry over into
        // the next file without this.
        m_depth = 0;
        m_too_deep = false;
        m_line = 0;
        m_column = 0;
    }
    bool too_deep() const { return m_too_deep; }
    uint64_t line() const { return m_line; }
    uint64_t column() const { return m_column; }

private:
    int m_depth = 0;
    bool m_too_deep = false;
    uint64_t m_line = 0;
    uint64_t m_column = 0;
};

// Reads the schema into the pool, where every parse of the load finds it.
void load_schema(X::XMLGrammarPool &pool, const std::string &schema)
{
    ASM_XML_ERROR_HANDLER handler;
    try
    {
        X::XercesDOMParser parser(nullptr, X::XMLPlatformUtils::fgMemoryManager, &pool);
        parser.setDoNamespaces(true);
        parser.setDoSchema(true);
        parser.setValidationSchemaFullChecking(true);
        parser.setErrorHandler(&handler);
        // loadGrammar takes the source by reference and does not own it, so it is released here.
        const std::unique_ptr<X::InputSource> source(open_schema(schema));
        // The last argument puts the grammar into the pool, where it outlives this local parser. A
        // single report, even a warning, makes the schema count as unreadable.
        if (parser.loadGrammar(*source, X::Grammar::SchemaGrammarType, true) != nullptr && handler.m_error_count == 0)
            return;
    }
    catch (const X::XMLException &e)
    {
        fail("Can't read Assembler XML schema file " + schema + ": " + narrow(e.getMessage()), __LINE__);
    }
    fail("Can't read Assembler XML schema file " + schema, __LINE__);
}

} // namespace

// One parser for every file of a load: setting a parser up costs more than
// parsing a small include, and a load may name thousands.
class ASM_OPTIONS_PARSER
{
public:
    // The parser keeps pointers to the handler, the resolver and the security manager. They are
    // declared before it, so they are built earlier and destroyed later; m_parser must stay the
    // last member.
    ASM_OPTIONS_PARSER(X::XMLGrammarPool &schema_pool, const std::string &schema)
        : m_resolver(schema), m_schema_location(schema), m_parser(&schema_pool)
    {
        m_parser.setValidationScheme(X::XercesDOMParser::Val_Auto);
        m_parser.setDoNamespaces(true);
        m_parser.setDoSchema(true);
        m_parser.setExternalNoNamespaceSchemaLocation(m_schema_location.get());
        m_parser.setValidationSchemaFullChecking(true);
        // A breach of the schema is reported as a fatal error instead of a plain one.
        m_parser.setValidationConstraintFatal(true);
        m_parser.setErrorHandler(&m_handler);
        // This and the next two settings work together: no external DTD is loaded, the default
        // lookup of entities is off, and what is still asked for goes to SCHEMA_ONLY_RESOLVER.
        m_parser.setLoadExternalDTD(false);
        m_parser.setDisableDefaultEntityResolution(true);
        m_parser.setXMLEntityResolver(&m_resolver);
        // Keeps the parser's limit on entity expansion.
        m_parser.setSecurityManager(&m_security);
        // Entity references are replaced by their text. Code that expects a text node, such as the
        // reading of block_name in create_netlist_faq, would otherwise meet a reference node.
        m_parser.setCreateEntityReferenceNodes(false);
        // The grammar is taken from the pool that load_schema filled. The next setting keeps the
        // parses from adding grammars to it, so each file is checked against the same one.
        m_parser.useCachedGrammarInParse(true);
        m_parser.cacheGrammarFromParse(false);
    }

    // The parser, its reports counted afresh and any document of an earlier
    // file it did not hand over released.
    BOUNDED_DOM_PARSER &start()
    {
        // Must run before each file, because the parser is shared: document pool, depth and error
        // count still hold what the previous file left. After it, error_count() speaks for the
        // current file alone.
        m_parser.resetDocumentPool();
        m_parser.restart();
        m_handler.m_error_count = 0;
        return m_parser;
    }
    int32_t error_count() const { return m_handler.m_error_count; }

private:
    ASM_XML_ERROR_HANDLER m_handler;
    SCHEMA_ONLY_RESOLVER m_resolver;
    X::SecurityManager m_security;
    WIDE m_schema_location;
    BOUNDED_DOM_PARSER m_parser;
};

namespace
{
// A parsed document, released at scope end unless it holds the merged
// section by then (also when an error unwinds).
class DOCUMENT_HOLDER
{
public:
    // Holds a reference to the caller's pointer, not its value: select_matching_assignments may
    // set m_dom_document after this object is made, and the destructor has to see the new value.
    explicit DOCUMENT_HOLDER(X::DOMDocument *const &merged) : m_merged(merged) {}
    ~DOCUMENT_HOLDER()
    {
        if (m_document != nullptr && m_document != m_merged)
            m_document->release();
    }
    DOCUMENT_HOLDER(const DOCUMENT_HOLDER &) = delete;
    DOCUMENT_HOLDER &operator=(const DOCUMENT_HOLDER &) = delete;
    void reset(X::DOMDocument *document) { m_document = document; }
    X::DOMDocument *get() const { return m_document; }

private:
    X::DOMDocument *const &m_merged;
    X::DOMDocument *m_document = nullptr;
};

// "any" stands in the file's attribute and not in the selector: the value "any" matches each
// selector, while an empty value matches just an empty one.
bool is_any_or(const std::string &value, const std::string &selector)
{
    return gen_strcmp(value.c_str(), selector.c_str()) == 0 || gen_strcmp(value.c_str(), "any") == 0;
}

void set_attribute(X::DOMElement *element, const char *name, const std::string &value)
{
    WIDE wide_name(name);
    WIDE wide_value(value);
    element->setAttribute(wide_name.get(), wide_value.get());
}

// A node taken out of its parent has neither a parent nor siblings: that it
// is no longer among the parent's children is known without walking them,
// so that taking out every child of a long list stays linear.
bool is_detached(const X::DOMNode *node)
{
    return node->getParentNode() == nullptr && node->getPreviousSibling() == nullptr &&
           node->getNextSibling() == nullptr;
}

// After this the node has no parent, which Xerces demands before release() may be called on it.
// The caller then either releases the node or moves its children elsewhere.
void remove_from(X::DOMElement *parent, X::DOMNode *node)
{
    X::DOMNode *removed = parent->removeChild(node);
    asm_options_detail::require(removed == node && node->getParentNode() == nullptr, "node->getParentNode() == NULL", __LINE__);
    asm_options_detail::require(is_detached(node), "is_detached(node)", __LINE__);
}

// Moves every child of from, in order, to the end of into.
void move_children(X::DOMNode *from, X::DOMElement *into)
{
    // Takes the first child again each time, because moving it shortens the list. Both nodes must
    // belong to the same document, or appendChild throws; nodes of another document have to be
    // imported first.
    while (X::DOMNode *child = from->getFirstChild())
    {
        from->removeChild(child);
        asm_options_detail::require(is_detached(child), "is_detached(child)", __LINE__);
        into->appendChild(child);
        asm_options_detail::require(child->getParentNode() == into, "child->getParentNode() == m_dom_element", __LINE__);
    }
}

FIO_PATH absolute_path(const FIO_PATH &path)
{
    FIO_PATH full = path;
    if (!full.is_absolute())
        full.become_absolute(FIO_FILE_SYSTEM::get_current_directory().fullpath());
    return full;
}

// The form two paths are compared in: absolute, without "." and "..".
std::string comparable(const FIO_PATH &path)
{
    // Works on the text of the path alone. Two names that reach one file through a link still
    // differ here, and parse_file catches those by device and inode.
    FIO_PATH full = absolute_path(path);
    full.become_simplified();
    return full.fullpath();
}
} // namespace

ASM_OPTIONS::ASM_OPTIONS() = default;

// Each load calls Initialize once and counts it. Xerces expects as many Terminate calls, which the
// loop below makes.
ASM_OPTIONS::~ASM_OPTIONS()
{
    m_parsed_files.clear();
    m_unparsed_files.clear();
    m_named_files.clear();
    release_document();
    // The document goes before the platform it lives on.
    for (; m_xml_platform_uses > 0; --m_xml_platform_uses)
        X::XMLPlatformUtils::Terminate();
}

ASM_OPTIONS::DOMNode *ASM_OPTIONS::get_dom_document_node() const { return m_dom_document; }

void ASM_OPTIONS::release_document()
{
    // m_dom_element points into this document, so both pointers are cleared together.
    if (m_dom_document != nullptr)
        m_dom_document->release();
    m_dom_document = nullptr;
    m_dom_element = nullptr;
}

// Returns false when the setting is missing, the file is not found or errors were counted. True
// does not promise a matching section: load then returns without setting m_initialized.
bool ASM_OPTIONS::load_from_project(CMP_FACADE *cmp, HDB_OPTION_INTERFACE *options, CDB_CHIP_DB_ENTRY *chip)
{
    asm_options_detail::require(cmp != nullptr, "cmp != NULL", __LINE__);
    const FIO_PATH project_dir = cmp->get_project_directory();
    const HDB_OPTION *file_option = HDB_DERIVED_OPTION<3, 0>::get_single_option(options, k_assignments_file_setting, true);
    const HDB_OPTION *keyword_option = HDB_DERIVED_OPTION<2, 0>::get_single_option(options, k_keyword_setting, true);
    if (file_option == nullptr)
        return false;
    FIO_PATH file = file_option->get_string_value();
    // A bare file name is looked for in the project folder. A name with a folder is left alone,
    // and if it is relative, load completes it from the current folder.
    if (!file.has_directory())
        file = FIO_PATH(project_dir.std_path() / file.std_path());
    // Without a chip or a keyword setting the selector is empty, and sections match through "any"
    // or an empty attribute.
    const std::string device = chip != nullptr ? chip->get_device_name() : std::string();
    const std::string keyword = keyword_option != nullptr ? keyword_option->get_string_value() : std::string();
    if (!FIO_FILE_SYSTEM::exists(file))
    {
        asm_debug_print(2, "Failed to find Assembler assignments file %s", absolute_path(file).fullpath().c_str());
        return false;
    }
    load(file, cmp->get_project_name(), device, keyword);
    // Errors of the file (posted by the load) fail it.
    return m_num_errors == 0;
}

void ASM_OPTIONS::load(const FIO_PATH &file, const std::string &cmp, const std::string &device,
                       const std::string &keyword)
{
    const FIO_PATH top = absolute_path(file);
    m_dump_file.clear();
    // The top file is entered as well, so an include that names it again does not queue it a
    // second time.
    m_named_files.insert(comparable(top));
    m_unparsed_files.push_back(top);
    m_cmp = cmp;
    m_device = device;
    m_keyword = keyword;
    // Must come before any other use of Xerces. The count is raised after the call returns, so the
    // destructor undoes just the calls that succeeded.
    X::XMLPlatformUtils::Initialize(X::XMLUni::fgXercescDefaultLocale, nullptr, nullptr, nullptr);
    ++m_xml_platform_uses;
    const std::string schema = gen_get_module_path() + k_schema_name;
    if (!FIO_FILE_SYSTEM::exists(FIO_PATH(schema)))
        fail("Can't find Assembler XML schema file " + schema, __LINE__);
    {
        // The schema is read once, and every file of the load is checked
        // against the grammar kept here.
        X::XMLGrammarPoolImpl schema_pool(X::XMLPlatformUtils::fgMemoryManager);
        load_schema(schema_pool, schema);
        // Made after the pool and so destroyed before it, as the parser works on the pool. Both
        // end with this block, while the merged document lives on in m_dom_document.
        ASM_OPTIONS_PARSER parser(schema_pool, schema);
        // parse_file takes one file off the list and may add the includes it finds, so this runs
        // until no file is left to read. It ends even when files include each other, since a path
        // is queued once.
        while (!m_unparsed_files.empty())
            parse_file(parser);
    }

    for (const FIO_PATH &parsed : m_parsed_files)
        asm_debug_print(2, "Successfully parsed XML file %s", parsed.fullpath().c_str());
    // Tested before the errors, so a load with neither a section nor a clean parse reports the
    // missing section. In both cases m_initialized is not set, and the getters behave as if there
    // were no assignments.
    if (m_dom_element == nullptr)
    {
        asm_debug_print(2, "ASM_OPTIONS failed to initialize... no valid asm_assignments elements found in XML file");
        return;
    }
    if (m_num_errors != 0)
    {
        asm_debug_print(2, "ASM_OPTIONS failed to initialize... errors found in XML file");
        return;
    }
    m_initialized = true;
    if (cfg_is_on("asm_dump_options", false))
    {
        FIO_PATH dump = top;
        // The dump goes next to the top file: settings.xml gives settings_debug.xml. Just the name
        // is fixed here; write_dump writes the file when it is called.
        dump.base(top.base() + "_debug");
        dump.extension("xml");
        m_dump_file = dump.fullpath();
    }
}

void ASM_OPTIONS::write_dump() const
{
    // Does nothing unless a load succeeded with asm_dump_options on. It writes the document as it
    // stands at that moment, after all merging.
    if (!m_initialized || m_dump_file.empty())
        return;
    write_dom_to_file(m_dom_document, m_dump_file);
    asm_debug_print(2, "Successfully generated output XML file %s", m_dump_file.c_str());
}

void ASM_OPTIONS::parse_file(ASM_OPTIONS_PARSER &reader)
{
    asm_options_detail::require(!m_unparsed_files.empty(), "unparsed_size > 0", __LINE__);
    // The list is a stack: if a file includes B and then C, C is read first, along with whatever C
    // includes, and B comes after. The children of matching sections are appended in that order.
    const FIO_PATH file = m_unparsed_files.back();
    m_unparsed_files.pop_back();
    const std::string name = file.fullpath();

    FIO_INPUT_FILE input;
    const bool opened = input.open(name, k_max_file_bytes);
    if (opened)
    {
        // A file reached again under another name (a link) is the same file.
        if (!m_parsed_identities.emplace(input.device(), input.inode()).second)
        {
            asm_debug_print(2, "XML file %s was parsed already under another name", name.c_str());
            return;
        }
    }
    m_parsed_files.push_back(file);
    // A file that is not there ends the load with an internal error, while one that exists but
    // cannot be used is posted and counted below.
    if (!opened && !FIO_FILE_SYSTEM::exists(file))
        fail("Can't find Assembler Options XML file " + name, __LINE__);
    // A folder, a FIFO or a device, a file beyond the bound or one that
    // cannot be read: the file's error, and the load goes on as for any
    // file with errors.
    std::string bytes;
    if (!opened || !input.read_all(bytes))
    {
        post_file_error(name, 0, input.error_text(), 0);
        ++m_num_errors;
        return;
    }
    input.close();

    // Made before the try block, so the document is released on each way out of the function,
    // unless it has become the merged one.
    DOCUMENT_HOLDER document(m_dom_document);
    try
    {
        BOUNDED_DOM_PARSER &parser = reader.start();
        // The name travels with the source as its system id, which is where the error handler gets
        // the file name for its messages.
        WIDE system_id(name);
        // The source reads straight from bytes without taking it over, so bytes must stay
        // unchanged until the parse is done.
        X::MemBufInputSource source(reinterpret_cast<const XMLByte *>(bytes.data()), bytes.size(), system_id.get(),
                                    false);
        // Token by token, so that the parse stops where the depth bound is
        // passed.
        X::XMLPScanToken token;
        bool more = parser.parseFirst(source, token);
        while (more && !parser.too_deep())
            more = parser.parseNext(token);
        if (parser.too_deep())
        {
            // An unfinished parse has to be ended explicitly before the same parser can start on
            // the next file.
            parser.parseReset(token);
            post_file_error(name, parser.line(),
                            "elements are nested deeper than " + std::to_string(k_max_element_depth) + " levels",
                            parser.column());
            // The depth error was posted directly and not through the handler, hence the extra 1.
            m_num_errors += reader.error_count() + 1;
            return;
        }
        // Takes the document away from the parser. Left there, it would be released by start() for
        // the next file, even if the merged section lives in it.
        document.reset(parser.adoptDocument());
        asm_options_detail::require(document.get() != nullptr, "dom_document != NULL", __LINE__);
        // Defaults are marked before the merge, because importNode copies just the attributes that
        // count as specified.
        specify_default_attributes(document.get());
        select_matching_assignments(document.get());
        resolve_includes(document.get());
    }
    catch (const MSG_INTERNAL_ERROR_EXCEPTION &)
    {
        // Rethrown as it is, so that the catch-all below does not replace its text with an unknown
        // error. The parser's reports are added first, as the line at the end of the function is
        // not reached.
        m_num_errors += reader.error_count();
        throw;
    }
    catch (const X::SAXParseException &e)
    {
        fail("XML Parser error: File \"" + narrow(e.getSystemId()) + "\" Line " +
                 gen_itoa(static_cast<long long>(e.getLineNumber())) + " : " + narrow(e.getMessage()),
             __LINE__);
    }
    catch (const X::XMLException &e)
    {
        fail("Assembler XML " + narrow(e.getType()) + " (File " + std::string(e.getSrcFile() ? e.getSrcFile() : "") +
                 " Line " + gen_itoa(static_cast<long long>(e.getSrcLine())) + "): " + narrow(e.getMessage()),
             __LINE__);
    }
    catch (const X::DOMException &e)
    {
        fail("Assembler XML processing error: (Filename = " + name + " Exception code = " +
                 gen_itoa(static_cast<long long>(e.code)) + ") " + narrow(e.getMessage()),
             __LINE__);
    }
    catch (...)
    {
        fail("Unknown error encountered processing Assembler XML file " + name, __LINE__);
    }
    // Schema errors do not stop the merging above. They are added here, and load refuses to
    // initialize once the total is not zero.
    m_num_errors += reader.error_count();
}

uint64_t ASM_OPTIONS::get_schema_reads() { return g_schema_reads; }

void ASM_OPTIONS::specify_default_attributes(DOMNode *node)
{
    // Depth first with an explicit stack: a deep document cannot overflow ours.
    std::vector<X::DOMNode *> pending;
    // Children are pushed from last to first, so that the first child is popped first and nodes
    // are visited in document order.
    for (X::DOMNode *child = node->getLastChild(); child != nullptr; child = child->getPreviousSibling())
        pending.push_back(child);
    while (!pending.empty())
    {
        X::DOMNode *visited = pending.back();
        pending.pop_back();
        if (X::DOMNamedNodeMap *attributes = visited->getAttributes())
        {
            for (XMLSize_t i = 0; i < attributes->getLength(); ++i)
            {
                auto *attribute = static_cast<X::DOMAttr *>(attributes->item(i));
                // Setting an attribute to its own value marks it as specified. A default that the
                // schema filled in then survives import like one written in the file.
                if (!attribute->getSpecified())
                    attribute->setValue(attribute->getValue());
            }
        }
        for (X::DOMNode *child = visited->getLastChild(); child != nullptr; child = child->getPreviousSibling())
            pending.push_back(child);
    }
}

void ASM_OPTIONS::select_matching_assignments(X::DOMDocument *document)
{
    X::DOMElement *root = document->getDocumentElement();
    if (root == nullptr)
        return;
    // Collected up front, because the loop takes sections out of the root and a walk over the
    // siblings would lose its place.
    DOMElementList sections;
    get_child_elements(sections, root, "asm_assignments");
    for (X::DOMElement *section : sections)
    {
        const bool matches = is_any_or(get_attribute("cmp", section), m_cmp) &&
                             is_any_or(get_attribute("device", section), m_device) &&
                             is_any_or(get_attribute("keyword", section), m_keyword);

        const std::string device_check = get_attribute("device_check", section);
        // Applies to each section, including those that do not match the run: any value but "any"
        // must equal the debug string of the current device, or the load fails.
        if (gen_strcmp(device_check.c_str(), "any") != 0)
        {
            const DEV_DEVICE *current = DMGR_UTILITY::get_current_device();
            if (current == nullptr)
                asm_debug_print(2, "Device check is NOT working !!!");
            else if (device_check != dstr_get_debug_string(current->get_basic_info()->get_device_enum()))
                fail("device used in the design is not matching with device specify in ASM option file", __LINE__);
        }

        // The first match of the whole load, not of each file, becomes the merged section, and its
        // document is the one kept. Its selectors are overwritten with the run's own values, so
        // "any" in the device attribute turns into the real device name.
        if (matches && m_dom_element == nullptr)
        {
            m_dom_element = section;
            m_dom_document = document;
            set_attribute(section, "cmp", m_cmp.substr(0, k_max_selector_chars));
            set_attribute(section, "device", m_device.substr(0, k_max_selector_chars));
            set_attribute(section, "keyword", m_keyword.substr(0, k_max_selector_chars));
        }
        else if (matches && section->getOwnerDocument() == m_dom_document)
        {
            // The section is in the kept document already, so its children can be moved directly.
            // The empty section is then released.
            remove_from(root, section);
            move_children(section, m_dom_element);
            section->release();
        }
        else if (matches)
        {
            // Nodes cannot move between documents, so a deep copy is made in the kept one. Its
            // children go to the merged section, after which the empty copy is released.
            X::DOMNode *copy = m_dom_document->importNode(section, true);
            remove_from(root, section);
            section->release();
            move_children(copy, m_dom_element);
            copy->release();
        }
        else
        {
            // Taken out so that the kept document, which write_dump writes, holds nothing but what
            // applies to the run.
            remove_from(root, section);
            section->release();
        }
    }
}

void ASM_OPTIONS::resolve_includes(X::DOMDocument *document)
{
    X::DOMElement *root = document->getDocumentElement();
    if (root == nullptr)
        return;
    // Just the direct children of the root count as includes. They are gathered first, since each
    // one is removed in the loop.
    DOMElementList includes;
    get_child_elements(includes, root, "include");
    for (X::DOMElement *include : includes)
    {
        const std::string path = get_attribute("path", include);
        if (path.empty())
            fail("illegal filename found in INCLUDE statement in ASM Options file", __LINE__);
        // Relative to the current folder; the letter case is kept, since the
        // disk tells names apart by case.
        const FIO_PATH full = absolute_path(FIO_PATH(path));
        // A file is parsed and merged once, however often it is named.
        if (m_named_files.insert(comparable(full)).second)
            m_unparsed_files.push_back(full);
        // Removed even if the path was named before, so no include is left in the merged document.
        remove_from(root, include);
        include->release();
    }
}

ASMCC_NETLIST_FAQ *ASM_OPTIONS::get_netlist_faq() const
{
    // The caller owns the result. The defaults serve when no load succeeded as well as when the
    // merged section has no netlist_spec.
    if (m_initialized)
    {
        if (ASMCC_NETLIST_FAQ *faq = create_netlist_faq())
            return faq;
    }
    // The last three flags equal the default_exclusive column of k_block_sets, so a missing
    // netlist_spec and one without any set give the same list types.
    return new ASMCC_NETLIST_FAQ(ASMCC_SOURCE_NETLIST_FULL_PLACE_AND_ROUTE, true, true, true, false);
}

namespace
{
struct NAMED_VALUE
{
    const char *name;
    int value;
};

// The text must match a name exactly, including case. Anything else is an internal error at the
// caller's line.
int value_of(const std::string &text, std::initializer_list<NAMED_VALUE> values, int line)
{
    for (const NAMED_VALUE &v : values)
    {
        if (text == v.name)
            return v.value;
    }
    fail("Illegal string", line);
}

// The three block-type lists of a netlist_spec, in the order they are read.
struct BLOCK_SET_ROW
{
    const char *tag;
    const char *count_check;
    bool default_exclusive;
    void (ASMCC_NETLIST_FAQ::*add)(ASMDB_ARCH_GROUP_BLOCK_TYPE);
};
// The order of the rows is fixed by use: the flag of row i is passed to the ASMCC_NETLIST_FAQ
// constructor at position i, and the loops there run over exactly three rows.
constexpr BLOCK_SET_ROW k_block_sets[] = {
    {"assembler_block_processing_set", "num_assembler_block_processing_sets <= 1", true,
     &ASMCC_NETLIST_FAQ::add_block_to_block_processing_set},
    {"bcm_transform_set", "num_bcm_transform_sets <= 1", true, &ASMCC_NETLIST_FAQ::add_block_to_bcm_transform_set},
    {"bcm_parameters_mapped_to_bits_set", "num_bcm_parameters_mapped_to_bits_sets <= 1", false,
     &ASMCC_NETLIST_FAQ::add_block_to_bcm_parameters_mapped_to_bits_set},
};
} // namespace

// Returns null when there is no netlist_spec, and the caller must delete any other result. A value
// that is missing or unknown fails the call instead of falling back to a default.
ASMCC_NETLIST_FAQ *ASM_OPTIONS::create_netlist_faq() const
{
    asm_options_detail::require(m_initialized, "m_initialized", __LINE__);
    // Searches at any depth below the merged section, which holds the children of all matching
    // sections. Two of them with a netlist_spec each therefore trip the check for at most one.
    X::DOMNodeList *netlist_sections = get_elements_by_tag_name("netlist_spec", m_dom_element);
    if (netlist_sections->getLength() == 0)
        return nullptr;
    asm_options_detail::require(netlist_sections->getLength() <= 1, "num_netlist_specs <= 1", __LINE__);
    const X::DOMElement *netlist_section = to_element(netlist_sections->item(0));

    const std::string source_name = get_attribute("source_netlist", netlist_section);
    asm_options_detail::require(!source_name.empty(), "source_netlist_name.size() > 0", __LINE__);
    asm_debug_print(2, "source_netlist -> %s", source_name.c_str());
    const int source = value_of(source_name,
                                {{"post_map", ASMCC_SOURCE_NETLIST_POST_MAP},
                                 {"early_timing_estimate", ASMCC_SOURCE_NETLIST_EARLY_TIMING_ESTIMATE},
                                 {"full_place_and_route", ASMCC_SOURCE_NETLIST_FULL_PLACE_AND_ROUTE}},
                                __LINE__);
    const std::string prewired_name = get_attribute("prewired_periphery", netlist_section);
    asm_options_detail::require(!prewired_name.empty(), "prewired_periphery_name.size() > 0", __LINE__);
    asm_debug_print(2, "prewired_periphery -> %s", prewired_name.c_str());
    const bool prewired = value_of(prewired_name, {{"on", 1}, {"off", 0}}, __LINE__) != 0;

    bool exclusive[3];
    DOMElementList block_names[3];
    // The sets are read completely before the object is made, because its constructor needs all
    // three flags. The block names wait in block_names until then.
    for (size_t i = 0; i < 3; ++i)
    {
        const BLOCK_SET_ROW &row = k_block_sets[i];
        DOMElementList sets;
        get_child_elements(sets, netlist_section, row.tag);
        asm_options_detail::require(sets.size() <= 1, row.count_check, __LINE__);
        // Stays in force when the set is missing. If the set is present, its list_type must be
        // given and decides instead.
        exclusive[i] = row.default_exclusive;
        if (sets.empty())
            continue;
        const std::string list_type = get_attribute("list_type", sets[0]);
        asm_options_detail::require(!list_type.empty(), "list_type_name.size() > 0", __LINE__);
        asm_debug_print(2, "list_type -> %s", list_type.c_str());
        exclusive[i] = value_of(list_type, {{"inclusive", 0}, {"exclusive", 1}}, __LINE__) != 0;
        get_child_elements(block_names[i], sets[0], "block_name");
    }

    // Held by a unique_ptr until the end, so it is freed if a block name below fails a check.
    auto faq = std::make_unique<ASMCC_NETLIST_FAQ>(static_cast<ASMCC_SOURCE_NETLIST_TYPE>(source), prewired,
                                                   exclusive[0], exclusive[1], exclusive[2]);
    for (size_t i = 0; i < 3; ++i)
    {
        for (X::DOMElement *block_name : block_names[i])
        {
            // The name is the first child, which must be a plain text node: an empty element fails
            // the next check, and a comment in front of the name fails the one in to_text.
            X::DOMNode *first = block_name->getFirstChild();
            asm_options_detail::require(first != nullptr, "temp_text_node != NULL", __LINE__);
            const std::string text = narrow(to_text(first)->getData());
            asm_debug_print(2, "block_name -> %s", text.c_str());
            (faq.get()->*k_block_sets[i].add)(asmdb_get_asmdb_arch_group_block_type_by_string(text));
        }
    }
    return faq.release();
}

// ---- DOM utilities ----------------------------------------------------------

std::string ASM_OPTIONS::get_attribute(const std::string &name, const DOMElement *element)
{
    // An attribute that is not there reads as an empty string, the same as one that is empty.
    // Callers that need a value test for that.
    asm_options_detail::require(element != nullptr, "element != NULL", __LINE__);
    WIDE wide(name);
    return narrow(element->getAttribute(wide.get()));
}

// Looks at direct children alone and appends the matches in document order. The list is not
// cleared, so callers pass an empty one.
void ASM_OPTIONS::get_child_elements(DOMElementList &list, const DOMElement *element, const std::string &tag_name)
{
    asm_options_detail::require(element != nullptr, "element != NULL", __LINE__);
    for (X::DOMNode *child = element->getFirstChild(); child != nullptr; child = child->getNextSibling())
    {
        if (child->getNodeType() != X::DOMNode::ELEMENT_NODE)
            continue;
        X::DOMElement *child_element = to_element(child);
        if (tag_is(child_element, tag_name))
            list.push_back(child_element);
    }
}

X::DOMNodeList *ASM_OPTIONS::get_elements_by_tag_name(const std::string &tag_name, const DOMElement *element)
{
    asm_options_detail::require(element != nullptr, "element != NULL", __LINE__);
    WIDE wide(tag_name);
    // The list belongs to the document and must not be deleted. It is live, so it changes when
    // elements are added or removed.
    X::DOMNodeList *result = element->getElementsByTagName(wide.get());
    asm_options_detail::require(result != nullptr, "result != NULL", __LINE__);
    return result;
}

// Like the two functions after it, checks the node type before the static_cast, which would not
// notice a wrong type itself.
X::DOMAttr *ASM_OPTIONS::to_attribute(DOMNode *node)
{
    asm_options_detail::require(node != nullptr, "node != NULL", __LINE__);
    const X::DOMNode::NodeType temp_node_type = node->getNodeType();
    asm_options_detail::require(temp_node_type == X::DOMNode::ATTRIBUTE_NODE, "temp_node_type == DOMNode::ATTRIBUTE_NODE", __LINE__);
    return static_cast<X::DOMAttr *>(node);
}

X::DOMElement *ASM_OPTIONS::to_element(DOMNode *node)
{
    asm_options_detail::require(node != nullptr, "node != NULL", __LINE__);
    const X::DOMNode::NodeType temp_node_type = node->getNodeType();
    asm_options_detail::require(temp_node_type == X::DOMNode::ELEMENT_NODE, "temp_node_type == DOMNode::ELEMENT_NODE", __LINE__);
    return static_cast<X::DOMElement *>(node);
}

X::DOMText *ASM_OPTIONS::to_text(DOMNode *node)
{
    asm_options_detail::require(node != nullptr, "node != NULL", __LINE__);
    const X::DOMNode::NodeType temp_node_type = node->getNodeType();
    // A CDATA section has a node type of its own and is refused here, although its class derives
    // from DOMText.
    asm_options_detail::require(temp_node_type == X::DOMNode::TEXT_NODE, "temp_node_type == DOMNode::TEXT_NODE", __LINE__);
    return static_cast<X::DOMText *>(node);
}

void ASM_OPTIONS::write_dom_to_file(DOMNode *node, const std::string &file_name)
{
    asm_options_detail::require(node != nullptr, "node != NULL", __LINE__);
    // The text is made whole in memory, then replaces the file in one step:
    // a reader never sees half a dump, and a failed write leaves nothing.
    X::MemBufFormatTarget target;
    try
    {
        static const XMLCh k_ls[] = {X::chLatin_L, X::chLatin_S, X::chNull};
        // Asks for an implementation with the feature "LS", load and save, which provides the
        // serializer and the output object used below.
        X::DOMImplementation *impl = X::DOMImplementationRegistry::getDOMImplementation(k_ls);
        asm_options_detail::require(impl != nullptr, "impl != NULL", __LINE__);
        X::DOMLSSerializer *writer = impl->createLSSerializer();
        asm_options_detail::require(writer != nullptr, "writer != NULL", __LINE__);
        // Objects from the DOM implementation are given back with release() and not with delete,
        // hence the custom deleter. It also runs when one of the checks below fails.
        std::unique_ptr<X::DOMLSSerializer, void (*)(X::DOMLSSerializer *)> writer_holder(
            writer, [](X::DOMLSSerializer *w) { w->release(); });
        X::DOMConfiguration *config = writer->getDomConfig();
        // Each option is set only if the serializer accepts it, since setParameter throws on a
        // value it does not support. Turning this one off keeps attributes that hold schema
        // defaults in the output.
        if (config->canSetParameter(X::XMLUni::fgDOMWRTDiscardDefaultContent, false))
            config->setParameter(X::XMLUni::fgDOMWRTDiscardDefaultContent, false);
        if (config->canSetParameter(X::XMLUni::fgDOMWRTValidation, true))
            config->setParameter(X::XMLUni::fgDOMWRTValidation, true);
        if (config->canSetParameter(X::XMLUni::fgDOMWRTFormatPrettyPrint, true))
            config->setParameter(X::XMLUni::fgDOMWRTFormatPrettyPrint, true);
        X::DOMLSOutput *dom_ls_output = impl->createLSOutput();
        asm_options_detail::require(dom_ls_output != nullptr, "dom_ls_output", __LINE__);
        std::unique_ptr<X::DOMLSOutput, void (*)(X::DOMLSOutput *)> output_holder(
            dom_ls_output, [](X::DOMLSOutput *o) { o->release(); });
        dom_ls_output->setByteStream(&target);
        asm_options_detail::require(writer->write(node, dom_ls_output), "writer->write(node, dom_ls_output)", __LINE__);
    }
    catch (const X::XMLException &e)
    {
        fail("Cannot write Assembler XML file " + file_name + ": " + narrow(e.getMessage()), __LINE__);
    }
    catch (const X::DOMException &e)
    {
        fail("Cannot write Assembler XML file " + file_name + ": " + narrow(e.getMessage()), __LINE__);
    }
    // A view into the target's buffer and not a copy, so the target has to live until the file is
    // written. That is why it is declared outside the try block.
    const std::string_view text(reinterpret_cast<const char *>(target.getRawBuffer()), target.getLen());
    FIO_WRITE_FAILURE failure;
    if (!fio_write_file_replacing(FIO_PATH(file_name), text, &failure))
        fail("Cannot write Assembler XML file " + file_name + ": " + failure.reason, __LINE__);
}
