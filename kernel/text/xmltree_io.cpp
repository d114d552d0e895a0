// The XML tree's text forms: parsing with expat into a document, reading files and
// buffers, writing the indented file form, and printing the tree to the console.
#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/text/xmltree_internal.h"
#include "ruv/charset.h"
#include "ruv/dialogs.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysfile.h"
#include "ruv/sysmem.h"
#include "ruv/xmltree.h"

namespace ruv_xml {

// Tests by spelling, so a symbol counts however it was made; null gives false. Case matters:
// "utf-8" passes and "UTF-8" does not, which makes on_declaration fall back to UTF-8 with no
// header.
bool is_known_encoding(symbol *encoding)
{
    if (!encoding) return false;
    static const char *const known[] = {"utf-8", "utf-16", "iso-8859-1", "us-ascii"};
    for (const char *k : known)
        if (!std::strcmp(encoding->name, k)) return true;
    return false;
}

}  // namespace ruv_xml

using namespace ruv_xml;

namespace {

constexpr long kTextType = 0x54455854;  // 'TEXT'

// Matches four ASCII characters. Bytes of multi-byte UTF-8 characters are all 0x80 or above, so
// trimming with this test never cuts a character in half.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Does not test for a missing child list. Callers keep i below child_count, which is 0 for a node
// without a list, so their loops never get here in that case.
t_xmltree_node *children_of(t_xmltree_node *n, long i)
{
    return static_cast<t_xmltree_node *>(linklist_getindex(n->childnodes, i));
}

long child_count(t_xmltree_node *n)
{
    return n->childnodes ? linklist_getsize(n->childnodes) : 0;
}

// ---- parsing ------------------------------------------------------------------------

struct ParseState {
    t_xmltree_document *doc = nullptr;
    // Character runs arrive in pieces; the pieces of one node are gathered here and
    // stored once, so long texts cost no repeated copies.
    t_xmltree_charnode *pending = nullptr;
    // Holds the full text meant for pending, including what the node already stored, because flush
    // replaces the node's data instead of adding to it.
    std::string gathered;

