// The XML document tree: its six classes, node creation, tree edits, node values
// as atoms and as text, elements' attributes and character-node edits.
#include "ruv/xmltree.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "kernel/objects/class_internal.h"
#include "kernel/text/binbuf_internal.h"
#include "kernel/text/xmltree_internal.h"
#include "ruv/atom.h"
#include "ruv/atomlexer.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

namespace ruv_xml {

Symbols g_sym;

namespace {

ruvclass *g_classes[6] = {};

char *copy_text(const char *text, size_t length)
{
    auto *out = static_cast<char *>(sysmem_newptr(static_cast<long>(length + 1)));
    if (!out) return nullptr;
    if (length) std::memcpy(out, text, length);
    out[length] = 0;
    return out;
}

void clear_value(t_xmltree_node *n)
{
    if (n->value_atoms) sysmem_freeptr(n->value_atoms);
    if (n->value_text) sysmem_freeptr(n->value_text);
    n->value_atoms = nullptr;
    n->value_count = 0;
    n->value_text = nullptr;
    n->value_kind = XMLTREE_VALUE_NONE;
}

void node_free(t_xmltree_node *n)
{
    clear_value(n);
    if (n->childnodes) object_free(n->childnodes);
    if (n->attributes) object_free(n->attributes);
    n->childnodes = n->attributes = nullptr;
    n->firstchild = n->lastchild = nullptr;
}

void charnode_free(t_xmltree_charnode *n)
{
    node_free(&n->node);
    if (n->data) sysmem_freeptr(n->data);
    n->data = nullptr;
}

void document_free(t_xmltree_document *d)
{
    node_free(&d->node);
    if (d->charset_converter) object_free(d->charset_converter);
    d->charset_converter = nullptr;
}

void node_setup(t_xmltree_node *n, symbol *type)
{
    n->nodename = gensym("");
    n->nodetype = type;
}

void *element_new()
{
    auto *n = static_cast<t_xmltree_node *>(object_alloc(g_classes[1]));
    if (n) node_setup(n, g_sym.element);
    return n;
}

void *attribute_new_node()
{
    auto *n = static_cast<t_xmltree_attribute *>(object_alloc(g_classes[2]));
    if (n) node_setup(&n->node, g_sym.attribute);
    return n;
}

t_xmltree_charnode *charnode_alloc(int index, symbol *kind)
{
    auto *n = static_cast<t_xmltree_charnode *>(object_alloc(g_classes[index]));
    if (!n) return nullptr;
    node_setup(&n->node, kind);
    n->node.nodename = kind;
    return n;
}

void *text_new()
{
    return charnode_alloc(3, g_sym.text);
}
void *comment_new()
{
    return charnode_alloc(4, g_sym.comment);
}
void *cdata_new()
{
    return charnode_alloc(5, g_sym.cdata);
}

void *document_new()
{
    auto *d = static_cast<t_xmltree_document *>(object_alloc(g_classes[0]));
    if (!d) return nullptr;
    node_setup(&d->node, g_sym.document);
    d->filename = gensym("");
    d->encoding = gensym("utf-8");
    d->pitarget = d->pidata = gensym("");
    return d;
}

// ---- attribute accessors ------------------------------------------------------------

ruv_err nodevalue_get(t_xmltree_node *n, void *attr, long *ac, atom **av)
{
    return xmltree_node_getnodevalue(n, attr, ac, av);
}

ruv_err nodevalue_set(t_xmltree_node *n, void *attr, long ac, atom *av)
{
    return xmltree_node_nodevalue(n, attr, ac, av);
}

ruv_err filename_set(t_xmltree_document *d, void *, long ac, atom *av)
{
    if (ac > 0 && av && atom_gettype(av) == atomtype_sym) d->filename = atom_getsym(av);
    return RUV_ERR_NONE;
}

// ---- methods with results ------------------------------------------------------------

template <typename R>
void *as_word(R value)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(value));
}

void *m_haschildnodes(t_xmltree_node *n)
{
    return as_word(xmltree_node_haschildnodes(n));
}

void *m_getvalueasstring(t_xmltree_node *n, long *size, char **text)
{
    return as_word(xmltree_node_getnodevalasstring(n, size, text));
}

void *m_getvalueasatoms(t_xmltree_node *n, long *count, atom **atoms)
{
    return as_word(xmltree_node_getnodevalue(n, nullptr, count, atoms));
}

void *m_setvalueasatoms(t_xmltree_node *n, long count, atom *atoms)
{
    return as_word(xmltree_node_nodevalue(n, nullptr, count, atoms));
}

void *m_print(t_xmltree_document *d)
{
    xmltree_document_print(d);
    return nullptr;
}

#define M(f) reinterpret_cast<method>(f)

