// The help overlay of a code-generator operator: a small transparent patcher built in
// code (the bubble, a markup box with the operator's name as a link and its
// description, an "i" button) shown in a popup holder under the box, which dismisses
// itself. The overlay lives as long as its box, its patcher and the popup do; opening
// the documentation ends it too. Main thread; freeing and the request to the
// application go through the low-priority queue so that they run after the event.
#include "ruv/helpover.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "objects/ui/uiboxes.h"
#include "projects/helpover_internal.h"
#include "projects/project_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/classinfo.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/linklist.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"
#include "ruv/xmltree.h"

namespace {

// Shows an operator's description in a popup under its box, or opens the operator's own help
// patcher if there is one. helpover_new finds the domain and help name, then returns that patcher
// or builds the overlay; helpover_vis afterwards places it and opens the holder. From then on a
// press on the link or the button leads to open_documentation, the popup's disappearance to
// patcherview_invis, and the loss of box or patcher to helpover_notify. Event paths queue the free
// through free_later, whereas a lost box or patcher frees the overlay at once. helpover_initclass
// has to run first, since overlays are allocated from g_class.
symbol *S(const char *s)
{
    return gensym(s);
}

// A null symbol and one with an empty name count as the same, so callers need one test before
// falling back to a default.
bool empty(const symbol *s)
{
    return !s || !*s->name;
}

// Set at the end of helpover_initclass and used by helpover_new to allocate.
ruvclass *g_class = nullptr;

constexpr double kWidth = 200;
// The 200 of the bubble less the markup box's border of 8 on either side; it must follow if the
// width or the border changes.
constexpr double kTextWidth = 184;
// The markup box starts this far down, which leaves the top of the bubble to the arrow.
constexpr double kArrowHeight = 16;

template <typename F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

// The text written for markup: entities in place of the characters that would read
// as markup.
std::string escaped(const char *text)
{
    // Null text gives an empty string. If the conversion returns nothing, the text is used as it
    // stands; otherwise the converted copy is ours to free.
    if (!text) return {};
    char *e = xmltree_convert_entities(text);
    if (!e) return text;
    std::string out = e;
    sysmem_freeptr(e);
    return out;
}

// Tags are stripped first and the characters escaped after, because escaping first would turn the
// tags into plain text that the parser could no longer remove. If stripping fails, the description
// keeps its tags and they appear as literal characters.
void set_markup_text(t_helpover *x)
{
    const std::string name = escaped(x->name->name);
    const char *description = x->description ? x->description : "";
    // helpover_strip_tags needs room for as many characters as the source has, plus the
    // terminator.
    std::vector<char> stripped(std::strlen(description) + 1, 0);
    const char *plain =
        helpover_strip_tags(description, stripped.data()) == 0 ? stripped.data() : description;
    const std::string text = escaped(plain);
    std::vector<char> markup(4096);
    std::snprintf(markup.data(), markup.size(), "<a href=\"doc\" title=\"%s\">%s</a><br /><br />%s<br />",
                  str_tr("Open Operator Documentation"), name.c_str(), text.c_str());
    object_method(x->markup, S("prepend2"), markup.data());
}

// Lines of the description at the overlay's text width, plus one for the name and one
// for the blank line under it, in whole line heights, and room for the arrow and the
// margins.
double overlay_height(const char *description, symbol *fontname)
{
    t_jfont *font =
        jfont_create(fontname->name, JGRAPHICS_FONT_SLANT_NORMAL, JGRAPHICS_FONT_WEIGHT_NORMAL, 11);
    // If the font cannot be made, lines and line height stay 0 and the result is the fixed 32.
    long lines = 0;
    double w = 0, h = 0;
    if (font) {
        t_jtextlayout *layout = jtextlayout_create();
        if (layout) {
            jtextlayout_set(layout, description ? description : "", font, 0, 0, kTextWidth, 1000, 9, 0);
            jtextlayout_measuretext(layout, 0, -1, 1, nullptr, nullptr, &lines);
            jtextlayout_destroy(layout);
        }
        jfont_text_measure(font, "foo", &w, &h);
        jfont_destroy(font);
    }
    // The 32 is the arrow's 16 and a border of 8 above and below. Three lines with a measured
    // height of 13.2 round to 13 each, giving (3 + 2) * 13 + 32 = 97.
    return double(lines + 2) * std::floor(h + 0.5) + 32;
}

void bring_to_front(object *patcher, object *box)
{
    atom a;
    atom_setobj(&a, box);
    object_method_typed(patcher, S("bringtofront"), 1, &a, nullptr);
}

// Leaves x->patcher null on failure, which helpover_vis takes as nothing to show. The markup box
// and the button may each be missing, so each is tested before it is used.
void make_patcher(t_helpover *x)
{
    x->patcher = project_detail::code_patcher(
        dictionary_sprintf("@defrect 0 0 1000 1000 @bgcolor 1. 1. 1. 0. @presentation 0 @boxfadetime 0 "
                           "@noedit 1 @toolbarid \"\""));
    if (!x->patcher) return;
    symbol *fontname = preferences_getsystemfontname();
    if (empty(fontname)) fontname = S("Arial");
    const double H = overlay_height(x->description, fontname);
    // The patcher is made at 1000 by 1000 and cut down to the bubble here, because the height is
    // known only after the text has been measured.
    rect r{0, 0, kWidth, H};
    jpatcher_set_rect(x->patcher, &r);
    newobject_sprintf(x->patcher, "@ruvclass helpoverui @patching_rect %.2f %.2f %.2f %.2f", 0., 0., kWidth,
                      H);
    cpost("helpover height %.2f\n", H);
    x->markup =
        newobject_sprintf(x->patcher,
                          "@ruvclass markup @patching_rect %.2f %.2f %.2f %.2f @border 8 @fontname %s "
                          "@fontsize 11",
                          0., kArrowHeight, kWidth, H - kArrowHeight, fontname->name);
    if (x->markup) {
        bring_to_front(x->patcher, x->markup);
        // The description is the operator's document text: its markup runs nothing.
        object_method(x->markup, S("datamarkup"), reinterpret_cast<void *>(1));
        set_markup_text(x);
        // The link reports to the overlay by sending it linkaction, the method registered under
        // that name in helpover_initclass.
        object_attr_setobj(x->markup, S("listener"), &x->ob);
        object_attr_setsym(x->markup, S("listenermessage"), S("linkaction"));
        object_attr_setparse(x->markup, S("textcolor"), "1. 1. 1. 1.");
        object_attr_setparse(x->markup, S("linkcolor"), ".43 .82 1. 1.");
        object_attr_setparse(x->markup, S("linkunderline"), "0");
        object_attr_setparse(x->markup, S("linkbold"), "1");
    }
    x->button = newobject_sprintf(x->patcher,
                                  "@ruvclass vell.button @patching_rect %.2f %.2f %.2f %.2f @hint \"%s\" "
                                  "@activebgcolor .62 .66 .74 1.",
                                  182., 20., 13., 13., str_tr("Open Yaz Documentation"));
    object *comment =
        newobject_sprintf(x->patcher,
                          "@ruvclass comment @patching_rect %.2f %.2f %.2f %.2f @fontname \"Times "
                          "New Roman bold italic\" @fontsize 10 @textcolor 1. 1. 1. 1. @text i",
                          183., 18., 13., 13.);
    // The button is raised before the comment, so the "i" ends up on top of it.
    if (x->button) bring_to_front(x->patcher, x->button);
    if (comment) bring_to_front(x->patcher, comment);
    // The button's modified message is how helpover_notify learns of a press.
    if (x->button) object_attach_byptr_register(x, x->button, S("nobox"));
    // Lets helpover_notify hear that the patcher is being freed by someone else.
    object_attach_byptr_register(x, x->patcher, S("nobox"));
}

// Used where the popup or one of its boxes may still be handling the event, since freeing the
// overlay takes the patcher and those boxes with it. The lambda captures nothing, so the plus sign
// can turn it into the plain function pointer that M casts.
void free_later(t_helpover *x)
{
    defer_low(x, M(+[](t_helpover *o, symbol *, long, atom *) { object_free(o); }), nullptr, 0, nullptr);
}

void patcherview_invis(t_helpover *x, object *)
{
    free_later(x);
}

long isvisible(t_helpover *x)
{
    return x->view && object_attr_getlong(x->view, S("visible")) ? 1 : 0;
}

// The document follows the domain: tzl and dsp have their own, and others, including the default
// "common", share the third.
void open_documentation(t_helpover *x)
{
    const char *document = x->domain == S("tzl")   ? "yaz_tazzle_operators.ruvvig.xml"
                           : x->domain == S("dsp") ? "yaz~_operators.ruvvig.xml"
                                                   : "yaz_common_operators.ruvvig.xml";
    // Queued before the application is looked up, so the overlay goes away even when there is
    // none. It only runs later, so x can still be read below.
    free_later(x);
    auto *app = static_cast<object *>(S("ruv")->thing);
    if (!app) return;
    atom av[3];
    atom_setsym(av, S(document));
    long ac = 1;
    // With a help name the message grows to three atoms and the name goes last; without one only
    // the document is sent.
    if (!empty(x->helpname)) {
        atom_setsym(av + 1, S(""));
        atom_setsym(av + 2, x->helpname);
        ac = 3;
    }
    defer_low(app,
              M(+[](object *o, symbol *s, long n, atom *v) { object_method_typed(o, s, n, v, nullptr); }),
              S("showdoc"), ac, av);
}

void linkaction(t_helpover *x)
{
    open_documentation(x);
}

// Cuts the ties to the patcher and the button and clears the pointers, without freeing anything.
// The markup box was never attached to, so its pointer is simply dropped. Both helpover_notify and
// helpover_free use it, and a second call finds nothing to do.
void forget_patcher(t_helpover *x)
{
    if (x->patcher) object_detach_byptr(x, x->patcher);
    if (x->button) object_detach_byptr(x, x->button);
    x->patcher = nullptr;
    x->button = nullptr;
    x->markup = nullptr;
}

// Each branch first drops the pointer to the object that is going, because object_free leads to
// helpover_free, which would otherwise detach from a dying box or free the patcher again. The
// patcher and button pointers can be null, hence the test that there is a sender at all.
void helpover_notify(t_helpover *x, symbol *, symbol *message, void *sender, void *)
{
    if (sender == x->box && message == S("free")) {
        x->box = nullptr;
        object_free(x);
    } else if (sender && sender == x->patcher && message == S("free")) {
        forget_patcher(x);
        object_free(x);
    } else if (sender && sender == x->button && message == S("modified")) {
        open_documentation(x);
    }
}

// Does nothing if the patcher could not be built, there is no owner view, or the popup is already
// open, so calling it again does not open a second one.
void helpover_vis(t_helpover *x)
{
    if (!x->patcher || !x->ownerview || x->view) return;
    dictionary *d = dictionary_sprintf(
        "@autodismiss 1 @followownerview 1 @borderthickness 0. @bordercornersize 2. @candragbackground 0");
    if (!d) return;
    dictionary_appendobject_flags(d, S("ownerview"), x->ownerview, 1);
    rect box{}, pr{};
    jbox_get_rect_for_view(x->box, x->ownerview, &box);
    jpatcher_get_rect(x->patcher, &pr);
    long sx = 0, sy = 0;
    // Centres the overlay under the box with a gap of 4, in canvas coordinates, then converts to
    // screen. A box at 300, 100 of 80 by 20 and an overlay 200 wide give x = 300 + 40 - 100 = 240
    // and y = 100 + 20 + 4 = 124.
    patcherview_canvas_to_screen(x->ownerview, box.x + box.width * 0.5 - pr.width * 0.5,
                                 box.y + box.height + 4, &sx, &sy);
    pr.x = double(sx);
    pr.y = double(sy);
    // The rectangle has to be in place before the view is made on the patcher just below.
    jpatcher_set_rect(x->patcher, &pr);
    atom av[3];
    atom_setobj(av, x->patcher);
    atom_setsym(av + 1, S("jpopupholder"));
    atom_setobj(av + 2, d);
    x->view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 3, av));
    object_free(d);
    if (!x->view) return;
    // As the view's owner, the overlay can be told when the popup disappears.
    object_attr_setobj(x->view, S("owner"), &x->ob);
    patcherview_set_visible(x->view, 1);
}

