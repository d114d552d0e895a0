// Drags onto a patcher: which drags it takes and the actions it offers for each kind
// (object and message names, attributes, files of every kind, colours), the enter,
// move, exit, drop and insert hooks, and the handlers that make the boxes, paste the
// files or set the colours a drop asks for, each through the editing controller.
#include "ruv/jpatcher_drag.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jdrag.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// gensym returns the same pointer for equal text, which is why names throughout this code are
// compared with == on symbols rather than with strcmp.
symbol *S(const char *s)
{
    return gensym(s);
}

// The patcher asked by couldacceptdrag: it only answers, it registers nothing.
jpatcher *g_asking = nullptr;

// Guards every entry point that takes a plain object. A null pointer, a freed object or an object
// of another class all give nullptr, and object_isnogood is asked before the class name is read.
jpatcher *patcher_of(object *p)
{
    return p && !object_isnogood(p) && object_classname(p) == S("jpatcher") ? reinterpret_cast<jpatcher *>(p)
                                                                            : nullptr;
}

// Accepts null so that it can be chained after patcher_of. The result is also null while the
// patcher has no controller, so callers test it before editing.
jpatchercontroller *controller_of(jpatcher *x)
{
    return x ? reinterpret_cast<jpatchercontroller *>(x->controller) : nullptr;
}

// One offered action. message is the name sent back to the patcher when the action is chosen, and
// description is a printf format with at most one %s, filled with the item's text. argument, when
// set, travels with the action and arrives as the handler's last parameter.
struct Row {
    const char *message;
    const char *description;
    const char *argument;
};

// Every table ends with an empty row.
const Row kAttribute[] = {
    {"drag_attr_attrui", "Create an attrui object with this attribute", nullptr},
    {"drag_attr_dollarargs", "Create a message box with this attribute", nullptr},
    {"drag_attr_values", "Create a message box with this attribute's current values", nullptr},
    {}};
// Used when the dragged attribute cannot supply a format. It offers the bare name in place of the
// "$1" style and current value messages, which both need an answer from the dragged object.
const Row kDocAttribute[] = {{"drag_attr_attrui", "Create an attrui object with this attribute", nullptr},
                             {"drag_attr_noargs", "Create a message box with this attribute name", nullptr},
                             {}};
const Row kMessage[] = {{"drag_message", "Create a message box with this message name", nullptr}, {}};
// The order of the rows matters: msg_insertdrag performs the first action without a menu, so a
// patcher dropped that way becomes an abstraction.
const Row kPatcher[] = {{"drag_patcher_abstraction", "Create an instance of %s as an abstraction", nullptr},
                        {"drag_patcher_subpatcher", "Create a subpatcher with the contents of %s", nullptr},
                        {"drag_patcher_insert", "Insert the contents of %s into the patcher", nullptr},
                        {"drag_patcher_bpatcher", "Create a bpatcher with the contents of %s", nullptr},
                        {"drag_patcher_open", "Open %s in a new window", nullptr},
                        {}};
const Row kPatcherDictionary[] = {
    {"drag_patcher_dictionary", "Insert the contents into the patcher", nullptr}, {}};
const Row kObject[] = {{"drag_object_new", "Create a new instance of %s", nullptr}, {}};
const Row kPrototype[] = {{"drag_prototype", "Create a new instance of the %s prototype", nullptr}, {}};
const Row kSnippet[] = {{"drag_snippet", "Insert the snippet %s into the patcher", nullptr}, {}};
const Row kSnippetLink[] = {{"drag_snippet_url", "Insert the snippet %s into the patcher", nullptr}, {}};
const Row kClipping[] = {{"drag_clipping_patcher", "Insert the contents of %s into the patcher", nullptr},
                         {}};
// The argument "read" becomes the selector of the message box that drag_file_message makes, so for
// a.png the box reads "read a.png". The audio, plug-in, movie, text and plain file tables use the
// same message with their own word.
const Row kImageFile[] = {{"drag_image_fpic", "Create an fpic object that loads %s", nullptr},
                          {"drag_image_embedded", "Create an embedded image from %s", nullptr},
                          {"drag_file_message", "Create a message box with 'read %s'", "read"},
                          {}};
const Row kAudioFile[] = {{"drag_audiofile_sound", "Create a playlist~ object with %s", nullptr},
                          {"drag_audiofile_sfplay", "Create an sfplay~ object with %s", nullptr},
                          {"drag_file_message", "Create a message box with 'open %s'", "open"},
                          {}};
const Row kPfft[] = {{"drag_patcher_pfft", "Create a pfft~ object with %s", nullptr}, {}};
const Row kPoly[] = {{"drag_patcher_poly", "Create a poly~ object with %s", nullptr}, {}};
const Row kAudioPlugin[] = {{"drag_audioplugin_vst", "Create a vst~ object with %s", nullptr},
                            {"drag_file_message", "Create a message box with 'plug %s'", "plug"},
                            {}};
const Row kRuvForVell[] = {{"drag_ruvforvell", "Create an vrvd~ object with %s", nullptr}, {}};
const Row kMovieFile[] = {{"drag_movie_playlist", "Create a tzl.playlist object with %s", nullptr},
                          {"drag_movie_qtmovie", "Create an tzl.movie object that loads %s", nullptr},
                          {"drag_movie_imovie", "Create an imovie object with %s", nullptr},
                          {"drag_file_message", "Create a message box with 'read %s'", "read"},
                          {}};
const Row kDict[] = {{"drag_dict_playlist", "Create a playlist object with %s", nullptr}, {}};
const Row kJavascript[] = {{"drag_javascript_jsui", "Create a jsui object that loads %s", nullptr},
                           {"drag_javascript_js", "Create a js object that loads %s", nullptr},
                           {}};
const Row kTextFile[] = {{"drag_text_text", "Create a text object that loads %s", nullptr},
                         {"drag_file_message", "Create a message box with 'read %s'", "read"},
                         {}};
const Row kShader[] = {{"drag_shader_slab", "Create a tzl.gl.slab object that loads %s", nullptr},
                       {"drag_shader_shader", "Create a tzl.gl.shader object that loads %s", nullptr},
                       {}};
const Row kPass[] = {{"drag_pass", "Create a tzl.gl.pass object that loads %s", nullptr}, {}};
const Row kModel[] = {{"drag_model", "Create a tzl.gl.model object that loads %s", nullptr}, {}};
const Row kMaterial[] = {{"drag_material", "Create a tzl.gl.material object that loads %s", nullptr}, {}};
const Row kYazDsp[] = {{"drag_yazdsp", "Create a yaz~ object with %s", nullptr}, {}};
const Row kYazTzl[] = {{"drag_yaztzl", "Create a tzl.yaz object with %s", nullptr}, {}};
const Row kWebpage[] = {{"drag_webpage_jweb", "Create a web browser object that loads %s", nullptr}, {}};
const Row kFolder[] = {
    {"drag_folder_umenu", "Create a umenu object populated with the contents of %s", nullptr},
    {"drag_folder_folder", "Create a folder object that loads %s", nullptr},
    {}};