void add_node_interface(ruvclass *c)
{
    class_addmethod(c, M(xmltree_node_insertbefore), "insertbefore", atomtype_cant, 0);
    class_addmethod(c, M(xmltree_node_replacechild), "replacechild", atomtype_cant, 0);
    class_addmethod(c, M(xmltree_node_removechild), "removechild", atomtype_cant, 0);
    class_addmethod(c, M(xmltree_node_appendchild), "appendchild", atomtype_cant, 0);
    class_addmethod(c, M(m_haschildnodes), "haschildnodes", atomtype_cant, 0);
    class_addmethod(c, M(xmltree_node_clonenode), "clonenode", atomtype_cant, 0);
    class_addmethod(c, M(xmltree_node_removeallchildren), "removeallchildren", atomtype_cant, 0);
    class_addmethod(c, M(xmltree_node_setnodevalasstring), "setnodevalueasstring", atomtype_cant, 0);
    class_addmethod(c, M(m_getvalueasstring), "getnodevalueasstring", atomtype_cant, 0);
    class_addmethod(c, M(m_setvalueasatoms), "setnodevalueasatoms", atomtype_cant, 0);
    class_addmethod(c, M(m_getvalueasatoms), "getnodevalueasatoms", atomtype_cant, 0);
    class_addmethod(c, M(xmltree_node_sortchildlist), "sortchildnodes", atomtype_cant, 0);

    class_addattr(c, attribute_new("nodevalue", gensym("atom"), 0, M(nodevalue_get), M(nodevalue_set)));
    class_addattr(c, attr_offset_new("nodename", gensym("symbol"), 0, nullptr, nullptr,
                                     offsetof(t_xmltree_node, nodename)));
    // The links are the tree's own: only its edits change them.
    const struct {
        const char *name, *type;
        long offset;
    } links[] = {
        {"nodetype", "symbol", offsetof(t_xmltree_node, nodetype)},
        {"parentnode", "object", offsetof(t_xmltree_node, parentnode)},
        {"childnodes", "object", offsetof(t_xmltree_node, childnodes)},
        {"firstchild", "object", offsetof(t_xmltree_node, firstchild)},
        {"lastchild", "object", offsetof(t_xmltree_node, lastchild)},
        {"previoussibling", "object", offsetof(t_xmltree_node, previoussibling)},
        {"nextsibling", "object", offsetof(t_xmltree_node, nextsibling)},
        {"attributes", "object", offsetof(t_xmltree_node, attributes)},
        {"ownerdocument", "object", offsetof(t_xmltree_node, ownerdocument)},
    };
    for (const auto &l : links)
        class_addattr(c,
                      attr_offset_new(l.name, gensym(l.type), ATTR_FLAG_NOSET, nullptr, nullptr, l.offset));
}

void add_charnode_interface(ruvclass *c, bool split)
{
    if (split) class_addmethod(c, M(xmltree_text_splittext), "splittext", atomtype_cant, 0);
    class_addmethod(c, M(xmltree_charnode_substringdata), "substringdata", atomtype_cant, 0);
    class_addmethod(c, M(xmltree_charnode_appenddata), "appenddata", atomtype_cant, 0);
    class_addmethod(c, M(xmltree_charnode_insertdata), "insertdata", atomtype_cant, 0);
    class_addmethod(c, M(xmltree_charnode_deletedata), "deletedata", atomtype_cant, 0);
    class_addmethod(c, M(xmltree_charnode_replacedata), "replacedata", atomtype_cant, 0);
    class_addattr(c, attr_offset_new("length", gensym("atom_long"), ATTR_FLAG_NOSET, nullptr, nullptr,
                                     offsetof(t_xmltree_charnode, length)));
}

