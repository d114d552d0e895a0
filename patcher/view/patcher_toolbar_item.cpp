// Toolbar buttons: what an item of a toolbar definition turns into (a command, a menu
// or a control), its icon recoloured for the theme and the window state, clicks,
// press-and-hold menus, and the caption bubbles shown in place of tooltips.
#include "patcher/view/patcher_toolbar_item.h"

#include <string>

#include "graphics/jgraphics/jcolor_juce.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "patcher/view/patcher_toolbar.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jcommand.h"
#include "ruv/jdrag.h"
#include "ruv/jmenu.h"
#include "ruv/jmenu_enumerate.h"
#include "ruv/jpopupmenu.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Turns one item of a toolbar definition into a working button and draws the caption bubble that
// appears beside it. The item's name decides its kind once, at construction; painting, captions,
// sizes and clicks then follow from the command, menu or control that was found. Clicks and long
// presses act on the frame's active view and can destroy the button while they run, so code after
// them checks a safe pointer first. A bubble belongs to its container's caption pointer, while the
// toolbar's last exit time, shared by its buttons, decides how fast the next bubble opens.
symbol *S(const char *s)
{
    return gensym(s);
}

// A null symbol and a symbol with an empty name count as the same thing here, so callers can test
// an optional name once.
bool empty(symbol *s)
{
    return !s || !*s->name;
}

juce::String text_of(symbol *s)
{
    return empty(s) ? juce::String() : juce::String::fromUTF8(s->name);
}

// Icon files past this size are not read.
constexpr juce::int64 kMaxIconBytes = 4 * 1024 * 1024;

}  // namespace

// ---- captions ------------------------------------------------------------------------

ToolbarCaptionContainer::~ToolbarCaptionContainer()
{
    delete caption;
    caption = nullptr;
}

// Clearing the pointer makes repeated calls harmless, which matters because clicks, exits,
// visibility changes and the destructor can all come here for the same bubble.
void ToolbarCaptionContainer::hideCaption()
{
    delete caption;
    caption = nullptr;
}

// Places the bubble outside the button, on the side facing the canvas, then shifts it to stay
// inside the limit. For a top toolbar, a button centred at x 100 and a bubble 80 wide give x 60;
// if the limit ends at 120, the bubble would reach 140 and is moved to x 40. Both rectangles must
// be in screen coordinates, since the bubble becomes a desktop window of its own.
ToolbarCaptionComponent::ToolbarCaptionComponent(ToolbarCaptionContainer *container, const juce::String &text,
                                                 juce::Rectangle<int> anchorBounds, int position,
                                                 juce::Rectangle<int> limitBounds, juce::Colour textColour,
                                                 juce::Colour backgroundColour, bool drawSideLines)
    : container_(container),
      text_(text),
      font_(juce::Font(12.0f, juce::Font::bold)),
      anchorBounds_(anchorBounds),
      position_(position),
      textColour_(textColour),
      backgroundColour_(backgroundColour),
      drawSideLines_(drawSideLines)
{
    setAlwaysOnTop(true);
    // The bubble must not catch the mouse, or it would disturb the hover state of the button it
    // describes.
    setInterceptsMouseClicks(false, false);
    setWantsKeyboardFocus(false);
    const int width = widthFor(text), a_cx = anchorBounds.getCentreX();
    juce::Rectangle<int> r;
    switch (position) {
        case PatcherToolbarComponent::top:
            r = {a_cx - width / 2, anchorBounds.getBottom(), width, kHeight};
            break;
        case PatcherToolbarComponent::left:
            r = {anchorBounds.getRight(), anchorBounds.getY() + (anchorBounds.getHeight() - kHeight) / 2,
                 width, kHeight};
            break;
        case PatcherToolbarComponent::right:
            r = {anchorBounds.getX() - width, anchorBounds.getY() + (anchorBounds.getHeight() - kHeight) / 2,
                 width, kHeight};
            break;
        default:
            r = {a_cx - width / 2, anchorBounds.getY() - kHeight, width, kHeight};
            break;
    }
    if (!limitBounds.contains(r)) {
        if (r.getX() < limitBounds.getX())
            r.setX(limitBounds.getX());
        else if (r.getRight() > limitBounds.getRight())
            r.setX(limitBounds.getRight() - r.getWidth());
        if (r.getY() < limitBounds.getY())
            r.setY(limitBounds.getY());
        else if (r.getBottom() > limitBounds.getBottom())
            r.setY(limitBounds.getBottom() - r.getHeight());
    }
    setBounds(r);
}

