// The output meter and gain knob control: its mixer objects, the mapping between
// slider positions, gains and meter levels, the polling and the drawing.
#include "editor/components/toolbarmeterslider.h"

#include <cmath>
#include <cstring>
#include <string>

#include "editor/components/toolbarcontrols.h"
#include "patcher/view/patcher_toolbar_item.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using namespace toolbarcontrol;

namespace {

// Keeps knob position, gain and meter level on one 0..127 scale. Enabling the component looks up
// the mixer objects and starts a timer that reads the peaks; a press sets the slider value and
// then the gain attribute. Gain changes reported by the gain control return through the notify
// handler, which rereads the gain and moves the knob. The mixer objects sit in the control struct
// and are made on demand, so until setup succeeds the gain reads as 0, setting it does nothing and
// the levels stay as they are.
constexpr double kSilenceDb = -200.0;
// The name of the gain control is cut to fit this many bytes.
constexpr size_t kGainNameBytes = 511;

ruvclass *g_class = nullptr;

// A finite value clamped to 0..127 and truncated; anything else is 0.
int clampPosition(double v)
{
    // Infinity gives 0 here, not 127, so a caller that wants full scale for it must test first, as
    // levelForDecibels does.
    if (!std::isfinite(v) || v <= 0.0) return 0;
    return v >= 127.0 ? 127 : static_cast<int>(v);
}

t_toolbarmeterslider *slider_of(object *o)
{
    // Null, an object of another class, or a call before registration gives null, which turns the
    // exported functions below into no-ops.
    return o && g_class && object_class(o) == g_class ? reinterpret_cast<t_toolbarmeterslider *>(o) : nullptr;
}

void send_patcher(object *to, std::initializer_list<symbol *> names)
{
    // Room for five names, which the longest list passed below fills exactly; a longer list needs
    // a larger array.
    atom av[5];
    long n = 0;
    for (symbol *s : names) atom_setsym(av + n++, s);
    object_method_typed(to, S("patcher"), n, av, nullptr);
}

void *toolbarmeterslider_new(symbol *, long argc, atom *argv)
{
    return newControl<t_toolbarmeterslider>(g_class, argc, argv);
}

void toolbarmeterslider_free(t_toolbarmeterslider *x)
{
    if (x->gaincontrol) {
        // Detach while the gain control still exists. The mixer owner is not touched here because
        // the control does not own it.
        object_detach_byptr(x, x->gaincontrol);
        object_free(x->gaincontrol);
    }
    if (x->audiometer) object_free(x->audiometer);
    if (x->mixerglobal) object_free(x->mixerglobal);
    x->gaincontrol = x->audiometer = x->mixerglobal = nullptr;
}

void toolbarmeterslider_createcomponent(t_toolbarmeterslider *x, juce::Component **out)
{
    // The constructor already uses x to find the mixer objects and read the gain, so the item and
    // object in x must be set by now.
    auto *c = new ToolbarMeterSliderComponent(x->c.item, &x->c.ob, x->c.definition, x);
    x->c.component = c;
    if (out) *out = c;
}

void toolbarmeterslider_notify(t_toolbarmeterslider *x, symbol *, symbol *message, void *sender, void *data)
{
    if (!sender || sender != x->gaincontrol || message != S("attr_modified") || !data) return;
    // For this message data is the changed attribute, so its name can be compared before the gain
    // is reread.
    if (attr_getname(static_cast<object *>(data)) != S("gain")) return;
    if (auto *c = static_cast<ToolbarMeterSliderComponent *>(x->c.component)) c->updateGainSliderPosition();
}

}  // namespace

double toolbarmeterslider_getgain(object *o)
{
    t_toolbarmeterslider *x = slider_of(o);
    return x && x->gaincontrol ? object_attr_getfloat(x->gaincontrol, S("gain")) : 0.0;
}