void make_classes()
{
    g_sym.nodevalue = gensym("nodevalue");
    g_sym.specified = gensym("specified");
    g_sym.document = gensym("document");
    g_sym.element = gensym("element");
    g_sym.attribute = gensym("attribute");
    g_sym.text = gensym("text");
    g_sym.comment = gensym("comment");
    g_sym.cdata = gensym("cdata");
    g_sym.utf8 = gensym("utf-8");

    ruvclass *doc = class_new("xmltree_document", M(document_new), M(document_free),
                              sizeof(t_xmltree_document), nullptr, 0);
    add_node_interface(doc);
    class_addmethod(doc, M(xmltree_document_read), "read", atomtype_gimme, 0);
    class_addmethod(doc, M(xmltree_document_write), "write", atomtype_gimme, 0);
    class_addmethod(doc, M(xmltree_document_createelement), "createelement", atomtype_cant, 0);
    class_addmethod(doc, M(xmltree_document_createtextnode), "createtextnode", atomtype_cant, 0);
    class_addmethod(doc, M(xmltree_document_createcomment), "createcomment", atomtype_cant, 0);
    class_addmethod(doc, M(xmltree_document_createcdatasection), "createcdatasection", atomtype_cant, 0);
    class_addmethod(doc, M(xmltree_document_createheader), "createheader", atomtype_cant, 0);
    class_addmethod(doc, M(xmltree_document_createprocessinginstruction), "createprocessinginstruction",
                    atomtype_cant, 0);
    class_addmethod(doc, M(xmltree_document_createattribute), "createattribute", atomtype_cant, 0);
    class_addmethod(doc, M(xmltree_document_getelementsbytagname), "getelementsbytagname", atomtype_cant, 0);
    class_addmethod(doc, M(m_print), "print", 0);
    class_addmethod(doc, M(xmltree_document_read_frombuffer), "readbuffer", atomtype_cant, 0);
    class_addattr(doc, attr_offset_new("filename", gensym("symbol"), 0, nullptr, M(filename_set),
                                       offsetof(t_xmltree_document, filename)));

    ruvclass *el =
        class_new("xmltree_element", M(element_new), M(node_free), sizeof(t_xmltree_node), nullptr, 0);
    add_node_interface(el);
    class_addmethod(el, M(xmltree_element_getattribute), "getattribute", atomtype_cant, 0);
    class_addmethod(el, M(xmltree_element_setattribute), "setattribute", atomtype_cant, 0);
    class_addmethod(el, M(xmltree_element_removeattribute), "removeattribute", atomtype_cant, 0);
    class_addmethod(el, M(xmltree_element_getattributenode), "getattributenode", atomtype_cant, 0);
    class_addmethod(el, M(xmltree_element_setattributenode), "setattributenode", atomtype_cant, 0);
    class_addmethod(el, M(xmltree_element_removeattributenode), "removeattributenode", atomtype_cant, 0);
    class_addmethod(el, M(xmltree_element_getelementsbytagname), "getelementsbytagname", atomtype_cant, 0);
    class_addattr(el, attr_offset_new("tagname", gensym("symbol"), 0, nullptr, nullptr,
                                      offsetof(t_xmltree_node, nodename)));

    ruvclass *at = class_new("xmltree_attribute", M(attribute_new_node), M(node_free),
                             sizeof(t_xmltree_attribute), nullptr, 0);
    add_node_interface(at);
    class_addattr(at, attr_offset_new("name", gensym("symbol"), 0, nullptr, nullptr,
                                      offsetof(t_xmltree_node, nodename)));
    class_addattr(at, attr_offset_new("specified", gensym("atom_long"), 0, nullptr, nullptr,
                                      offsetof(t_xmltree_attribute, specified)));

    ruvclass *tx =
        class_new("xmltree_text", M(text_new), M(charnode_free), sizeof(t_xmltree_charnode), nullptr, 0);
    add_node_interface(tx);
    add_charnode_interface(tx, true);
    ruvclass *cm = class_new("xmltree_comment", M(comment_new), M(charnode_free), sizeof(t_xmltree_charnode),
                             nullptr, 0);
    add_node_interface(cm);
    add_charnode_interface(cm, false);
    ruvclass *cd =
        class_new("xmltree_cdata", M(cdata_new), M(charnode_free), sizeof(t_xmltree_charnode), nullptr, 0);
    add_node_interface(cd);
    add_charnode_interface(cd, true);

    ruvclass *all[6] = {doc, el, at, tx, cm, cd};
    for (int i = 0; i < 6; ++i) {
        class_register(gensym("nobox"), all[i]);
        g_classes[i] = all[i];
    }
}

#undef M

// A new node of the class, by name, owned by doc.
template <typename T>
T *create(t_xmltree_document *doc, const char *classname)
{
    xmltree_init();
    auto *n = static_cast<T *>(object_new(gensym("nobox"), gensym(classname)));
    if (n) reinterpret_cast<t_xmltree_node *>(n)->ownerdocument = reinterpret_cast<t_xmltree_node *>(doc);
    return n;
}

t_xmltree_charnode *create_char(t_xmltree_document *doc, const char *classname, const char *text)
{
    t_xmltree_charnode *n = create<t_xmltree_charnode>(doc, classname);
    if (!n) return nullptr;
    const size_t len = text ? std::strlen(text) : 0;
    n->data = copy_text(text ? text : "", len);
    n->length = n->data ? static_cast<atom_long>(len) : 0;
    return n;
}

// ---- tree edits ------------------------------------------------------------------------

struct Critical {
    Critical() { critical_enter(nullptr); }
    ~Critical() { critical_exit(nullptr); }
    Critical(const Critical &) = delete;
    Critical &operator=(const Critical &) = delete;
};

bool ensure_children(t_xmltree_node *node)
{
    if (!node->childnodes) node->childnodes = linklist_new();
    return node->childnodes != nullptr;
}

// Siblings, parent, owner and the node's first and last child after the child has
// taken its place in the list.
void link_in(t_xmltree_node *node, t_xmltree_node *child)
{
    void *prev = nullptr, *next = nullptr;
    linklist_prev(node->childnodes, child, &prev);
    linklist_next(node->childnodes, child, &next);
    child->previoussibling = static_cast<t_xmltree_node *>(prev);
    child->nextsibling = static_cast<t_xmltree_node *>(next);
    if (prev) static_cast<t_xmltree_node *>(prev)->nextsibling = child;
    if (next) static_cast<t_xmltree_node *>(next)->previoussibling = child;
    child->parentnode = node;
    child->ownerdocument = node->nodetype == g_sym.document ? node : node->ownerdocument;
    node->firstchild = static_cast<t_xmltree_node *>(linklist_getindex(node->childnodes, 0));
    void *last = nullptr;
    linklist_last(node->childnodes, &last);
    node->lastchild = static_cast<t_xmltree_node *>(last);
}

