// The shared known-plugin list file: its lock ("<file>.lock", taken with flock, so
// that it is released when its holder ends however it ends) and its replacement.
#include "platform/pluginscanner/knownplugins_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

namespace {

// An exclusive lock on "<file>.lock", held for the lifetime of the object.
class FileLock {
public:
    explicit FileLock(const juce::File &file)
    {
        const std::string name = (file.getFullPathName() + ".lock").toStdString();
        fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0)
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
    }
    ~FileLock()
    {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Writes text to a private file beside the target, syncs it and renames it over the
// target (keeping the old file's permissions). The target is untouched on failure.
bool replace_file(const juce::File &target, const juce::String &text)
{
    const std::string name = target.getFullPathName().toStdString();
    std::string temp = name + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    struct stat old {};
    mode_t mode = 0644;
    if (::stat(name.c_str(), &old) == 0) mode = old.st_mode & 07777;
    ::fchmod(fd, mode);
    const std::string bytes = text.toStdString();
    const char *at = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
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

namespace knownplugins {

void read(const juce::File &file, juce::KnownPluginList &list)
{
    if (file == juce::File() || !file.existsAsFile()) return;
    std::unique_ptr<juce::XmlElement> xml = juce::XmlDocument::parse(file);
    if (!xml || !xml->hasTagName("KNOWNPLUGINS")) return;
    list.recreateFromXml(*xml);
}

bool update(const juce::File &file, const std::function<void(juce::KnownPluginList &)> &change)
{
    if (file == juce::File() || !file.getParentDirectory().isDirectory()) return false;
    FileLock lock(file);
    if (!lock.held()) return false;
    juce::KnownPluginList list;
    read(file, list);
    change(list);
    std::unique_ptr<juce::XmlElement> xml = list.createXml();
    if (!xml) return false;
    juce::XmlElement::TextFormat format;
    format.dtd = {};
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;
    return replace_file(file, xml->toString(format));
}

}  // namespace knownplugins
