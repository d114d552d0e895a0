// The code box: its record, attributes, views, saving, edit commands, errors and
// highlights.
#include "editor/texteditor/codebox.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "editor/texteditor/codeboxcomponent.h"
#include "editor/texteditor/jed_internal.h"
#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/clipboard.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// Implements the "codebox" UI class: one box record keeps the code as UTF-8 text, and a patcher
// view that shows the box gets its own editor component. Text goes from the record into the
// editors when a view opens or setcode arrives. It comes back from the first live editor on
// updatecode and jsave, and from the closing view's editor in freepatcherview. Error dictionaries
// stay in the record too, so views opened later can show them. make_class binds the functions to
// message and attribute names and sets g_class, which codebox_new needs to allocate a box.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Symbols are interned, so the same text gives the same pointer and names can be compared with ==.
symbol *S(const char *s)
{
    return gensym(s);
}

// The patcher view deletes the component it took; a component no view took is the
// box's to delete.
struct CodeBoxView {
    object *view;
    // Turns null when the component is deleted elsewhere, so an entry may outlive its component.
    juce::Component::SafePointer<CodeBoxComponent> component;
    // Set only when the view did not take the component; it then dies with this entry.
    std::unique_ptr<CodeBoxComponent> owned;
};

// Object calls and casts treat a t_codebox pointer as an object pointer, so b must stay first.
// Attributes reach their fields by offset, so a field's type has to match the type named in
// make_class. The memory comes from object_alloc, which runs no C++ constructors; that is why
// views is a plain pointer made with new.
struct t_codebox {
    jbox b;
    symbol *syntax;
    int32_t margin;
    long insidebar;
    std::vector<CodeBoxView> *views;
    char *code;  // UTF-8, owned; null while the box has no code
    // Not owned; codebox_compile tests it with alive() before each use.
    object *compiletarget;
    linklist *errors;  // annotation dictionaries, owned
    char dirty;
    // While set, the box follows its view's size, and a change of the view's lock leaves the
    // editor editable.
    char drawermode;
    // Non-zero while a wheel event is being handed to an editor.
    char wheelguard;
    double textcolor[4];
    double bgcolor[4];
    char fontpanel_isfixedwidth;
};

ruvclass *g_class = nullptr;
method g_base_notify = nullptr;

// Null counts as dead, so callers need no null check of their own.
bool alive(object *o)
{
    return o && !object_isnogood(o);
}

// The result points into the vector, so it holds only until an entry is added or erased.
CodeBoxView *entry_for(t_codebox *x, object *view)
{
    if (!x->views) return nullptr;
    for (CodeBoxView &v : *x->views)
        if (v.view == view) return &v;
    return nullptr;
}

// Null means either that the view is unknown or that its component has already been deleted.
CodeBoxComponent *component_for(t_codebox *x, object *view)
{
    CodeBoxView *v = entry_for(x, view);
    return v ? v->component.getComponent() : nullptr;
}

// Goes in the order the views were opened and skips entries whose component is gone. Saving, the
// font and the edit commands work on this one.
CodeBoxComponent *first_component(t_codebox *x)
{
    if (!x->views) return nullptr;
    for (CodeBoxView &v : *x->views)
        if (CodeBoxComponent *c = v.component.getComponent()) return c;
    return nullptr;
}

// f must not open or close a view, because that would change the vector under the loop.
template <typename F>
void each_component(t_codebox *x, F f)
{
    if (!x->views) return;
    for (CodeBoxView &v : *x->views)
        if (CodeBoxComponent *c = v.component.getComponent()) f(*c, v.view);
}

// Frees the old text before copying, so text must not point into x->code. Null leaves the box with
// no code, while "" leaves an allocated empty string; jsave writes a "code" entry for the second
// but not for the first. If the allocation fails, the box has no code.
void set_code(t_codebox *x, const char *text)
{
    if (x->code) sysmem_freeptr(x->code);
    x->code = nullptr;
    if (!text) return;
    const size_t n = std::strlen(text);
    x->code = static_cast<char *>(sysmem_newptr(static_cast<long>(n + 1)));
    if (x->code) std::memcpy(x->code, text, n + 1);
}

void take_code_from(t_codebox *x, CodeBoxComponent &c)
{
    // The temporary String lives to the end of this statement, so the raw pointer stays valid
    // while set_code copies from it.
    set_code(x, c.getTextEditor().getDocument().getAllContent().toRawUTF8());
}

