// The "clipboard" class: classifies what the system clipboard holds, converts
// patcher content to and from dictionaries (JSON, plain or compressed) and legacy
// message text, counts the boxes on it, and answers its text and image. The data
// types and the box count are cached against the clipboard's change numbers, so the
// text is read and scanned again only after the clipboard changed. Clipboard text
// comes from other programs: it is bounded and read as a document is, never run.
#include "ruv/clipboard.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "patcher/document/jpatcher_hooks.h"
#include "ruv/atom.h"
#include "ruv/atomlexer.h"
#include "ruv/attr.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/compression.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/json.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systemclip.h"
#include "ruv/typedcall.h"

namespace {

// Reads the system clipboard as text, sorts that text into kinds by its opening characters and a
// few key strings, and converts it to or from binbufs and dictionaries. The methods take their
// text through read_text, which applies the size limit, and kind_of then decides how it is
// treated. The clipboard object itself holds no content: the two cached answers are globals shared
// by all instances, and the object serves mainly to address console errors. clipboard_initclass
// must have registered the class before an instance can be made, which clipboard_new sees to.
struct Clipboard {
    object ob;
    void *obex;
};

ruvclass *s_clipboard_class = nullptr;

enum Kind { kLegacy = 2, kPatcher = 4, kAttributes = 16, kOther = 256 };

// An answer kept with the two change numbers it was computed at.
struct Cached {
    bool valid = false;
    long system = 0, priv = 0;
    long value = 0;
    // Both change numbers must match, the system's and the private one, so a change in either
    // makes the answer stale.
    bool current() const
    {
        return valid && system == systemclip_changenumber() && priv == systemclip_privatechangenumber();
    }
    void store(long v)
    {
        valid = true;
        system = systemclip_changenumber();
        priv = systemclip_privatechangenumber();
        value = v;
    }
};

// An answer is stored even when the text could not be read, so asking again before the next change
// neither reads the text nor repeats the console line about its size.
Cached g_datatypes, g_objectcount;

// The clipboard text, or false (with the layer's status) when there is none. Text
// over the limit is refused with a console line.
bool read_text(object *x, std::string &out, long *status)
{
    long length = 0;
    // With no handle this asks for the length alone, so text over the limit is refused before it
    // is copied.
    systemclip_gettext(&length, nullptr);
    if (length > CLIPBOARD_MAXTEXT) {
        object_error(x, "clipboard text of %ld bytes is over the limit of %ld bytes: not read", length,
                     CLIPBOARD_MAXTEXT);
        if (status) *status = -1;
        return false;
    }
    ruv_handle h = sysmem_newhandle(0);
    if (!h) {
        if (status) *status = -1;
        return false;
    }
    const long r = systemclip_gettext(&length, h);
    // Copied by length and not up to a zero byte; the string keeps its own copy, so the handle can
    // be freed at once.
    if (r == 0) out.assign(*h, static_cast<size_t>(length));
    sysmem_freehandle(h);
    if (status) *status = r;
    return r == 0;
}

const char *skip_space(const char *p)
{
    while (*p && static_cast<unsigned char>(*p) < 0x80 &&
           (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        ++p;
    return p;
}

bool starts_with(const char *p, const char *prefix)
{
    return std::strncmp(p, prefix, std::strlen(prefix)) == 0;
}

bool is_legacy(const std::string &text)
{
    const char *p = skip_space(text.c_str());
    return *p && (starts_with(p, "ruv v2;") || starts_with(p, "#P") || starts_with(p, "#N"));
}

// The order of the tests decides. Legacy openings come first; in text starting with a brace,
// "boxes" is looked for before "attributes", so a patcher that mentions both is still a patcher.
// Both words are searched for anywhere in the text without parsing it, so a match is a guess that
// a later conversion may still reject. Text with a brace but neither word goes on to the
// compressed test.
Kind kind_of(const std::string &text)
{
    if (is_legacy(text)) return kLegacy;
    const char *p = skip_space(text.c_str());
    if (*p == '{') {
        if (text.find("\"boxes\"") != std::string::npos) return kPatcher;
        if (text.find("\"attributes\"") != std::string::npos) return kAttributes;
    }
    if (compression_istextcompressedjson(text.c_str(), static_cast<long>(text.size()))) return kPatcher;
    return kOther;
}

long datatypes(object *x)
{
    if (g_datatypes.current()) return g_datatypes.value;
    // A null destination only asks whether there is an image. The image bit is joined with the
    // text bits below, so a clipboard holding both reports both.
    long bits = systemclip_getimage(nullptr) == 0 ? CLIPBOARD_IMAGE : 0;
    std::string text;
    if (read_text(x, text, nullptr) && !text.empty()) {
        switch (kind_of(text)) {
            case kLegacy:
                bits |= CLIPBOARD_TEXT | CLIPBOARD_LEGACY;
                break;
            case kAttributes:
                bits |= CLIPBOARD_TEXT | CLIPBOARD_ATTRIBUTES;
                break;
            case kPatcher:
                bits |= CLIPBOARD_TEXT | CLIPBOARD_PATCHER;
                break;
            default:
                bits |= CLIPBOARD_TEXT;
        }
    }
    g_datatypes.store(bits);
    return bits;
}

// Answers 0, 1 or 2, where 2 means two or more. A count written in the text by the copy is
// preferred; otherwise the "#P" records are counted, leaving out those that make no box.
long count_legacy(const std::string &text)
{
    static const char *marker = "window clipboard copycount";
    const size_t at = text.find(marker);
    if (at != std::string::npos) {
        // The marker has 26 characters and one separator follows it, so the number starts 27
        // further on. A stated count of 7 is returned as 2, a negative one as 0.
        const size_t from = at + 27;
        const long n = from < text.size() ? std::strtol(text.c_str() + from, nullptr, 10) : 0;
        return n > 2 ? 2 : (n < 0 ? 0 : n);
    }
    static const char *records[] = {" window setfont", " connect",    " pop",
                                    " fasten",         " objectname", " window linecount"};
    long count = 0;
    for (size_t p = text.find("#P"); p != std::string::npos && count < 2; p = text.find("#P", p + 2)) {
        // Twenty characters are enough for the longest name in the table. Near the end of the text
        // the rest may be shorter, and then only the part present is compared.
        const std::string rest = text.substr(p + 2, 20);
        bool record = false;
        for (const char *r : records) {
            const size_t n = std::min(std::strlen(r), rest.size());
            if (n && rest.compare(0, n, r, n) == 0) record = true;
        }
        if (!record) ++count;
    }
    return count;
}

// Also stops at 2. It finds the first "box" entry, skips its whole object, and looks for another
// entry after it. Boxes nested inside the first one, as in a subpatcher, lie within the skipped
// object, so a single box holding ten others still counts as 1. The marker includes the space
// before the colon, so only JSON spaced that way is counted.
long count_json(const std::string &text)
{
    static const char *marker = "\"box\" :";
    const size_t at = text.find(marker);
    if (at == std::string::npos) return 0;
    const size_t brace = text.find('{', at + std::strlen(marker));
    if (brace == std::string::npos) return 0;
    const char *end = json_skipobject(text.c_str() + brace);
    if (!end) return 0;
    return std::strstr(end, marker) ? 2 : 1;
}

long objectcount(object *x)
{
    if (g_objectcount.current()) return g_objectcount.value;
    std::string text;
    long n = 0;
    if (read_text(x, text, nullptr)) {
        const Kind k = kind_of(text);
        if (k == kLegacy) n = count_legacy(text);
        if (k == kPatcher) n = count_json(text);
    }
    g_objectcount.store(n);
    return n;
}

long put(const std::string &text)
{
    return systemclip_puttext(text.data(), static_cast<long>(text.size()));
}

// ---- methods ----

long clip_tobinbuf(Clipboard *x, binbuf *b, short *wrap)
{
    std::string text;
    long status = 0;
    if (!read_text(&x->ob, text, &status)) return status ? status : -1;
    const bool header = text.find("ruv v2;") != std::string::npos;
    if (!header && wrap && *wrap) {
        char head[128];
        std::snprintf(head, sizeof head, "ruv v2;\r#N vpatcher %d %d %d %d;\r", 100, 100, 700, 500);
        text = head + text + "#P pop;\r";
    }
    if (wrap) *wrap = header ? 1 : 0;
    if (!b) return 0;
    ruv_handle h = sysmem_newhandle(static_cast<long>(text.size()));
    if (!h) return -1;
    if (!text.empty()) std::memcpy(*h, text.data(), text.size());
    // The reading mode belongs to the lexer and not to this binbuf, so the earlier value is kept
    // and put back straight after the parse.
    const long was = cmdlex_setoldreadatom(1);
    binbuf_text(b, h, static_cast<long>(text.size()));
    cmdlex_setoldreadatom(was);
    sysmem_freehandle(h);
    return 0;
}

long clip_frombinbuf(Clipboard *, binbuf *b)
{
    if (!b) return -1;
    ruv_handle h = sysmem_newhandle(0);
    if (!h) return -1;
    long size = 0;
    long r = binbuf_totext(b, h, &size);
    if (r == 0) put(std::string(*h, static_cast<size_t>(size)));
    sysmem_freehandle(h);
    return r;
}

// On success the caller receives the dictionary and has to free it. In every other case the result
// is null and the return value is nonzero, including when the JSON is valid but its top level is
// no dictionary.
long clip_todictionary(Clipboard *x, dictionary **out)
{
    if (!out) return -1;
    *out = nullptr;
    std::string text;
    long status = 0;
    if (!read_text(&x->ob, text, &status)) return status ? status : -1;
    // Compressed text is expanded in place, so the parser below sees plain JSON either way.
    if (compression_istextcompressedjson(text.c_str(), static_cast<long>(text.size()))) {
        ruv_handle h = sysmem_newhandle(0);
        if (!h) return -1;
        const long r = compression_decompressjson(text.c_str(), static_cast<long>(text.size()), h);
        if (r == 0) text.assign(*h);
        sysmem_freehandle(h);
        if (r != 0) return r;
    }
    jsonreader *reader = jsonreader_new();
    if (!reader) return -1;
    atom result{};
    const long r = jsonreader_parse_len(reader, text.c_str(), static_cast<long>(text.size()), &result);
    if (r != 0) {
        char message[JSONREADER_ERRORSTRING_SIZE];
        // The message is taken from the reader, so this must come before the reader is freed.
        jsonreader_errorstring(reader, text.c_str(), message);
        object_error(&x->ob, "clipboard JSON conversion");
        object_error(&x->ob, "%s", message);
        object_free(reader);
        return r;
    }
    object_free(reader);
    if (atomisdictionary(&result)) {
        *out = static_cast<dictionary *>(result.value.v_obj);
        return 0;
    }
    // A parsed object of another kind has no other owner here, so it is released before failing.
    if (result.type == atomtype_obj && result.value.v_obj)
        object_free(static_cast<object *>(result.value.v_obj));
    return -1;
}

long clip_fromdictionary_compress(Clipboard *, dictionary *d, long compress)
{
    if (!d) return -1;
    jsonwriter *w = jsonwriter_new();
    if (!w) return -1;
    long r = jsonwriter_writedictionary(w, d);
    if (r != 0) {
        object_free(w);
        return r;
    }
    ruv_handle out = nullptr;
    jsonwriter_getoutput(w, &out);
    // The output is copied before the writer is freed; a writer that gives none leads to empty
    // text.
    std::string text = out && *out ? std::string(*out) : std::string();
    object_free(w);
    if (compress) {
        ruv_handle h = sysmem_newhandle(0);
        if (!h) return -1;
        r = compression_compressjson(text.data(), static_cast<long>(text.size()), h);
        if (r == 0) text.assign(*h);
        sysmem_freehandle(h);
        if (r != 0) return r;
    }
    return put(text);
}

long clip_fromdictionary(Clipboard *x, dictionary *d)
{
    return clip_fromdictionary_compress(x, d, 0);
}

// Returns 0 and leaves the handle untouched when there is no legacy text or no copy text in it; -1
// means only a null handle or one that could not be resized.
long clip_getcopytext(Clipboard *x, ruv_handle h)
{
    if (!h) return -1;
    std::string text;
    if (!read_text(&x->ob, text, nullptr) || kind_of(text) != kLegacy) return 0;
    static const char *marker = "window clipboard copytext";
    const size_t at = text.find(marker);
    if (at == std::string::npos) return 0;
    // The marker is 25 characters plus one separator; an opening quote after that is skipped.
    size_t from = at + 26;
    if (from < text.size() && text[from] == '"') ++from;
    const size_t e = text.find("#E", from);
    if (e == std::string::npos) return 0;
    // The character just before "#E" is dropped, then a closing quote if one is left: from abc"
    // and a line end before "#E", the result is abc.
    std::string copy = e > from + 1 ? text.substr(from, e - 1 - from) : std::string();
    if (!copy.empty() && copy.back() == '"') copy.pop_back();
    if (sysmem_resizehandle(h, static_cast<long>(copy.size() + 1)) != 0) return -1;
    if (!copy.empty()) std::memcpy(*h, copy.data(), copy.size());
    (*h)[copy.size()] = 0;
    return 0;
}

long clip_objectcount(Clipboard *x)
{
    return objectcount(&x->ob);
}

long clip_clear(Clipboard *)
{
    systemclip_clear();
    return 0;
}

long clip_hasdatatype(Clipboard *x, long mask)
{
    return (datatypes(&x->ob) & mask) ? 1 : 0;
}

long clip_datatypes(Clipboard *x)
{
    return datatypes(&x->ob);
}

// An image has no byte size here: its size is 0.
long clip_getdatasize(Clipboard *, long type)
{
    if (type == CLIPBOARD_IMAGE) return 0;
    long length = 0;
    systemclip_gettext(&length, nullptr);
    return length;
}

// The type decides what out must be: the address of a surface pointer for an image, a handle for
// anything else. Passing the wrong one is not detected.
long clip_getdata(Clipboard *x, void *out, long type)
{
    if (!out) return -1;
    if (type == CLIPBOARD_IMAGE)
        return systemclip_getimage(static_cast<struct _jsurface **>(out)) == 0 ? 0 : -1;
    std::string text;
    if (!read_text(&x->ob, text, nullptr)) return -1;
    auto h = static_cast<ruv_handle>(out);
    if (sysmem_resizehandle(h, static_cast<long>(text.size() + 1)) != 0) return -1;
    if (!text.empty()) std::memcpy(*h, text.data(), text.size());
    (*h)[text.size()] = 0;
    return 0;
}

// Images cannot be set this way; every other type is put on the clipboard as text, whatever its
// bit says.
long clip_setdata(Clipboard *, long length, long type, const char *data)
{
    if (type == CLIPBOARD_IMAGE) return -1;
    return systemclip_puttext(data, length);
}

long clip_getimage(Clipboard *, struct _jsurface **out)
{
    return systemclip_getimage(out) == 0 ? 0 : -1;
}

// Plain text opens in a new owner-less text window under the next untitled name.
void newfrom_text()
{
    // Both hooks are optional: without textwindow_new nothing opens, and without next_untitled the
    // window keeps the title it has.
    object *ed = patcher_hooks().textwindow_new ? patcher_hooks().textwindow_new() : nullptr;
    if (!ed) return;
    if (auto untitled = patcher_hooks().next_untitled) object_attr_setsym(ed, gensym("title"), untitled());
    atom result;
    object_method_typed(ed, gensym("paste"), 0, nullptr, &result);
}

// New From Clipboard: patcher content opens in a new untitled patcher, unlocked and
// dirty, with its load bangs sent; other text opens in a new text window.
void clip_newfrom(Clipboard *x)
{
    const long types = datatypes(&x->ob);
    // An image alone opens nothing. Attribute text is not patcher content, so it goes to a text
    // window.
    if (!(types & (CLIPBOARD_LEGACY | CLIPBOARD_PATCHER))) {
        if (types & CLIPBOARD_TEXT) newfrom_text();
        return;
    }
    // The box namespace's default template gives the new patcher its settings.
    auto loaddefault = patcher_hooks().templates_loaddefault;
    object *p = loaddefault ? loaddefault(gensym("box")) : nullptr;
    // Without the template hook, or when it yields nothing, a bare patcher is made.
    if (!p) p = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    if (!p) return;
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(p));
    // The transaction encloses the whole paste, so it is recorded under one name.
    jpatchercontroller_begintransaction(c, "New From Clipboard");
    jpatchercontroller_paste(c);
    jpatchercontroller_endtransaction(c);
    // The paste may leave p no longer a valid patcher, so it is checked before anything else is
    // set on it.
    if (!jpatcher_is_patcher(p)) return;
    if (auto untitled = patcher_hooks().next_untitled) object_attr_setsym(p, gensym("name"), untitled());
    object_attr_setlong(p, gensym("locked"), 0);
    object_method(p, gensym("vis"));
    loadbang_patcher(p);
    object_attr_setlong(p, gensym("dirty"), 1);
}

void *clip_new()
{
    return object_alloc(s_clipboard_class);
}

}  // namespace

void clipboard_initclass(void)
{
    // Later calls return here, so the class is registered once; the pointer is set only after
    // registration.
    if (s_clipboard_class) return;
    ruvclass *c =
        class_new("clipboard", reinterpret_cast<method>(clip_new), nullptr, sizeof(Clipboard), nullptr, 0);
    if (!c) return;
    // The class must be told where in the struct its obex pointer lies; moving the field is
    // harmless because the offset is computed.
    class_obexoffset_set(c, offsetof(Clipboard, obex));
    struct Entry {
        const char *name;
        method fn;
        bool plain;
    };
    auto M = [](auto f) { return reinterpret_cast<method>(f); };
    const Entry entries[] = {
        {"tobinbuf", M(clip_tobinbuf), false},
        {"frombinbuf", M(clip_frombinbuf), false},
        {"todictionary", M(clip_todictionary), false},
        {"fromdictionary", M(clip_fromdictionary), false},
        {"fromdictionary_compress", M(clip_fromdictionary_compress), false},
        {"getcopytext", M(clip_getcopytext), false},
        {"newfrom", M(clip_newfrom), true},
        {"objectcount", M(clip_objectcount), true},
        {"clear", M(clip_clear), false},
        {"hasdatatype", M(clip_hasdatatype), false},
        {"datatypes", M(clip_datatypes), false},
        {"getdatasize", M(clip_getdatasize), false},
        {"getdata", M(clip_getdata), false},
        {"setdata", M(clip_setdata), false},
        {"getimage", M(clip_getimage), false},
    };
    // Plain entries are registered with no argument types, the others with atomtype_cant. Methods
    // taking raw C pointers, such as tobinbuf and getdata, belong to the second group, so a new
    // one of that sort needs false.
    for (const Entry &e : entries)
        if (e.plain)
            class_addmethod(c, e.fn, e.name, 0);
        else
            class_addmethod(c, e.fn, e.name, atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    s_clipboard_class = c;
}

object *clipboard_new(void)
{
    clipboard_initclass();
    return s_clipboard_class ? static_cast<object *>(object_new(gensym("nobox"), gensym("clipboard")))
                             : nullptr;
}

// Makes an instance just for the call, because read_text needs an object to report errors on. The
// answer is kept in the shared cache and outlives it. Returns 0, the same as for an empty
// clipboard, when no instance can be made.
long jclipboard_datatypes(void)
{
    object *c = clipboard_new();
    if (!c) return 0;
    const long bits = datatypes(c);
    object_free(c);
    return bits;
}