// Takes the child out of the list (freeing it when asked) and joins its neighbours.
void unlink(t_xmltree_node *node, t_xmltree_node *child, bool free_it)
{
    t_xmltree_node *prev = child->previoussibling, *next = child->nextsibling;
    if (free_it)
        linklist_deleteobject(node->childnodes, child);
    else
        linklist_chuckobject(node->childnodes, child);
    if (prev) prev->nextsibling = next;
    if (next) next->previoussibling = prev;
    node->firstchild = static_cast<t_xmltree_node *>(linklist_getindex(node->childnodes, 0));
    void *last = nullptr;
    linklist_last(node->childnodes, &last);
    node->lastchild = static_cast<t_xmltree_node *>(last);
}

}  // namespace

std::string atoms_to_text(long count, const atom *atoms)
{
    std::string out;
    char num[64];
    for (long i = 0; i < count; ++i) {
        const atom &a = atoms[i];
        switch (a.type) {
            case atomtype_long:
                std::snprintf(num, sizeof num, "%lld", static_cast<long long>(a.value.v_long));
                out += num;
                out += ' ';
                break;
            case atomtype_float: {
                std::snprintf(num, sizeof num, "%f", a.value.v_float);
                std::string f = num;
                // Trailing zeros go; the point stays, so the text still reads as a float.
                if (f.find('.') != std::string::npos)
                    while (!f.empty() && f.back() == '0') f.pop_back();
                out += f;
                out += ' ';
                break;
            }
            case atomtype_sym:
                if (a.value.v_sym) out += a.value.v_sym->name;
                out += ' ';
                break;
            case atomtype_obj:
                if (a.value.v_obj && !object_isnogood(a.value.v_obj))
                    out += object_classname(a.value.v_obj)->name;
                else
                    out += "pointer";
                out += ' ';
                break;
            case atomtype_dollar:
                std::snprintf(num, sizeof num, "$%lld", static_cast<long long>(a.value.v_long));
                out += num;
                out += ' ';
                break;
            case atomtype_dollsym:
                out += '$';
                if (a.value.v_sym) out += a.value.v_sym->name;
                break;
            case atomtype_comma:
                if (!out.empty() && out.back() == ' ') out.pop_back();
                out += ", ";
                break;
            default:
                break;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string value_text(t_xmltree_node *n)
{
    if (n->value_kind == XMLTREE_VALUE_TEXT && n->value_text) return n->value_text;
    if (n->value_kind == XMLTREE_VALUE_ATOMS) return atoms_to_text(n->value_count, n->value_atoms);
    return std::string();
}

void remove_children(t_xmltree_node *node)
{
    Critical region;
    if (node->childnodes) object_free(node->childnodes);
    node->childnodes = nullptr;
    node->firstchild = node->lastchild = nullptr;
}

}  // namespace ruv_xml

using namespace ruv_xml;

void xmltree_init(void)
{
    DeferredMaker making(xmltree_init);
    if (!making.first()) return;
    make_classes();
}

// ---- documents ---------------------------------------------------------------------------

t_xmltree_document *xmltree_document_new(void)
{
    xmltree_init();
    return static_cast<t_xmltree_document *>(object_new(gensym("nobox"), gensym("xmltree_document")));
}

void xmltree_document_free(t_xmltree_document *doc)
{
    if (doc) object_free(doc);
}

t_xmltree_element *xmltree_document_createelement(t_xmltree_document *doc, symbol *name)
{
    t_xmltree_node *n = create<t_xmltree_node>(doc, "xmltree_element");
    if (n && name) n->nodename = name;
    return n;
}

t_xmltree_attribute *xmltree_document_createattribute(t_xmltree_document *doc, symbol *name)
{
    t_xmltree_attribute *n = create<t_xmltree_attribute>(doc, "xmltree_attribute");
    if (n && name) n->node.nodename = name;
    return n;
}

t_xmltree_text *xmltree_document_createtextnode(t_xmltree_document *doc, const char *text)
{
    return create_char(doc, "xmltree_text", text);
}

t_xmltree_comment *xmltree_document_createcomment(t_xmltree_document *doc, const char *text)
{
    return create_char(doc, "xmltree_comment", text);
}

t_xmltree_cdata *xmltree_document_createcdatasection(t_xmltree_document *doc, const char *text)
{
    return create_char(doc, "xmltree_cdata", text);
}

void xmltree_document_createheader(t_xmltree_document *doc, symbol *encoding)
{
    if (!doc) return;
    xmltree_init();
    if (is_known_encoding(encoding)) {
        doc->header = 1;
        doc->encoding = encoding;
    } else {
        doc->header = 0;
        doc->encoding = g_sym.utf8;
    }
}

void xmltree_document_createprocessinginstruction(t_xmltree_document *doc, symbol *target, symbol *data)
{
    if (!doc) return;
    doc->pi = 1;
    doc->pitarget = target ? target : gensym("");
    doc->pidata = data ? data : gensym("");
}

namespace {

void collect(t_xmltree_node *n, symbol *name, linklist **out)
{
    if (n->nodename == name) {
        if (!*out) *out = linklist_new();
        if (*out) linklist_append(*out, n);
    }
    if (!n->childnodes) return;
    for (long i = 0, count = linklist_getsize(n->childnodes); i < count; ++i)
        collect(static_cast<t_xmltree_node *>(linklist_getindex(n->childnodes, i)), name, out);
}

}  // namespace

linklist *xmltree_document_getelementsbytagname(t_xmltree_document *doc, symbol *name)
{
    return xmltree_element_getelementsbytagname(reinterpret_cast<t_xmltree_node *>(doc), name);
}

linklist *xmltree_element_getelementsbytagname(t_xmltree_element *el, symbol *name)
{
    if (!el || !name) return nullptr;
    linklist *out = nullptr;
    collect(el, name, &out);
    return out;
}

// ---- tree edits ---------------------------------------------------------------------------

long xmltree_node_appendchild(t_xmltree_node *node, t_xmltree_node *child)
{
    if (!node || !child) return -1;
    Critical region;
    if (!ensure_children(node)) return -1;
    linklist_append(node->childnodes, child);
    link_in(node, child);
    return 0;
}

long xmltree_node_insertbefore(t_xmltree_node *node, t_xmltree_node *child, t_xmltree_node *refchild)
{
    if (!node || !child) return -1;
    Critical region;
    if (!ensure_children(node)) return -1;
    long at = refchild ? linklist_objptr2index(node->childnodes, refchild) : -1;
    linklist_insertindex(node->childnodes, child, at < 0 ? 0 : at);
    link_in(node, child);
    return 0;
}

long xmltree_node_replacechild(t_xmltree_node *node, t_xmltree_node *newchild, t_xmltree_node *oldchild)
{
    if (!node || !newchild || !node->childnodes) return -1;
    Critical region;
    const long at = oldchild ? linklist_objptr2index(node->childnodes, oldchild) : -1;
    if (at < 0) return 0;
    unlink(node, oldchild, true);
    linklist_insertindex(node->childnodes, newchild, at);
    link_in(node, newchild);
    return 0;
}

long xmltree_node_removechild(t_xmltree_node *node, t_xmltree_node *child)
{
    if (!node || !child || !node->childnodes) return -1;
    Critical region;
    if (linklist_objptr2index(node->childnodes, child) < 0) return 0;
    unlink(node, child, true);
    return 0;
}

long xmltree_node_haschildnodes(t_xmltree_node *node)
{
    return node && node->childnodes && linklist_getsize(node->childnodes) > 0 ? 1 : 0;
}

long xmltree_node_removeallchildren(t_xmltree_node *node)
{
    if (!node) return -1;
    remove_children(node);
    return 0;
}

long xmltree_node_sortchildlist(t_xmltree_node *node, long (*compare)(void *, void *))
{
    if (!node || !node->childnodes || !compare) return -1;
    Critical region;
    linklist_sort(node->childnodes, compare);
    // The siblings follow the new order.
    const long count = linklist_getsize(node->childnodes);
    t_xmltree_node *prev = nullptr;
    for (long i = 0; i < count; ++i) {
        auto *c = static_cast<t_xmltree_node *>(linklist_getindex(node->childnodes, i));
        c->previoussibling = prev;
        c->nextsibling = nullptr;
        if (prev) prev->nextsibling = c;
        prev = c;
    }
    node->firstchild = static_cast<t_xmltree_node *>(linklist_getindex(node->childnodes, 0));
    node->lastchild = prev;
    return 0;
}

t_xmltree_node *xmltree_node_clonenode(t_xmltree_node *, long)
{
    return nullptr;
}

long xmltree_text_splittext(t_xmltree_text *, long)
{
    return 0;
}

long xmltree_cdata_splittext(t_xmltree_cdata *, long)
{
    return 0;
}

// ---- values -------------------------------------------------------------------------------

ruv_err xmltree_node_nodevalue(t_xmltree_node *node, void *, long count, atom *atoms)
{
    if (!node) return RUV_ERR_INVALID_PTR;
    clear_value(node);
    if (count <= 0 || !atoms) return RUV_ERR_NONE;
    node->value_atoms = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom)) * count));
    if (!node->value_atoms) return RUV_ERR_OUT_OF_MEMORY;
    std::memcpy(node->value_atoms, atoms, sizeof(atom) * static_cast<size_t>(count));
    node->value_count = count;
    node->value_kind = XMLTREE_VALUE_ATOMS;
    return RUV_ERR_NONE;
}

