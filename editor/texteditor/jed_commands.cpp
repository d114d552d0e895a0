// The text editor window's commands (offered to the owner first, each with its
// enabler), finding text through the find bar, selecting by characters and by line,
// and the compiler errors shown as annotations.
#include <juce_gui_extra/juce_gui_extra.h>

#include <algorithm>
#include <cstring>

#include "editor/texteditor/jed_internal.h"
#include "editor/texteditor/jedframe.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/clipboard.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

using namespace jed_impl;

namespace {

// Casts a function of whatever signature to the untyped method pointer the class table stores. The
// compiler no longer checks the arguments after this, so each function's parameters must agree
// with what the senders of its message pass.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Every name here gets the same handler and enabler, which tell the commands apart by comparing
// strings. A name added here also needs a branch in perform, or choosing it does nothing, and
// command_enabler answers 1 for a name it has no test for.
const char *const kCommands[] = {
    "cut",      "copy",       "paste", "clr", "selectall", "showinfinder", "openexternaleditor",
    "windsave", "windsaveas", "undo",  "redo", "find",      "findnext",     "findprev"};

bool has_selection(t_jed *x)
{
    return x->editor && !x->editor->getEditor().getHighlightedRegion().isEmpty();
}

// The window decides: it must have the method and answer non-zero. With no living window, or one
// without the method, both "showinfinder" and "openexternaleditor" are disabled.
bool external_editor_enabled(t_jed *x)
{
    return alive(x->window) && zgetfn(x->window, S("externaleditor_enabled")) &&
           object_method(x->window, S("externaleditor_enabled"));
}

void select_range(t_jed *x, int start, int end);

// Selects the match at i and gives the editor the keyboard focus.
void select_match(t_jed *x, int i, int length)
{
    // Leaves the caret at the end of the match, not its start. Both searches count on this to move
    // on from the match already selected.
    select_range(x, i, i + length);
    JedCodeEditorComponent &editor = x->editor->getEditor();
    if (editor.isShowing()) editor.grabKeyboardFocus();
}

// The find bar's text, or empty when there is no bar or no editor.
juce::String find_text(t_jed *x)
{
    // Checking the editor here as well lets both searches use x->editor without a test of their
    // own once the returned text is not empty.
    if (!x->frame || !x->editor || !x->frame->getFindComponent()) return {};
    return x->frame->getFindComponent()->getFindText();
}

// From the caret on, then from the start; case does not matter.
void find_next(t_jed *x)
{
    const juce::String what = find_text(x);
    if (what.isEmpty()) return;
    const juce::String text = x->editor->getDocument().getAllContent();
    const int caret = x->editor->getEditor().getCaretPos().getPosition();
    // With "abcabc" and "abc" sought from 0, the first match ends with the caret at 3, the next
    // search finds the one at 3 and leaves the caret at 6, and the one after that fails from 6 and
    // wraps round to 0.
    int i = text.indexOfIgnoreCase(caret, what);
    if (i < 0) i = text.indexOfIgnoreCase(what);
    if (i >= 0) select_match(x, i, what.length());
}

// The last match before the character ahead of the caret, else the last one of all,
// so that stepping back from a selected match finds the one before it.
void find_prev(t_jed *x)
{
    const juce::String what = find_text(x);
    if (what.isEmpty()) return;
    const juce::String text = x->editor->getDocument().getAllContent();
    const int caret = x->editor->getEditor().getCaretPos().getPosition();
    // With "abcabc" and the match at 3 selected, the caret is at 6, so only "abcab" is searched
    // and the match at 0 is found. From there the caret is at 3, "ab" holds no match, and the
    // search wraps to the one at 3. A caret at 0 or 1 goes straight to the wrap.
    int i = caret > 1 ? text.substring(0, caret - 1).lastIndexOfIgnoreCase(what) : -1;
    if (i < 0) i = text.lastIndexOfIgnoreCase(what);
    if (i >= 0) select_match(x, i, what.length());
}

void show_find(t_jed *x)
{
    if (x->frame) x->frame->setFindVisible(true);
}

void jed_finddone(t_jed *x)
{
    if (x->frame) x->frame->setFindVisible(false);
}

// Bound to the find bar messages this window accepts but does not act on.
void jed_findnothing(t_jed *)
{
}

// The editor's own way of carrying out a command, reached when the owner is absent or declines it.
// The commands handled before the editor test need only the window or the frame; the rest do
// nothing when there is no editor.
void perform(t_jed *x, symbol *name)
{
    const std::string n = name->name;
    if (n == "windsave" || n == "windsaveas") {
        if (alive(x->window)) object_method(x->window, S(n == "windsave" ? "save" : "saveas"));
        return;
    }
    if (n == "showinfinder") {
        if (alive(x->window)) object_method(x->window, S("showinfinder"));
        return;
    }
    // This frees x, so nothing may touch x after the call, here or in command_handler.
    if (n == "openexternaleditor") {
        openexternaleditor(x);
        return;
    }
    if (n == "find") {
        show_find(x);
        return;
    }
    if (!x->editor) return;
    JedCodeEditorComponent &editor = x->editor->getEditor();
    // For "clr", inserting empty text at the caret replaces the selection with nothing, so it
    // deletes without touching the clipboard.
    if (n == "cut")
        editor.cutToClipboard();
    else if (n == "copy")
        editor.copyToClipboard();
    else if (n == "paste")
        editor.handlePaste();
    else if (n == "clr")
        editor.insertTextAtCaret({});
    else if (n == "selectall")
        editor.selectAll();
    else if (n == "undo")
        editor.undo();
    else if (n == "redo")
        editor.redo();
    else if (n == "findnext")
        find_next(x);
    else if (n == "findprev")
        find_prev(x);
}

// Offers the command to the owner and falls back to perform. The owner takes a command only if it
// has a method of that name, the call succeeds and the result is something other than the integer
// 0.
long command_handler(t_jed *x, symbol *name, long argc, atom *argv, atom *result)
{
    atom local;
    if (!result) result = &local;
    // Set before the owner is called, so an owner method that leaves the result alone counts as
    // having declined and the editor acts itself.
    atom_setlong(result, 0);
    if (!name) return 0;
    bool done = false;
    if (alive(x->owner)) {
        object *patcher = nullptr;
        // When the owner sits in a patcher, its method runs inside an event context for the top
        // patcher. The same flag guards the begin and the end so that they stay paired, and the
        // end comes before the early return below.
        const bool context =
            object_obex_lookup(x->owner, S("#P"), &patcher) == RUV_ERR_NONE && alive(patcher);
        if (context) eventcontext_begin(EVENTCONTEXT_CLASS_UI, 0, nullptr, jpatcher_get_toppatcher(patcher));
        if (zgetfn(x->owner, name) &&
            object_method_typed(x->owner, name, argc, argv, result) == RUV_ERR_NONE &&
            !(atom_gettype(result) == atomtype_long && atom_getlong(result) == 0))
            done = true;
        if (context) eventcontext_end();
        // The owner may have freed the editor on its way.
        if (object_isnogood(x)) return 0;
    }
    if (!done) perform(x, name);
    return 0;
}

// Answers non-zero when the command can be used now. A null name compares as the empty string and
// so falls through to the final 1.
long command_enabler(t_jed *x, symbol *name)
{
    const std::string n = name ? name->name : "";
    if (n == "cut" || n == "copy" || n == "clr") return has_selection(x);
    // Patcher data on the clipboard enables paste as well as plain text does.
    if (n == "paste") return (jclipboard_datatypes() & (CLIPBOARD_TEXT | CLIPBOARD_PATCHER)) != 0;
    if (n == "showinfinder" || n == "openexternaleditor") return external_editor_enabled(x);
    if (n == "undo") return x->editor && x->editor->getDocument().getUndoManager().canUndo();
    if (n == "redo") return x->editor && x->editor->getDocument().getUndoManager().canRedo();
    return 1;
}

// The owner's answer counts only if it sets the handled flag through the pointer passed to it. A
// plain 0 without the flag means it has no opinion, and the class's own enabler decides.
long jed_updatecommand(t_jed *x, symbol *command, long *)
{
    if (!command) return 0;
    if (alive(x->owner) && zgetfn(x->owner, S("updatecommand"))) {
        long handled = 0;
        const long answer = (long)(intptr_t)object_method(x->owner, S("updatecommand"), command, &handled);
        if (handled) return answer;
    }
    // The commands this class has (its own and the font panel's); the menus ask about
    // every command of theirs, and those the editor cannot carry out stay disabled.
    return object_commandenabled(x, command);
}

void select_range(t_jed *x, int start, int end)
{
    if (!x->editor) return;
    JedCodeEditorComponent &editor = x->editor->getEditor();
    juce::CodeDocument &doc = x->editor->getDocument();
    // The first move drops the old selection and sets the anchor; the second extends from it. In
    // the other order the range would be lost.
    editor.moveCaretTo(juce::CodeDocument::Position(doc, start), false);
    editor.moveCaretTo(juce::CodeDocument::Position(doc, end), true);
}

// The end is the larger of a and b - a.
void jed_scroll(t_jed *x, long a, long b)
{
    select_range(x, (int)a, (int)std::max(a, b - a));
}

// Takes a line number counted from 1; zero and negative numbers select the first line.
void jed_selectline(t_jed *x, long n)
{
    if (!x->editor) return;
    const int line = n > 0 ? (int)n - 1 : 0;
    JedCodeEditorComponent &editor = x->editor->getEditor();
    juce::CodeDocument &doc = x->editor->getDocument();
    editor.moveCaretTo(juce::CodeDocument::Position(doc, line, 0), false);
    // The position limits the index to the length of the line, so 1000 stands for the end of the
    // line. On a longer line only the first 1000 characters are selected.
    editor.moveCaretTo(juce::CodeDocument::Position(doc, line, 1000), true);
    editor.scrollToKeepCaretOnScreen();
}

// Empties the annotations on screen and the list of dictionaries together, since jed_seterror adds
// to both.
long jed_clearerrors(t_jed *x, symbol *, long, atom *, atom *result)
{
    if (x->editor) x->editor->getContainer().clearAnnotations();
    linklist_clear(x->errors);
    if (result) atom_setlong(result, 0);
    return 0;
}

long jed_seterror(t_jed *x, symbol *, long argc, atom *argv, atom *result)
{
    if (result) atom_setlong(result, 0);
    // Anything but a living dictionary in the first atom is ignored without a message, and the
    // result stays 0.
    if (argc < 1 || !argv || atom_gettype(argv) != atomtype_obj) return 0;
    auto *d = static_cast<dictionary *>(atom_getobj(argv));
    if (!alive(reinterpret_cast<object *>(d)) || object_classname(d) != S("dictionary")) return 0;
    // The list owns what it holds, so it gets a clone and the sender keeps its own dictionary. The
    // clone is listed even when there is no editor to show it in.
    dictionary *copy = dictionary_clone(d);
    if (!copy) return 0;
    if (x->editor) annotation_component_add_annotation_to_editor(&x->editor->getContainer(), copy);
    linklist_append(x->errors, copy);
    return 0;
}

}  // namespace

