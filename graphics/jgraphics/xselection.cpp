// The X CLIPBOARD selection on a connection of its own (see xselection.h). The X
// libraries are opened at run time like the toolkit's, so that a program without a
// display never loads them. Texts larger than one request go in increments (the
// INCR protocol) both ways; what another program sends is bounded, with a console
// error when it is larger.
#include "graphics/jgraphics/xselection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <dlfcn.h>
#include <juce_events/juce_events.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "ruv/post.h"

namespace {

// The largest text or image taken from another program.
constexpr size_t kMaxForeignBytes = size_t(256) << 20;
// How long an owner may take to answer (each increment restarts it).
constexpr int kAnswerMs = 2000;

// The Xlib and XFixes calls used below, typed from the headers by decltype, so a pointer cannot
// drift from the real signature. open_selection fills all of them or gives up, so the methods call
// them without null checks.
struct Lib {
    decltype(&XOpenDisplay) openDisplay;
    decltype(&XDefaultRootWindow) defaultRootWindow;
    decltype(&XCreateSimpleWindow) createSimpleWindow;
    decltype(&XInternAtom) internAtom;
    decltype(&XSetSelectionOwner) setSelectionOwner;
    decltype(&XGetSelectionOwner) getSelectionOwner;
    decltype(&XConvertSelection) convertSelection;
    decltype(&XPending) pending;
    decltype(&XNextEvent) nextEvent;
    decltype(&XFlush) flush;
    decltype(&XGetWindowProperty) getWindowProperty;
    decltype(&XChangeProperty) changeProperty;
    decltype(&XDeleteProperty) deleteProperty;
    decltype(&XSendEvent) sendEvent;
    decltype(&XFree) free;
    decltype(&XSelectInput) selectInput;
    decltype(&XConnectionNumber) connectionNumber;
    decltype(&XMaxRequestSize) maxRequestSize;
    decltype(&XFixesQueryExtension) fixesQueryExtension;
    decltype(&XFixesSelectSelectionInput) fixesSelectSelectionInput;
};

// An answer in increments to one requestor.
struct Transfer {
    // Requestor and property together identify the transfer when a property deletion is reported.
    Window requestor;
    Atom property;
    Atom type;
    // A share of the text, so a transfer under way finishes with the old bytes even after the
    // clipboard gets new ones.
    std::shared_ptr<const std::string> data;
    size_t offset;
};

// The connection's whole state. Events reach handle either through drain, from the message loop or
// at the start of a public call, or through waitFor while an answer is awaited. Nothing here is
// locked, so all of it belongs to one thread.
struct Selection {
    Lib x{};
    Display *display = nullptr;
    Window window = 0;
    // XFixes event numbers are assigned by the server at run time; this is the base to add them
    // to.
    int fixesEvents = 0;
    Atom clipboard = 0, targets = 0, utf8 = 0, text = 0, plain = 0, incr = 0, property = 0;
    // Null means another program, or nobody, owns the clipboard. An empty string is still an owned
    // text.
    std::shared_ptr<const std::string> owned;  // what this process offers, while it owns
    long foreignChanges = 0;
    std::vector<Transfer> transfers;
    size_t chunk = 0;  // bytes per property change

