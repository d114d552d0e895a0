// Keys on a canvas: the editing keys of an unlocked canvas (nudging, moving the
// selection between boxes and along cords, deleting, single-key commands placed at
// the mouse), the view's key delegate, and the kernel's key-down and key-up events,
// each key-down matched by exactly one key-up.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "graphics/jgraphics/jmouse_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/view/canvas_settings.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/components/inspector_button.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "patcher/view/patchline_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jmenu.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_geometry.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/msgdebug.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/parameter_map.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

namespace {

using K = juce::KeyPress;

// Takes a key press through a fixed chain: parameter mapping, a pending cord, the editing keys,
// the view's key delegate, then the kernel's key-down event. Steps on the way can run code that
// deletes the canvas, so a SafePointer is tested before going on. The list kept here is shared by
// all canvases: a press sent at the end of the chain is entered in it, and its key-up follows when
// the key is found released or is pressed anew. Some command-key presses return early and are
// neither recorded nor sent.
std::vector<juce::KeyPress> &keys_down()
{
    static std::vector<juce::KeyPress> keys;
    return keys;
}

bool is_arrow(int code)
{
    return code == K::upKey || code == K::downKey || code == K::leftKey || code == K::rightKey;
}

// A message being traced holds the kernel where it stopped: keys must not start new
// sends then.
bool inside_traced_message()
{
    return msg_debug_canstep() != 0;
}

// The kernel's values of a press: character, key code, modifiers and the character
// the key gives without modifiers.
struct KernelKey {
    long character, code, modifiers, independent;
};

KernelKey kernel_key(const juce::KeyPress &key, bool autoRepeat)
{
    KernelKey k{};
    k.character = ruv_character_from_juce_keypress(key);
    k.code = ruv_keycode_from_juce_keycode(key.getKeyCode());
    k.modifiers = ruv_modifiers_from_juce_modifier_keys(key.getModifiers(), 0) | (autoRepeat ? 512 : 0);
    // A code from 32 to 126 is used as it is: code 49 with character 33 gives 49. Outside that
    // range the character stands in.
    k.independent = k.code >= 32 && k.code < 127 ? k.code : k.character;
    return k;
}

void send_keyup(const juce::KeyPress &key)
{
    const KernelKey k = kernel_key(key, false);
    ruv_unicodekeyup(k.character, k.code, k.modifiers, k.independent);
}

// Cords into a box's inlets (inlets true) or out of its outlets.
std::vector<object *> lines_of(object *patcher, object *box, bool inlets)
{
    std::vector<object *> found;
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l))
        if ((inlets ? jpatchline_get_box2(l) : jpatchline_get_box1(l)) == box) found.push_back(l);
    return found;
}

std::vector<atom> as_atoms(const std::vector<object *> &objects)
{
    std::vector<atom> a(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) atom_setobj(&a[i], objects[i]);
    return a;
}

void sort_lines(object *patcher, std::vector<object *> &lines)
{
    if (lines.size() < 2) return;
    std::vector<atom> a = as_atoms(lines);
    jpatcher_sortlines(reinterpret_cast<jpatcher *>(patcher), static_cast<long>(a.size()), a.data());
    for (size_t i = 0; i < a.size(); ++i) lines[i] = static_cast<object *>(atom_getobj(&a[i]));
}

// The kinds of key command a view runs: any other kind named by a "definecommand"
// line is ignored, since the kind is called as a view method with the line's atoms.
bool is_key_command_kind(symbol *kind)
{
    static symbol *const kinds[] = {gensym("insertobj"), gensym("zoomkey"), gensym("keycommandmenu")};
    return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}

// The key-command entry the application has for the character, or null.
const atom *lookup_key_command(juce::juce_wchar character)
{
    object *app = static_cast<object *>(gensym("ruv")->thing);
    if (!app || object_isnogood(app) || !zgetfn(app, gensym("lookupcommand"))) return nullptr;
    auto lookup = [&](juce::juce_wchar c) -> const atom * {
        // Eight zeroed bytes leave room for the longest UTF-8 character, four bytes, and its
        // terminator.
        char text[8] = {0};
        juce::CharPointer_UTF8(text).write(c);
        atom av[2], rv{};
        atom_setsym(av, gensym("patcher"));
        atom_setsym(av + 1, gensym(text));
        object_method_typed(app, gensym("lookupcommand"), 2, av, &rv);
        if (rv.type != atomtype_obj || !rv.value.v_obj) return nullptr;
        // The object returned is read as an array of atoms: element 0 is the number of arguments,
        // element 2 the kind of command, and the arguments start at element 3.
        const auto *entry = static_cast<const atom *>(rv.value.v_obj);
        if (entry[2].type != atomtype_sym || entry[2].value.v_sym == gensym("")) return nullptr;
        return entry;
    };
    if (const atom *e = lookup(character)) return e;
    // The exact character is tried first, so 'N' and 'n' can have different commands; only when
    // 'N' has no entry does that of 'n' serve. A character without another case is not looked up
    // twice.
    const juce::juce_wchar other = juce::CharacterFunctions::isUpperCase(character)
                                       ? juce::CharacterFunctions::toLowerCase(character)
                                       : juce::CharacterFunctions::toUpperCase(character);
    return other != character ? lookup(other) : nullptr;
}

}  // namespace

