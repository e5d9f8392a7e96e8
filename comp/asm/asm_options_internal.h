#pragma once
// Shared by the settings object's source files: the internal-error report
// under the one source name they all answer to.
#include <string>

#include "asm_options.h"

namespace asm_options_detail
{
[[noreturn]] void fail(const std::string &text, int line);
inline void require(bool condition, const char *expression, int line)
{
    if (!condition)
        fail(expression, line);
}
// Ends the texts of errors about the settings file's content.
inline const std::string k_in_file = " in the Assembler assignments file";
// The element's children with the tag, in document order.
inline ASM_OPTIONS::DOMElementList children(const XERCES_CPP_NAMESPACE::DOMElement *element, const char *tag)
{
    ASM_OPTIONS::DOMElementList list;
    ASM_OPTIONS::get_child_elements(list, element, tag);
    return list;
}
} // namespace asm_options_detail
