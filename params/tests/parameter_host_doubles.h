// Stand-ins for the host side that a patcher meets inside the host application: the
// host device ("vellowner"), the plug-in interface with its automation output and
// audio buffer, and a remote object; each records what the hub tells it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "parameter_fixture.h"

namespace paramtest {

// A direct call of the hub's (or any object's) method with native arguments.
template <class R, class... A>
R call(object *x, const char *selector, A... a)
{
    method m = object_getmethod(x, S(selector));
    return reinterpret_cast<R (*)(object *, A...)>(m)(x, a...);
}

struct HostDevice {
    object ob;
    std::vector<std::string> *seen;
    atom_long state;  // what "getdevicestate" answers
};

struct AutomationOutput {
    object ob;
    std::vector<std::array<unsigned char, 40>> *records;
    long full;  // when set, "write" takes nothing
};

struct AudioBuffer {
    object ob;
    int64_t time;
};

struct PlugInterface {
    object ob;
    long plugcontext;
    AutomationOutput *output;
    AudioBuffer *buffer;
};

struct Remote {
    object ob;
    void *obex;
    atom_long lastindex;
    std::vector<std::string> *seen;
};

// The host device, plug-in interface, output and audio buffer of one patcher, stored
// in its extension the way the host application stores them; freed with the host.
class Host {
public:
    // inside_vell: the device is the host application's ("vellowner").
    explicit Host(jpatcher *patcher, bool inside_vell = true);
    ~Host();
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    HostDevice *device = nullptr;
    PlugInterface *plug = nullptr;
    AutomationOutput *output = nullptr;
    AudioBuffer *buffer = nullptr;

    std::vector<std::string> &seen() { return *device->seen; }
    // The records written, decoded from their little-endian bytes.
    struct Written {
        int64_t time;
        int64_t index;
        float value;
        bool zeros;  // padding and the two last words are 0
    };
    std::vector<Written> written() const;
    // The patcher goes first (its hub is freed with it); the host then leaves it alone.
    void forget_patcher() { patcher_ = nullptr; }

private:
    jpatcher *patcher_;
};

// A patcher fixture inside a host: the host is in place before the first parameter
// makes the hub, and outlives the patcher.
class HostedPatcher : public ParamPatcher {
protected:
    virtual bool inside_vell() const { return true; }
    void SetUp() override;
    void TearDown() override;
    Host *host = nullptr;
};

// A remote object (made in "box" so that it can sit in a box), put into the
// patcher's "_remote_hash" table by the test.
ruvclass *remote_class();

}  // namespace paramtest