ToolbarCaptionComponent::~ToolbarCaptionComponent()
{
    stopTimer();
    setVisible(false);
    if (isOnDesktop()) removeFromDesktop();
}

// kPadding covers both sides of the text; paint uses 7 pixels of it as the left inset, so the two
// have to be changed together.
int ToolbarCaptionComponent::widthFor(const juce::String &text) const
{
    return juce::roundToInt(font_.getStringWidthFloat(text)) + kPadding;
}

void ToolbarCaptionComponent::appear()
{
    if (!isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks |
                     juce::ComponentPeer::windowIgnoresKeyPresses);
    setVisible(true);
}

// The timer has two jobs. Started at 500 ms it delays the first appearance; once the bubble is
// visible it runs every 250 ms to check whether the mouse is still on the button.
void ToolbarCaptionComponent::show(bool immediately)
{
    if (immediately) {
        appear();
        startTimer(250);
    } else {
        startTimer(500);
    }
}

void ToolbarCaptionComponent::timerCallback()
{
    // An invisible bubble means this tick ends the opening delay, so it only shows itself and
    // switches to the faster polling.
    if (!isVisible()) {
        appear();
        startTimer(250);
        return;
    }
    // Polling the real mouse position closes the bubble even if the button never receives an exit
    // event.
    if (anchorBounds_.contains(juce::Desktop::getMousePosition())) return;
    stopTimer();
    // Either branch deletes this object, so nothing may touch a member afterwards. Going through
    // the container also clears its pointer; a bubble the container no longer points to has to
    // delete itself.
    if (container_ && container_->caption == this)
        container_->hideCaption();
    else
        delete this;
}

// Resizes around the edge that touches the toolbar, so a new text doesn't make the bubble drift.
// With the old bubble at x 100 and 60 wide and a new width of 80, a right toolbar keeps the right
// edge at 160 and gives x 80, a top or bottom one keeps the centre at 130 and gives x 90, and a
// left one stays at x 100.
void ToolbarCaptionComponent::setText(const juce::String &text)
{
    if (text == text_) return;
    text_ = text;
    const juce::Rectangle<int> old = getBounds();
    juce::Rectangle<int> r = old.withWidth(widthFor(text));
    if (position_ == PatcherToolbarComponent::right)
        r.setX(old.getRight() - r.getWidth());
    else if (position_ != PatcherToolbarComponent::left)
        r.setX(old.getCentreX() - r.getWidth() / 2);
    setBounds(r);
    repaint();
}

void ToolbarCaptionComponent::paint(juce::Graphics &g)
{
    g.fillAll(backgroundColour_);
    g.setColour(textColour_);
    g.setFont(font_);
    g.drawText(text_, 7, 0, getWidth() - 7, getHeight(), juce::Justification::centredLeft, false);
    if (drawSideLines_) {
        g.setColour(juce::Colours::white);
        g.fillRect(0, 0, 1, getHeight());
        g.fillRect(getWidth() - 1, 0, 1, getHeight());
    }
}

// ---- items -----------------------------------------------------------------------------