    // Moves the gathered text into the pending node and does nothing when no node is pending.
    // Handlers that open, close or add a node call it first, so the text is stored before the tree
    // moves on.
    void flush()
    {
        if (!pending) return;
        const long n = static_cast<long>(gathered.size());
        // The new block is allocated before the old one is freed, so a failed allocation leaves
        // the node with its former data. The extra byte holds the terminator and is not counted in
        // length.
        auto *fresh = static_cast<char *>(sysmem_newptr(n + 1));
        if (fresh) {
            std::memcpy(fresh, gathered.data(), static_cast<size_t>(n));
            fresh[n] = 0;
            if (pending->data) sysmem_freeptr(pending->data);
            pending->data = fresh;
            pending->length = n;
        } else {
            error("xmltree_document: could not allocate memory for text");
        }
        // Both are cleared even after a failed allocation; otherwise this node's text would run
        // into the next one.
        pending = nullptr;
        gathered.clear();
    }
};

// The node that receives new children. A null currentnode stands for the document itself, so
// handlers can append without a special case for the top level.
t_xmltree_node *current(ParseState *s)
{
    return s->doc->currentnode ? s->doc->currentnode : &s->doc->node;
}

void XMLCALL on_declaration(void *user, const XML_Char *, const XML_Char *encoding, int)
{
    auto *s = static_cast<ParseState *>(user);
    // Expat passes a null encoding when the declaration names none; that takes the same branch as
    // an unknown name. With header at 0 the writer leaves the XML declaration out.
    symbol *e = encoding ? gensym(encoding) : nullptr;
    if (e && is_known_encoding(e)) {
        s->doc->header = 1;
        s->doc->encoding = e;
    } else {
        s->doc->header = 0;
        s->doc->encoding = g_sym.utf8;
    }
}

void XMLCALL on_start(void *user, const XML_Char *name, const XML_Char **atts)
{
    auto *s = static_cast<ParseState *>(user);
    s->flush();
    t_xmltree_node *el = xmltree_document_createelement(s->doc, gensym(name));
    if (!el) return;
    // The element must be appended before currentnode moves to it, since current() would otherwise
    // return the element as its own parent.
    xmltree_node_appendchild(current(s), el);
    s->doc->currentnode = el;
    s->doc->depth++;
    // Expat lays attributes out as name, value, name, value, then a null. For x="1" y="2" the loop
    // runs twice, with a[0] being "x" and then "y".
    for (const XML_Char **a = atts; a && a[0] && a[1]; a += 2) {
        t_xmltree_attribute *at = xmltree_document_createattribute(s->doc, gensym(a[0]));
        if (!at) continue;
        // Expat has already resolved entities in the value, so plain text is stored here;
        // node_text escapes it again on writing.
        xmltree_node_setnodevalasstring(&at->node, a[1]);
        at->specified = 1;
        xmltree_element_setattributenode(el, at);
    }
}

void XMLCALL on_end(void *user, const XML_Char *)
{
    auto *s = static_cast<ParseState *>(user);
    // Flushing comes before the step up to the parent. Text after this end tag then starts a new
    // text node, because the parent's last child is now the element.
    s->flush();
    s->doc->depth--;
    t_xmltree_node *c = current(s);
    // The document has no parent, so the climb stops there and currentnode stays non-null while
    // parsing runs.
    s->doc->currentnode = c->parentnode ? c->parentnode : &s->doc->node;
}

// Expat may split one run of text. For "a&amp;b" it can deliver "a", "&" and "b": the first call
// creates an empty text node and makes it pending, the next two find the same node and only
// append, and flush then stores "a&b" with length 3.
void XMLCALL on_characters(void *user, const XML_Char *text, int length)
{
    auto *s = static_cast<ParseState *>(user);
    t_xmltree_node *c = current(s);
    t_xmltree_charnode *target = nullptr;
    // Inside a CDATA section the section node is itself current and takes the characters directly.
    // Elsewhere they go to a text node that is the last child, or to a new one.
    if (c->nodetype == g_sym.cdata)
        target = reinterpret_cast<t_xmltree_charnode *>(c);
    else if (c->lastchild && c->lastchild->nodetype == g_sym.text)
        target = reinterpret_cast<t_xmltree_charnode *>(c->lastchild);
    if (!target || target != s->pending) {
        s->flush();
        if (!target) {
            target = xmltree_document_createtextnode(s->doc, "");
            if (!target) return;
            xmltree_node_appendchild(c, &target->node);
        }
        s->pending = target;
        // Loads what the node already holds, because the next flush overwrites all of its data.
        if (target->data) s->gathered.assign(target->data, static_cast<size_t>(target->length));
    }
    s->gathered.append(text, static_cast<size_t>(length));
}

void XMLCALL on_comment(void *user, const XML_Char *text)
{
    auto *s = static_cast<ParseState *>(user);
    s->flush();
    t_xmltree_comment *n = xmltree_document_createcomment(s->doc, text);
    if (n) xmltree_node_appendchild(current(s), &n->node);
}

void XMLCALL on_cdata_start(void *user)
{
    auto *s = static_cast<ParseState *>(user);
    s->flush();
    t_xmltree_cdata *n = xmltree_document_createcdatasection(s->doc, "");
    if (!n) return;
    xmltree_node_appendchild(current(s), &n->node);
    // Making the section current is what lets on_characters recognise it; on_cdata_end steps back
    // to the parent.
    s->doc->currentnode = &n->node;
    s->doc->depth++;
}

void XMLCALL on_cdata_end(void *user)
{
    auto *s = static_cast<ParseState *>(user);
    s->flush();
    s->doc->depth--;
    t_xmltree_node *c = current(s);
    s->doc->currentnode = c->parentnode ? c->parentnode : &s->doc->node;
}

void XMLCALL on_instruction(void *user, const XML_Char *target, const XML_Char *data)
{
    auto *s = static_cast<ParseState *>(user);
    s->flush();
    // The instruction is not appended to the tree here. The writer takes it from the document's
    // own pi fields and puts it ahead of the root element.
    xmltree_document_createprocessinginstruction(s->doc, gensym(target), gensym(data ? data : ""));
}

// Reports the reason with the byte offset, then the line number and the rest of that line. It
// queries the parser for position and error code, so it has to run before XML_ParserFree.
void report_parse_error(t_xmltree_document *doc, XML_Parser p, const char *text, long length,
                        const char *pathname)
{
    long offset = static_cast<long>(XML_GetCurrentByteIndex(p));
    // Expat returns -1 when it has no position. Clamping to 0..length keeps the newline count and
    // the excerpt inside the buffer.
    if (offset < 0) offset = 0;
    if (offset > length) offset = length;
    const char *why = XML_ErrorString(XML_GetErrorCode(p));
    object *o = reinterpret_cast<object *>(doc);
    if (pathname)
        object_error(o, "xmltree_document: error reading file %s at byte offset %d / %s", pathname,
                     static_cast<int>(offset), why ? why : "");
    else
        object_error(o, "xmltree_document: error reading buffer at byte offset %d / %s",
                     static_cast<int>(offset), why ? why : "");
    const long line = 1 + static_cast<long>(std::count(text, text + offset, '\n'));
    std::string excerpt;
    // The excerpt starts at the error, not at the start of the line, and ends at a line break, a
    // zero byte or 255 bytes.
    for (long i = offset; i < length && excerpt.size() < 255; ++i) {
        const char c = text[i];
        if (!c || c == '\n' || c == '\r') break;
        excerpt += c;
    }
    object_error(o, "line (%d): %s", static_cast<int>(line), excerpt.c_str());
}

// ---- writing ------------------------------------------------------------------------

void indent(std::string &out, long depth)
{
    out.append(static_cast<size_t>(std::max(0L, depth)), '\t');
}

// Escapes byte by byte and does not look for existing entities, so "&lt;" becomes "&amp;lt;".
// Apostrophes pass unchanged, which suits attribute values because node_text puts them in double
// quotes.
void append_entities(std::string &out, const char *text, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        switch (text[i]) {
            case '"':
                out += "&quot;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += text[i];
        }
    }
}

