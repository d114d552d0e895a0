// The JACK client library as the audio-device wrapper sees it beside the toolkit: its
// messages kept off standard error (a scan with no server writes several lines each
// time), and the process's own clients found among its open files.
#include "media/plugins/jack_clients.h"

#include <dirent.h>
#include <jack/jack.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "kernel/system/lazy_library.h"

// The toolkit opens the library by this name too, so both reach the one copy, whose
// message functions are the process's.
RUV_LAZY_LIBRARY(jack, "libjack.so.0");
RUV_LAZY_FUNCTION(jack, jack_set_error_function);
RUV_LAZY_FUNCTION(jack, jack_set_info_function);

namespace ruv::jack {
namespace {

std::atomic<bool> g_spoke{false};

void listen(const char *)
{
    g_spoke.store(true);
}

// The inodes of the sockets among the process's open files.
std::set<unsigned long> own_sockets()
{
    std::set<unsigned long> inodes;
    DIR *fds = opendir("/proc/self/fd");
    if (!fds) return inodes;
    while (const dirent *e = readdir(fds)) {
        char target[64];
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        target[n] = '\0';
        unsigned long inode = 0;
        if (std::sscanf(target, "socket:[%lu]", &inode) == 1) inodes.insert(inode);
    }
    closedir(fds);
    return inodes;
}

}  // namespace

bool silence()
{
    if (!ruv::lazy::open(ruv_lazy_library_jack)) return false;
    // Set before every scan: another part of the program may have set its own.
    jack_set_error_function(listen);
    jack_set_info_function(listen);
    return true;
}

bool spoke()
{
    return g_spoke.exchange(false);
}

// The library gives no way to ask which clients are a process's own; but for each
// client it binds a socket of its own, named after the client ("jack_<client>_<user
// id>_<n>" in its folder), and the process holds that socket open while the client
// is. A client of the same name in another process binds the same name, but not the
// socket this process holds.
std::set<std::string> own_clients()
{
    std::set<std::string> names;
    const std::set<unsigned long> inodes = own_sockets();
    if (inodes.empty()) return names;
    std::ifstream table("/proc/self/net/unix");
    std::string line;
    std::getline(table, line);  // the heading
    const std::string suffix_of_user = "_" + std::to_string(getuid()) + "_";
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string num, refs, protocol, flags, type, state, path;
        unsigned long inode = 0;
        if (!(fields >> num >> refs >> protocol >> flags >> type >> state >> inode)) continue;
        if (!inodes.count(inode)) continue;
        // The path is the rest of the line: a client's name may hold spaces.
        fields >> std::ws;
        std::getline(fields, path);
        const size_t slash = path.rfind('/');
        std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        if (base.rfind("jack_", 0) != 0) continue;
        const size_t user = base.rfind(suffix_of_user);
        if (user == std::string::npos || user <= 5) continue;
        names.insert(base.substr(5, user - 5));
    }
    return names;
}

}  // namespace ruv::jack