void toolbarmeterslider_setgain(object *o, double gain)
{
    t_toolbarmeterslider *x = slider_of(o);
    if (x && x->gaincontrol) object_attr_setfloat(x->gaincontrol, S("gain"), gain);
}

// Can be called repeatedly: each step is skipped once its object exists, and a step that failed is
// tried again on the next call. The steps depend on each other in order: owner, name,
// mixer_global, then the gain control and meter.
void toolbarmeterslider_setupmixerobjects(object *o)
{
    t_toolbarmeterslider *x = slider_of(o);
    if (!x) return;
    if (!x->mixerowner) {
        object *view = x->c.item ? x->c.item->getActivePatcherview() : nullptr;
        object *owner = view ? patcherview_getmixerpatcherowner(view) : nullptr;
        if (live(owner)) x->mixerowner = owner;
    }
    if (!live(x->mixerowner)) return;
    symbol *name = object_attr_getsym(x->mixerowner, S("uniquename"));
    // Without its name the engine cannot tell which patcher's output is meant.
    if (!name || !*name->name) return;
    if (!x->mixerglobal)
        x->mixerglobal = static_cast<object *>(object_new_typed(S("nobox"), S("mixer_global"), 0, nullptr));
    if (!x->mixerglobal) return;
    if (!x->gaincontrol) {
        static const char kSuffix[] = ".OutputGain";
        // The suffix has 11 bytes, which leaves 500 for the patcher's name. Cutting the name
        // rather than the joined text keeps the suffix whole.
        const std::string gainName = cutWhole(name->name, kGainNameBytes - (sizeof kSuffix - 1)) + kSuffix;
        atom a;
        atom_setsym(&a, S(gainName.c_str()));
        x->gaincontrol = static_cast<object *>(object_new_typed(S("nobox"), S("mixer_gaincontrol"), 1, &a));
        if (x->gaincontrol) {
            // Links the gain control, by its name, to the patcher's output.
            send_patcher(x->mixerglobal,
                         {name, S("audiooutput"), S("Output"), S("gaincontrol"), atom_getsym(&a)});
            // The attachment is what brings the "attr_modified" messages to the notify handler.
            object_attach_byptr_register(x, x->gaincontrol, S("nobox"));
        }
    }
    if (!x->audiometer) {
        x->audiometer =
            static_cast<object *>(object_new_typed(S("nobox"), S("mixer_audiometer"), 0, nullptr));
        if (x->audiometer) send_patcher(x->audiometer, {name, S("audiooutput"), S("Output")});
    }
}

// ---- the component -------------------------------------------------------------------------

ToolbarMeterSliderComponent::ToolbarMeterSliderComponent(PatcherToolbarItemComponent *item, object *owner,
                                                         t_jcontrol *definition,
                                                         t_toolbarmeterslider *control)
    : ToolbarControlComponent(item, owner, definition), control_(control)
{
    // control_ is initialised by now, which this call needs to find the mixer objects. A component
    // that starts enabled gets its knob position and timer here.
    enablementChanged();
}

int ToolbarMeterSliderComponent::positionForGain(double gain)
{
    if (!std::isfinite(gain) || gain <= 0.0) return 0;
    // Inverse of gainForPosition, truncated to a whole position: gain 1 gives 100, and sqrt(10) or
    // more ends at 127.
    return clampPosition(std::pow(gain, 1.0 / kGainMidiPower) * 100.0);
}

double ToolbarMeterSliderComponent::gainForPosition(int position)
{
    // Position 50 gives 0.5 to the power 4.8168, a gain of about 0.035 or -29 dB; position 0 gives
    // 0.
    return std::pow(static_cast<double>(position) / 100.0, kGainMidiPower);
}

