// The toolkit's XEmbed host component, compiled alone from the extra GUI module: the
// web view's page is a GTK plug that this component embeds. Compiled with the
// toolkit's own settings as part of the toolkit's object library; the module does
// not mark the class for export, and the web view's library derives from it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#pragma GCC visibility push(default)
#include <juce_gui_extra/juce_gui_extra.h>
#pragma GCC visibility pop

#include <juce_gui_basics/native/x11/juce_linux_ScopedWindowAssociation.h>

#include <juce_gui_extra/native/juce_linux_XEmbedComponent.cpp>