const Row kFile[] = {{"drag_file_message", "Create a message box with 'read %s'", "read"}, {}};
// The descriptions hold no %s, so the item text passed to snprintf for these rows is simply
// ignored.
const Row kColor[] = {{"drag_color_bg", "Set the background color", nullptr},
                      {"drag_color_editingbg", "Set the editing background color", nullptr},
                      {}};
const Row kModule[] = {{"drag_module", "Insert the contents of %s in module mode", nullptr}, {}};
const Row kPatcherModule[] = {{"drag_patchermodule", "Create a bpatcher with %s in module mode", nullptr},
                              {}};

bool role(jdrag *d, const char *r)
{
    return jdrag_matchdragrole(d, S(r), 0) != 0;
}

// Returns 1 whatever was registered, because reaching a table already means the drag is taken.
// That lets couldacceptdrag get a yes while jpatcher_dragadd is adding nothing.
long add(jpatcher *x, jdrag *d, const Row *table, const char *itemtext)
{
    jpatcher_dragadd(reinterpret_cast<object *>(x), d, table, itemtext);
    return 1;
}

// A snippet file or "snippet:" link, when the browser's snippet code takes it.
long accepts_snippet(jpatcher *x, jdrag *d, const char *text)
{
    const PatcherHooks &hooks = patcher_hooks();
    object *p = reinterpret_cast<object *>(x);
    if (role(d, "snippetfile") && hooks.snippet_wantsdrag &&
        hooks.snippet_wantsdrag(p, reinterpret_cast<object *>(d)))
        return add(x, d, kSnippet, text);
    if (role(d, "url") && hooks.snippet_wantsurl &&
        hooks.snippet_wantsurl(p, reinterpret_cast<object *>(d), 0, nullptr))
        return add(x, d, kSnippetLink, text);
    return 0;
}

// A locked patcher takes only the two module roles. Anything else gives 0, and msg_dragmove can
// then unlock the view if the Alt key is held.
long acceptsdrag_locked(jpatcher *x, jdrag *d)
{
    if (role(d, "module")) return add(x, d, kModule, jdrag_getitemstring(d, 0, 0, 0));
    if (role(d, "patchermodule")) return add(x, d, kPatcherModule, jdrag_getitemstring(d, 0, 0, 0));
    return 0;
}

// The first matching test wins and later ones are not reached, so specific roles must come before
// general ones. An item that matched both "imagefile" and "file" would get the image actions, not
// the plain file action.
long acceptsdrag_box_namespace(jpatcher *x, jdrag *d)
{
    const std::string name = jdrag_getitemstring(d, 0, 0, 0);
    const char *text = name.c_str();
    struct Rule {
        const char *role;
        const Row *table;
    };
    if (role(d, "attribute")) {
        object *o = jdrag_getobject(d, 0);
        // Only an object that answers getformat can provide the argument pattern for a "$1" style
        // message, so the choice of table follows the method and not the role.
        const bool formatted = o && !object_isnogood(o) && zgetfn(o, S("getformat"));
        return add(x, d, formatted ? kAttribute : kDocAttribute, "");
    }
    if (role(d, "message")) return add(x, d, kMessage, "");
    static const Rule before[] = {{"patcher", kPatcher},
                                  {"helpfile", kPatcher},
                                  {"patcherdictionary", kPatcherDictionary},
                                  {"object", kObject},
                                  {"prototype", kPrototype},
                                  {"clipping", kClipping}};
    for (const Rule &r : before)
        if (role(d, r.role)) return add(x, d, r.table, text);
    // Snippets the browser's snippet code refuses go on to the dictionary test below.
    if (long taken = accepts_snippet(x, d, text)) return taken;
    // A refused snippet file must not be offered as an image, text or other typed file, so this
    // table is skipped for it. It can still match the registered dictionary test or the general
    // "file" role below.
    if (!role(d, "snippetfile")) {
        static const Rule files[] = {{"imagefile", kImageFile}, {"vectorimagefile", kImageFile},
                                     {"audiofile", kAudioFile}, {"pfft_patcher", kPfft},
                                     {"poly_patcher", kPoly},   {"audioplugin", kAudioPlugin},
                                     {"moviefile", kMovieFile}, {"javascript", kJavascript},
                                     {"textfile", kTextFile},   {"shader", kShader},
                                     {"pass", kPass},           {"model", kModel},
                                     {"material", kMaterial},   {"yazdsp", kYazDsp},
                                     {"yaztzl", kYazTzl},       {"ruvforvell", kRuvForVell},
                                     {"webpage", kWebpage}};
        for (const Rule &r : files)
            if (role(d, r.role)) return add(x, d, r.table, text);
    }
    // The name's first character is dropped before the lookup, so a ten-character name is looked
    // up by its last nine. The empty test comes first because substr(1) throws on an empty string.
    if (!name.empty()) {
        const std::string shortened = name.substr(1, 2047);
        auto *found = static_cast<object *>(object_findregistered(S("dictionary"), S(shortened.c_str())));
        // A name can be registered by an object of another class, so the class is checked before
        // the playlist action is offered. The shortened name is also what the description shows.
        if (found && !object_isnogood(found) && object_classname(found) == S("dictionary"))
            return add(x, d, kDict, shortened.c_str());
    }
    static const Rule after[] = {{"folder", kFolder}, {"file", kFile}, {"color", kColor}};
    for (const Rule &r : after)
        if (role(d, r.role)) return add(x, d, r.table, text);
    return 0;
}

// Used for patchers whose boxes come from a namespace other than the ordinary one. File roles that
// make ordinary boxes are left out, and each yaz namespace takes only its own file role.
long acceptsdrag_other_namespace(jpatcher *x, jdrag *d)
{
    const std::string name = jdrag_getitemstring(d, 0, 0, 0);
    if (role(d, "object")) {
        // An object is taken only if its class exists in this patcher's own namespace. The box
        // namespace has no such test and offers a new instance for any name.
        if (!class_findbyname(x->classnamespace, S(name.c_str()))) return 0;
        return add(x, d, kObject, name.c_str());
    }
    if (role(d, "clipping")) return add(x, d, kClipping, name.c_str());
    if (role(d, "snippetfile") || role(d, "url")) return accepts_snippet(x, d, name.c_str());
    if (x->classnamespace == S("dsp.yaz")) return role(d, "yazdsp") ? add(x, d, kYazDsp, name.c_str()) : 0;
    if (x->classnamespace == S("tzl.yaz")) return role(d, "yaztzl") ? add(x, d, kYazTzl, name.c_str()) : 0;
    return 0;
}

