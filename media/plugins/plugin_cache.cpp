// The known-plugin cache: one XML file per format in the preferences folder, holding
// the toolkit's known-plugin list. Lookups read the file afresh; an update takes the
// cache's lock file (the scanner process writes the same file), reads, adds one
// description and replaces the file by renaming a finished copy over it, so that no
// reader ever sees half a file and no update is lost to a concurrent one.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "media/plugins/plugin_host.h"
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

// An exclusive lock on "<cache>.lock", held for the lifetime of the object.
class CacheLock {
public:
    explicit CacheLock(const juce::File &cache)
    {
        std::string name = (cache.getFullPathName() + ".lock").toStdString();
        fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
    }
    ~CacheLock()
    {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Writes text to a private file beside the target, syncs it and renames it over the
// target (keeping the old file's permissions). The target is untouched on failure.
bool replace_file(const juce::File &target, const juce::String &text)
{
    std::string name = target.getFullPathName().toStdString();
    std::string temp = name + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    struct stat old {};
    mode_t mode = 0644;
    if (::stat(name.c_str(), &old) == 0) mode = old.st_mode & 07777;
    ::fchmod(fd, mode);
    std::string bytes = text.toStdString();
    const char *at = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        at += n;
        left -= size_t(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), name.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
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
    if (file == juce::File() || !file.existsAsFile()) return;
    std::unique_ptr<juce::XmlElement> xml = juce::XmlDocument::parse(file);
    // Anything but a known-plugin list (a broken file included) leaves the list empty.
    if (!xml || !xml->hasTagName("KNOWNPLUGINS")) return;
    list.recreateFromXml(*xml);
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
    CacheLock lock(file);
    if (!lock.held()) return;
    juce::KnownPluginList list;
    pluginhost::read_cache(file, list);
    list.addType(description);
    std::unique_ptr<juce::XmlElement> xml = list.createXml();
    if (!xml) return;
    juce::XmlElement::TextFormat format_options;
    format_options.dtd = {};
    format_options.customEncoding = "UTF-8";
    format_options.lineWrapLength = 60;
    replace_file(file, xml->toString(format_options));
}