// A help patcher of the operator's own, opened by name in place of the overlay.
object *help_patcher(symbol *name_space, symbol *name)
{
    char file[2048];
    // Operator signs go through the name table first: name space "abc" and name "+" look for
    // abc-plus.ruvhelp.
    std::snprintf(file, sizeof file, "%s-%s.ruvhelp", name_space->name,
                  map_objectname_to_filename(name)->name);
    short path = 0;
    long type = 0;
    if (locatefile_extended(file, &path, &type, nullptr, 0) != 0) return nullptr;
    atom args[9];
    for (int i = 0; i < 9; ++i) {
        // Each argument is its own placeholder, "#1" for i = 0 up to "#9" for i = 8, so
        // substitution leaves any such text in the help patcher as written.
        const char placeholder[3] = {'#', char('1' + i), 0};
        atom_setsym(args + i, S(placeholder));
    }
    return static_cast<object *>(nameload(file, 9, args, 1));
}

// Returns one of two kinds of object, the operator's help patcher or an overlay, so the caller
// cannot take the result for a t_helpover. The description is kept as the caller's pointer and not
// copied; make_patcher reads it before this returns.
void *helpover_new(object *ownerview, symbol *name_space, object *box, symbol *name, const char *description)
{
    if (!box || empty(name)) {
        error("helpover: no box or no operator name");
        return nullptr;
    }
    if (!name_space) name_space = S("");
    object *o = jbox_get_object(box);
    symbol *domain = S("");
    if (dictionary *info = object_refpage_get_class_info_fromclassname_ex(name_space, name))
        domain = yaz_class_info_get_domain(info);
    if (empty(domain)) domain = S("common");
    if (object *p = help_patcher(name_space, name)) return p;
    symbol *helpname = S("");
    // The object is asked for a help name only if it has such a method. That method gets no size,
    // so it must stay within 256 bytes; setting the last byte ends the string even if it fills
    // them all.
    if (o && zgetfn(o, S("helpname"))) {
        char buf[256] = {};
        object_method(o, S("helpname"), buf);
        buf[sizeof buf - 1] = 0;
        if (*buf) helpname = S(buf);
    }
    auto *x = static_cast<t_helpover *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->box = box;
    x->ownerview = ownerview;
    x->name = name;
    x->helpname = helpname;
    x->name_space = name_space;
    x->domain = domain;
    x->description = description;
    // From here on, helpover_notify frees the overlay when the box is freed.
    object_attach_byptr_register(x, box, S("nobox"));
    make_patcher(x);
    return x;
}