// Methods return a pointer-sized value even when it carries a number. Passing through intptr_t
// makes the narrowing explicit on platforms where long is shorter than a pointer, such as 64-bit
// Windows.
long as_long(void *r)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(r));
}

// Does nothing for a missing or freed view, or one with no dragactive method, so the hooks can
// call it without checking first. The flag is widened to pointer size because object_method takes
// untyped arguments.
void dragactive(object *view, long on)
{
    if (view && !object_isnogood(view) && zgetfn(view, S("dragactive")))
        object_method(view, S("dragactive"), reinterpret_cast<void *>(static_cast<intptr_t>(on)));
}

// ---- the handlers -----------------------------------------------------------------------

// Every handler is called as (patcher, drag, item index, view, argument).
using Handler = object *(*)(jpatcher *, jdrag *, long, object *, symbol *);

// For names that become part of a box's text, where they will be parsed. The third argument, 1
// here and 0 in plain, is the only difference between the two.
std::string quoted(jdrag *d, long i)
{
    return jdrag_getitemstring(d, i, 1, 0);
}

// For names passed whole, as a symbol, a dictionary value or a file name. Nothing parses them
// afterwards, so quotes would become part of the name.
std::string plain(jdrag *d, long i)
{
    return jdrag_getitemstring(d, i, 0, 0);
}

// A box from "@ruvclass <class> <settings>" with one more key set to the item's name.
object *create_named(jdrag *d, object *view, const char *classandsettings, const char *key, long i)
{
    dictionary *box = dictionary_sprintf("@ruvclass %s", classandsettings);
    if (!box) return nullptr;
    // The name is added as a symbol after the settings text has been parsed, so spaces or an @ in
    // a file name cannot be read as further settings. For fpic with key "pic" and item "my
    // pic.png", the dictionary holds the class, the settings and pic set to the whole name.
    dictionary_appendsym(box, S(key), S(plain(d, i).c_str()));
    object *made = jdrag_createobject(d, view, box, i);
    // The dictionary is still this function's to free after the box is made, whether or not making
    // it succeeded. The other handlers that build a box dictionary follow the same rule.
    object_free(box);
    return made;
}

// Turns a freed object into null, so the helpers below need only a null test.
object *dragged(jdrag *d, long i)
{
    object *o = jdrag_getobject(d, i);
    return o && !object_isnogood(o) ? o : nullptr;
}

// The object answers by writing through the pointer it is given. With no object, or one without
// the method, the result stays null, and callers treat that as having nothing to make.
symbol *ask_symbol(object *o, const char *message)
{
    symbol *s = nullptr;
    if (o && zgetfn(o, S(message))) object_method(o, S(message), &s);
    return s;
}

long ask_boxattr(object *o)
{
    return o && zgetfn(o, S("sendboxattr")) ? as_long(object_method(o, S("sendboxattr"))) : 0;
}

// The selector of an attribute's message: the name itself, or "sendbox" followed by the
// name (put into values) when the attribute belongs to the box rather than its object.
symbol *attr_selector(object *o, symbol *name, std::vector<atom> &values)
{
    // For an object attribute the result is the name and values is untouched; for a box attribute
    // the name becomes the first value. A "fontsize" of 12 thus gives "fontsize 12" or "sendbox
    // fontsize 12". Callers must call this before they append their own atoms, or the name would
    // land after them.
    if (!ask_boxattr(o)) return name;
    atom a;
    atom_setsym(&a, name);
    values.push_back(a);
    return S("sendbox");
}

// Shared by the two actions that make a message from the attribute's name. With withformat the
// object's argument pattern follows the name; without it the message holds the name alone,
// preceded by "sendbox" when the attribute belongs to the box.
object *attr_message(jdrag *d, long i, object *view, bool withformat)
{
    object *o = dragged(d, i);
    symbol *name = ask_symbol(o, "getmsgname");
    if (!name || !*name->name) return nullptr;
    std::vector<atom> values;
    symbol *message = attr_selector(o, name, values);
    if (withformat && zgetfn(o, S("getformat"))) {
        long count = 0;
        atom format[16];
        object_method(o, S("getformat"), &count, format);
        for (long k = 0; k < count && k < 16; ++k) values.push_back(format[k]);
    }
    return jdrag_createmessage(d, view, message, static_cast<long>(values.size()), values.data(), i);
}

object *drag_attr_dollarargs(jpatcher *, jdrag *d, long i, object *view, symbol *)
{
    return attr_message(d, i, view, true);
}

object *drag_attr_noargs(jpatcher *, jdrag *d, long i, object *view, symbol *)
{
    return attr_message(d, i, view, false);
}

// Makes a message box holding the attribute's value at the moment of the drop. No box is made when
// the object reports no values.
object *drag_attr_values(jpatcher *, jdrag *d, long i, object *view, symbol *)
{
    object *o = dragged(d, i);
    symbol *name = ask_symbol(o, "getname");
    if (!name || !*name->name || !zgetfn(o, S("getcurrentvalue"))) return nullptr;
    long count = 0;
    atom *current = nullptr;
    object_method(o, S("getcurrentvalue"), &count, &current);
    object *made = nullptr;
    if (count > 0 && current) {
        std::vector<atom> values;
        symbol *message = attr_selector(o, name, values);
        values.insert(values.end(), current, current + count);
        made = jdrag_createmessage(d, view, message, static_cast<long>(values.size()), values.data(), i);
    }
    // The array handed back by getcurrentvalue belongs to this function. It is freed even when
    // count is 0, and only after its atoms have been copied into values and the message has been
    // made.
    if (current) sysmem_freeptr(current);
    return made;
}

// Works in two steps: an attrui box is created first, then its "attr" attribute is set through the
// controller. If there is no controller, the box is still returned, with no attribute chosen.
object *drag_attr_attrui(jpatcher *x, jdrag *d, long i, object *view, symbol *)
{
    object *o = dragged(d, i);
    symbol *name = ask_symbol(o, "getname");
    if (!name || !*name->name) return nullptr;
    dictionary *box = dictionary_sprintf("@ruvclass newobj @text attrui");
    if (!box) return nullptr;
    object *made = jdrag_createobject(d, view, box, i);
    object_free(box);
    jpatchercontroller *c = controller_of(x);
    if (made && c) {
        atom target, value;
        atom_setobj(&target, made);
        atom_setsym(&value, name);
        // The view is set on the controller only around the edit and cleared straight after, so
        // that later edits are not tied to the view of this drop. The other direct uses of the
        // controller keep the same pairing.
        jpatchercontroller_setpatcherview(c, view);
        jpatchercontroller_setattr(c, 1, &target, S("attr"), 0, 1, &value);
        jpatchercontroller_setpatcherview(c, nullptr);
    }
    return made;
}

