// The display set-up shared by every test program (see gui_display.h).
#include "gui_display.h"

#include <dlfcn.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace ruvtest {

bool has_display()
{
    const char *display = std::getenv("DISPLAY");
    return display && *display;
}

void prepare_display()
{
    if (!has_display()) return;
    // The toolkit installs its X error handlers while it opens the display, and only
    // when an application object could be made: a maker that makes none is enough.
    auto saved = juce::JUCEApplicationBase::createInstance;
    juce::JUCEApplicationBase::createInstance = [] {
        return static_cast<juce::JUCEApplicationBase *>(nullptr);
    };
    (void)juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    juce::JUCEApplicationBase::createInstance = saved;
    // The toolkit opens the X libraries itself and closes them at shutdown; kept
    // loaded, what they allocated is still theirs when LeakSanitizer looks.
    for (const char *name : {"libX11.so.6", "libXext.so.6", "libXrandr.so.2", "libXinerama.so.1",
                             "libXcursor.so.1", "libXrender.so.1"})
        if (void *lib = dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(lib);
}

void run_loop(int milliseconds)
{
    if (auto *mm = juce::MessageManager::getInstanceWithoutCreating()) mm->runDispatchLoopUntil(milliseconds);
}

// Runs inside the alert's modal loop, as its timers do.
struct AlertAnswers::Answerer : juce::Timer {
    Answerer() { startTimer(20); }
    ~Answerer() override { stopTimer(); }
    void timerCallback() override
    {
        if (auto *alert = dynamic_cast<juce::AlertWindow *>(juce::Component::getCurrentlyModalComponent())) {
            texts.push_back(alert->getName().toStdString());  // the alert's title: its text
            alert->exitModalState(1);
        }
    }
    std::vector<std::string> texts;
};

AlertAnswers::AlertAnswers()
{
    if (has_display()) answerer_ = std::make_unique<Answerer>();
}

AlertAnswers::~AlertAnswers() = default;

std::vector<std::string> AlertAnswers::texts() const
{
    return answerer_ ? answerer_->texts : std::vector<std::string>{};
}

}  // namespace ruvtest