namespace jed_impl {

// Called while the class is being built. The "gimmeback" entries take a symbol, an atom list and a
// result atom; the "cant" entries take plain C arguments, so their senders must match the
// function's parameters exactly.
void add_commands(ruvclass *c)
{
    for (const char *command : kCommands)
        class_addcommand(c, M(command_handler), M(command_enabler), nullptr, command);
    class_addmethod(c, M(jed_updatecommand), "updatecommand", atomtype_cant, 0);
    class_addmethod(c, M(jed_scroll), "scroll", atomtype_cant, 0);
    class_addmethod(c, M(jed_selectline), "selectline", atomtype_cant, 0);
    class_addmethod(c, M(jed_clearerrors), "clearerrors", atomtype_gimmeback, 0);
    class_addmethod(c, M(jed_seterror), "seterror", atomtype_gimmeback, 0);
    // The next button and the return key in the find bar both run the search the "findnext"
    // command uses.
    class_addmethod(c, M(find_next), "findnextclicked", atomtype_cant, 0);
    class_addmethod(c, M(find_next), "findreturnkeypressed", atomtype_cant, 0);
    class_addmethod(c, M(find_prev), "findprevclicked", atomtype_cant, 0);
    class_addmethod(c, M(jed_finddone), "finddoneclicked", atomtype_cant, 0);
    for (const char *quiet : {"findselectallclicked", "findtextchanged", "findresults1clicked", "findresults2clicked"})
        class_addmethod(c, M(jed_findnothing), quiet, atomtype_cant, 0);
}

}  // namespace jed_impl