bool PatcherContentComponent::keyPressed(const juce::KeyPress &key)
{
    return owner_.keyPressedFromContentComponent(key);
}

bool PatcherContentComponent::keyStateChanged(bool isKeyDown)
{
    return owner_.keyStateChangedFromContentComponent(isKeyDown);
}

const std::vector<juce::KeyPress> &PatcherComponent::getCurrentKeysDown()
{
    return keys_down();
}

// The selection must not be empty, as its front is taken unchecked. The canvas may be gone after
// beginEdit, so the selection is cleared only if it survived; when no edit begins, the selection
// stands.
bool PatcherComponent::beginEditOfSelectedBox(const juce::KeyPress &key)
{
    auto *box = dynamic_cast<BoxComponent *>(boxSelection_.items().front());
    if (!box) return false;
    juce::Component::SafePointer<PatcherComponent> alive(this);
    if (!box->beginEdit(&key)) return false;
    if (alive) boxSelection_.deselectAll();
    return true;
}

bool PatcherComponent::keyPressedFromContentComponent(const juce::KeyPress &key)
{
    patcherview *v = patcherview_cast(view_);
    if (!v || v->freeing) return false;
    const int code = key.getKeyCode();
    const juce::ModifierKeys mods = key.getModifiers();
    // The platform's command key is Ctrl here.
    const bool cmd = mods.isCtrlDown();
    const bool alt = mods.isAltDown();
    // The toolkit gives no repeat flag: a key already down that is still held repeats.
    const bool autoRepeat = K::isKeyCurrentlyDown(code) &&
                            std::any_of(keys_down().begin(), keys_down().end(),
                                        [code](const juce::KeyPress &k) { return k.getKeyCode() == code; });

    if (v->mappingmode) {
        if (cmd) return false;
        // Escape ends learning; every other key is a source to learn or to drive.
        if (code == K::escapeKey && !mods.isAnyModifierKeyDown()) {
            parameter_map_mappingenabled(v->patcher, nullptr, 0);
            return true;
        }
        // Repeats are passed on here with their flag, unlike further down, where a held key sends
        // just one key-down.
        const KernelKey k = kernel_key(key, autoRepeat);
        ruv_unicodekeydown_flags(k.character, k.code, k.modifiers, k.independent, 1);
        return true;
    }

    bool handled = false;
    const bool gesture = gestureActive_ || gesture_.moving || gesture_.sizing;
    const juce::juce_wchar lower = juce::CharacterFunctions::toLowerCase(key.getTextCharacter());
    // While a cord is pending only Escape does anything: it drops the cord.
    if (hasPendingLines() && (code == K::escapeKey || (lower != 'h' && lower != 'z'))) {
        // 'h' and 'z' skip this branch and can still run as key commands; other keys are
        // swallowed. Being handled does not keep a key from the kernel's key-down further on.
        if (code == K::escapeKey) abandonPendingLine(true);
        handled = true;
    }
    const bool editable = !handled && !v->locked && (!gesture || lower == 'h' || lower == 'z');
    juce::Component::SafePointer<PatcherComponent> alive(this);

    if (editable) {
        if (cmd) {
            // This return also passes by the key delegate and the kernel, so the press is not
            // recorded and gets no key-up.
            if (!is_arrow(code)) return false;  // the menu bar's shortcuts take it
            // The search starts at the first selected box, or at the patcher's first object when
            // no box is selected. Its direction is 1 for up, 2 for down, 3 for left and 4 for
            // right.
            object *from = nullptr;
            if (!boxSelection_.items().empty())
                from = boxSelection_.items().front()->getObject();
            else
                from = jpatcher_get_firstobject(patcher_);
            const long direction = code == K::upKey ? 1 : code == K::downKey ? 2 : code == K::leftKey ? 3 : 4;
            object *next = nullptr;
            if (from)
                jpatcher_findnextbox(reinterpret_cast<jpatcher *>(patcher_), view_, from, direction, 0,
                                     nullptr, &next);
            if (!next) return false;
            deselectAll();
            if (BoxComponent *bc = boxComponentFromBox(next)) boxSelection_.select(bc);
            scrollSelectedObjectsIntoView(true);
            handled = true;
        } else if (alt && is_arrow(code) && !getPresentation() &&
                   (boxSelection_.size() == 1 || lineSelection_.size() == 1)) {
            if (boxSelection_.size() == 1) {
                object *box = boxSelection_.items().front()->getObject();
                // Up goes to the first cord entering the box, Down to the first one leaving it.
                // With no such cord, or for Left and Right, the selection stays, but the key still
                // counts as handled.
                if (code == K::upKey || code == K::downKey) {
                    std::vector<object *> lines = lines_of(patcher_, box, code == K::upKey);
                    sort_lines(patcher_, lines);
                    if (!lines.empty())
                        if (PatchlineComponent *lc = lineComponentFromLine(lines.front())) {
                            deselectAll();
                            lineSelection_.select(lc);
                        }
                }
            } else {
                object *line = lineSelection_.items().front()->getObject();
                object *source = jpatchline_get_box1(line), *destination = jpatchline_get_box2(line);
                if (code == K::upKey || code == K::downKey) {
                    if (BoxComponent *bc = boxComponentFromBox(code == K::upKey ? source : destination)) {
                        deselectAll();
                        boxSelection_.select(bc);
                    }
                } else {
                    // Left and Right step through the cords that share the source box or the
                    // destination box. The current cord is in both sets, as is any other between
                    // the same two boxes, so duplicates are left out before sorting.
                    std::vector<object *> lines = lines_of(patcher_, source, false);
                    for (object *l : lines_of(patcher_, destination, true))
                        if (std::find(lines.begin(), lines.end(), l) == lines.end()) lines.push_back(l);
                    sort_lines(patcher_, lines);
                    const auto at = std::find(lines.begin(), lines.end(), line);
                    if (at != lines.end()) {
                        // There is no wrapping round: of 3 cords, Left at index 0 gives -1 and
                        // Right at index 2 gives 3, and both leave the selection as it is.
                        const long i = static_cast<long>(at - lines.begin()) + (code == K::leftKey ? -1 : 1);
                        if (i >= 0 && i < static_cast<long>(lines.size()))
                            if (PatchlineComponent *lc =
                                    lineComponentFromLine(lines[static_cast<size_t>(i)])) {
                                lineSelection_.deselectAll();
                                lineSelection_.select(lc);
                            }
                    }
                }
            }
            handled = true;
        } else if (code == K::tabKey) {
            deselectAll();
            grabKeyboardFocus();
            handled = true;
        } else if (is_arrow(code) && boxSelection_.size() > 0 && !gesture_.moving) {
            // Shift inverts grid snapping for the step: with snapping on and a grid of 15 an arrow
            // moves by 15, with Shift by 1. Writing the test as !(gx > 0) catches NaN as well as
            // zero and negative sizes, and the step falls back to 1.
            double gx = 1, gy = 1;
            const bool shift = mods.isShiftDown();
            if ((v->gridsnap && !shift) || (!v->gridsnap && shift)) {
                jpatcher_get_gridsize(patcher_, &gx, &gy);
                if (!(gx > 0) || !std::isfinite(gx)) gx = 1;
                if (!(gy > 0) || !std::isfinite(gy)) gy = 1;
            }
            const double dx = code == K::leftKey ? -gx : code == K::rightKey ? gx : 0;
            const double dy = code == K::upKey ? -gy : code == K::downKey ? gy : 0;
            gesture_.currentMods = {};
            beginMoveSelectedBoxes(false);
            moveBoxes(dx, dy);
            if (alive) endMoveBoxes();
            handled = true;
        } else if ((code == K::backspaceKey || code == K::deleteKey) &&
                   (boxSelection_.size() > 0 || lineSelection_.size() > 0 || gesture_.moving)) {
            // The key is swallowed even when a traced message holds the deletion back.
            if (!inside_traced_message()) deleteSelection();
            // beginEditOfSelectedBox stands last in the condition because it acts: it runs only
            // when the rest holds, and if it declines, the branches below are still tried. As this
            // comes before the key commands, a typed character goes to the selected box first.
            handled = true;
        } else if (boxSelection_.size() == 1 && lineSelection_.size() == 0 && code != K::escapeKey && !alt &&
                   (g_ruv_autoboxedit_patching || code == K::returnKey) && !inside_traced_message() &&
                   beginEditOfSelectedBox(key)) {
            handled = true;
        } else if (code == K::escapeKey && inspectorButton_) {
            removeInspectorButton();
            handled = true;
        } else if (!autoRepeat && !alt && key.getTextCharacter() > ' ') {
            if (const atom *entry = lookup_key_command(key.getTextCharacter())) {
                symbol *kind = atom_getsym(entry + 2);
                symbol *name_space = reinterpret_cast<jpatcher *>(patcher_)->classnamespace;
                // An entry of kind "nothing", or one disabled for this patcher's namespace, leaves
                // the key unhandled, so the delegate can still get it.
                if (kind != gensym("nothing") &&
                    interface_keycommand_enabled(reinterpret_cast<object *>(const_cast<atom *>(entry)),
                                                 name_space)) {
                    // A kind the view does not run is passed over, yet the key counts as handled.
                    if (is_key_command_kind(kind) && zgetfn(view_, kind)) {
                        double x = 0, y = 0;
                        const juce::Point<int> mouse = juce::Desktop::getMousePosition();
                        screenToCanvas(mouse.x, mouse.y, x, y);
                        // Rounds to the nearest grid point: with a grid of 15, x = 37 becomes 30
                        // and y = 38 becomes 45. An unusable grid size leaves that coordinate as
                        // it is.
                        if (v->gridsnap) {
                            double gx = 0, gy = 0;
                            jpatcher_get_gridsize(patcher_, &gx, &gy);
                            if (gx > 0 && std::isfinite(gx)) x = std::round(x / gx) * gx;
                            if (gy > 0 && std::isfinite(gy)) y = std::round(y / gy) * gy;
                        }
                        // A negative count is taken as 0. With n = 2 the arguments are elements 3
                        // and 4 of the entry, and the place follows them in args, x at index 2 and
                        // y at index 3.
                        const long n = std::max(0L, static_cast<long>(atom_getlong(entry)));
                        std::vector<atom> args(entry + 3, entry + 3 + n);
                        args.resize(args.size() + 2);
                        atom_setfloat(&args[args.size() - 2], x);
                        atom_setfloat(&args[args.size() - 1], y);
                        object_method_typed(view_, kind, static_cast<long>(args.size()), args.data(),
                                            nullptr);
                    }
                    handled = true;
                }
            }
        }
    }
    if (!alive) return handled;

    if (!handled && v->keydelegate && !object_isnogood(v->keydelegate))
        handled = sendKeyMessageToObject(v->keydelegate, key, gensym("key"));
    if (!alive) return handled;

    if (!inside_traced_message()) {
        auto &keys = keys_down();
        bool repeatEnds = false;
        for (size_t i = keys.size(); i-- > 0;) {
            if (keys[i].getKeyCode() != code) continue;
            if (autoRepeat) {
                repeatEnds = true;
            } else {
                // This entry is left from an earlier press, so its key-up is sent now, ahead of
                // the new key-down. Copying and erasing it first keeps the list right if the
                // key-up leads back into this code.
                const juce::KeyPress old = keys[i];
                keys.erase(keys.begin() + static_cast<long>(i));
                send_keyup(old);
            }
            break;
        }
        // Only a canvas with no other canvas around it records the press and sends the key-down.
        if (!repeatEnds && !findParentComponentOfClass<PatcherComponent>()) {
            const KernelKey k = kernel_key(key, false);
            // Recorded before it is sent, so that code run by the key-down already finds the key
            // in getCurrentKeysDown.
            keys.push_back(key);
            ruv_unicodekeydown(k.character, k.code, k.modifiers, k.independent);
        }
    }

    if (handled) return true;
    // An Escape not handled so far is offered to the view, but the result is false either way.
    if (code == K::escapeKey && alive && zgetfn(view_, gensym("finddoneclicked")))
        object_method(view_, gensym("finddoneclicked"));
    return false;
}

bool PatcherComponent::keyStateChangedFromContentComponent(bool)
{
    auto &keys = keys_down();
    // Goes backwards because entries are erased on the way; the size test inside covers key-up
    // handlers that shorten the list further.
    for (size_t i = keys.size(); i-- > 0;) {
        if (i >= keys.size()) continue;
        const juce::KeyPress key = keys[i];
        // The second test goes by key code alone, so a key still held after its modifiers changed
        // stays in the list; isCurrentlyDown compares the modifiers too.
        if (key.isCurrentlyDown() || K::isKeyCurrentlyDown(key.getKeyCode())) continue;
        keys.erase(keys.begin() + static_cast<long>(i));
        send_keyup(key);
        patcherview *v = patcherview_cast(view_);
        if (v && v->keydelegate && !object_isnogood(v->keydelegate))
            sendKeyMessageToObject(v->keydelegate, key, gensym("keyup"));
    }
    return false;
}