// Three message names have a box of their own: "int" gives a number, "float" a flonum and "bang" a
// button. The others give a message box with the name as its text, except "list" and "anything",
// which have no single literal form and get "$1 $2".
object *drag_message(jpatcher *, jdrag *d, long i, object *view, symbol *)
{
    symbol *name = ask_symbol(dragged(d, i), "getname");
    if (!name) return nullptr;
    const std::string n = name->name;
    const char *text = nullptr;
    if (n == "int") text = "@ruvclass number";
    if (n == "float") text = "@ruvclass flonum";
    if (n == "bang") text = "@ruvclass button";
    dictionary *box = nullptr;
    if (text) {
        box = dictionary_sprintf("%s", text);
    } else {
        box = dictionary_sprintf("@ruvclass message");
        if (box)
            dictionary_appendstring(box, S("text"), n == "list" || n == "anything" ? "$1 $2" : n.c_str());
    }
    if (!box) return nullptr;
    object *made = jdrag_createobject(d, view, box, i);
    object_free(box);
    return made;
}

// A user interface class gets a box of that class directly. Any other name, including one with no
// known class, gets an empty newobj into which the view then enters the name as text.
object *drag_object_new(jpatcher *x, jdrag *d, long i, object *view, symbol *)
{
    const std::string name = plain(d, i);
    if (name.empty()) return nullptr;
    // A patcher with no namespace is treated as being in "box".
    ruvclass *c = class_findbyname(x->classnamespace ? x->classnamespace : S("box"), S(name.c_str()));
    if (c && class_is_ui(c)) {
        dictionary *box = dictionary_new();
        if (!box) return nullptr;
        dictionary_appendsym(box, S("ruvclass"), S(name.c_str()));
        object *made = jdrag_createobject(d, view, box, i);
        object_free(box);
        // These three boxes are of little use without text, so the view opens the new one for
        // typing at once.
        if (made && view && (name == "newobj" || name == "message" || name == "comment")) {
            atom a;
            atom_setobj(&a, made);
            object_method_typed(view, S("begineditbox"), 1, &a, nullptr);
        }
        return made;
    }
    dictionary *box = dictionary_sprintf("@ruvclass newobj");
    if (!box) return nullptr;
    // The text starts empty and is filled by insertboxtext, so the name goes in through the view.
    // Without a view, or with one lacking that method, the box stays empty.
    dictionary_appendstring(box, S("text"), "");
    object *made = jdrag_createobject(d, view, box, i);
    object_free(box);
    if (made && view && zgetfn(view, S("insertboxtext")))
        object_method(view, S("insertboxtext"), made, name.c_str());
    return made;
}

// The row's argument is the selector and the item's name the single value, passed as one symbol. A
// name with spaces therefore stays one argument and needs no quoting.
object *drag_file_message(jpatcher *, jdrag *d, long i, object *view, symbol *argument)
{
    if (!argument) return nullptr;
    atom a;
    atom_setsym(&a, S(plain(d, i).c_str()));
    return jdrag_createmessage(d, view, argument, 1, &a, i);
}

// Copies the "color" attribute of the dragged object to an attribute of the patcher, through the
// controller. It returns null even on success, since handlers return the box they made and this
// one makes none.
object *set_color(jpatcher *x, jdrag *d, long i, object *view, const char *attribute)
{
    object *o = dragged(d, i);
    jpatchercontroller *c = controller_of(x);
    if (!o || !c) return nullptr;
    long count = 0;
    atom *values = nullptr;
    if (object_attr_getvalueof(o, S("color"), &count, &values) == RUV_ERR_NONE && count > 0 && values) {
        jpatchercontroller_setpatcherview(c, view);
        jpatchercontroller_setpatcherattr(c, S(attribute), count, values);
        jpatchercontroller_setpatcherview(c, nullptr);
    }
    // object_attr_getvalueof allocates the array when it is passed a null pointer, so it is
    // released here on every path, including a failed or empty read.
    if (values) sysmem_freeptr(values);
    return nullptr;
}

object *drag_color_bg(jpatcher *x, jdrag *d, long i, object *view, symbol *)
{
    return set_color(x, d, i, view, "locked_bgcolor");
}

object *drag_color_editingbg(jpatcher *x, jdrag *d, long i, object *view, symbol *)
{
    return set_color(x, d, i, view, "editing_bgcolor");
}

// Object boxes "<class> <quoted name>".
template <const char *Class>
object *newobj_with_name(jpatcher *, jdrag *d, long i, object *view, symbol *)
{
    // The item's name follows the class text directly, so Class may end in an attribute name. With
    // "tzl.gl.slab @file" and the item blur.jxs, the name becomes the value of @file.
    return jdrag_createnewobj(d, view, Class, quoted(d, i).c_str(), i);
}

// The box text is the file name alone, with no class before it, so the name itself decides what
// the box loads.
object *drag_patcher_abstraction(jpatcher *, jdrag *d, long i, object *view, symbol *)
{
    dictionary *box = dictionary_sprintf("@ruvclass newobj");
    if (!box) return nullptr;
    dictionary_appendstring(box, S("text"), quoted(d, i).c_str());
    object *made = jdrag_createobject(d, view, box, i);
    object_free(box);
    return made;
}

// These are named arrays because a string literal cannot be a template argument. Each distinct
// array gives newobj_with_name its own instance, so the table below can hold a plain function
// pointer.
const char kPfftClass[] = "pfft~";
const char kPolyClass[] = "poly~";
const char kVstClass[] = "vst~";
const char kJsClass[] = "js";
const char kTextClass[] = "text";
const char kFolderClass[] = "folder";
const char kVrvdClass[] = "vrvd~";
const char kMovieClass[] = "tzl.movie @moviefile";
const char kShaderClass[] = "tzl.gl.shader @name new_shader @file";
const char kSlabClass[] = "tzl.gl.slab @file";
const char kPassClass[] = "tzl.gl.pass @file";
const char kModelClass[] = "tzl.gl.model @file";
const char kMaterialClass[] = "tzl.gl.material @matfile";

// Ordinary patchers need the class for their signal or matrix domain, given by inbox. Inside a yaz
// namespace both kinds of file use "yaz @yaz" instead.
object *yaz(jpatcher *x, jdrag *d, long i, object *view, const char *inbox)
{
    const bool box = jpatcher_is_box_namespace(reinterpret_cast<object *>(x)) != 0;
    return jdrag_createnewobj(d, view, box ? inbox : "yaz @yaz", quoted(d, i).c_str(), i);
}

