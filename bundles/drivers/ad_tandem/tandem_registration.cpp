// Registering the tandem device bundle: the ReWire system finds its devices as links in
// its folders, the user's first, then the system's.
#include "bundles/drivers/ad_tandem/tandem_registration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/rewire/ruvrewire.h"

namespace adtandem {

namespace {

bool is_folder(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string resolved(const std::string &path)
{
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

}  // namespace

long register_device(const std::string &bundle, const std::string &name)
{
    const std::string target = resolved(bundle);
    bool made = false;
    for (int32_t i = 0; i < 2; ++i) {
        char folder[PATH_MAX];
        if (RWPSystemFolder(i, folder, sizeof folder) != 0 || !is_folder(folder)) continue;
        const std::string link = std::string(folder) + "/" + name + " Rewire Device";
        struct stat st {};
        if (lstat(link.c_str(), &st) == 0) {
            // Only a link is ours to replace.
            if (!S_ISLNK(st.st_mode)) continue;
            if (!target.empty() && resolved(link) == target) return long(kReWireAlreadyRegistered);
            if (unlink(link.c_str()) != 0) continue;
        }
        if (symlink(bundle.c_str(), link.c_str()) == 0) made = true;
    }
    return made ? long(kReWireOK) : kRegisterFailed;
}

}  // namespace adtandem