// Writes each non-blank line trimmed and indented to depth. "  a\n\n  b " at depth 1 gives
// "\ta\n\tb\n", and text made of whitespace alone gives nothing. The original spacing around lines
// is therefore not kept in the file.
void write_text_lines(std::string &out, const char *text, long depth)
{
    const char *p = text;
    while (*p && is_space(*p)) ++p;
    while (*p) {
        const char *end = p;
        while (*end && *end != '\n' && *end != '\r') ++end;
        const char *trim = end;
        while (trim > p && is_space(trim[-1])) --trim;
        indent(out, depth);
        append_entities(out, p, static_cast<size_t>(trim - p));
        out += '\n';
        // Skipping whitespace here swallows the line break, any blank lines and the next line's
        // old indentation, so the loop resumes on a visible character or ends.
        p = end;
        while (*p && is_space(*p)) ++p;
    }
}

// Appends the node and its subtree to out as UTF-8; conversion happens later in write_out. Text is
// escaped, while CDATA and comments go out as stored, since entities are not recognised inside
// them. Node types without a branch add nothing.
void node_text(std::string &out, t_xmltree_node *node, long depth)
{
    if (node->nodetype == g_sym.element) {
        indent(out, depth);
        out += '<';
        out += node->nodename->name;
        if (node->attributes) {
            for (long i = 0, n = linklist_getsize(node->attributes); i < n; ++i) {
                auto *a = static_cast<t_xmltree_node *>(linklist_getindex(node->attributes, i));
                out += ' ';
                out += a->nodename->name;
                out += "=\"";
                const std::string v = value_text(a);
                append_entities(out, v.data(), v.size());
                out += '"';
            }
        }
        if (child_count(node) > 0) {
            out += ">\n";
            for (long i = 0, n = child_count(node); i < n; ++i)
                node_text(out, children_of(node, i), depth + 1);
            indent(out, depth);
            out += "</";
            out += node->nodename->name;
            out += ">\n";
        } else {
            out += " />\n";
        }
        return;
    }
    // The cast relies on elements having returned above; the data field is read before the type is
    // tested, so other node types must share the character node layout.
    auto *c = reinterpret_cast<t_xmltree_charnode *>(node);
    const char *data = c->data ? c->data : "";
    if (node->nodetype == g_sym.text) {
        write_text_lines(out, data, depth);
    } else if (node->nodetype == g_sym.cdata) {
        indent(out, depth);
        out += "<![CDATA[";
        out += data;
        out += "]]>\n";
    } else if (node->nodetype == g_sym.comment) {
        indent(out, depth);
        out += "<!--";
        out += data;
        out += "-->\n";
    }
}