// The patcher is saved before forget_patcher clears it, and freed only after the detaching. In the
// other order its free message would come back to helpover_notify and free the overlay a second
// time.
void helpover_free(t_helpover *x)
{
    if (x->box) object_detach_byptr(x, x->box);
    object *patcher = x->patcher;
    forget_patcher(x);
    if (patcher) object_free(patcher);
}

}  // namespace

// Writes the text without its tags to out, which must hold strlen(text) + 1 bytes, and returns 0.
// On -1 out is untouched, so the caller has to use the original text.
long helpover_strip_tags(const char *text, char *out)
{
    if (!text || !out) return -1;
    // The wrapper gives the parser a single root element, which a description of loose text and
    // several tags lacks.
    const std::string wrapped = std::string("<desc>") + text + "</desc>";
    auto *doc = static_cast<t_xmltree_document *>(object_new(S("nobox"), S("xmltree_document")));
    if (!doc) return -1;
    long result = -1;
    // A description that does not read as a whole keeps its tags: half of it, parsed,
    // would show as if it were all.
    const long read = long(reinterpret_cast<intptr_t>(
        object_method(doc, S("readbuffer"), wrapped.c_str(), reinterpret_cast<void *>(wrapped.size()))));
    auto *nodes = read == 0
                      ? static_cast<linklist *>(object_method(doc, S("getelementsbytagname"), S("text")))
                      : nullptr;
    if (nodes) {
        t_xml_textslurp_state state{out, long(std::strlen(text)) + 1, 0};
        // With no text nodes to collect, out is still a valid empty string.
        out[0] = 0;
        linklist_funall(nodes, xml_textslurp, &state);
        result = 0;
        linklist_chuck(nodes);
    }
    // The nodes come from the document, so it is freed only after they have been read.
    object_free(doc);
    return result;
}

