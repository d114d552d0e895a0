// The known-plugin cache: one XML file per format in the preferences folder, holding
// the toolkit's known-plugin list, which the scanner program writes too. Lookups read
// the file afresh; an update adds one description under the file's lock.
#include <string>

#include "media/plugins/plugin_host.h"
#include "platform/pluginscanner/knownplugins_file.h"
#include "ruv/path.h"
#include "ruv/prefs.h"

namespace {

// The preferences folder as a native path ending in "/", or empty when there is none.
juce::String preferences_folder()
{
    short path = 0;
    if (preferences_path("", 0, &path) != 0 || path == 0) return {};
    char full[MAX_PATH_CHARS] = "";
    if (path_topathname(path, "", full) != 0 || !*full) return {};
    std::string folder = full;
    if (folder.back() != '/') folder += '/';
    char native[MAX_PATH_CHARS] = "";
    if (path_nameconform(folder.c_str(), native, PATH_STYLE_NATIVE, PATH_TYPE_BOOT) != 0 || !*native)
        return {};
    // The native form drops the closing separator.
    juce::String result = juce::String::fromUTF8(native);
    return result.endsWithChar('/') ? result : result + "/";
}

}  // namespace

namespace pluginhost {

juce::File cache_file(juce::AudioPluginFormat &format)
{
    juce::String folder = preferences_folder();
    if (folder.isEmpty()) return {};
    return juce::File(folder + format.getName() + "_Scanned_64.xml");
}

void read_cache(const juce::File &file, juce::KnownPluginList &list)
{
    knownplugins::read(file, list);
}

}  // namespace pluginhost

juce::String jpluginwrapper_createidentifierstring(juce::AudioPluginFormat *, const char *text, long uniqueid)
{
    // The toolkit's identifiers carry the 32-bit id in hexadecimal; a negative id is
    // written as its 32-bit pattern so that it can match one.
    juce::String file = juce::String::fromUTF8(text ? text : "");
    return "-" + juce::String::toHexString(file.hashCode()) + "-" +
           juce::String::toHexString(static_cast<int>(static_cast<uint32_t>(uniqueid)));
}

juce::PluginDescription *jpluginwrapper_getdescriptionfromxmlfile(juce::AudioPluginFormat *format,
                                                                  const char *fileoridentifier,
                                                                  const char *name, long uniqueid)
{
    if (!format) return nullptr;
    juce::File file = pluginhost::cache_file(*format);
    if (file == juce::File()) return nullptr;
    juce::KnownPluginList list;
    pluginhost::read_cache(file, list);
    juce::String text = juce::String::fromUTF8(fileoridentifier ? fileoridentifier : "");
    std::unique_ptr<juce::PluginDescription> found;
    if (uniqueid != 0)
        found = list.getTypeForIdentifierString(
            jpluginwrapper_createidentifierstring(format, text.toRawUTF8(), uniqueid));
    if (!found) found = list.getTypeForFile(text);
    if (!found) found = list.getTypeForFile(juce::String::fromUTF8(name ? name : ""));
    if (!found && text.startsWith("AudioUnit:") && text.containsChar('/')) {
        juce::String tail = text.fromFirstOccurrenceOf("/", true, false);
        for (const auto &type : list.getTypes())
            if (type.fileOrIdentifier.startsWith("AudioUnit:") && type.fileOrIdentifier.endsWith(tail)) {
                found = std::make_unique<juce::PluginDescription>(type);
                break;
            }
    }
    return found.release();
}

void jpluginwrapper_adddescriptiontoxmlfile(juce::AudioPluginFormat *format,
                                            const juce::PluginDescription &description)
{
    if (!format) return;
    juce::File file = pluginhost::cache_file(*format);
    if (file == juce::File() || !file.getParentDirectory().isDirectory()) return;
    knownplugins::update(file, [&](juce::KnownPluginList &list) { list.addType(description); });
}