namespace {

// The text read into atoms with the kernel's lexer, at most XMLTREE_MAX_VALUE_ATOMS.
long text_to_atoms(const char *text, atom *out)
{
    ruv_text::TokenBuffer token;
    char *buffer = token.data();
    const atom_long length = static_cast<atom_long>(std::strlen(text));
    char *t = const_cast<char *>(text);
    atom_long pos = 0;
    long n = 0;
    while (n < XMLTREE_MAX_VALUE_ATOMS && readatom(buffer, &t, &pos, length, &out[n])) ++n;
    return n;
}

}  // namespace

ruv_err xmltree_node_getnodevalue(t_xmltree_node *node, void *, long *count, atom **atoms)
{
    if (!node || !count || !atoms) return RUV_ERR_INVALID_PTR;
    const atom *source = nullptr;
    long n = 0;
    atom *parsed = nullptr;
    if (node->value_kind == XMLTREE_VALUE_TEXT && node->value_text) {
        parsed =
            static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom)) * XMLTREE_MAX_VALUE_ATOMS));
        if (!parsed) return RUV_ERR_OUT_OF_MEMORY;
        n = text_to_atoms(node->value_text, parsed);
        source = parsed;
    } else if (node->value_kind == XMLTREE_VALUE_ATOMS) {
        source = node->value_atoms;
        n = node->value_count;
    } else {
        return RUV_ERR_NONE;
    }
    if (*count && *atoms) {
        if (n < *count) *count = n;
        std::memcpy(*atoms, source, sizeof(atom) * static_cast<size_t>(*count));
    } else {
        *count = n;
        *atoms = nullptr;
        if (n > 0) {
            *atoms = static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom)) * n));
            if (*atoms)
                std::memcpy(*atoms, source, sizeof(atom) * static_cast<size_t>(n));
            else
                *count = 0;
        }
    }
    if (parsed) sysmem_freeptr(parsed);
    return RUV_ERR_NONE;
}