std::unique_ptr<juce::Drawable> PatcherToolbarItemComponent::createDrawableForIcon(symbol *name)
{
    if (empty(name)) return nullptr;
    char found[MAX_PATH_CHARS];
    // The search gets a writable copy, because the symbol's own name is shared and must not be
    // altered.
    juce::String(name->name).copyToUTF8(found, sizeof(found));
    short path = 0;
    long type = 0;
    if (locatefile_extended(found, &path, &type, nullptr, 0) != 0) return nullptr;
    char absolute[MAX_PATH_CHARS];
    if (path_toabsolutesystempath(path, found, absolute) != 0) return nullptr;
    const juce::File file(juce::String::fromUTF8(absolute));
    if (!file.existsAsFile() || file.getSize() > kMaxIconBytes) return nullptr;
    return juce::Drawable::createFromImageFile(file);
}

// A command by the item's name wins over a menu, and a menu over a control. An item without a name
// gets none of them and stays blank.
PatcherToolbarItemComponent::PatcherToolbarItemComponent(PatcherToolbarComponent *toolbar, int itemId,
                                                         t_jtoolbaritem *item)
    : juce::ToolbarItemComponent(itemId, "", true), item_(item), toolbar_(toolbar)
{
    symbol *name = item ? item->name : nullptr;
    if (name && (command_ = jcommand_lookup(name))) {
        icon_ = createDrawableForIcon(jcommand_geticon(command_));
        downIcon_ = createDrawableForIcon(jcommand_getdownicon(command_));
        hideCaptionOnClick_ = (jcommand_getflags(command_) & JCOMMAND_FLAG_TOOLBAR_STATE) != 0;
        if (jcommand_getflags(command_) & JCOMMAND_FLAG_TOOLBAR_GLOW)
            glow_ = std::make_unique<juce::GlowEffect>();
    } else if (name && item->menu) {
        icon_ = createDrawableForIcon(item->menu->icon);
        downIcon_ = createDrawableForIcon(item->menu->downicon);
        // A menu with no default action opens as soon as the mouse goes down. One with a default
        // action keeps the normal click on release, which leaves time for the press-and-hold timer
        // started in mouseDown.
        if (!(item->menu->flags & JMENU_FLAG_TOOLBAR_DEFAULT)) setTriggeredOnMouseDown(true);
        hideCaptionOnClick_ = true;
    } else if (name && item->control) {
        buildControl(item->control);
    }
    // paintButtonArea draws nothing until this is set.
    ready_ = 1;
}

// Each step may fail and simply end the setup. control_ is set first, so even a control whose
// class is not found still takes up the length its definition asks for in getToolbarItemSizes.
void PatcherToolbarItemComponent::buildControl(t_jcontrol *control)
{
    control_ = control;
    if (empty(control->classname) || !class_findbyname(S("nobox"), control->classname)) return;
    atom av[2];
    // The new object receives this button first and its definition second; the order is part of
    // the contract with control classes.
    atom_setobj(av, this);
    atom_setobj(av + 1, control);
    controlObject_ = static_cast<object *>(object_new_typed(S("nobox"), control->classname, 2, av));
    if (!controlObject_) return;
    juce::Component *made = nullptr;
    if (zgetfn(controlObject_, S("createcomponent")))
        object_method(controlObject_, S("createcomponent"), &made);
    if (!made) return;
    // The component came back through a raw pointer and is owned by this button from here on.
    controlComponent_.reset(made);
    addAndMakeVisible(made);
}

PatcherToolbarItemComponent::~PatcherToolbarItemComponent()
{
    stopTimer();
    hideCaption();
    // The component goes before the object that created it, so it can't outlive its maker.
    controlComponent_.reset();
    if (controlObject_) object_free(controlObject_);
}

object *PatcherToolbarItemComponent::getActivePatcherview() const
{
    return toolbar_ && toolbar_->getFrame() ? toolbar_->getFrame()->getActivePatcherview() : nullptr;
}

int64_t PatcherToolbarItemComponent::flags() const
{
    return command_ ? jcommand_getflags(command_) : 0;
}

