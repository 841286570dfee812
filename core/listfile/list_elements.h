#pragma once

#include <cstddef>
#include <optional>
#include <pugixml.hpp>
#include <string_view>
#include <vector>

namespace tarnwick {

// A list file cut into the child elements of its document element, so that they can be parsed
// one at a time instead of holding the whole document's tree beside the records made from it.
struct ListElements {
    pugi::xml_encoding encoding = pugi::encoding_auto; // the whole file's, as the parser found it
    std::vector<std::string_view> elements;            // each child element's bytes, in order
};

// The cut of a list file of the plain shape the program writes: a prolog, the document element
// with child elements, blanks and comments between them, and nothing but blanks and comments
// after it. Nothing for any other shape (a document type, text or other markup beside the
// elements, a file that is not whole), which the caller then parses whole. When every element
// then parses on its own, the file parses whole to the same nodes.
std::optional<ListElements> CutListElements(std::string_view bytes);

} // namespace tarnwick