// Writes the UTF-8 text in the document's encoding; false when a write fails.
bool write_out(sysfile *file, t_xmltree_document *doc, const std::string &text)
{
    if (text.empty()) return true;
    std::string converted;
    // Points at the UTF-8 text unless a conversion succeeds. The converted copy is declared
    // outside the block so that it still exists when the file is written.
    const std::string *bytes = &text;
    if (doc && doc->encoding && doc->encoding != g_sym.utf8) {
        auto *conv = reinterpret_cast<charset_converter *>(doc->charset_converter);
        char *out = nullptr;
        long outlength = 0;
        if (conv && charset_converter_convert(conv, text.data(), static_cast<long>(text.size()), &out,
                                              &outlength) == RUV_ERR_NONE) {
            converted.assign(out, static_cast<size_t>(outlength));
            sysmem_freeptr(out);
            bytes = &converted;
        }
    }
    sysfile_offset count = static_cast<sysfile_offset>(bytes->size());
    // The count goes in as the number of bytes wanted and is compared again after the call, so a
    // short write counts as a failure too.
    return sysfile_write(file, &count, bytes->data()) == 0 &&
           count == static_cast<sysfile_offset>(bytes->size());
}

// A document is its own owner; other nodes carry a pointer to theirs. write_out accepts a null
// result and then writes UTF-8.
t_xmltree_document *owner_of(t_xmltree_node *node)
{
    if (node->nodetype == g_sym.document) return reinterpret_cast<t_xmltree_document *>(node);
    return reinterpret_cast<t_xmltree_document *>(node->ownerdocument);
}

// ---- printing -----------------------------------------------------------------------

void print_node(t_xmltree_node *node, long level)
{
    const std::string pad(static_cast<size_t>(level * 4), ' ');
    std::string line = pad + "<" + node->nodename->name;
    // Lines of any length are posted whole.
    auto show = [](const std::string &text) { post_deliver_text(nullptr, POST_KIND_POST, text.c_str()); };
    if (node->nodetype != g_sym.element) {
        show(line + " />");
        return;
    }
    if (node->attributes) {
        for (long i = 0, n = linklist_getsize(node->attributes); i < n; ++i) {
            auto *a = static_cast<t_xmltree_node *>(linklist_getindex(node->attributes, i));
            line += std::string(" ") + a->nodename->name + "=\"" + value_text(a) + "\"";
        }
    }
    if (child_count(node) > 0) {
        show(line + ">");
        for (long i = 0, n = child_count(node); i < n; ++i) print_node(children_of(node, i), level + 1);
        show(pad + "</" + node->nodename->name + ">");
    } else {
        show(line + " />");
    }
}

}  // namespace