    void handle(XEvent &e);
    void serve(const XSelectionRequestEvent &request);
    void sendNext(Transfer &t);
    void drain();
    bool waitFor(int type, Atom atom, XEvent &out);
    std::optional<std::string> readProperty(Atom &type);
};

// Unlike a dlopen result used directly, the library must be non-null here; open_selection checks
// both before the first call.
template <typename F>
bool load(void *library, F &fn, const char *symbol)
{
    fn = reinterpret_cast<F>(dlsym(library, symbol));
    return fn != nullptr;
}

// Returns null at the first thing missing: a display, a library, a symbol, or the extension on the
// server. The result is cached by selection, so this runs once.
Selection *open_selection()
{
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name) return nullptr;
    void *x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void *fixes = dlopen("libXfixes.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!x11 || !fixes) return nullptr;
    // Held by unique_ptr so that the early returns below free the record.
    auto s = std::make_unique<Selection>();
    Lib &x = s->x;
    const bool all =
        load(x11, x.openDisplay, "XOpenDisplay") && load(x11, x.defaultRootWindow, "XDefaultRootWindow") &&
        load(x11, x.createSimpleWindow, "XCreateSimpleWindow") && load(x11, x.internAtom, "XInternAtom") &&
        load(x11, x.setSelectionOwner, "XSetSelectionOwner") &&
        load(x11, x.getSelectionOwner, "XGetSelectionOwner") &&
        load(x11, x.convertSelection, "XConvertSelection") && load(x11, x.pending, "XPending") &&
        load(x11, x.nextEvent, "XNextEvent") && load(x11, x.flush, "XFlush") &&
        load(x11, x.getWindowProperty, "XGetWindowProperty") &&
        load(x11, x.changeProperty, "XChangeProperty") && load(x11, x.deleteProperty, "XDeleteProperty") &&
        load(x11, x.sendEvent, "XSendEvent") && load(x11, x.free, "XFree") &&
        load(x11, x.selectInput, "XSelectInput") && load(x11, x.connectionNumber, "XConnectionNumber") &&
        load(x11, x.maxRequestSize, "XMaxRequestSize") &&
        load(fixes, x.fixesQueryExtension, "XFixesQueryExtension") &&
        load(fixes, x.fixesSelectSelectionInput, "XFixesSelectSelectionInput");
    if (!all) return nullptr;
    s->display = x.openDisplay(nullptr);
    if (!s->display) return nullptr;
    int errors = 0;
    if (!x.fixesQueryExtension(s->display, &s->fixesEvents, &errors)) return nullptr;
    const Window root = x.defaultRootWindow(s->display);
    s->window = x.createSimpleWindow(s->display, root, 0, 0, 1, 1, 0, 0, 0);
    // Without this mask the server would not report property changes on our window, and waitFor
    // would never see an owner's increments arrive.
    x.selectInput(s->display, s->window, PropertyChangeMask);
    auto atom = [&](const char *n) { return x.internAtom(s->display, n, False); };
    s->clipboard = atom("CLIPBOARD");
    s->targets = atom("TARGETS");
    s->utf8 = atom("UTF8_STRING");
    s->text = atom("TEXT");
    s->plain = atom("text/plain;charset=utf-8");
    s->incr = atom("INCR");
    s->property = atom("RUV_SELECTION");
    x.fixesSelectSelectionInput(s->display, s->window, s->clipboard, XFixesSetSelectionOwnerNotifyMask);
    // A request is at most this many 4-byte units; leave room for its header.
    s->chunk = static_cast<size_t>(x.maxRequestSize(s->display)) * 4 - 256;
    // Xlib buffers requests. The event loop only watches for input, so the window and the XFixes
    // subscription must be pushed out now.
    x.flush(s->display);
    Selection *made = s.release();
    // Other programs' requests are served while the loop runs.
    juce::LinuxEventLoop::registerFdCallback(made->x.connectionNumber(made->display),
                                             [made](int) { made->drain(); });
    // The record is never freed, as the callback above keeps its raw pointer for the rest of the
    // run.
    return made;
}

// The static keeps the first outcome, null included, so a failed opening is not tried again.
Selection *selection()
{
    static Selection *s = open_selection();
    return s;
}

// Handles all that has arrived without waiting for more. The public functions call it first so
// that ownership changes already reported are taken into account.
void Selection::drain()
{
    while (x.pending(display) > 0) {
        XEvent e;
        x.nextEvent(display, &e);
        handle(e);
    }
}

void Selection::handle(XEvent &e)
{
    if (e.type == fixesEvents + XFixesSelectionNotify) {
        const auto &n = reinterpret_cast<const XFixesSelectionNotifyEvent &>(e);
        // Taking the clipboard ourselves is reported here too, with our window as the owner, and
        // must neither count nor drop the text. A change to no owner at all differs from our
        // window and does count.
        if (n.selection == clipboard && n.owner != window) {
            ++foreignChanges;
            owned.reset();
        }
    } else if (e.type == SelectionClear) {
        // Only the text is dropped; the count is left to the XFixes event, so one loss of
        // ownership is not counted twice.
        if (e.xselectionclear.selection == clipboard) owned.reset();
    } else if (e.type == SelectionRequest) {
        serve(e.xselectionrequest);
    } else if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete) {
        // A deleted property means the requestor has consumed the last piece and is ready for the
        // next. Deletions on our own window, made by readProperty, match no transfer and are
        // passed over.
        for (size_t i = 0; i < transfers.size(); ++i) {
            Transfer &t = transfers[i];
            if (t.requestor != e.xproperty.window || t.property != e.xproperty.atom) continue;
            sendNext(t);
            // t refers into the vector and is invalid after the erase; the break that follows
            // keeps it and the index from being used again.
            if (t.offset == std::string::npos) transfers.erase(transfers.begin() + static_cast<long>(i));
            break;
        }
    }
}

// One increment; the empty one ends the answer (marked by offset npos).
void Selection::sendNext(Transfer &t)
{
    // With a chunk of 1000 and 2500 bytes the calls send 1000, 1000, 500 and then 0. The empty
    // piece is sent even when the size is an exact multiple of the chunk, since only it tells the
    // requestor that the text is complete.
    const size_t n = std::min(chunk, t.data->size() - t.offset);
    x.changeProperty(display, t.requestor, t.property, t.type, 8, PropModeReplace,
                     reinterpret_cast<const unsigned char *>(t.data->data() + t.offset), static_cast<int>(n));
    t.offset = n == 0 ? std::string::npos : t.offset + n;
    x.flush(display);
}