int ToolbarMeterSliderComponent::levelForDecibels(double db)
{
    // Positive infinity fills the meter; negative infinity and NaN empty it.
    if (!std::isfinite(db)) return db > 0 ? 127 : 0;
    const double a = std::pow(10.0, db * 0.05);
    // Same curve as the knob, with 4 added above 0 dB so that an overload stands out: -20 dB gives
    // 62, 0 dB gives 100, and +6 dB gives 115.4 + 4, so 119.
    return clampPosition(std::pow(a, 1.0 / kGainMidiPower) * 100.0 + (db > 0 ? 4.0 : 0.0));
}

int ToolbarMeterSliderComponent::positionForY(float y, int h)
{
    const float travel = static_cast<float>(h - 16);
    // The knob's centre stays 8 pixels from either end. At a height of 16 or less it has no
    // travel, and -1 tells press to ignore the click.
    if (travel <= 0.0f) return -1;
    const float t = y < 8.0f ? 0.0f : juce::jmin(y, static_cast<float>(h - 8)) - 8.0f;
    // Top is 127 and bottom is 0. With h 48 the travel is 32, so y 24 gives t 16 and 63.5,
    // truncated to 63.
    return clampPosition((travel - t) / travel * 127.0f);
}

void ToolbarMeterSliderComponent::updateGainSliderPosition()
{
    if (!control_) return;
    // Setup is retried on each update because the patcher may have had no mixer owner or name
    // earlier.
    toolbarmeterslider_setupmixerobjects(&control_->c.ob);
    setValue(positionForGain(toolbarmeterslider_getgain(&control_->c.ob)));
}

bool ToolbarMeterSliderComponent::isLocal() const
{
    return audioIsLocal(getActivePatcherview(), control_ ? control_->mixerowner : nullptr);
}

void ToolbarMeterSliderComponent::press(const juce::MouseEvent &e)
{
    if (checkEditClick(e) || !isEnabled()) return;
    // A double click or an Alt press resets the knob to 100, a gain of 1, wherever the pointer is.
    int position = 100;
    if (e.getNumberOfClicks() < 2 && !e.mods.isAltDown()) position = positionForY(e.position.y, getHeight());
    if (position < 0) return;
    setValue(position);
    // The gain comes from the value the control holds after setValue, so knob and engine agree.
    if (control_) toolbarmeterslider_setgain(&control_->c.ob, gainForPosition(getValue()));
}

void ToolbarMeterSliderComponent::mouseDown(const juce::MouseEvent &e)
{
    press(e);
}

void ToolbarMeterSliderComponent::mouseDrag(const juce::MouseEvent &e)
{
    press(e);
}

void ToolbarMeterSliderComponent::mouseUp(const juce::MouseEvent &e)
{
    press(e);
}

void ToolbarMeterSliderComponent::enablementChanged()
{
    if (isEnabled()) {
        updateGainSliderPosition();
        // Restarting a running timer would push back its next poll. Disabling does not stop it, so
        // the meter keeps moving in grey.
        if (!isTimerRunning()) startTimer(kPollMs);
    }
    repaint();
}

void ToolbarMeterSliderComponent::timerCallback()
{
    object *meter = control_ ? control_->audiometer : nullptr;
    if (!meter) return;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(meter, S("peakvalue"), &ac, &av) != RUV_ERR_NONE) return;
    bool changed = false;
    for (int channel = 0; channel < 2; ++channel) {
        // A missing channel counts as silence: a mono source leaves the second bar empty, as -200
        // dB comes to 0.84 and truncates to 0.
        const double db = channel < ac && av ? atom_getfloat(av + channel) : kSilenceDb;
        const int level = levelForDecibels(db);
        if (level == levels_[channel]) continue;
        levels_[channel] = level;
        changed = true;
    }
    // The attribute call hands over the atom array, so it is freed here once the values have been
    // read.
    if (av) sysmem_freeptr(av);
    if (changed) repaint();
}

