// What the XML tree's files share: the symbols made at start, the known encodings
// and the text form of node values.
#pragma once

#include <string>

#include "ruv/xmltree.h"

namespace ruv_xml {

struct Symbols {
    symbol *nodevalue, *specified, *document, *element, *attribute, *text, *comment, *cdata, *utf8;
};
extern Symbols g_sym;

// The encodings a declaration or a header may name (compared exactly, lower case).
bool is_known_encoding(symbol *encoding);

// A node value's text form (atoms joined as the tree writes them).
std::string atoms_to_text(long count, const atom *atoms);
std::string value_text(t_xmltree_node *n);

// Frees every child of the node.
void remove_children(t_xmltree_node *node);

}  // namespace ruv_xml
