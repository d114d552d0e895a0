// What the plug-in wrapper's pieces share: the process's format manager, the preset
// records of its formats, the known-plugin cache, the user-preset operations, and the
// editor window and view. Internal to the hosting layer and its tests.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

#include "ruv/core.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

// How a format saves a preset and a bank: extensions and four-character file types.
struct t_presetformatinfo {
    char hasbank;
    symbol *bankext;
    symbol *presetext;
    uint32_t banktype;
    uint32_t presettype;
};

namespace pluginhost {

// The single format manager of the process (made once, deleted at the toolkit's
// shutdown clean-up), and the preset records of the formats it knows.
RUV_API juce::AudioPluginFormatManager &format_manager();
RUV_API void jpluginwrapper_setup();
// The format whose name equals the text ignoring case, or null.
RUV_API juce::AudioPluginFormat *jpluginwrapper_getnamedformat(symbol *name);
// The preset record registered under exactly this name, or null.
RUV_API t_presetformatinfo *preset_format(symbol *name);

// The known-plugin cache of a format: its file in the preferences folder (no file when
// there is no preferences folder).
RUV_API juce::File cache_file(juce::AudioPluginFormat &format);
// The cache's list read afresh: empty when the file is missing or not a cache.
RUV_API void read_cache(const juce::File &file, juce::KnownPluginList &list);

// The user presets of an instance. Only formats that keep presets in a system folder
// of their own have them; VST3 instances answer the defaults.
int user_preset_count(juce::AudioPluginInstance &instance);
juce::String user_preset_name(juce::AudioPluginInstance &instance, int index);
void load_user_preset(juce::AudioPluginInstance &instance, const juce::String &name);
void save_user_preset(juce::AudioPluginInstance &instance, const juce::String &name, bool flag);
bool can_save_user_presets(juce::AudioPluginInstance &instance);

// Whether a plug-in file may be loaded: it is in a folder where plug-ins are installed
// (~/.vst3, /usr/local/lib/vst3, /usr/lib/vst3) or already listed in the cache.
RUV_API bool is_trusted_plugin_file(juce::AudioPluginFormat &format, const juce::File &file);

}  // namespace pluginhost

// The known-plugin cache, for the wrapper and the scanner (exported for it).
RUV_API juce::PluginDescription *jpluginwrapper_getdescriptionfromxmlfile(juce::AudioPluginFormat *format,
                                                                          const char *fileoridentifier,
                                                                          const char *name, long uniqueid);
RUV_API void jpluginwrapper_adddescriptiontoxmlfile(juce::AudioPluginFormat *format,
                                                    const juce::PluginDescription &description);
RUV_API juce::String jpluginwrapper_createidentifierstring(juce::AudioPluginFormat *format, const char *text,
                                                           long uniqueid);

// The plug-in editor's top-level window, which takes part in the application's notion
// of the active window.
class PluginWindow : public juce::DocumentWindow {
public:
    PluginWindow(juce::Component *editor, object *owner, const juce::String &title);
    ~PluginWindow() override;

    void activeWindowStatusChanged() override;
    void closeButtonPressed() override;

    void bringEditorWindowToFront(int left, int top);
    void windowBecomingActive();
    void windowClosing();

    // Set by the wrapper just before it hides and deletes the window.
    void setClosing() { closing_ = 1; }

private:
    object *owner_;
    char closing_ = 0;
};

// The embeddable editor view "jpluginwrapper_editorview" ("nobox").
void jpluginwrapper_editorview_initclass(void);
object *jpluginwrapper_editorview_new(juce::Component *editor);
