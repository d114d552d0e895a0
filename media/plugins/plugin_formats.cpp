// The process's plug-in format manager and the preset records of the formats it knows:
// how each format names and types its preset and bank files.
#include <memory>

#include "media/plugins/plugin_host.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/sysmem.h"

namespace {

// Made once, when the wrapper class is registered; deleted by the toolkit's shutdown
// clean-up together with its formats.
struct Q31AudioPluginFormatManager : juce::DeletedAtShutdown {
    Q31AudioPluginFormatManager() { manager.addDefaultFormats(); }
    ~Q31AudioPluginFormatManager() override { clearSingletonInstance(); }
    juce::AudioPluginFormatManager manager;
    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL(Q31AudioPluginFormatManager)
};

JUCE_IMPLEMENT_SINGLETON(Q31AudioPluginFormatManager)

// Kept for the life of the process, like its records.
hashtab *g_preset_formats = nullptr;

constexpr uint32_t fourcc(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}

struct PresetRow {
    const char *format;
    char hasbank;
    const char *bankext;
    const char *presetext;
    uint32_t banktype;
    uint32_t presettype;
};

constexpr PresetRow kPresetRows[] = {
    {"VST", 1, "fxb", "fxp", fourcc('A', 'F', 'x', 'B'), fourcc('A', 'F', 'x', 'P')},
    {"AudioUnit", 0, "", "aupreset", 0, fourcc('A', 'U', 'p', 's')},
    {"VST3", 0, "", "vst3preset", 0, fourcc('V', '3', 'p', 's')},
};

void build_preset_formats()
{
    if (g_preset_formats) return;
    g_preset_formats = hashtab_new(0);
    hashtab_flags(g_preset_formats, 2);
    auto &manager = pluginhost::format_manager();
    // A record only for a format the manager offers, in the manager's order.
    for (int i = 0; i < manager.getNumFormats(); ++i) {
        juce::String name = manager.getFormat(i)->getName();
        for (const PresetRow &row : kPresetRows) {
            if (!name.equalsIgnoreCase(row.format)) continue;
            auto *info = static_cast<t_presetformatinfo *>(sysmem_newptrclear(sizeof(t_presetformatinfo)));
            info->hasbank = row.hasbank;
            info->bankext = gensym(row.bankext);
            info->presetext = gensym(row.presetext);
            info->banktype = row.banktype;
            info->presettype = row.presettype;
            hashtab_store(g_preset_formats, gensym(row.format), info);
        }
    }
}

}  // namespace

namespace pluginhost {

juce::AudioPluginFormatManager &format_manager()
{
    return Q31AudioPluginFormatManager::getInstance()->manager;
}

void jpluginwrapper_setup()
{
    format_manager();
    build_preset_formats();
}

juce::AudioPluginFormat *jpluginwrapper_getnamedformat(symbol *name)
{
    if (!name) return nullptr;
    auto &manager = format_manager();
    for (int i = 0; i < manager.getNumFormats(); ++i)
        if (auto *format = manager.getFormat(i); format->getName().equalsIgnoreCase(name->name))
            return format;
    return nullptr;
}

t_presetformatinfo *preset_format(symbol *name)
{
    void *info = nullptr;
    if (!name || !g_preset_formats || hashtab_lookup(g_preset_formats, name, &info) != 0) return nullptr;
    return static_cast<t_presetformatinfo *>(info);
}

// Only formats with a system preset folder of their own keep user presets; none of the
// formats hosted here does, so every instance answers the defaults.
int user_preset_count(juce::AudioPluginInstance &)
{
    return 0;
}

juce::String user_preset_name(juce::AudioPluginInstance &, int)
{
    return {};
}

void load_user_preset(juce::AudioPluginInstance &, const juce::String &) {}

void save_user_preset(juce::AudioPluginInstance &, const juce::String &, bool) {}

bool can_save_user_presets(juce::AudioPluginInstance &)
{
    return false;
}

}  // namespace pluginhost