// A menu button borrows its default command, so the small triangle is decided by a command's flags
// for both kinds of button. Null means no triangle.
t_jcommand *PatcherToolbarItemComponent::triangleCommand() const
{
    if (command_) return command_;
    if (item_ && item_->menu && !empty(item_->menu->defaultcommand))
        return jcommand_lookup(item_->menu->defaultcommand);
    return nullptr;
}

// The toggle changes without a notification, so showing a command's state can't set off the action
// itself. Any nonzero state counts as on. The name hides juce::Button::setState, which is why
// mouseUp calls that one by its qualified name.
void PatcherToolbarItemComponent::setState(long s)
{
    state_ = s;
    setToggleState(s != 0, juce::dontSendNotification);
}

juce::String PatcherToolbarItemComponent::getCaption() const
{
    if (!item_) return {};
    juce::String base;
    symbol *keyed = nullptr;
    const bool on = getToggleState();
    if (command_) {
        symbol *down = jcommand_getdowncaption(command_), *up = jcommand_getcaption(command_);
        // The down caption is used only when the button is on and has one; otherwise the normal
        // caption, then the label.
        base = text_of(on && !empty(down) ? down : up);
        if (base.isEmpty()) base = text_of(jcommand_getlabel(command_));
        keyed = jcommand_getmessage(command_);
    } else if (item_->menu) {
        t_jmenu *m = item_->menu;
        base = text_of(on && !empty(m->downcaption) ? m->downcaption : m->caption);
        if (base.isEmpty()) base = text_of(m->label);
        keyed = m->defaultcommand;
    } else if (item_->control) {
        base = text_of(item_->control->label);
    }
    if (base.isEmpty()) return {};
    // The shortcut is looked up by the command's message, or by a menu's default command; controls
    // have none. A caption Zoom with key Z becomes Zoom, two spaces, then Z in brackets with a
    // thin space on each side.
    if (symbol *key = empty(keyed) ? nullptr : interface_lookupinsertobj(keyed); !empty(key)) {
        const juce::String thin = juce::String::charToString(static_cast<juce::juce_wchar>(0x2009));
        base << "  (" << thin << juce::String::fromUTF8(key->name) << thin << ")";
    }
    return base;
}

juce::String PatcherToolbarItemComponent::getTooltip()
{
    // The caption bubble takes the tooltip's place.
    return {};
}

// Works only on a bubble that is already open. The view's caption owner may supply a text for the
// item's name and toggle state; an empty answer, or no owner, falls back to the button's own
// caption.
void PatcherToolbarItemComponent::updateCaption(t_jtoolbaritem *item, object *view)
{
    if (!caption) return;
    juce::String text;
    object *owner = view ? static_cast<object *>(object_attr_getobj(view, S("captionowner"))) : nullptr;
    if (owner && item && zgetfn(owner, S("caption"))) {
        symbol *answer = nullptr;
        object_method(owner, S("caption"), item->name, (void *)(intptr_t)(getToggleState() ? 1 : 0), &answer);
        text = text_of(answer);
    }
    if (text.isEmpty()) text = getCaption();
    caption->setText(text);
}

juce::Rectangle<float> PatcherToolbarItemComponent::getContentCenterArea(float w, float h) const
{
    // Zero stands for the button's own size, so painting can pass the area it was given while hit
    // tests pass 0, 0.
    if (w == 0) w = static_cast<float>(getWidth());
    if (h == 0) h = static_cast<float>(getHeight());
    return {(w - iconSize_) * 0.5f, (h - iconSize_) * 0.5f, iconSize_, iconSize_};
}

bool PatcherToolbarItemComponent::getToolbarItemSizes(int, bool, int &preferred, int &minimum, int &maximum)
{
    if (control_) {
        preferred = maximum = static_cast<int>(control_->length);
        minimum = static_cast<int>(control_->minlength);
    } else {
        preferred = getItemId() == 1 ? 34 : 29;
        minimum = 27;
        maximum = 37;
    }
    object *view = getActivePatcherview();
    if (!view || !item_) return true;
    // The view decides whether the item is shown: returning false makes the JUCE toolbar leave it
    // out of the layout. With no view or no item there is nobody to ask, and the item stays.
    return (long)(intptr_t)object_method(view, S("toolbarcommandvisible"), item_->name,
                                         (void *)(intptr_t)1) != 0;
}