object *drag_yazdsp(jpatcher *x, jdrag *d, long i, object *view, symbol *)
{
    return yaz(x, d, i, view, "yaz~ @yaz");
}

object *drag_yaztzl(jpatcher *x, jdrag *d, long i, object *view, symbol *)
{
    return yaz(x, d, i, view, "tzl.yaz @yaz");
}

// Boxes "@ruvclass <class> <settings>" with the key set to the item's name.
template <const char *Settings, const char *Key>
object *named_box(jpatcher *, jdrag *d, long i, object *view, symbol *)
{
    return create_named(d, view, Settings, Key, i);
}

// The differing settings decide what the two image actions make: both name the file under "pic",
// but the embedded one also sets @embed 1.
const char kFpicSettings[] = "fpic @autofit 1 @forceaspect 1";
const char kEmbeddedSettings[] = "fpic @embed 1 @autofit 1 @forceaspect 1";
const char kImovieSettings[] = "imovie";
const char kJsuiSettings[] = "jsui";
const char kJwebSettings[] = "jweb";
const char kUmenuSettings[] = "umenu @autopopulate 1 @depth 1";
const char kPicKey[] = "pic";
const char kNameKey[] = "name";
const char kFilenameKey[] = "filename";
const char kUrlKey[] = "url";
const char kPrefixKey[] = "prefix";

// One box for all the items: only item 0 makes it.
template <const char *Class>
object *playlist(jpatcher *, jdrag *d, long i, object *view, symbol *)
{
    if (i != 0) return nullptr;
    // All the items go into one argument string, so a drag of three sounds gives a single playlist
    // with three sources. The returned buffer is owned here and freed after the box is made.
    char *arguments = jpatcher_drag_format_args(d, "@sources ");
    if (!arguments) return nullptr;
    object *made = jdrag_createnewobj(d, view, Class, arguments, 0);
    sysmem_freeptr(arguments);
    return made;
}

const char kSoundPlaylistClass[] = "playlist~";
const char kMoviePlaylistClass[] = "tzl.playlist";
const char kDictPlaylistClass[] = "playlist";

object *drag_audiofile_sfplay(jpatcher *, jdrag *d, long i, object *view, symbol *)
{
    const std::string arguments = "2 @audiofile " + quoted(d, i);
    object *made = jdrag_createnewobj(d, view, "sfplay~", arguments.c_str(), i);
    object *inner = made ? jbox_get_object(made) : nullptr;
    // Besides naming the file in the box text, the handler sends open to the new object when it
    // has that method. The open message takes the plain name, because it arrives as a symbol and
    // is not parsed.
    if (inner && !object_isnogood(inner) && zgetfn(inner, S("open"))) {
        atom a;
        atom_setsym(&a, S(plain(d, i).c_str()));
        object_method_typed(inner, S("open"), 1, &a, nullptr);
    }
    return made;
}

// ---- patcher files ----------------------------------------------------------------------

jpatchercontroller *controller_for(jpatcher *x, object *view)
{
    // Leaves the view set on the controller when it returns. The caller must set it back to null
    // once its edit is done.
    jpatchercontroller *c = controller_of(x);
    if (c) jpatchercontroller_setpatcherview(c, view);
    return c;
}

object *drag_patcher_subpatcher(jpatcher *, jdrag *d, long i, object *view, symbol *)
{
    object *made = jdrag_createnewobj(d, view, "p", quoted(d, i).c_str(), i);
    object *inner = made ? jbox_get_object(made) : nullptr;
    // The box is first created as "p" with the file's name as its title, then the file's contents
    // are pasted into the patcher inside it. If the box holds no usable object, it is returned
    // without the contents.
    if (inner && !object_isnogood(inner)) jpatchercontroller_pastefileintoobject(inner, plain(d, i).c_str());
    return made;
}

// Every item at once, on the first run.
object *drag_patcher_insert(jpatcher *x, jdrag *d, long i, object *view, symbol *)
{
    if (i != 0) return nullptr;
    for (long k = 0; k < jdrag_itemcount(d); ++k)
        jpatcher_drag_patcher_insertindex(reinterpret_cast<object *>(x), d, k, view);
    return nullptr;
}

object *drag_patcher_bpatcher(jpatcher *x, jdrag *d, long i, object *view, symbol *)
{
    return jpatcher_drag_patcher_bpatcher_embed(reinterpret_cast<object *>(x), d, i, view);
}

object *drag_patcher_open(jpatcher *, jdrag *d, long i, object *, symbol *)
{
    // The application is the object bound to the symbol "ruv", and nothing happens if it is not
    // there or has no openfile method. The first argument is a fresh unique symbol, so each
    // request carries its own identifier.
    auto *app = static_cast<object *>(S("ruv")->thing);
    if (!app || object_isnogood(app) || !zgetfn(app, S("openfile"))) return nullptr;
    atom a[2];
    atom_setsym(a, symbol_unique());
    atom_setsym(a + 1, S(plain(d, i).c_str()));
    typedmess(app, S("openfile"), 2, a);
    return nullptr;
}

object *drag_patcher_dictionary(jpatcher *x, jdrag *d, long i, object *view, symbol *)
{
    jpatchercontroller *c = controller_for(x, view);
    if (!c) return nullptr;
    double px = 0, py = 0;
    // The paste goes where this item was dropped. The item string here names a dictionary, not a
    // file, and goes to the controller as a symbol.
    jdrag_getlocation(d, i, &px, &py);
    jpatchercontroller_pastedictionaryat(c, S(plain(d, i).c_str()), px, py);
    jpatchercontroller_setpatcherview(c, nullptr);
    return nullptr;
}

object *drag_clipping_patcher(jpatcher *x, jdrag *d, long i, object *view, symbol *)
{
    if (i != 0) return nullptr;
    for (long k = 0; k < jdrag_itemcount(d); ++k) {
        // The choice is made for each item, so one drag can mix both kinds. A clipping whose first
        // bpatcher is embedded becomes a bpatcher box with @extract 1, and the others are pasted
        // into the patcher at their drop position.
        if (jpatcher_file_contains_bpatcher(plain(d, k).c_str()))
            jpatcher_drag_bpatcher_extract(reinterpret_cast<object *>(x), d, k, view);
        else
            jpatcher_drag_patcher_insertindex(reinterpret_cast<object *>(x), d, k, view);
    }
    return nullptr;
}