ruv_err xmltree_node_setnodevalasstring(t_xmltree_node *node, const char *text)
{
    if (!node) return RUV_ERR_INVALID_PTR;
    clear_value(node);
    if (!text) return RUV_ERR_NONE;
    node->value_text = copy_text(text, std::strlen(text));
    if (!node->value_text) return RUV_ERR_OUT_OF_MEMORY;
    node->value_kind = XMLTREE_VALUE_TEXT;
    return RUV_ERR_NONE;
}

ruv_err xmltree_node_getnodevalasstring(t_xmltree_node *node, long *size, char **text)
{
    if (!node || !size || !text) return RUV_ERR_INVALID_PTR;
    const std::string value = value_text(node);
    const long length = static_cast<long>(value.size());
    if (*text && *size > 0) {
        const long n = std::min(*size - 1, length);
        std::memcpy(*text, value.data(), static_cast<size_t>(n));
        (*text)[n] = 0;
        *size = std::min(*size, length + 1);
    } else {
        *text = copy_text(value.data(), value.size());
        *size = *text ? length + 1 : 0;
    }
    return *text ? RUV_ERR_NONE : RUV_ERR_OUT_OF_MEMORY;
}

namespace {

bool first_atom(t_xmltree_node *node, atom *a)
{
    long count = 1;
    atom *p = a;
    if (!node || xmltree_node_getnodevalue(node, nullptr, &count, &p) != RUV_ERR_NONE) return false;
    return node->value_kind != XMLTREE_VALUE_NONE && count > 0;
}

// Every value atom; n receives the count.
atom *all_atoms(t_xmltree_node *node, long *n)
{
    *n = 0;
    atom *atoms = nullptr;
    if (!node) return nullptr;
    xmltree_node_getnodevalue(node, nullptr, n, &atoms);
    return atoms;
}

template <typename T, typename Get>
long get_array(t_xmltree_node *node, long limit, T *values, Get get)
{
    if (!node || !values) return 0;
    long n = 0;
    atom *atoms = all_atoms(node, &n);
    for (long i = 0; i < n && i < limit; ++i) values[i] = get(&atoms[i]);
    if (atoms) sysmem_freeptr(atoms);
    return n;
}

template <typename T, typename Set>
long set_array(t_xmltree_node *node, long count, T *values, Set set)
{
    if (!node || !values) return -1;
    if (count > XMLTREE_MAX_VALUE_ATOMS) count = XMLTREE_MAX_VALUE_ATOMS;
    if (count < 0) count = 0;
    std::string storage(sizeof(atom) * static_cast<size_t>(count ? count : 1), '\0');
    auto *atoms = reinterpret_cast<atom *>(storage.data());
    for (long i = 0; i < count; ++i) set(&atoms[i], values[i]);
    return xmltree_node_nodevalue(node, nullptr, count, atoms) == RUV_ERR_NONE ? 0 : -1;
}

symbol *get_sym(const atom *a)
{
    return atom_getsym(a);
}
atom_long get_long(const atom *a)
{
    return atom_getlong(a);
}
float get_float(const atom *a)
{
    return static_cast<float>(atom_getfloat(a));
}
void set_sym(atom *a, symbol *s)
{
    atom_setsym(a, s);
}
void set_long(atom *a, atom_long v)
{
    atom_setlong(a, v);
}
void set_float(atom *a, float v)
{
    atom_setfloat(a, v);
}

}  // namespace

symbol *xmltree_node_getnodevalue_sym(t_xmltree_node *node)
{
    atom a;
    return first_atom(node, &a) ? atom_getsym(&a) : gensym("");
}

atom_long xmltree_node_getnodevalue_long(t_xmltree_node *node)
{
    atom a;
    return first_atom(node, &a) ? atom_getlong(&a) : 0;
}

float xmltree_node_getnodevalue_float(t_xmltree_node *node)
{
    atom a;
    return first_atom(node, &a) ? static_cast<float>(atom_getfloat(&a)) : 0.f;
}

