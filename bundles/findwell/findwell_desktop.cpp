// The desktop services behind the workspace: starting a program with one argument
// (an argument vector, never a shell; the program is not waited for, and those that
// have ended are reaped at the next start) and asking the file manager on the session
// bus to show a file.
#include <dbus/dbus.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "findwell.h"

extern char **environ;

namespace findwell {

namespace {

// How long the file manager may take to answer before the folder is opened instead.
constexpr int kShowItemsTimeoutMs = 3000;

std::mutex g_children_lock;
std::vector<pid_t> g_children;

// Children that have ended are reaped here, never waited for while they run.
void reap_ended()
{
    std::lock_guard<std::mutex> lock(g_children_lock);
    std::erase_if(g_children, [](pid_t pid) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

std::string file_uri(const std::string &path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

// The session bus's address; empty when there is none. No bus is ever started here.
std::string session_bus_address()
{
    if (const char *a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return a;
    if (const char *run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        const std::string socket = std::string(run) + "/bus";
        struct stat st {};
        if (stat(socket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "unix:path=" + socket;
    }
    return {};
}

}  // namespace

bool launch(const std::string &program, const std::string &argument, std::string *why)
{
    reap_ended();
    std::string name = program, given = argument;
    std::vector<char *> argv = {name.data(), given.data(), nullptr};
    // The program gets standard input, output and error, and no other descriptor of ours.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, name.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
        if (why) *why = std::strerror(err);
        return false;
    }
    std::lock_guard<std::mutex> lock(g_children_lock);
    g_children.push_back(pid);
    return true;
}

bool show_in_file_manager(const std::string &abspath)
{
    const std::string address = session_bus_address();
    if (address.empty()) return false;
    DBusError err;
    dbus_error_init(&err);
    DBusConnection *bus = dbus_connection_open_private(address.c_str(), &err);
    if (!bus) {
        dbus_error_free(&err);
        return false;
    }
    bool shown = false;
    if (dbus_bus_register(bus, &err)) {
        DBusMessage *call =
            dbus_message_new_method_call("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                         "org.freedesktop.FileManager1", "ShowItems");
        if (call) {
            const std::string uri = file_uri(abspath);
            const char *uris[] = {uri.c_str()};
            const char **items = uris;
            const char *startup = "";
            if (dbus_message_append_args(call, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &items, 1, DBUS_TYPE_STRING,
                                         &startup, DBUS_TYPE_INVALID)) {
                DBusMessage *reply =
                    dbus_connection_send_with_reply_and_block(bus, call, kShowItemsTimeoutMs, &err);
                if (reply) {
                    shown = true;
                    dbus_message_unref(reply);
                }
            }
            dbus_message_unref(call);
        }
    }
    dbus_error_free(&err);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
    return shown;
}

}  // namespace findwell
