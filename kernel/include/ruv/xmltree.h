// The XML document tree: a document object holding element, text, comment and
// CDATA nodes, elements holding attribute nodes, read through expat and written
// back as indented XML text; node values as text or as atoms.
#pragma once

#include "ruv/core.h"
#include "ruv/sysfile.h"

RUV_BEGIN_C

// Kinds of a node's value.
enum { XMLTREE_VALUE_NONE = 0, XMLTREE_VALUE_ATOMS = 1, XMLTREE_VALUE_TEXT = 2 };

// Atoms a node value holds at most when it is read from text or stored from arrays.
#define XMLTREE_MAX_VALUE_ATOMS 2048

// Fields every node class starts with.
typedef struct _xmltree_node {
    object ob;
    symbol *nodename;  // tag or attribute name; "text", "comment" or "cdata" for character nodes
    atom *value_atoms;
    long value_count;
    char *value_text;  // zero-terminated, owned
    symbol *nodetype;  // "document", "element", "attribute", "text", "comment" or "cdata"
    struct _xmltree_node *parentnode;
    linklist *childnodes;  // made on the first child; owns the children
    struct _xmltree_node *firstchild;
    struct _xmltree_node *lastchild;
    struct _xmltree_node *previoussibling;
    struct _xmltree_node *nextsibling;
    linklist *attributes;  // made on the first attribute; owns the attribute nodes
    struct _xmltree_node *ownerdocument;
    char value_kind;  // XMLTREE_VALUE_*
} t_xmltree_node;

typedef struct _xmltree_attribute {
    t_xmltree_node node;
    atom_long specified;  // 1 for attributes read from a file
} t_xmltree_attribute;

// Text, comment and CDATA nodes.
typedef struct _xmltree_charnode {
    t_xmltree_node node;
    atom_long length;
    char *data;  // zero-terminated, owned
} t_xmltree_charnode;

typedef t_xmltree_charnode t_xmltree_text;
typedef t_xmltree_charnode t_xmltree_comment;
typedef t_xmltree_charnode t_xmltree_cdata;
typedef t_xmltree_node t_xmltree_element;

typedef struct _xmltree_document {
    t_xmltree_node node;
    symbol *filename;
    short path;
    t_xmltree_node *currentnode;  // while parsing
    long depth;                   // while parsing
    char header;
    symbol *encoding;  // "utf-8" at creation
    char pi;
    symbol *pitarget;
    symbol *pidata;
    object *charset_converter;  // only while a document in another encoding is written
} t_xmltree_document;

// State of xml_textslurp: the output buffer, its capacity and the length used.
typedef struct _xml_textslurp_state {
    char *text;
    long capacity;
    long length;
} t_xml_textslurp_state;

// Registers the six classes and makes their symbols (once; every constructor calls it).
RUV_API void xmltree_init(void);

// ---- documents ---------------------------------------------------------------------

RUV_API t_xmltree_document *xmltree_document_new(void);
RUV_API void xmltree_document_free(t_xmltree_document *doc);
RUV_API t_xmltree_element *xmltree_document_createelement(t_xmltree_document *doc, symbol *name);
RUV_API t_xmltree_attribute *xmltree_document_createattribute(t_xmltree_document *doc, symbol *name);
RUV_API t_xmltree_text *xmltree_document_createtextnode(t_xmltree_document *doc, const char *text);
RUV_API t_xmltree_comment *xmltree_document_createcomment(t_xmltree_document *doc, const char *text);
RUV_API t_xmltree_cdata *xmltree_document_createcdatasection(t_xmltree_document *doc, const char *text);
RUV_API void xmltree_document_createheader(t_xmltree_document *doc, symbol *encoding);
RUV_API void xmltree_document_createprocessinginstruction(t_xmltree_document *doc, symbol *target,
                                                          symbol *data);
// Every node of the subtree named `name`, in document order; null when none. Release
// the list with linklist_chuck.
RUV_API linklist *xmltree_document_getelementsbytagname(t_xmltree_document *doc, symbol *name);
RUV_API linklist *xmltree_element_getelementsbytagname(t_xmltree_element *el, symbol *name);

RUV_API long xmltree_document_read(t_xmltree_document *doc, symbol *s, long argc, atom *argv);
RUV_API long xmltree_document_readfile(const char *name, short path, t_xmltree_document **doc);
RUV_API long xmltree_document_read_frombuffer(t_xmltree_document *doc, const char *text, long length);
RUV_API long xmltree_document_parse(t_xmltree_document *doc, const char *text, long length,
                                    const char *pathname);
RUV_API long xmltree_document_write(t_xmltree_document *doc, symbol *s, long argc, atom *argv);
RUV_API long xmltree_document_writefile(t_xmltree_document *doc, const char *name, short path, long flags);
RUV_API void xmltree_document_print(t_xmltree_document *doc);

// ---- nodes -------------------------------------------------------------------------

RUV_API long xmltree_node_appendchild(t_xmltree_node *node, t_xmltree_node *child);
RUV_API long xmltree_node_insertbefore(t_xmltree_node *node, t_xmltree_node *child, t_xmltree_node *refchild);
RUV_API long xmltree_node_replacechild(t_xmltree_node *node, t_xmltree_node *newchild,
                                       t_xmltree_node *oldchild);