long xmltree_node_nodevalue_sym(t_xmltree_node *node, symbol *value)
{
    return set_array(node, 1, &value, set_sym);
}

long xmltree_node_nodevalue_long(t_xmltree_node *node, atom_long value)
{
    return set_array(node, 1, &value, set_long);
}

long xmltree_node_nodevalue_float(t_xmltree_node *node, float value)
{
    return set_array(node, 1, &value, set_float);
}

long xmltree_node_getnodevalue_sym_array(t_xmltree_node *node, long limit, symbol **values)
{
    return get_array(node, limit, values, get_sym);
}

long xmltree_node_getnodevalue_long_array(t_xmltree_node *node, long limit, atom_long *values)
{
    return get_array(node, limit, values, get_long);
}

long xmltree_node_getnodevalue_float_array(t_xmltree_node *node, long limit, float *values)
{
    return get_array(node, limit, values, get_float);
}

long xmltree_node_nodevalue_sym_array(t_xmltree_node *node, long count, symbol **values)
{
    return set_array(node, count, values, set_sym);
}

long xmltree_node_nodevalue_long_array(t_xmltree_node *node, long count, atom_long *values)
{
    return set_array(node, count, values, set_long);
}

long xmltree_node_nodevalue_float_array(t_xmltree_node *node, long count, float *values)
{
    return set_array(node, count, values, set_float);
}

long xmltree_attr_symcompare(void *node, void *name)
{
    return node && name && static_cast<t_xmltree_node *>(node)->nodename == static_cast<symbol *>(name);
}

long xmltree_element_symcompare(void *node, void *name)
{
    return xmltree_attr_symcompare(node, name);
}

// ---- elements -----------------------------------------------------------------------------

t_xmltree_attribute *xmltree_element_getattributenode(t_xmltree_element *el, symbol *name)
{
    if (!el || !name || !el->attributes) return nullptr;
    void *found = nullptr;
    linklist_findfirst(el->attributes, &found, xmltree_attr_symcompare, name);
    return static_cast<t_xmltree_attribute *>(found);
}

long xmltree_element_getattribute(t_xmltree_element *el, symbol *name, long *count, atom **atoms)
{
    t_xmltree_attribute *a = xmltree_element_getattributenode(el, name);
    if (!a) return -1;
    return xmltree_node_getnodevalue(&a->node, nullptr, count, atoms);
}

long xmltree_element_setattribute(t_xmltree_element *el, symbol *name, long count, atom *atoms)
{
    if (!el || !name) return -1;
    t_xmltree_attribute *a = xmltree_element_getattributenode(el, name);
    if (!a) {
        a = xmltree_document_createattribute(reinterpret_cast<t_xmltree_document *>(el->ownerdocument), name);
        if (!a) return -1;
        xmltree_element_setattributenode(el, a);
    }
    return xmltree_node_nodevalue(&a->node, nullptr, count, atoms) == RUV_ERR_NONE ? 0 : -1;
}

long xmltree_element_removeattribute(t_xmltree_element *el, symbol *name)
{
    t_xmltree_attribute *a = xmltree_element_getattributenode(el, name);
    if (!a) return -1;
    Critical region;
    linklist_deleteobject(el->attributes, a);
    return 0;
}

long xmltree_element_removeattributenode(t_xmltree_element *el, t_xmltree_attribute *attr)
{
    if (!attr) return 0;
    xmltree_element_removeattribute(el, attr->node.nodename);
    return 0;
}

t_xmltree_attribute *xmltree_element_setattributenode(t_xmltree_element *el, t_xmltree_attribute *attr)
{
    if (!el || !attr) return nullptr;
    Critical region;
    if (!el->attributes) el->attributes = linklist_new();
    if (!el->attributes) return nullptr;
    t_xmltree_attribute *same = xmltree_element_getattributenode(el, attr->node.nodename);
    if (same == attr) return nullptr;
    if (same) linklist_deleteobject(el->attributes, same);
    linklist_append(el->attributes, attr);
    attr->node.parentnode = el;
    return nullptr;
}

namespace {

template <typename T, typename Set>
long set_attr_array(t_xmltree_element *el, symbol *name, long count, T *values, Set set)
{
    if (!el || !name || !values) return -1;
    if (count > XMLTREE_MAX_VALUE_ATOMS) count = XMLTREE_MAX_VALUE_ATOMS;
    if (count < 0) count = 0;
    std::string storage(sizeof(atom) * static_cast<size_t>(count ? count : 1), '\0');
    auto *atoms = reinterpret_cast<atom *>(storage.data());
    for (long i = 0; i < count; ++i) set(&atoms[i], values[i]);
    return xmltree_element_setattribute(el, name, count, atoms);
}

t_xmltree_node *attr_node(t_xmltree_element *el, symbol *name)
{
    t_xmltree_attribute *a = xmltree_element_getattributenode(el, name);
    return a ? &a->node : nullptr;
}

}  // namespace

symbol *xmltree_element_getattribute_sym(t_xmltree_element *el, symbol *name)
{
    return xmltree_node_getnodevalue_sym(attr_node(el, name));
}