// The incoming colour is the fallback for the theme colour, and the theme colour in turn is the
// fallback for the command's own named colour, which comes as an on and off pair.
void PatcherToolbarItemComponent::getTransformColor(juce::Colour &c, bool on) const
{
    symbol *named = command_ ? jcommand_getcolor(command_) : nullptr;
    c = jcolor_juce(on ? "toolbar_enabled_on" : "toolbar_enabled_off", c);
    if (empty(named)) return;
    juce::Colour first = c, second = c;
    if (!jcolor_getjucecolors(named, first, second)) return;
    c = on ? first : second;
}

void PatcherToolbarItemComponent::paintButtonArea(juce::Graphics &g, int w, int h, bool, bool)
{
    if (!ready_ || !icon_) return;
    const bool on = getToggleState();
    juce::Drawable *drawable = icon_.get();
    bool onColour = false;
    // The on state is shown once: by the down icon if there is one, otherwise by the on colour.
    // onColour stays false when the down icon is used, so that icon is tinted with the off colour.
    if (on && downIcon_)
        drawable = downIcon_.get();
    else if (on)
        onColour = true;
    const bool active = toolbar_ && toolbar_->isWindowActive();
    const juce::Colour background = jcolor_juce(
        active ? "toolbar_background_active" : "toolbar_background_inactive", juce::Colours::white);
    juce::Colour colour = juce::Colours::black;
    if (isEnabled())
        getTransformColor(colour, onColour);
    else
        colour = jcolor_juce(active ? "toolbar_disabled_active" : "toolbar_disabled_inactive",
                             juce::Colours::grey);
    // Black and white in the icon file are placeholders for the foreground and the background.
    // Recolouring changes a drawable for good, so it is done on a copy and the loaded icon stays
    // reusable for the next theme or state.
    std::unique_ptr<juce::Drawable> copy = drawable->createCopy();
    copy->replaceColour(juce::Colours::black, colour);
    copy->replaceColour(juce::Colours::white, background);
    const juce::Rectangle<float> square = getContentCenterArea(static_cast<float>(w), static_cast<float>(h));
    if (isEnabled() && onColour && glow_) {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        // The glow is computed in physical pixels to stay sharp: a button 34 wide at scale 2 uses
        // an image 68 wide, and the inverse transform below brings it back to 34. The crisp icon
        // is then drawn over it.
        juce::Image image(juce::Image::ARGB, juce::jmax(1, juce::roundToInt(w * scale)),
                          juce::jmax(1, juce::roundToInt(h * scale)), true);
        {
            juce::Graphics ig(image);
            ig.addTransform(juce::AffineTransform::scale(scale));
            copy->drawWithin(ig, square, juce::RectanglePlacement::centred, 1.0f);
        }
        glow_->setGlowProperties(3.9f, colour);
        {
            juce::Graphics::ScopedSaveState save(g);
            g.addTransform(juce::AffineTransform::scale(1.0f / scale));
            glow_->applyEffect(image, g, scale, 0.2f);
        }
    }
    copy->drawWithin(g, square, juce::RectanglePlacement::centred, 1.0f);
    if (t_jcommand *c = triangleCommand(); c && (jcommand_getflags(c) & JCOMMAND_FLAG_TOOLBAR_TRIANGLE)) {
        // For a height of 32 the size is 4: the tip touches the bottom centre and the base lies 4
        // pixels higher, reaching 4 to each side.
        const float l = (static_cast<float>(h) - 16.0f) * 0.25f, cx = static_cast<float>(w) * 0.5f,
                    bottom = static_cast<float>(h);
        juce::Path triangle;
        triangle.addTriangle(cx, bottom, cx - l, bottom - l, cx + l, bottom - l);
        g.setColour(colour);
        g.fillPath(triangle);
    }
    // Lets the view draw on top of the finished icon. flags() is 0 without a command, so the
    // command used below is present whenever this branch runs. The context is valid only during
    // the call and is destroyed right after it.
    if (flags() & JCOMMAND_FLAG_TOOLBAR_PAINTOVER) {
        object *view = getActivePatcherview();
        if (view && zgetfn(view, S("paintovericon"))) {
            t_jgraphics *context = jgraphics_create_internal(g, {}, w, h);
            if (context) {
                object_method(view, S("paintovericon"), jcommand_getmessage(command_),
                              (void *)(intptr_t)(active ? 1 : 0), (void *)(intptr_t)(isEnabled() ? 1 : 0),
                              context, (void *)(intptr_t)w, (void *)(intptr_t)h);
                jgraphics_destroy(context);
            }
        }
    }
}