// Signs such as / and * cannot be used freely in file names, so they get words; "<=" becomes
// "lte". The whole name has to match, and a name not in the table comes back unchanged.
symbol *map_objectname_to_filename(symbol *name)
{
    static const std::pair<const char *, const char *> kNames[] = {
        {"+", "plus"}, {"-", "minus"}, {"*", "times"},  {"/", "div"},  {"%", "mod"}, {">", "gt"},
        {"<", "lt"},   {"==", "eq"},   {"!=", "noteq"}, {"<=", "lte"}, {">=", "gte"}};
    if (!name) return S("");
    for (const auto &[op, file] : kNames)
        if (std::strcmp(name->name, op) == 0) return S(file);
    return name;
}

// Takes the first atom of "module" as the domain. A missing entry or a first atom that is no
// symbol gives the empty symbol, which helpover_new replaces with "common".
symbol *yaz_class_info_get_domain(dictionary *info)
{
    // A "module" of one name is stored as that name, a longer one as an atom array.
    long ac = 0;
    atom *av = nullptr;
    if (!info || dictionary_getatoms(info, S("module"), &ac, &av) != RUV_ERR_NONE || ac < 1 || !av)
        return S("");
    return atom_gettype(av) == atomtype_sym ? atom_getsym(av) : S("");
}

void helpover_initclass(void)
{
    // make_patcher builds a helpoverui box, so that class is set up along with this one.
    helpoverui_initclass();
    DeferredMaker making(helpover_initclass);
    if (!making.first()) return;
    ruvclass *c = class_new("helpover", M(helpover_new), M(helpover_free), sizeof(t_helpover), nullptr,
                            atomtype_cant, 0);
    class_addmethod(c, M(helpover_vis), "vis", atomtype_cant, 0);
    class_addmethod(c, M(patcherview_invis), "patcherview_invis", atomtype_cant, 0);
    class_addmethod(c, M(isvisible), "isvisible", atomtype_cant, 0);
    class_addmethod(c, M(helpover_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(linkaction), "linkaction", atomtype_cant, 0);
    class_register(S("nobox"), c);
    g_class = c;
}