atom_long xmltree_element_getattribute_long(t_xmltree_element *el, symbol *name)
{
    return xmltree_node_getnodevalue_long(attr_node(el, name));
}

float xmltree_element_getattribute_float(t_xmltree_element *el, symbol *name)
{
    return xmltree_node_getnodevalue_float(attr_node(el, name));
}

long xmltree_element_setattribute_sym(t_xmltree_element *el, symbol *name, symbol *value)
{
    return set_attr_array(el, name, 1, &value, set_sym);
}

long xmltree_element_setattribute_long(t_xmltree_element *el, symbol *name, atom_long value)
{
    return set_attr_array(el, name, 1, &value, set_long);
}

long xmltree_element_setattribute_float(t_xmltree_element *el, symbol *name, float value)
{
    return set_attr_array(el, name, 1, &value, set_float);
}

long xmltree_element_getattribute_sym_array(t_xmltree_element *el, symbol *name, long limit, symbol **values)
{
    return get_array(attr_node(el, name), limit, values, get_sym);
}

long xmltree_element_getattribute_long_array(t_xmltree_element *el, symbol *name, long limit,
                                             atom_long *values)
{
    return get_array(attr_node(el, name), limit, values, get_long);
}

long xmltree_element_getattribute_float_array(t_xmltree_element *el, symbol *name, long limit, float *values)
{
    return get_array(attr_node(el, name), limit, values, get_float);
}

long xmltree_element_setattribute_sym_array(t_xmltree_element *el, symbol *name, long count, symbol **values)
{
    return set_attr_array(el, name, count, values, set_sym);
}

long xmltree_element_setattribute_long_array(t_xmltree_element *el, symbol *name, long count,
                                             atom_long *values)
{
    return set_attr_array(el, name, count, values, set_long);
}

long xmltree_element_setattribute_float_array(t_xmltree_element *el, symbol *name, long count, float *values)
{
    return set_attr_array(el, name, count, values, set_float);
}

// ---- character nodes ----------------------------------------------------------------------

namespace {

// The node's text becomes `text` (a new buffer; the old one is freed).
long replace_data(t_xmltree_charnode *node, const std::string &text)
{
    char *fresh = copy_text(text.data(), text.size());
    if (!fresh) return -1;
    if (node->data) sysmem_freeptr(node->data);
    node->data = fresh;
    node->length = static_cast<atom_long>(text.size());
    return 0;
}

std::string data_of(t_xmltree_charnode *node)
{
    return node->data ? std::string(node->data, static_cast<size_t>(node->length)) : std::string();
}

}  // namespace

char *xmltree_charnode_substringdata(t_xmltree_charnode *node, long offset, long count)
{
    if (!node || !node->data) return nullptr;
    if (count < 1 || offset < 0 || offset >= node->length) return copy_text("", 0);
    const long n = std::min<long>(count, static_cast<long>(node->length) - offset);
    return copy_text(node->data + offset, static_cast<size_t>(n));
}

long xmltree_charnode_appenddata(t_xmltree_charnode *node, const char *text)
{
    if (!node) return -1;
    return replace_data(node, data_of(node) + (text ? text : ""));
}

long xmltree_charnode_insertdata(t_xmltree_charnode *node, long offset, const char *text)
{
    if (!node || offset < 0 || offset > node->length) return -1;
    std::string d = data_of(node);
    d.insert(static_cast<size_t>(offset), text ? text : "");
    return replace_data(node, d);
}

long xmltree_charnode_deletedata(t_xmltree_charnode *node, long offset, long count)
{
    if (!node || offset < 0 || offset > node->length) return -1;
    std::string d = data_of(node);
    if (count > 0) d.erase(static_cast<size_t>(offset), static_cast<size_t>(count));
    return replace_data(node, d);
}

long xmltree_charnode_replacedata(t_xmltree_charnode *node, long offset, long count, const char *text)
{
    if (xmltree_charnode_deletedata(node, offset, count) != 0) return -1;
    return xmltree_charnode_insertdata(node, offset, text);
}

// ---- text gathering -----------------------------------------------------------------------

long xml_textslurp(void *x, void *s)
{
    auto *node = static_cast<t_xmltree_node *>(x);
    auto *state = static_cast<t_xml_textslurp_state *>(s);
    if (!node || !state || !state->text || state->capacity < 1) return 0;
    if (node->nodetype != g_sym.text) return 0;
    auto *c = reinterpret_cast<t_xmltree_charnode *>(node);
    if (!c->data || std::strstr(c->data, "TEXT_HERE")) return 0;
    const char *p = c->data;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    auto room = [state] { return state->length < state->capacity - 1; };
    if (state->length > 0 && room()) state->text[state->length++] = ' ';
    bool in_space = false;
    for (; *p && room(); ++p) {
        const char ch = *p;
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r') {
            if (!in_space) state->text[state->length++] = ' ';
            in_space = true;
            continue;
        }
        in_space = false;
        state->text[state->length++] = ch == '"' ? '\'' : ch;
    }
    state->text[state->length] = 0;
    return 0;
}