void Selection::serve(const XSelectionRequestEvent &request)
{
    // The reply is sent whatever the outcome. Its property stays None, which means refusal, until
    // a branch below has written an answer.
    XEvent reply{};
    XSelectionEvent &r = reply.xselection;
    r.type = SelectionNotify;
    r.display = request.display;
    r.requestor = request.requestor;
    r.selection = request.selection;
    r.target = request.target;
    r.time = request.time;
    r.property = None;
    // Requestors of old set no property: the target names it.
    const Atom property = request.property != None ? request.property : request.target;
    if (owned && request.selection == clipboard) {
        if (request.target == targets) {
            // Format 32 data is passed to Xlib as an array of longs, also where a long has 64
            // bits. Atom is an unsigned long, so the array fits as it is.
            const Atom offered[] = {targets, utf8, plain, text};
            x.changeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                             reinterpret_cast<const unsigned char *>(offered), 4);
            r.property = property;
        } else if (request.target == utf8 || request.target == plain || request.target == text) {
            // TEXT lets the owner choose the encoding, so the answer is labelled with the type
            // really sent, UTF8_STRING.
            const Atom type = request.target == text ? utf8 : request.target;
            // A text that fits in one property change goes at once; a longer one is only announced
            // here and then sent by sendNext, driven from handle.
            if (owned->size() <= chunk) {
                x.changeProperty(display, request.requestor, property, type, 8, PropModeReplace,
                                 reinterpret_cast<const unsigned char *>(owned->data()),
                                 static_cast<int>(owned->size()));
            } else {
                // The requestor deletes the property for each next increment.
                x.selectInput(display, request.requestor, PropertyChangeMask);
                // The announcement carries the total size as one format 32 item, hence a long. No
                // text goes with it: the first piece follows when the requestor deletes this
                // property.
                const long size = static_cast<long>(owned->size());
                x.changeProperty(display, request.requestor, property, incr, 32, PropModeReplace,
                                 reinterpret_cast<const unsigned char *>(&size), 1);
                transfers.push_back({request.requestor, property, type, owned, 0});
            }
            r.property = property;
        }
    }
    // Sent after the property is written, because the requestor reads the property as soon as this
    // event arrives.
    x.sendEvent(display, request.requestor, False, 0, &reply);
    x.flush(display);
}

// Waits for an event of the type about our window (and, for a property change, the
// atom), handling every other event meanwhile; false after kAnswerMs of silence.
bool Selection::waitFor(int type, Atom atom, XEvent &out)
{
    // The deadline is fixed on entry, so unrelated events do not extend it. Callers reading
    // increments get a fresh one by calling again for each piece.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
    for (;;) {
        while (x.pending(display) > 0) {
            x.nextEvent(display, &out);
            // For SelectionNotify the atom is not looked at; the requestor being our window is
            // enough.
            if (out.type == type && type == SelectionNotify && out.xselection.requestor == window)
                return true;
            if (out.type == type && type == PropertyNotify && out.xproperty.window == window &&
                out.xproperty.atom == atom && out.xproperty.state == PropertyNewValue)
                return true;
            // Other programs may ask for our text, or the owner may change, while we wait.
            // Dropping those events would leave a requestor unanswered or the state stale.
            handle(out);
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) return false;
        // Reached only when Xlib's own queue is empty. Events already read into that queue no
        // longer make the descriptor readable, so polling before the loop above could sleep
        // through them.
        pollfd p{x.connectionNumber(display), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left));
    }
}

// The whole property of our window (deleted afterwards, which asks an owner
// sending increments for the next one).
std::optional<std::string> Selection::readProperty(Atom &type)
{
    // Gathered in parts, as one call returns at most 1 << 20 units of four bytes, which is 4 MiB.
    // The property is not deleted while parts remain, since the offsets refer to the value still
    // on the server.
    std::string bytes;
    long offset = 0;
    for (;;) {
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (x.getWindowProperty(display, window, property, offset, 1 << 20, False, AnyPropertyType, &type,
                                &format, &count, &after, &data) != Success)
            return std::nullopt;
        // Items of format 32 arrive as longs.
        const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
        // A property that is absent or empty adds nothing, and the result is then an empty string,
        // not nullopt. read_target relies on that to see the end of the increments.
        if (data && count) bytes.append(reinterpret_cast<const char *>(data), count * unit);
        if (data) x.free(data);
        // Checked after each part, so an oversized property is given up soon after it passes the
        // limit.
        if (bytes.size() > kMaxForeignBytes) {
            error("clipboard: the content is larger than %ld MB and was not read",
                  static_cast<long>(kMaxForeignBytes >> 20));
            x.deleteProperty(display, window, property);
            return std::nullopt;
        }
        // The offset counts 32-bit units whatever the format: 4194304 items of format 8 advance it
        // by 4194304 * 8 / 32 = 1048576.
        offset += static_cast<long>(count * static_cast<unsigned long>(format) / 32);
        if (after == 0) break;
    }
    x.deleteProperty(display, window, property);
    x.flush(display);
    return bytes;
}