void load_code(t_codebox *x, CodeBoxComponent &c)
{
    c.getTextEditor().setText(juce::String::fromUTF8(x->code ? x->code : ""), false, true);
}

bool view_locked(object *view)
{
    return alive(view) && object_attr_getchar(view, S("locked")) != 0;
}

// Drawer mode wins over the lock: a locked view gives a read-only editor only when drawermode is
// 0.
void apply_lock(t_codebox *x, CodeBoxComponent &c, object *view)
{
    c.getEditor().setReadOnly(view_locked(view) && !x->drawermode);
}

// Works on the first live editor and does nothing without one. In fontface, bit 1 is bold and bit
// 2 italic, so 3 gives both. A size of 0 or less becomes 12.
void apply_box_font(t_codebox *x)
{
    CodeBoxComponent *c = first_component(x);
    if (!c) return;
    symbol *name = jbox_get_fontname(&x->b.ob);
    const long face = object_attr_getlong(x, S("fontface"));
    int style = juce::Font::plain;
    if (face & 1) style |= juce::Font::bold;
    if (face & 2) style |= juce::Font::italic;
    const double size = jbox_get_fontsize(&x->b.ob);
    c->getEditor().setFont(juce::Font(juce::String::fromUTF8(name && name->name ? name->name : ""),
                                      (float)(size > 0 ? size : 12.0), style));
}

// Replays the stored errors into a component that has just opened, since seterror reaches only the
// components that exist when it is called.
void add_annotations(t_codebox *x, CodeBoxComponent &c)
{
    const long n = linklist_getsize(x->errors);
    for (long i = 0; i < n; ++i)
        annotation_component_add_annotation_to_editor(
            &c.getTextEditor().getContainer(), static_cast<dictionary *>(linklist_getindex(x->errors, i)));
}

// ---- life ----------------------------------------------------------------------------