juce::Point<int> PatcherToolbarItemComponent::bottomLeftOnScreen() const
{
    return localPointToGlobal(juce::Point<int>(0, getHeight()));
}

void PatcherToolbarItemComponent::clicked()
{
    // While the menu is up, a second click on its button is ignored, so menus can't nest.
    if (menuShowing_) return;
    object *view = getActivePatcherview();
    object *window = nullptr;
    if (view) object_method(view, S("getwind"), &window);
    const juce::Point<int> anchor = bottomLeftOnScreen();
    if (hideCaptionOnClick_) hideCaption();
    // The toolbar owns its buttons, so a button that is still alive after the click means the
    // toolbar pointer can be used too.
    juce::Component::SafePointer<PatcherToolbarItemComponent> self(this);
    PatcherToolbarComponent *toolbar = toolbar_;
    if (!item_->menu || (item_->menu->flags & JMENU_FLAG_TOOLBAR_DEFAULT))
        jtoolbaritem_processclick(item_, window, view, 0, anchor.x, anchor.y);
    else
        popupMenu(view);
    // A click can take the toolbar away with its items.
    if (self) toolbar->updateToolbar();
}

// Shows the menu and waits for the choice. The default command is marked as on while the menu is
// open, so the button looks pressed, and its earlier state is put back afterwards.
void PatcherToolbarItemComponent::popupMenu(object *view)
{
    t_jmenu *menu = item_ ? item_->menu : nullptr;
    if (!menu) return;
    object *window = nullptr;
    if (view) object_method(view, S("getwind"), &window);
    jmenu_update(menu, view);
    jmenu_invalidate(menu, view);
    t_jpopupmenu *popup = jpopupmenu_makefromjmenu(menu, nullptr, nullptr);
    if (!popup) return;
    jpopupmenu_setstandardstyle(popup, 1, 0, 0);
    juce::Component::SafePointer<PatcherToolbarItemComponent> self(this);
    PatcherToolbarComponent *toolbar = toolbar_;
    symbol *defaultCommand = empty(menu->defaultcommand) ? nullptr : menu->defaultcommand;
    long before = 0;
    if (defaultCommand) jmenu_command_getstate(defaultCommand, &before);
    menuShowing_ = true;
    if (defaultCommand) jmenu_command_setstate(defaultCommand, 1);
    toolbar->updateToolbar();
    const juce::Rectangle<int> area = getScreenBounds();
    rect r{static_cast<double>(area.getX()), static_cast<double>(area.getY()),
           static_cast<double>(area.getWidth()), static_cast<double>(area.getHeight())};
    // The menu opens towards the canvas from a top toolbar; all other positions open it above the
    // button.
    const long result = toolbar_->getPosition() == PatcherToolbarComponent::top
                            ? jpopupmenu_popup_belowrect(popup, 0, &r)
                            : jpopupmenu_popup_aboverect(popup, 0, &r);
    // Freeing the popup and restoring the command's state don't depend on the button, so they come
    // before the check that it still exists; otherwise a vanished button would leave the command
    // switched on.
    jpopupmenu_destroy(popup);
    if (defaultCommand) jmenu_command_setstate(defaultCommand, before);
    if (!self) return;
    menuShowing_ = false;
    toolbar->updateToolbar();
    // Only a positive result is a choice. It runs last, after the button is back in its normal
    // state, because the chosen item may do anything to the window.
    if (result > 0) jmenu_processitem(menu, result, window);
}