// A box made from the first box of the prototype named by the item (any class), which
// keeps the prototype's name.
object *drag_prototype(jpatcher *, jdrag *d, long i, object *view, symbol *)
{
    // The prototype lookup is a hook that can be unset, in which case nothing is made. On success
    // the dictionary it fills in belongs to this handler, which frees it on every path.
    auto getdictionary = patcher_hooks().prototype_getdictionary;
    symbol *name = jdrag_getitemsymbol(d, i);
    dictionary *proto = nullptr;
    if (!getdictionary || !name || !*name->name || getdictionary(nullptr, name, &proto) != 0 || !proto) {
        if (proto) object_free(proto);
        return nullptr;
    }
    object *made = nullptr;
    long n = 0;
    atom *boxes = nullptr;
    // Only the first entry of "boxes" is used. Each test guards the next: the atom must hold an
    // object, that object must be a dictionary, and it must contain a "box" dictionary.
    if (dictionary_getatoms(proto, S("boxes"), &n, &boxes) == RUV_ERR_NONE && n > 0 &&
        atom_gettype(boxes) == atomtype_obj) {
        object *entry = static_cast<object *>(atom_getobj(boxes));
        object *box = nullptr;
        if (entry && object_classname(entry) == S("dictionary") &&
            dictionary_getdictionary(reinterpret_cast<dictionary *>(entry), S("box"), &box) == RUV_ERR_NONE &&
            box) {
            // The box is built from a copy, so the name can be changed without touching the
            // dictionary inside proto. proto stays alive until the copy has been made and used.
            dictionary *copy = dictionary_new();
            if (copy) {
                dictionary_clone_to_existing(reinterpret_cast<dictionary *>(box), copy);
                // Any old name is removed before the new one is added, so the copy holds exactly
                // one prototypename, that of the dragged item.
                dictionary_deleteentry(copy, S("prototypename"));
                dictionary_appendsym(copy, S("prototypename"), name);
                made = jdrag_createobject(d, view, copy, i);
                object_free(copy);
            }
        }
    }
    object_free(proto);
    return made;
}

object *drag_snippet(jpatcher *x, jdrag *d, long i, object *view, symbol *)
{
    // The snippet hook does the whole insertion itself, so there is no box to return. With no hook
    // set, the drop does nothing.
    if (auto drop = patcher_hooks().snippet_drop)
        drop(reinterpret_cast<object *>(x), reinterpret_cast<object *>(d), i, view);
    return nullptr;
}

object *drag_snippet_url(jpatcher *x, jdrag *d, long i, object *view, symbol *)
{
    if (auto drop = patcher_hooks().snippet_dropurl)
        drop(reinterpret_cast<object *>(x), reinterpret_cast<object *>(d), i, view);
    return nullptr;
}

// Joins an action's message name to the function that performs it. The names are the link between
// the Row tables and this one: a row offers a message, the drop sends it to the patcher, and the
// method registered under that name runs. A name changed in one table must be changed in the
// other.
struct Entry {
    const char *message;
    Handler handler;
};

// Several messages can share a handler, as drag_patcher_open and drag_clipping_open do. Template
// instances serve the boxes that differ only in class, settings or key.
const Entry kHandlers[] = {
    {"drag_attr_attrui", drag_attr_attrui},
    {"drag_attr_dollarargs", drag_attr_dollarargs},
    {"drag_attr_noargs", drag_attr_noargs},
    {"drag_attr_values", drag_attr_values},
    {"drag_message", drag_message},
    {"drag_object_new", drag_object_new},
    {"drag_prototype", drag_prototype},
    {"drag_patcher_abstraction", drag_patcher_abstraction},
    {"drag_patcher_subpatcher", drag_patcher_subpatcher},
    {"drag_patcher_insert", drag_patcher_insert},
    {"drag_patcher_bpatcher", drag_patcher_bpatcher},
    {"drag_clipping_bpatcher", drag_patcher_bpatcher},
    {"drag_patcher_open", drag_patcher_open},
    {"drag_clipping_open", drag_patcher_open},
    {"drag_patcher_dictionary", drag_patcher_dictionary},
    {"drag_clipping_patcher", drag_clipping_patcher},
    {"drag_snippet", drag_snippet},
    {"drag_snippet_url", drag_snippet_url},
    {"drag_file_message", drag_file_message},
    {"drag_color_bg", drag_color_bg},
    {"drag_color_editingbg", drag_color_editingbg},
    {"drag_image_fpic", named_box<kFpicSettings, kPicKey>},
    {"drag_image_embedded", named_box<kEmbeddedSettings, kPicKey>},
    {"drag_audiofile_sound", playlist<kSoundPlaylistClass>},
    {"drag_movie_playlist", playlist<kMoviePlaylistClass>},
    {"drag_dict_playlist", playlist<kDictPlaylistClass>},
    {"drag_audiofile_sfplay", drag_audiofile_sfplay},
    {"drag_patcher_pfft", newobj_with_name<kPfftClass>},
    {"drag_patcher_poly", newobj_with_name<kPolyClass>},
    {"drag_audioplugin_vst", newobj_with_name<kVstClass>},
    {"drag_movie_imovie", named_box<kImovieSettings, kNameKey>},
    {"drag_movie_qtmovie", newobj_with_name<kMovieClass>},
    {"drag_javascript_jsui", named_box<kJsuiSettings, kFilenameKey>},
    {"drag_javascript_js", newobj_with_name<kJsClass>},
    {"drag_text_text", newobj_with_name<kTextClass>},
    {"drag_folder_folder", newobj_with_name<kFolderClass>},
    {"drag_shader_shader", newobj_with_name<kShaderClass>},
    {"drag_shader_slab", newobj_with_name<kSlabClass>},
    {"drag_pass", newobj_with_name<kPassClass>},
    {"drag_model", newobj_with_name<kModelClass>},
    {"drag_material", newobj_with_name<kMaterialClass>},
    {"drag_yazdsp", drag_yazdsp},
    {"drag_yaztzl", drag_yaztzl},
    {"drag_webpage_jweb", named_box<kJwebSettings, kUrlKey>},
    {"drag_folder_umenu", named_box<kUmenuSettings, kPrefixKey>},
    {"drag_ruvforvell", newobj_with_name<kVrvdClass>},
    {"drag_ruvforvell_vrvd", newobj_with_name<kVrvdClass>},
};

// ---- the hooks ----------------------------------------------------------------------------

long msg_acceptsdrag(jpatcher *x, jdrag *d, object *view)
{
    return jpatcher_acceptsdrag(reinterpret_cast<object *>(x), d, view);
}

long msg_couldacceptdrag(jpatcher *x, jdrag *d)
{
    return jpatcher_couldacceptdrag(reinterpret_cast<object *>(x), d);
}

void msg_dragenter(jpatcher *, jdrag *d, object *view)
{
    // The view is highlighted only if some action was registered for the drag, so a refused drag
    // shows no sign of being welcome.
    dragactive(view, jdrag_actioncount(d) > 0 ? 1 : 0);
}