// Builds nodes under the document while expat calls the handlers. It returns 0 on success, -1 for
// bad arguments or malformed text and -4 when no parser can be made. Nodes built before an error
// stay in the document, and existing children are not removed here.
long xmltree_document_parse(t_xmltree_document *doc, const char *text, long length, const char *pathname)
{
    if (!doc || (!text && length > 0)) return -1;
    doc->currentnode = &doc->node;
    doc->depth = 0;
    // A null encoding lets expat choose from the byte-order mark or the declaration, with UTF-8 as
    // the default.
    XML_Parser p = XML_ParserCreate(nullptr);
    if (!p) {
        object_error(reinterpret_cast<object *>(doc),
                     "xmltree_document: could not allocate memory for parser");
        return -4;
    }
    // The parser hands every name and text over in UTF-8 whatever the document's
    // declared encoding, so nothing read is converted again.
    ParseState state;
    state.doc = doc;
    XML_SetUserData(p, &state);
    XML_SetXmlDeclHandler(p, on_declaration);
    XML_SetElementHandler(p, on_start, on_end);
    XML_SetCharacterDataHandler(p, on_characters);
    XML_SetCommentHandler(p, on_comment);
    XML_SetCdataSectionHandler(p, on_cdata_start, on_cdata_end);
    XML_SetProcessingInstructionHandler(p, on_instruction);
    long result = 0;
    long done = 0;
    // The body runs at least once, so empty input still reaches expat as a final piece and is
    // reported as an error instead of passing as an empty document.
    do {
        // XML_Parse takes an int length. Where long has 64 bits, 3,000,000,000 bytes go in as
        // 2,147,483,647 and then 852,516,353, and only the second piece is marked last.
        const long piece = std::min<long>(length - done, INT_MAX);
        const bool last = done + piece >= length;
        if (XML_Parse(p, text + done, static_cast<int>(piece), last) == XML_STATUS_ERROR) {
            state.flush();
            report_parse_error(doc, p, text, length, pathname);
            result = -1;
            break;
        }
        done += piece;
    } while (done < length);
    // Stores text still pending at the end; after an error it has nothing left to do, as the loop
    // has already flushed.
    state.flush();
    XML_ParserFree(p);
    // The current node has meaning during a parse alone; clearing it avoids a stale pointer once
    // nodes are removed.
    doc->currentnode = nullptr;
    return result;
}

long xmltree_document_read_frombuffer(t_xmltree_document *doc, const char *text, long length)
{
    if (!doc || !text || length < 0) return -1;
    return xmltree_document_parse(doc, text, length, nullptr);
}

// Fills *doc, or creates a document there when it is null. The caller owns that document even if
// reading or parsing then fails. A file that cannot be opened leaves *doc as it was.
long xmltree_document_readfile(const char *name, short path, t_xmltree_document **doc)
{
    if (!name || !doc) return -1;
    sysfile *f = nullptr;
    if (path_opensysfile(name, path, &f, READ_PERM) != 0 || !f) return -1;
    if (!*doc) *doc = xmltree_document_new();
    t_xmltree_document *d = *doc;
    if (!d) {
        sysfile_close(f);
        return -1;
    }
    d->filename = gensym(name);
    d->path = path;
    // Parsing appends to the document, so the old children have to go first or the new root would
    // follow the old one.
    remove_children(&d->node);
    ruv_handle h = sysmem_newhandle(0);
    if (!h) {
        sysfile_close(f);
        object_error(reinterpret_cast<object *>(d),
                     "xmltree_document: could not allocate buffer for reading file");
        return -1;
    }
    const ruv_err read = sysfile_readtextfile(f, h, 0, TEXT_LB_NATIVE | TEXT_ENCODING_USE_FILE);
    sysfile_close(f);
    // Stays -1 if the file could not be read; otherwise the parser's result replaces it. The
    // buffer is freed on both paths.
    long result = -1;
    if (read == RUV_ERR_NONE) {
        char pathname[MAX_PATH_CHARS];
        // The full path serves the error message, so a failed lookup falls back to the bare name
        // and does not stop the read.
        if (path_topathname(path, name, pathname) != 0) std::snprintf(pathname, sizeof pathname, "%s", name);
        result = xmltree_document_parse(d, *h, sysmem_handlesize(h), pathname);
    }
    sysmem_freehandle(h);
    return result;
}

long xmltree_document_read(t_xmltree_document *doc, symbol *, long argc, atom *argv)
{
    if (!doc) return -1;
    char name[MAX_PATH_CHARS] = "";
    short path = 0;
    long type = 0;
    if (argc > 0 && argv && argv[0].type == atomtype_sym && argv[0].value.v_sym) {
        std::snprintf(name, sizeof name, "%s", argv[0].value.v_sym->name);
        if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) return -1;
    } else if (open_dialog(name, &path, &type, nullptr, 0) != 0) {
        return -1;
    }
    // The address passed is that of the local parameter, which is non-null here, so the file is
    // read into this document and no new one is made.
    return xmltree_document_readfile(name, path, &doc);
}