void ToolbarMeterSliderComponent::drawMeter(juce::Graphics &g, int channel, juce::Colour &low,
                                            juce::Colour &high, juce::Colour &over,
                                            juce::Rectangle<int> &area)
{
    const int H = area.getHeight(), x = area.getX(), y = area.getY(), width = area.getWidth();
    if (H < 4) return;
    const float line100 = static_cast<float>(y + H) - static_cast<float>(H) * (100.0f / 127.0f);
    const float line88 = static_cast<float>(y + H) - static_cast<float>(H) * (88.0f / 127.0f);
    // Top edge of the lit part. With H 32 and level 63 it is 15 pixels above the bottom, at y +
    // 17, so the first lit segment starts at y + 20.
    const int top =
        y + H - static_cast<int>(static_cast<float>(H) / 127.0f * static_cast<float>(getLevel(channel)));
    juce::Colour background = juce::Colours::white;
    getBackgroundColor(background);
    for (int i = 0; i < H / 4; ++i) {
        const int s = y + 4 * i;
        juce::Rectangle<int> lit(x, s, width, 4);
        // Below the level 100 line a segment gives its first row to a gap, drawn even when unlit.
        // Segments above that line join into a solid block.
        if (static_cast<float>(s) > line100) {
            g.setColour(background);
            g.fillRect(x, s, width, 1);
            lit = {x, s + 1, width, 3};
        }
        if (s < top) continue;
        const float fs = static_cast<float>(s);
        g.setColour(fs <= line100 ? over : fs <= line88 ? high : low);
        g.fillRect(lit);
    }
}

void ToolbarMeterSliderComponent::paint(juce::Graphics &g)
{
    const int w = getWidth(), h = getHeight();
    // Segments are 4 pixels high, so the bars are trimmed to a multiple of 4: a height of 30 gives
    // 28.
    const int meterHeight = h - h % 4;
    juce::Rectangle<int> left(static_cast<int>(w * 0.5 - 2 - 7), 0, 7, meterHeight),
        right(static_cast<int>(w * 0.5 + 2), 0, 7, meterHeight);
    juce::Colour disabled = juce::Colours::grey;
    getDisabledColor(disabled);
    g.setColour(disabled);
    g.fillRect(left);
    g.fillRect(right);
    juce::Colour base = themeColour(isLocal() ? "local_audiocolor" : "audiocolor", juce::Colours::green);
    juce::Colour over = base.brighter(0.65f);
    if (!isEnabled()) {
        base = base.withSaturation(0.0f).darker(0.4f);
        over = over.withSaturation(0.0f).darker(0.4f);
    }
    drawMeter(g, 0, base, base, over, left);
    drawMeter(g, 1, base, base, over, right);
    // Without a live mixer owner there is no gain to show, so the knob is left out.
    if (!control_ || !live(control_->mixerowner)) return;
    // Reverses positionForY: with h 48 and value 63 the centre lands at 24.
    const int k =
        static_cast<int>(static_cast<float>(h - 16) / 127.0f * static_cast<float>(127 - getValue()) + 8.0f);
    const int cx = static_cast<int>(w * 0.5);
    g.setColour(juce::Colours::black.withAlpha(0.2f));
    g.fillEllipse(static_cast<float>(cx - 3), static_cast<float>(k - 3), 10.0f, 10.0f);
    juce::Colour on = juce::Colours::black, off = juce::Colours::black;
    getEnabledColors(on, off);
    g.setColour(off);
    g.fillEllipse(static_cast<float>(cx - 5), static_cast<float>(k - 5), 10.0f, 10.0f);
}

void toolbarmeterslider_initclass()
{
    ruvclass *c = makeClass("toolbarmeterslider", reinterpret_cast<method>(toolbarmeterslider_new),
                            reinterpret_cast<method>(toolbarmeterslider_free), sizeof(t_toolbarmeterslider),
                            reinterpret_cast<method>(toolbarmeterslider_notify),
                            reinterpret_cast<method>(toolbarmeterslider_createcomponent));
    g_class = registerClass(c);
}