void msg_dragmove(jpatcher *, jdrag *d, object *view, void *, void *, void *, long *changed)
{
    // There is nothing to do once an action exists, so the unlocking below is tried only for a
    // drag that was refused.
    if (jdrag_actioncount(d) > 0 || !view || object_isnogood(view)) return;
    // Holding Alt over a locked view unlocks it for editing in the middle of the drag. Setting
    // changed to 1 tells the caller that the earlier answer may no longer hold, since an unlocked
    // patcher takes many more roles.
    if (!patcherview_get_locked(view) || !(jkeyboard_getcurrentmodifiers() & eAltKey)) return;
    patcherview_set_locked(view, 0);
    dragactive(view, 1);
    if (changed) *changed = 1;
}

void msg_dragexit(jpatcher *, jdrag *, object *view)
{
    dragactive(view, 0);
}

void msg_dragdrop(jpatcher *x, jdrag *d, object *view, void *, long px, long py)
{
    jpatcher_dragdrop_at(reinterpret_cast<object *>(x), d, view, static_cast<double>(px),
                         static_cast<double>(py));
}

void msg_dragfail(jpatcher *) {}

// Inserts a drag's items without a mouse drop, in the middle of the view: in a view of 600 by 400
// the drop point is 300, 200. A locked view is left alone.
void msg_insertdrag(jpatcher *x, jdrag *d, object *view)
{
    if (!d || !view || object_isnogood(view) || patcherview_get_locked(view)) return;
    // Actions from an earlier target are removed first, because the first action in the list is
    // the one performed and must belong to this patcher.
    jdrag_clearactions(d);
    if (!jpatcher_acceptsdrag(reinterpret_cast<object *>(x), d, view)) return;
    rect r{};
    patcherview_get_rect(view, &r);
    // A plain drop: the first action, never a menu.
    const long force = object_attr_getlong(d, S("forcemenu"));
    // The flag is turned off for this drop alone and its old value put back afterwards, so a later
    // mouse drop with the same drag behaves as before.
    object_attr_setlong(d, S("forcemenu"), 0);
    jpatcher_dragdrop_at(reinterpret_cast<object *>(x), d, view, r.width / 2, r.height / 2);
    object_attr_setlong(d, S("forcemenu"), force);
}

long msg_isindrop(jpatcher *x, jdrag **out)
{
    return jpatcher_isindrop(reinterpret_cast<object *>(x), out);
}

// Converts functions of differing signatures to the one type class_addmethod takes, by way of a
// neutral function pointer. The compiler no longer checks the arguments after this, so each
// function's parameters must match what the sender of its message passes.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

}  // namespace

// Registers every row of a table with the drag. rows must point to an array of Row that ends with
// an empty one, since the loop stops only at a null message.
void jpatcher_dragadd(object *p, jdrag *d, const void *rows, const char *itemtext)
{
    // While couldacceptdrag is asking this patcher, nothing is added. At other times g_asking is
    // null, so an object that is not a patcher, which also gives null here, adds nothing either.
    if (!d || !rows || g_asking == patcher_of(p)) return;
    for (const Row *r = static_cast<const Row *>(rows); r->message; ++r) {
        char description[2048];
        // The item text is passed as an argument and not as the format, so a percent sign in a
        // file name is copied as it is. Descriptions longer than the buffer are cut to 2047
        // characters.
        std::snprintf(description, sizeof description, r->description, itemtext ? itemtext : "");
        jdrag_add_iterated(d, p, S(r->message), description, r->argument ? S(r->argument) : nullptr);
    }
}

long jpatcher_acceptsdrag(object *p, jdrag *d, object *view)
{
    jpatcher *x = patcher_of(p);
    if (!x || !d) return 0;
    // The view's own lock decides when there is a view, and the patcher's lock is used only
    // without one. couldacceptdrag relies on this: it passes no view, so its change to x->locked
    // takes effect.
    const bool locked = view && !object_isnogood(view) ? patcherview_get_locked(view) != 0 : x->locked != 0;
    if (locked) return acceptsdrag_locked(x, d);
    return jpatcher_is_box_namespace(p) ? acceptsdrag_box_namespace(x, d) : acceptsdrag_other_namespace(x, d);
}

// Tells whether the patcher is shown inside a box of another patcher, as the box itself reports. A
// box without the displaycontainingview method counts as not displaying it.
long jpatcher_is_displayedinbox(object *p)
{
    jpatcher *x = patcher_of(p);
    if (!x) return 0;
    object *box = jpatcher_get_box(p);
    // A patcher with no box of its own may still have one stored under "#B", so that is tried
    // before giving up.
    if (!box) object_obex_lookup(p, S("#B"), &box);
    if (!box || object_isnogood(box)) return 0;
    return zgetfn(box, S("displaycontainingview")) && object_method(box, S("displaycontainingview")) ? 1 : 0;
}

// Answers whether a locked patcher would take the drag if it were unlocked. It gives 0 for a
// patcher that is already unlocked, cannot be edited, is an abstraction or is displayed in a box.
long jpatcher_couldacceptdrag(object *p, jdrag *d)
{
    jpatcher *x = patcher_of(p);
    if (!x || !d || x->noedit || x->abstraction || jpatcher_is_displayedinbox(p) || !x->locked) return 0;
    const char locked = x->locked;
    jpatcher *asking = g_asking;
    // The lock is lifted just long enough to run the ordinary test, with g_asking set so that no
    // action is registered. Both old values are put back before returning; restoring the saved
    // g_asking, and not null, lets one question run inside another.
    x->locked = 0;
    g_asking = x;
    const long answer = jpatcher_acceptsdrag(p, d, nullptr);
    g_asking = asking;
    x->locked = locked;
    return answer;
}

void jpatcher_dragdrop_at(object *p, jdrag *d, object *view, double x, double y)
{
    if (!patcher_of(p) || !d) return;
    static symbol *key = S("###dropitem###");
    // The drag is attached to the patcher for the length of the drop, so jpatcher_isindrop can
    // find it from any handler that runs meanwhile. Its key must stay the same text as the one
    // looked up there.
    object_obex_storeflags(p, key, reinterpret_cast<object *>(d), ELEMENT_PLAIN);
    jdrag_process_drop(d, p, view, S("dropaction"), x, y);
    // The drop runs handlers that can do anything to the patcher, so it is checked again before
    // the entry is removed. Left in place, the entry would make the patcher look as if it were
    // still in a drop.
    if (!object_isnogood(p)) object_obex_chuck(p, key);
    dragactive(view, 0);
}