long xmltree_document_write(t_xmltree_document *doc, symbol *, long argc, atom *argv)
{
    if (!doc) return -1;
    char name[MAX_PATH_CHARS] = "";
    short path = 0;
    if (argc > 0 && argv && argv[0].type == atomtype_sym && argv[0].value.v_sym) {
        std::snprintf(name, sizeof name, "%s", argv[0].value.v_sym->name);
        // A name given as argument is written to the default folder, without a dialog.
        path = path_getdefault();
    } else {
        std::snprintf(name, sizeof name, "%s", "untitled.xml");
        long type = kTextType;
        long types[1] = {kTextType};
        // A nonzero result from the dialog ends with 0 and writes nothing, whereas
        // xmltree_document_read returns -1 in the same case.
        if (saveasdialog_extended(name, &path, &type, types, 1) != 0) return 0;
    }
    return xmltree_document_writefile(doc, name, path, 0);
}

// Builds the whole file in memory, then writes it in one call. The order is declaration,
// processing instruction, then the document's children at depth 0. Filename and path change only
// after the file has been opened.
long xmltree_document_writefile(t_xmltree_document *doc, const char *name, short path, long)
{
    if (!doc || !name) return -1;
    sysfile *f = nullptr;
    if (path_createsysfile(name, path, kTextType, &f) != 0 || !f) {
        object_error(reinterpret_cast<object *>(doc), "xmltree_document_write: could not open file %s", name);
        return -1;
    }
    doc->filename = gensym(name);
    doc->path = path;
    // write_out looks for the converter in the document, so it must be set before that call. It
    // lives for one save; UTF-8 needs none.
    if (doc->encoding && doc->encoding != g_sym.utf8)
        doc->charset_converter =
            reinterpret_cast<object *>(charset_converter_new(ps_charset_utf_8, doc->encoding));
    std::string text;
    if (doc->header) {
        text += "<?xml version=\"1.0\" encoding=\"";
        text += doc->encoding->name;
        text += "\" standalone=\"yes\"?>\n\n";
    }
    if (doc->pi) {
        text += "<?";
        text += doc->pitarget->name;
        text += ' ';
        text += doc->pidata->name;
        text += "?>\n\n";
    }
    for (long i = 0, n = child_count(&doc->node); i < n; ++i) node_text(text, children_of(&doc->node, i), 0);
    // The whole document is converted at once, so a multi-byte encoding gets one
    // byte-order mark, not one per piece.
    const bool ok = write_out(f, doc, text);
    if (doc->charset_converter) object_free(doc->charset_converter);
    // Cleared after the free so that a later write does not use a dead converter.
    doc->charset_converter = nullptr;
    sysfile_offset pos = 0;
    // Ends the file at the write position. If an existing file of 500 bytes is overwritten with
    // 300, the old last 200 bytes are cut off.
    if (sysfile_getpos(f, &pos) == 0) sysfile_seteof(f, pos);
    const ruv_err closed = sysfile_close(f);
    // Closing can fail as well, so its result is checked before the save is reported as done.
    if (!ok || closed != 0) {
        object_error(reinterpret_cast<object *>(doc), "xmltree_document_write: could not write file %s",
                     name);
        return -1;
    }
    return 0;
}

// Writes one subtree at the file's current position, without declaration or processing
// instruction. The result of the write is not passed on.
void xmltree_node_write(t_xmltree_node *node, sysfile *file, long depth)
{
    if (!node || !file) return;
    std::string text;
    node_text(text, node, depth);
    write_out(file, owner_of(node), text);
}

// Returns a new zero-terminated copy that the caller must release with sysmem_freeptr. The result
// is null for null text or when memory runs out.
char *xmltree_convert_entities(const char *text)
{
    if (!text) return nullptr;
    std::string out;
    append_entities(out, text, std::strlen(text));
    auto *copy = static_cast<char *>(sysmem_newptr(static_cast<long>(out.size() + 1)));
    if (copy) std::memcpy(copy, out.c_str(), out.size() + 1);
    return copy;
}

// Posts the tree below the document, each top-level node at level 0; the document node itself gets
// no line.
void xmltree_document_print(t_xmltree_document *doc)
{
    if (!doc) return;
    for (long i = 0, n = child_count(&doc->node); i < n; ++i) print_node(children_of(&doc->node, i), 0);
}
