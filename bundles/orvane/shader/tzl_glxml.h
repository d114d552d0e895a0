// Reading the XML documents of shaders and effects: elements found by tag name in
// document order, and attributes as text or atoms.
#pragma once

#include <vector>

#include "ruv/atom.h"
#include "ruv/linklist.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/xmltree.h"

namespace tzl_xml {

using Element = t_xmltree_element;

// The elements of a tag search, in document order (the kernel's list released).
inline std::vector<Element *> elements(linklist *list)
{
    std::vector<Element *> out;
    if (!list) return out;
    for (long i = 0, n = linklist_getsize(list); i < n; ++i)
        out.push_back(static_cast<Element *>(linklist_getindex(list, i)));
    linklist_chuck(list);
    return out;
}

inline std::vector<Element *> elements(t_xmltree_document *doc, const char *tag)
{
    return doc ? elements(xmltree_document_getelementsbytagname(doc, gensym(tag))) : std::vector<Element *>{};
}

inline std::vector<Element *> elements(Element *el, const char *tag)
{
    return el ? elements(xmltree_element_getelementsbytagname(el, gensym(tag))) : std::vector<Element *>{};
}

inline bool hasAttr(Element *el, const char *name)
{
    return xmltree_element_getattributenode(el, gensym(name)) != nullptr;
}

// The attribute's whole text as one symbol (null when absent or empty).
inline symbol *attrText(Element *el, const char *name)
{
    t_xmltree_attribute *node = xmltree_element_getattributenode(el, gensym(name));
    if (!node) return nullptr;
    long size = 0;
    char *text = nullptr;
    if (xmltree_node_getnodevalasstring(&node->node, &size, &text) || !text) return nullptr;
    symbol *s = text[0] ? gensym(text) : nullptr;
    sysmem_freeptr(text);
    return s;
}

// The attribute's atoms (empty when absent).
inline std::vector<atom> attrAtoms(Element *el, const char *name)
{
    long count = 0;
    atom *atoms = nullptr;
    std::vector<atom> out;
    if (!hasAttr(el, name) || xmltree_element_getattribute(el, gensym(name), &count, &atoms) || !atoms)
        return out;
    out.assign(atoms, atoms + count);
    sysmem_freeptr(atoms);
    return out;
}

}  // namespace tzl_xml