void PatcherToolbarItemComponent::mouseDown(const juce::MouseEvent &e)
{
    mouseDownScreenPosition_ = e.getScreenPosition();
    mouseDownPosition_ = e.getPosition();
    // A context click neither presses the button nor starts the hold timer.
    if (e.mods.isPopupMenu()) return;
    longPressPending_ = longPressFired_ = false;
    // Only an enabled menu button with a default action needs the hold: a short click runs the
    // action, holding for kLongPressMs opens the menu.
    if (item_ && item_->menu && (item_->menu->flags & JMENU_FLAG_TOOLBAR_DEFAULT) && isEnabled()) {
        longPressPending_ = true;
        startTimer(kLongPressMs);
    }
    juce::ToolbarItemComponent::mouseDown(e);
}

void PatcherToolbarItemComponent::timerCallback()
{
    stopTimer();
    // Set before the checks, so the coming release is treated as the end of a hold even if there
    // was no view to open a menu for.
    longPressFired_ = true;
    object *view = getActivePatcherview();
    if (!longPressPending_ || !view) return;
    // The click in menu mode pops the menu up itself unless the menu opens only
    // through this button; the menu is shown once, here.
    if (item_->menu && (item_->menu->flags & JMENU_FLAG_TOOLBAR_ENUMONLY)) {
        object *window = nullptr;
        object_method(view, S("getwind"), &window);
        const juce::Point<int> anchor = bottomLeftOnScreen();
        jtoolbaritem_processclick(item_, window, view, 1, anchor.x, anchor.y);
    }
    // Must stay the last step, since the button may be gone when this returns.
    popupMenu(view);
}

bool PatcherToolbarItemComponent::canBeDraggedOut() const
{
    return command_ && isEnabled() && !menuShowing_ && (flags() & JCOMMAND_FLAG_TOOLBAR_DRAG) != 0;
}

// Reuses the button's own painting at the fixed drag size, so the picture follows the theme and
// the toggle state; getContentCenterArea centres the icon in the larger square.
juce::Image PatcherToolbarItemComponent::createDragImage()
{
    juce::Image image(juce::Image::ARGB, kDragImageSize, kDragImageSize, true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colour(83, 88, 95));
        paintButtonArea(g, kDragImageSize, kDragImageSize, false, false);
    }
    image.multiplyAllAlphas(0.9f);
    return image;
}

bool PatcherToolbarItemComponent::startDragOut(const juce::MouseEvent &e)
{
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    // The application has one drag object: making the description resets it, so a
    // drag that runs already (this one's included) must be asked about first.
    if (!container || container->isDragAndDropActive() || !item_) return false;
    jdrag *drag = jdrag_new();
    if (!drag) return false;
    // The drag carries the toolbar item itself as its source, and the text made from it is what
    // JUCE passes along as the description.
    jdrag_addsource(drag, reinterpret_cast<object *>(item_), nullptr);
    const juce::String description = juce::String::fromUTF8(jdrag_tostring(drag));
    if (description.isEmpty()) return false;
    // The picture keeps the mouse where it was on the button.
    const juce::Point<int> offset(-(e.x - getWidth() / 2) - kDragImageSize / 2,
                                  -(e.y - getHeight() / 2) - kDragImageSize / 2);
    container->startDragging(description, this, juce::ScaledImage(createDragImage()), true, &offset,
                             &e.source);
    return true;
}

void PatcherToolbarItemComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (!canBeDraggedOut()) {
        juce::ToolbarItemComponent::mouseDrag(e);
        return;
    }
    // A drag event without any real movement must not start a drag. Later events of the same
    // gesture come here again, but startDragOut refuses them while the drag is running.
    if (e.getScreenPosition() == mouseDownScreenPosition_) return;
    startDragOut(e);
}

void PatcherToolbarItemComponent::mouseUp(const juce::MouseEvent &e)
{
    hideCaption();
    stopTimer();
    if (longPressFired_) {
        // The press opened the menu; its release is no click.
        longPressPending_ = false;
        // The base class still gets the release, so the button leaves its pressed state, but at a
        // point far outside it.
        const juce::MouseEvent moved = e.withNewPosition(juce::Point<float>(-1.0e4f, -1.0e4f));
        juce::ToolbarItemComponent::mouseUp(moved);
        return;
    }
    longPressPending_ = false;
    // A button dragged out stays pressed: only a release back on its icon clicks it.
    auto *container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (container && container->isDragAndDropActive() && !getContentCenterArea(0, 0).contains(e.position))
        juce::Button::setState(juce::Button::buttonNormal);
    juce::ToolbarItemComponent::mouseUp(e);
}

void PatcherToolbarItemComponent::mouseEnter(const juce::MouseEvent &e)
{
    juce::ToolbarItemComponent::mouseEnter(e);
    // No bubble appears while the toolbar is sliding, because its place is computed once from the
    // button's current screen bounds.
    if (!hasCaption() || !isEnabled() || !toolbar_ || !toolbar_->isWindowActive() || toolbar_->isAnimating())
        return;
    showCaption();
}

void PatcherToolbarItemComponent::showCaption()
{
    if (!toolbar_) return;
    juce::Colour text = jcolor_juce("ruvwindow_posttext", juce::Colours::black);
    if (command_) {
        const bool toggles = (flags() & JCOMMAND_FLAG_TOOLBAR_STATE) != 0;
        // A toggle without a down icon gets the on colour for its text whether or not it is on
        // now; everything else uses the off colour.
        getTransformColor(text, toggles && !downIcon_);
    } else if (control_ && !empty(control_->color)) {
        jcolor_getjucecolor(control_->color, text);
    }
    const juce::Colour background = jcolor_juce("toolbar_background_active", juce::Colours::white);
    juce::Component &frame = toolbar_->getFrame()->getToolbarHostComponent();
    // The old bubble has to go before the pointer is overwritten, or it would be left without an
    // owner.
    hideCaption();
    caption = new ToolbarCaptionComponent(this, getCaption(), getScreenBounds(), toolbar_->getPosition(),
                                          frame.getScreenBounds(), text, background,
                                          toolbar_->captionWouldBeOverTabs());
    // Moving from one button straight to the next, within kCaptionQuickMs of the last exit, skips
    // the opening delay.
    const bool quick = juce::Time::currentTimeMillis() - toolbar_->lastItemExitTime < kCaptionQuickMs;
    caption->show(quick);
}

void PatcherToolbarItemComponent::mouseExit(const juce::MouseEvent &e)
{
    juce::ToolbarItemComponent::mouseExit(e);
    hideCaption();
    if (toolbar_) toolbar_->lastItemExitTime = juce::Time::currentTimeMillis();
}

void PatcherToolbarItemComponent::visibilityChanged()
{
    juce::ToolbarItemComponent::visibilityChanged();
    // The bubble is a separate desktop window and would stay on screen after its button is hidden.
    hideCaption();
}

void PatcherToolbarItemComponent::enablementChanged()
{
    juce::ToolbarItemComponent::enablementChanged();
    // The control's component sits inside the button, so its enabled state and, in resized, its
    // bounds are passed on to keep the two in step.
    if (controlComponent_) controlComponent_->setEnabled(isEnabled());
    repaint();
}

void PatcherToolbarItemComponent::resized()
{
    juce::ToolbarItemComponent::resized();
    if (controlComponent_) controlComponent_->setBounds(getLocalBounds());
}