long jpatcher_isindrop(object *p, jdrag **out)
{
    // Cleared first, so a caller that ignores the return value still sees null and not an old
    // pointer. The drag returned is only borrowed and stays attached no longer than the drop
    // itself.
    if (out) *out = nullptr;
    object *d = nullptr;
    if (!patcher_of(p) || object_obex_lookup(p, S("###dropitem###"), &d) != RUV_ERR_NONE || !d) return 0;
    if (out) *out = reinterpret_cast<jdrag *>(d);
    return 1;
}

// Builds the prefix and the names of all items as one line of box arguments, in a buffer the
// caller frees with sysmem_freeptr. Items a.wav and my song.wav with the prefix "@sources" give:
// @sources a.wav "my song.wav", followed by a space.
char *jpatcher_drag_format_args(jdrag *d, const char *prefix)
{
    if (!prefix) prefix = "";
    const long items = jdrag_itemcount(d);
    // Each item adds at most 2048 characters, the limit applied in the loop, and the extra 256
    // bytes cover the space after the prefix and the closing null.
    const size_t size = std::strlen(prefix) + 2048 * static_cast<size_t>(items) + 256;
    auto *buffer = static_cast<char *>(sysmem_newptrclear(static_cast<long>(size)));
    if (!buffer) return nullptr;
    std::string text = prefix;
    text += " ";
    for (long i = 0; i < items; ++i) {
        std::string name = jdrag_getitemstring(d, i, 1, 0);
        // Existing quotes are taken off so that path_nameconform sees the bare path. They are put
        // back below only if the final name has a space.
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
            name = name.substr(1, name.size() - 2);
        if (name.find_first_of("/\\") != std::string::npos) {
            char conformed[2048];
            // Names with a slash or backslash are paths and are converted to one style. If that
            // fails, the name is used as it came.
            if (path_nameconform(name.c_str(), conformed, 0, 1) == 0) name = conformed;
        }
        if (name.find(' ') != std::string::npos) name = "\"" + name + "\"";
        name += " ";
        text += name.substr(0, 2048);
    }
    std::snprintf(buffer, size, "%s", text.c_str());
    return buffer;
}

void jpatcher_drag_patcher_insertindex(object *p, jdrag *d, long index, object *view)
{
    jpatcher *x = patcher_of(p);
    jpatchercontroller *c = controller_of(x);
    if (!c || !d) return;
    double px = 0, py = 0;
    jdrag_getlocation(d, index, &px, &py);
    // Each further item is moved 15 units right and down so that the pasted contents do not cover
    // one another. An item with index 2 dropped at 100, 50 is pasted at 130, 80.
    const double step = 15.0 * static_cast<double>(index);
    jpatchercontroller_setpatcherview(c, view);
    jpatchercontroller_pastefileat(c, jdrag_getitemstring(d, index, 0, 0), px + step, py + step);
    jpatchercontroller_setpatcherview(c, nullptr);
}

object *jpatcher_drag_patcher_bpatcher_embed(object *, jdrag *d, long index, object *view)
{
    return create_named(d, view, "bpatcher @embed 1", "name", index);
}

object *jpatcher_drag_bpatcher_extract(object *, jdrag *d, long index, object *view)
{
    return create_named(d, view, "bpatcher @extract 1", "name", index);
}

// Decides whether a clipping holds an embedded bpatcher, by reading the file from disk. A name
// that is empty, not found or not readable as a dictionary gives 0, as does a file without a
// patcher or boxes.
long jpatcher_file_contains_bpatcher(const char *name)
{
    if (!name || !*name) return 0;
    char file[MAX_PATH_CHARS];
    std::snprintf(file, sizeof file, "%.2047s", name);
    short path = 0;
    long type = 0;
    if (locatefile_extended(file, &path, &type, nullptr, 0) != 0) return 0;
    dictionary *document = nullptr;
    if (dictionary_read(file, path, &document) != RUV_ERR_NONE || !document) return 0;
    long answer = 0;
    object *patcher = nullptr;
    long count = 0;
    atom *boxes = nullptr;
    if (dictionary_getdictionary(document, S("patcher"), &patcher) == RUV_ERR_NONE && patcher &&
        dictionary_getatoms(reinterpret_cast<dictionary *>(patcher), S("boxes"), &count, &boxes) ==
            RUV_ERR_NONE) {
        for (long i = 0; i < count; ++i) {
            auto *entry = static_cast<object *>(atom_getobj(boxes + i));
            object *box = nullptr;
            symbol *cls = nullptr;
            // Entries that are not objects, not dictionaries or not bpatcher boxes are skipped.
            // The atom's type is tested first, so the value read from it is used only when it
            // really is an object.
            if (atom_gettype(boxes + i) != atomtype_obj || !entry ||
                object_classname(entry) != S("dictionary") ||
                dictionary_getdictionary(reinterpret_cast<dictionary *>(entry), S("box"), &box) !=
                    RUV_ERR_NONE ||
                !box ||
                dictionary_getsym(reinterpret_cast<dictionary *>(box), S("ruvclass"), &cls) != RUV_ERR_NONE ||
                cls != S("bpatcher"))
                continue;
            atom_long embed = 0;
            // A missing "embed" key counts as not embedded. The first bpatcher settles the answer:
            // if it is not embedded and a second one is, the result is still 0.
            answer =
                dictionary_getlong(reinterpret_cast<dictionary *>(box), S("embed"), &embed) == RUV_ERR_NONE &&
                        embed != 0
                    ? 1
                    : 0;
            break;
        }
    }
    // Frees the whole document at once. The patcher, boxes and entries read above are parts of it
    // and are not freed separately.
    object_free(document);
    return answer;
}

void jpatcher_register_drag_messages(ruvclass *c)
{
    class_addmethod(c, M(msg_acceptsdrag), "acceptsdrag", atomtype_cant, 0);
    class_addmethod(c, M(msg_couldacceptdrag), "couldacceptdrag", atomtype_cant, 0);
    class_addmethod(c, M(msg_dragenter), "dragenter", atomtype_cant, 0);
    class_addmethod(c, M(msg_dragmove), "dragmove", atomtype_cant, 0);
    class_addmethod(c, M(msg_dragexit), "dragexit", atomtype_cant, 0);
    class_addmethod(c, M(msg_dragdrop), "dragdrop", atomtype_cant, 0);
    class_addmethod(c, M(msg_dragfail), "dragfail", atomtype_cant, 0);
    class_addmethod(c, M(msg_insertdrag), "insertdrag", atomtype_cant, 0);
    class_addmethod(c, M(msg_isindrop), "isindrop", atomtype_cant, 0);
    // Each handler becomes a method under its action's message name, which is how a dropped action
    // reaches it. A new entry in kHandlers is therefore registered without any change here.
    for (const Entry &e : kHandlers) class_addmethod(c, M(e.handler), e.message, atomtype_cant, 0);
}