// Asks the present owner to convert the clipboard and waits for the answer. Nothing is returned
// when there is no owner, or on a refusal, a timeout or too much data; an empty string is a real,
// empty answer.
std::optional<std::string> read_target(Selection &s, Atom target)
{
    s.drain();
    if (s.x.getSelectionOwner(s.display, s.clipboard) == None) return std::nullopt;
    // Clears what an earlier request that timed out may have left, so that it is not taken for
    // this answer.
    s.x.deleteProperty(s.display, s.window, s.property);
    s.x.convertSelection(s.display, s.clipboard, target, s.property, s.window, CurrentTime);
    s.x.flush(s.display);
    XEvent e;
    // The wait also passes the owner's first property change to handle, which ignores it. The
    // increment loop below therefore starts with the next new value, not with the announcement.
    if (!s.waitFor(SelectionNotify, 0, e) || e.xselection.property == None) return std::nullopt;
    Atom type = None;
    std::optional<std::string> first = s.readProperty(type);
    // Reading the announcement deleted it, and that deletion is what tells the owner to send the
    // first piece.
    if (!first || type != s.incr) return first;
    // In increments: each new value is the next piece, the empty one the end.
    std::string whole;
    for (;;) {
        if (!s.waitFor(PropertyNotify, s.property, e)) return std::nullopt;
        std::optional<std::string> piece = s.readProperty(type);
        if (!piece) return std::nullopt;
        if (piece->empty()) return whole;
        // readProperty bounds a single piece only; this bounds their sum.
        if (whole.size() + piece->size() > kMaxForeignBytes) {
            error("clipboard: the content is larger than %ld MB and was not read",
                  static_cast<long>(kMaxForeignBytes >> 20));
            return std::nullopt;
        }
        whole += *piece;
    }
}

}  // namespace

bool xselection_available()
{
    return selection() != nullptr;
}

bool xselection_puttext(const std::string &utf8)
{
    Selection *s = selection();
    if (!s) return false;
    // Foreign changes still queued must be handled before the new text is stored, or they would
    // reset it afterwards.
    s->drain();
    s->owned = std::make_shared<const std::string>(utf8);
    s->x.setSelectionOwner(s->display, s->clipboard, s->window, CurrentTime);
    // The claim itself reports no failure, so the server is asked who owns the clipboard now.
    const bool ours = s->x.getSelectionOwner(s->display, s->clipboard) == s->window;
    if (!ours) s->owned.reset();
    return ours;
}

std::optional<std::string> xselection_read(const char *target)
{
    Selection *s = selection();
    if (!s || !target) return std::nullopt;
    s->drain();
    const Atom atom = s->x.internAtom(s->display, target, False);
    // While we own the clipboard, asking the server would send the request back to this same
    // thread.
    if (s->owned) {
        // Our own text needs no round trip through the server.
        if (atom == s->utf8 || atom == s->plain || atom == s->text) return *s->owned;
        return std::nullopt;
    }
    return read_target(*s, atom);
}

bool xselection_offers(const char *target)
{
    Selection *s = selection();
    if (!s || !target) return false;
    s->drain();
    const Atom atom = s->x.internAtom(s->display, target, False);
    // The same targets that serve answers, without a round trip.
    if (s->owned) return atom == s->utf8 || atom == s->plain || atom == s->text || atom == s->targets;
    std::optional<std::string> list = read_target(*s, s->targets);
    if (!list) return false;
    // The list arrives as longs: with 8-byte longs, four targets make 32 bytes and n is 4.
    const size_t n = list->size() / sizeof(long);
    for (size_t i = 0; i < n; ++i) {
        long item = 0;
        // Copied out because the string's bytes are not an array of longs; memcpy reads them
        // without breaking alignment or aliasing rules.
        std::memcpy(&item, list->data() + i * sizeof(long), sizeof(long));
        if (static_cast<Atom>(item) == atom) return true;
    }
    return false;
}

long xselection_foreignchanges()
{
    Selection *s = selection();
    if (!s) return 0;
    // Brings the count up to date even when the message loop has not run since the last change.
    s->drain();
    return s->foreignChanges;
}