RUV_API long xmltree_node_removechild(t_xmltree_node *node, t_xmltree_node *child);
RUV_API long xmltree_node_haschildnodes(t_xmltree_node *node);
RUV_API long xmltree_node_removeallchildren(t_xmltree_node *node);
RUV_API long xmltree_node_sortchildlist(t_xmltree_node *node, long (*compare)(void *, void *));
RUV_API t_xmltree_node *xmltree_node_clonenode(t_xmltree_node *node, long deep);
RUV_API long xmltree_text_splittext(t_xmltree_text *node, long offset);
RUV_API long xmltree_cdata_splittext(t_xmltree_cdata *node, long offset);

RUV_API ruv_err xmltree_node_nodevalue(t_xmltree_node *node, void *attr, long count, atom *atoms);
RUV_API ruv_err xmltree_node_getnodevalue(t_xmltree_node *node, void *attr, long *count, atom **atoms);
RUV_API ruv_err xmltree_node_setnodevalasstring(t_xmltree_node *node, const char *text);
RUV_API ruv_err xmltree_node_getnodevalasstring(t_xmltree_node *node, long *size, char **text);

RUV_API symbol *xmltree_node_getnodevalue_sym(t_xmltree_node *node);
RUV_API atom_long xmltree_node_getnodevalue_long(t_xmltree_node *node);
RUV_API float xmltree_node_getnodevalue_float(t_xmltree_node *node);
RUV_API long xmltree_node_nodevalue_sym(t_xmltree_node *node, symbol *value);
RUV_API long xmltree_node_nodevalue_long(t_xmltree_node *node, atom_long value);
RUV_API long xmltree_node_nodevalue_float(t_xmltree_node *node, float value);
RUV_API long xmltree_node_getnodevalue_sym_array(t_xmltree_node *node, long limit, symbol **values);
RUV_API long xmltree_node_getnodevalue_long_array(t_xmltree_node *node, long limit, atom_long *values);
RUV_API long xmltree_node_getnodevalue_float_array(t_xmltree_node *node, long limit, float *values);
RUV_API long xmltree_node_nodevalue_sym_array(t_xmltree_node *node, long count, symbol **values);
RUV_API long xmltree_node_nodevalue_long_array(t_xmltree_node *node, long count, atom_long *values);
RUV_API long xmltree_node_nodevalue_float_array(t_xmltree_node *node, long count, float *values);

// Writes the node and its subtree at `depth` tabs of indentation.
RUV_API void xmltree_node_write(t_xmltree_node *node, sysfile *file, long depth);
// The text with its XML entities written out; a new block the caller frees.
RUV_API char *xmltree_convert_entities(const char *text);

// List-search callbacks: a node named `name`.
RUV_API long xmltree_attr_symcompare(void *node, void *name);
RUV_API long xmltree_element_symcompare(void *node, void *name);

// ---- elements ----------------------------------------------------------------------

RUV_API long xmltree_element_getattribute(t_xmltree_element *el, symbol *name, long *count, atom **atoms);
RUV_API long xmltree_element_setattribute(t_xmltree_element *el, symbol *name, long count, atom *atoms);
RUV_API long xmltree_element_removeattribute(t_xmltree_element *el, symbol *name);
RUV_API t_xmltree_attribute *xmltree_element_getattributenode(t_xmltree_element *el, symbol *name);
RUV_API t_xmltree_attribute *xmltree_element_setattributenode(t_xmltree_element *el,
                                                              t_xmltree_attribute *attr);
RUV_API long xmltree_element_removeattributenode(t_xmltree_element *el, t_xmltree_attribute *attr);

RUV_API symbol *xmltree_element_getattribute_sym(t_xmltree_element *el, symbol *name);
RUV_API atom_long xmltree_element_getattribute_long(t_xmltree_element *el, symbol *name);
RUV_API float xmltree_element_getattribute_float(t_xmltree_element *el, symbol *name);
RUV_API long xmltree_element_setattribute_sym(t_xmltree_element *el, symbol *name, symbol *value);
RUV_API long xmltree_element_setattribute_long(t_xmltree_element *el, symbol *name, atom_long value);
RUV_API long xmltree_element_setattribute_float(t_xmltree_element *el, symbol *name, float value);
RUV_API long xmltree_element_getattribute_sym_array(t_xmltree_element *el, symbol *name, long limit,
                                                    symbol **values);
RUV_API long xmltree_element_getattribute_long_array(t_xmltree_element *el, symbol *name, long limit,
                                                     atom_long *values);
RUV_API long xmltree_element_getattribute_float_array(t_xmltree_element *el, symbol *name, long limit,
                                                      float *values);
RUV_API long xmltree_element_setattribute_sym_array(t_xmltree_element *el, symbol *name, long count,
                                                    symbol **values);
RUV_API long xmltree_element_setattribute_long_array(t_xmltree_element *el, symbol *name, long count,
                                                     atom_long *values);
RUV_API long xmltree_element_setattribute_float_array(t_xmltree_element *el, symbol *name, long count,
                                                      float *values);

// ---- character nodes (offsets and counts in bytes) ---------------------------------------

RUV_API char *xmltree_charnode_substringdata(t_xmltree_charnode *node, long offset, long count);
RUV_API long xmltree_charnode_appenddata(t_xmltree_charnode *node, const char *text);
RUV_API long xmltree_charnode_insertdata(t_xmltree_charnode *node, long offset, const char *text);
RUV_API long xmltree_charnode_deletedata(t_xmltree_charnode *node, long offset, long count);
RUV_API long xmltree_charnode_replacedata(t_xmltree_charnode *node, long offset, long count,
                                          const char *text);

// A linklist_funall callback that gathers the text of text nodes into the state.
RUV_API long xml_textslurp(void *node, void *state);

RUV_END_C