void *codebox_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_codebox *>(object_alloc(g_class));
    if (!x) return nullptr;
    // Cleared before jbox_new, because its failure branch calls object_free, and the class's free
    // function, codebox_free, reads these fields.
    x->views = nullptr;
    x->code = nullptr;
    x->errors = nullptr;
    if (jbox_new(&x->b, 67, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    x->syntax = S(".js");
    x->margin = 4;
    x->insidebar = 0;
    x->drawermode = 0;
    // Opaque black: 0, 0, 0 and alpha 1.
    for (int i = 0; i < 4; ++i) x->textcolor[i] = i == 3 ? 1 : 0;
    const double bg[4] = {0.49019607843137, 0.49803921568627, 0.51764705882353, 1};
    std::copy(bg, bg + 4, x->bgcolor);
    // A missing entry is normal and stays silent; an entry of another type is reported. The box
    // starts without code either way.
    if (dictionary_hasentry(d, S("code"))) {
        const char *code = nullptr;
        if (dictionary_entryisstring(d, S("code")) &&
            dictionary_getstring(d, S("code"), &code) == RUV_ERR_NONE && code)
            set_code(x, code);
        else
            object_error(&x->b.ob, "\"code\" is not a string: the box starts without code");
    }
    x->fontpanel_isfixedwidth = 1;
    x->compiletarget = nullptr;
    x->views = new std::vector<CodeBoxView>();
    x->errors = linklist_new();
    jbox_set_fontname(&x->b.ob, jed_impl::default_font());
    // Comes after the defaults above, so that values in the dictionary replace them. The margin
    // and insidebar setters may run from here, which is why views already exists.
    attr_dictionary_process(x, d);
    // Set after the attributes are read, so a dirty value in the dictionary does not last.
    x->dirty = 0;
    x->wheelguard = 0;
    // Left until last, when the fields are all filled in.
    jbox_ready(&x->b);
    return x;
}

void codebox_free(t_codebox *x)
{
    set_code(x, nullptr);
    if (x->views) {
        for (CodeBoxView &v : *x->views) {
            // A view that is already dead is not detached, as there is nothing left to detach
            // from.
            if (alive(v.view)) object_detach_byptr(x, v.view);
            // Deletes only a component that no view took; for the others this pointer is null.
            v.owned.reset();
        }
        delete x->views;
        x->views = nullptr;
    }
    jbox_free(&x->b);
    if (x->errors) object_free(x->errors);
    x->errors = nullptr;
}

// ---- views ---------------------------------------------------------------------------

void codebox_newpatcherview(t_codebox *x, object *view)
{
    if (!view || !x->views) return;
    // Attaching makes the view's attribute changes arrive in codebox_notify, which follows its
    // zoom, lock and size.
    object_attach_byptr(x, view);
    auto *c = new CodeBoxComponent(&x->b.ob);
    c->getEditor().setReadOnly(view_locked(view) && !x->drawermode);
    CodeBoxView entry{view, c, nullptr};
    c->setVisible(true);
    c->setMargin(x->margin);
    c->resized();
    c->setInsidebar(x->insidebar != 0);
    c->getEditor().setReadOnly(x->insidebar ? true : view_locked(view));
    // zgetfn asks first whether the view has the method at all. If it has not, or if the call
    // returns 0, the component stays with the box.
    if (!zgetfn(view, S("setcontainedcomponent")) || !object_method(view, S("setcontainedcomponent"), x, c))
        entry.owned.reset(c);
    x->views->push_back(std::move(entry));
    // The entry must be in the list by now, since first_component searches there. The test holds
    // only when no earlier view has a live component.
    if (first_component(x) == c) apply_box_font(x);
    if (x->code) load_code(x, *c);
    add_annotations(x, *c);
}

void codebox_freepatcherview(t_codebox *x, object *view)
{
    // Text is taken before the entry is erased, because erasing deletes a component the box owns
    // and the user's typing with it.
    if (CodeBoxComponent *c = component_for(x, view)) take_code_from(x, *c);
    if (x->views) {
        auto &v = *x->views;
        v.erase(std::remove_if(v.begin(), v.end(), [view](const CodeBoxView &e) { return e.view == view; }),
                v.end());
    }
    object_detach_byptr(x, view);
}

// Stands in for patcherview_vis and patcherview_invis, which need no work here.
void codebox_nothing(t_codebox *, object *) {}

void codebox_cancopy_forview(t_codebox *x, object *view, long *out)
{
    if (!out) return;
    CodeBoxComponent *c = component_for(x, view);
    *out = c && !c->getEditor().getHighlightedRegion().isEmpty() ? 1 : 0;
}

void codebox_copy_forview(t_codebox *x, object *view)
{
    if (CodeBoxComponent *c = component_for(x, view)) c->getEditor().copyToClipboard();
}

void codebox_selectall_forview(t_codebox *x, object *view)
{
    if (CodeBoxComponent *c = component_for(x, view)) c->getEditor().selectAll();
}

// Returns 1 when the event went to the editor and 0 when it was not forwarded. JUCE components may
// pass a wheel event up to their parent, so the same event can come back here; wheelguard makes
// that nested call return 0 instead of looping.
long codebox_mousewheeldirect(t_codebox *x, object *view, const juce::MouseEvent *e,
                              const juce::MouseWheelDetails *wheel)
{
    CodeBoxComponent *c = component_for(x, view);
    if (!c || !e || !wheel || x->wheelguard) return 0;
    x->wheelguard = 1;
    juce::Component::SafePointer<CodeBoxComponent> safe(c);
    JedCodeEditorComponent &editor = c->getEditor();
    // The position has to be converted to the editor's own coordinates first.
    editor.mouseWheelMove(e->getEventRelativeTo(&editor), *wheel);
    x->wheelguard = 0;
    return 1;
}

// Leaves a border where the unlocked box can still be handled as a box: 16 units at top and
// bottom, and the margin at the sides. In a 200 by 200 box with margin 4, whole-number points are
// accepted from y 16 to 183 and from x 5 to 195.
long codebox_wantsunlockedinteraction(t_codebox *x, object *view, double px, double py, long)
{
    rect r{0, 0, 0, 0};
    if (jbox_get_rect_for_view(&x->b.ob, view, &r) != RUV_ERR_NONE) return 0;
    return py >= 16 && py < r.height - 16 && px > x->margin && px < r.width - x->margin ? 1 : 0;
}

long codebox_continuousfocus(t_codebox *)
{
    return 1;
}

void codebox_notifyzoom(t_codebox *x, object *view)
{
    if (CodeBoxComponent *c = component_for(x, view)) c->zoomTo((float)patcherview_get_zoomfactor(view));
}

// ---- code ----------------------------------------------------------------------------

void codebox_updatecode(t_codebox *x)
{
    // With no live editor the stored text is already the latest, so it is kept.
    if (CodeBoxComponent *c = first_component(x)) take_code_from(x, *c);
}

void codebox_jsave(t_codebox *x, dictionary *d)
{
    // Fetches the typed text first; without this the save would hold the text as it was at the
    // last transfer.
    codebox_updatecode(x);
    if (d && x->code) dictionary_appendstring(d, S("code"), x->code);
}

void codebox_compile(t_codebox *x)
{
    if (alive(x->compiletarget)) object_method(x->compiletarget, S("compile"));
}

// Takes a string object, not a symbol, and ignores anything else. The record and the editors of
// all views get the new text, so what was typed there is replaced.
void codebox_setcode(t_codebox *x, object *text)
{
    if (!alive(text) || object_classname(text) != S("string")) return;
    const char *t = string_getptr(reinterpret_cast<string *>(text));
    set_code(x, t ? t : "");
    each_component(x, [x](CodeBoxComponent &c, object *) { load_code(x, c); });
}

long codebox_paste(t_codebox *x, symbol *, long argc, atom *argv, atom *result)
{
    // The result is 1 even when nothing was pasted.
    if (result) atom_setlong(result, 1);
    JedCodeEditorComponent *editor = nullptr;
    if (argc > 0 && argv && atom_gettype(argv) == atomtype_obj) {
        // Only an editor of one of this box's views.
        auto *given = static_cast<JedCodeEditorComponent *>(atom_getobj(argv));
        each_component(x, [&](CodeBoxComponent &c, object *) {
            if (&c.getEditor() == given) editor = given;
        });
    } else if (CodeBoxComponent *c = first_component(x)) {
        editor = &c->getEditor();
    }
    if (editor) editor->handlePaste();
    return 0;
}

// A null or unknown name does nothing. For "bpaste" the call names the JUCE base class, so that
// version runs directly even if the derived editor overrides it.
void codebox_edit(t_codebox *x, symbol *s)
{
    CodeBoxComponent *c = first_component(x);
    if (!c) return;
    JedCodeEditorComponent &e = c->getEditor();
    const std::string n = s ? s->name : "";
    if (n == "bcut")
        e.cutToClipboard();
    else if (n == "bcopy")
        e.copyToClipboard();
    else if (n == "bpaste")
        e.juce::CodeEditorComponent::pasteFromClipboard();
    else if (n == "selectall")
        e.selectAll();
    else if (n == "bclear")
        e.deleteForwards(false);
    else if (n == "bundo")
        e.undo();
    else if (n == "bredo")
        e.redo();
}

// The macro argument is both the function suffix and the command text: bcut makes codebox_bcut,
// which passes "bcut". A new command therefore needs a matching branch in codebox_edit and a row
// in make_class.
#define CODEBOX_EDIT(name)            \
    void codebox_##name(t_codebox *x) \
    {                                 \
        codebox_edit(x, S(#name));    \
    }
CODEBOX_EDIT(bcut)
CODEBOX_EDIT(bcopy)
CODEBOX_EDIT(bpaste)
CODEBOX_EDIT(selectall)
CODEBOX_EDIT(bclear)
CODEBOX_EDIT(bundo)
CODEBOX_EDIT(bredo)
#undef CODEBOX_EDIT

long codebox_menuitem_enable(t_codebox *x, symbol *command)
{
    // Asks the same editor that codebox_edit would act on, so the menu state fits the command's
    // effect. Unknown commands are disabled.
    CodeBoxComponent *c = first_component(x);
    if (!c || !command) return 0;
    JedCodeEditorComponent &e = c->getEditor();
    juce::CodeDocument &doc = c->getTextEditor().getDocument();
    const std::string n = command->name;
    if (n == "bundo") return doc.getUndoManager().canUndo();
    if (n == "bredo") return doc.getUndoManager().canRedo();
    // Depends on the clipboard alone; the other answers come from the document or the selection.
    if (n == "bpaste") return (jclipboard_datatypes() & CLIPBOARD_TEXT) != 0;
    if (n == "bcopy" || n == "bcut" || n == "bclear") return !e.getHighlightedRegion().isEmpty();
    if (n == "selectall") return doc.getNumCharacters() > 0;
    return 0;
}

// ---- errors and highlights -------------------------------------------------------------

long codebox_clearerrors(t_codebox *x, symbol *, long, atom *, atom *result)
{
    // The editors drop their annotations before the list lets go of the dictionaries these were
    // made from.
    each_component(
        x, [](CodeBoxComponent &c, object *) { c.getTextEditor().getContainer().clearAnnotations(); });
    linklist_clear(x->errors);
    if (result) atom_setlong(result, 0);
    return 0;
}

long codebox_seterror(t_codebox *x, symbol *, long argc, atom *argv, atom *result)
{
    if (result) atom_setlong(result, 0);
    auto *d = argc > 0 && argv && atom_gettype(argv) == atomtype_obj
                  ? static_cast<object *>(atom_getobj(argv))
                  : nullptr;
    if (!alive(d) || object_classname(d) != S("dictionary")) return 0;
    // The box keeps a copy of its own, so the caller's dictionary can change or go away
    // afterwards. The one copy serves all open editors and then goes into the list, which owns it.
    dictionary *copy = dictionary_clone(reinterpret_cast<dictionary *>(d));
    if (!copy) return 0;
    each_component(x, [copy](CodeBoxComponent &c, object *) {
        annotation_component_add_annotation_to_editor(&c.getTextEditor().getContainer(), copy);
    });
    linklist_append(x->errors, copy);
    return 0;
}

// Takes exactly four numbers: start line, start column, end line and end column, counted from 0.
// For example, 0 2 1 3 selects from the third character of the first line up to, but not
// including, the fourth of the second. Anything else is ignored, with result 0.
long codebox_highlight_range(t_codebox *x, symbol *, long argc, atom *argv, atom *result)
{
    if (result) atom_setlong(result, 0);
    if (argc != 4 || !argv) return 0;
    for (long i = 0; i < 4; ++i)
        if (atom_gettype(argv + i) != atomtype_long && atom_gettype(argv + i) != atomtype_float) return 0;
    CodeBoxComponent *c = first_component(x);
    if (!c) return 0;
    juce::CodeDocument &doc = c->getTextEditor().getDocument();
    const juce::CodeDocument::Position p(doc, (int)atom_getlong(argv), (int)atom_getlong(argv + 1));
    const juce::CodeDocument::Position q(doc, (int)atom_getlong(argv + 2), (int)atom_getlong(argv + 3));
    JedCodeEditorComponent &e = c->getEditor();
    e.moveCaretTo(p, false);
    e.moveCaretTo(juce::CodeDocument::Position(doc, std::max(p.getPosition(), q.getPosition())), true);
    return 0;
}

void codebox_repaint(t_codebox *x)
{
    each_component(x, [](CodeBoxComponent &c, object *) { c.repaint(); });
}

// A highlight is just the editor's selection, so moving the caret to 0 without selecting removes
// it. The user's own selection and caret place are lost too.
void codebox_clear_highlights(t_codebox *x)
{
    each_component(x, [](CodeBoxComponent &c, object *) {
        juce::CodeDocument &doc = c.getTextEditor().getDocument();
        c.getEditor().moveCaretTo(juce::CodeDocument::Position(doc, 0), false);
    });
}

// ---- notifications and attributes -------------------------------------------------------

void *codebox_notify(t_codebox *x, symbol *s, symbol *message, void *sender, void *data)
{
    if (data && message == S("attr_modified")) {
        symbol *name = attr_getname(static_cast<object *>(data));
        auto *from = static_cast<object *>(sender);
        if (name == S("zoomfactor")) {
            if (CodeBoxComponent *c = component_for(x, from))
                c->zoomTo((float)patcherview_get_zoomfactor(from));
        } else if (name == S("locked")) {
            if (CodeBoxComponent *c = component_for(x, from)) apply_lock(x, *c, from);
        } else if (name == S("rect") && x->drawermode && entry_for(x, from)) {
            // In drawer mode the box fills its view: a view 300 wide and 500 high, wherever it
            // lies, gives the box the rect 0, 0, 300, 500.
            rect vr{0, 0, 0, 0};
            patcherview_get_rect(from, &vr);
            rect r{0, 0, vr.width, vr.height};
            jbox_set_rect_for_view(&x->b.ob, from, &r);
        } else if (name == S("textcolor") && from == &x->b.ob) {
            if (CodeBoxComponent *c = first_component(x))
                c->getEditor().setColour(
                    juce::CodeEditorComponent::defaultTextColourId,
                    juce::Colour::fromFloatRGBA((float)x->textcolor[0], (float)x->textcolor[1],
                                                (float)x->textcolor[2], (float)x->textcolor[3]));
        } else if ((name == S("fontname") || name == S("fontsize") || name == S("fontface")) &&
                   from == &x->b.ob) {
            apply_box_font(x);
        }
    }
    if (g_base_notify)
        return reinterpret_cast<void *(*)(t_codebox *, symbol *, symbol *, void *, void *)>(g_base_notify)(
            x, s, message, sender, data);
    return nullptr;
}

// A missing argument or an unchanged value does nothing, which spares the editors a new layout.
ruv_err codebox_set_margin(t_codebox *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return RUV_ERR_NONE;
    const int32_t m = (int32_t)atom_getlong(argv);
    if (m == x->margin) return RUV_ERR_NONE;
    x->margin = m;
    each_component(x, [m](CodeBoxComponent &c, object *) {
        c.setMargin(m);
        // JUCE calls resized() by itself only when the size changes, so the new margin needs this
        // explicit call.
        c.resized();
    });
    return RUV_ERR_NONE;
}

ruv_err codebox_set_insidebar(t_codebox *x, void *, long argc, atom *argv)
{
    if (argc < 1 || !argv) return RUV_ERR_NONE;
    // Any non-zero value becomes 1, so setting 5 when the field is 1 counts as no change.
    const long v = atom_getlong(argv) ? 1 : 0;
    if (v == x->insidebar) return RUV_ERR_NONE;
    x->insidebar = v;
    each_component(x, [v](CodeBoxComponent &c, object *) { c.setInsidebar(v != 0); });
    return RUV_ERR_NONE;
}

// The field at offset must be an array of four doubles, in the order red, green, blue, alpha. The
// attribute is saved with the box and mapped to a style entry of the same name.
void add_colour(ruvclass *c, const char *name, size_t offset, const char *label, const char *preview)
{
    class_addattr(c, attr_offset_array_new(name, S("float64"), 4, 0, nullptr, M(jgraphics_attr_setrgba), 0,
                                           static_cast<long>(offset)));
    class_attr_addattr_parse(c, name, "paint", S("long"), 0, "1");
    class_attr_addattr_parse(c, name, "style", S("symbol"), 0, "rgba");
    class_attr_addattr_format(c, name, "label", S("symbol"), 0, "s", S(str_tr(label)));
    class_attr_addattr_parse(c, name, "save", S("long"), 0, "1");
    class_attr_addattr_parse(c, name, "preview", S("symbol"), 0, preview);
    class_attr_addattr_format(c, name, "category", S("symbol"), 0, "s", S(str_tr("Color")));
    class_attr_stylemap(c, name, name);
}

void make_class()
{
    ruvclass *c =
        class_new("codebox", M(codebox_new), M(codebox_free), sizeof(t_codebox), nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x40000);
    class_set_ui(c, 1);
    // Must be read before the rows below add codebox_notify under the same name; afterwards the
    // lookup would find that function, and it would call itself without end.
    g_base_notify = class_method(c, S("notify"));
    // method_false stands for a method that was not found, so it is turned into null for the test
    // in codebox_notify.
    if (g_base_notify == reinterpret_cast<method>(method_false)) g_base_notify = nullptr;
    struct Row {
        const char *name;
        method fn;
    } const rows[] = {
        {"notify", M(codebox_notify)},
        {"mousewheeldirect", M(codebox_mousewheeldirect)},
        {"patcherview_vis", M(codebox_nothing)},
        {"patcherview_invis", M(codebox_nothing)},
        {"newpatcherview", M(codebox_newpatcherview)},
        {"freepatcherview", M(codebox_freepatcherview)},
        {"cancopy_forview", M(codebox_cancopy_forview)},
        {"copy_forview", M(codebox_copy_forview)},
        {"selectall_forview", M(codebox_selectall_forview)},
        {"updatecode", M(codebox_updatecode)},
        {"jsave", M(codebox_jsave)},
        {"wantsunlockedinteraction", M(codebox_wantsunlockedinteraction)},
        {"unlockedinteraction_continuousfocus", M(codebox_continuousfocus)},
        {"notifyzoom", M(codebox_notifyzoom)},
        {"compile", M(codebox_compile)},
        {"setcode", M(codebox_setcode)},
        {"bcut", M(codebox_bcut)},
        {"bcopy", M(codebox_bcopy)},
        {"bpaste", M(codebox_bpaste)},
        {"selectall", M(codebox_selectall)},
        {"bclear", M(codebox_bclear)},
        {"bundo", M(codebox_bundo)},
        {"bredo", M(codebox_bredo)},
        {"menuitem_enable", M(codebox_menuitem_enable)},
        {"repaint", M(codebox_repaint)},
        {"clear_highlights", M(codebox_clear_highlights)},
    };
    // atomtype_cant marks methods with plain C arguments, which a patcher message cannot call.
    for (const Row &r : rows) class_addmethod(c, r.fn, r.name, atomtype_cant, 0);
    // These four take a list of atoms and answer through the result atom, so their signatures
    // differ from the rows above.
    class_addmethod(c, M(codebox_paste), "paste", atomtype_gimmeback, 0);
    class_addmethod(c, M(codebox_clearerrors), "clearerrors", atomtype_gimmeback, 0);
    class_addmethod(c, M(codebox_seterror), "seterror", atomtype_gimmeback, 0);
    class_addmethod(c, M(codebox_highlight_range), "highlight_range", atomtype_gimmeback, 0);

    class_attr_addattr_parse(c, "patching_rect", "default", S("float64"), 0, "0. 0. 200. 200.");
    class_addattr(c,
                  attr_offset_new("syntax", S("symbol"), 0, nullptr, nullptr, offsetof(t_codebox, syntax)));
    class_attr_addattr_parse(c, "syntax", "default", S("symbol"), 0, ".js");
    // margin and insidebar have setters because open editors must follow a change; attributes with
    // null accessors are simply stored.
    class_addattr(c, attr_offset_new("margin", S("int32"), 0, nullptr, M(codebox_set_margin),
                                     offsetof(t_codebox, margin)));
    class_attr_addattr_parse(c, "margin", "default", S("long"), 0, "4");
    class_addattr(c, attr_offset_new("dirty", S("char"), 0, nullptr, nullptr, offsetof(t_codebox, dirty)));
    class_addattr(c, attr_offset_new("insidebar", S("long"), 0, nullptr, M(codebox_set_insidebar),
                                     offsetof(t_codebox, insidebar)));
    class_attr_addattr_parse(c, "insidebar", "default", S("long"), 0, "0");
    class_addattr(
        c, attr_offset_new("drawermode", S("char"), 0, nullptr, nullptr, offsetof(t_codebox, drawermode)));
    class_attr_addattr_parse(c, "drawermode", "invisible", S("long"), 0, "1");
    add_colour(c, "textcolor", offsetof(t_codebox, textcolor), "Text Color", "text_letter");
    add_colour(c, "bgcolor", offsetof(t_codebox, bgcolor), "Background Color", "rect_fill");
    class_attr_addattr_parse(c, "bgcolor", "legacydefault", S("float64"), 0,
                             "0.49019607843137 0.49803921568627 0.51764705882353 1.");
    class_addattr(c, attr_offset_new("fontpanel_isfixedwidth", S("char"), 0, nullptr, nullptr,
                                     offsetof(t_codebox, fontpanel_isfixedwidth)));
    class_attr_addattr_parse(c, "fontpanel_isfixedwidth", "invisible", S("long"), 0, "1");

    // Reuses a dictionary already stored under this name, so entries in it are kept.
    auto *legacy = static_cast<dictionary *>(class_extra_lookup(c, S("legacydefaults")));
    if (!legacy) {
        legacy = dictionary_new();
        class_extra_store(c, S("legacydefaults"), reinterpret_cast<object *>(legacy));
    }
    if (legacy) dictionary_appendsym(legacy, S("bgcolor"), S("bgcolor"));
    class_register(S("box"), c);
    g_class = c;
}

}  // namespace

void codebox_initclass(void)
{
    // make_class runs only when first() is true, so a call that gets false leaves the class alone.
    DeferredMaker making(codebox_initclass);
    if (!making.first()) return;
    make_class();
}

CodeBoxComponent *codebox_component_for_view(object *box, object *view)
{
    // The class name is checked before the cast, so an object of another class gives null instead
    // of being read as a t_codebox.
    if (!alive(box) || object_classname(box) != S("codebox")) return nullptr;
    return component_for(reinterpret_cast<t_codebox *>(box), view);
}

// Stores just the pointer, so a later call replaces the target and null removes it.
void codebox_setcompiletarget(object *box, object *target)
{
    if (alive(box) && object_classname(box) == S("codebox"))
        reinterpret_cast<t_codebox *>(box)->compiletarget = target;
}
