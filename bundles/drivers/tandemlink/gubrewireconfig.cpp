// The link's configuration file "gub_rewire.config": the link name and the number of
// channels to the mixer, as "name" "=" token and "channels" "=" digits. Both sides read
// it; the driver writes it once so that the user can edit it.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "bundles/drivers/tandemlink/tandemlink.h"

namespace {

constexpr size_t kReadLimit = 2047;
constexpr size_t kTokenMax = 255;

bool is_space(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

// Splits the text into tokens of at most 255 bytes; a longer one goes on as the next.
class Tokens {
public:
    Tokens(const char *text, size_t length) : text_(text), length_(length) {}

    bool next(char *token)
    {
        // A quoted text that was cut at 255 bytes goes on here before spaces are skipped, since
        // spaces inside quotes belong to it. A quoted text of 300 bytes comes out as tokens of 255
        // and 45.
        if (resume_quoted_) return quoted(token);
        while (at_ < length_ && is_space(text_[at_])) ++at_;
        if (at_ >= length_) return false;
        size_t n = 0;
        if (text_[at_] == '=') {
            token[n++] = text_[at_++];
        } else if (text_[at_] == '"') {
            ++at_;
            return quoted(token);
        } else {
            while (at_ < length_ && n < kTokenMax && !is_space(text_[at_]) && text_[at_] != '=')
                token[n++] = text_[at_++];
        }
        token[n] = 0;
        return true;
    }

private:
    bool quoted(char *token)
    {
        size_t n = 0;
        while (at_ < length_ && n < kTokenMax && text_[at_] != '"') token[n++] = text_[at_++];
        // More is to come only if the cut fell before the closing quote. With exactly 255 bytes
        // between the quotes the next byte is the quote, which is consumed below, and no empty
        // token follows.
        resume_quoted_ = at_ < length_ && text_[at_] != '"';
        if (at_ < length_ && text_[at_] == '"') ++at_;
        token[n] = 0;
        return true;
    }

    const char *text_;
    size_t length_;
    size_t at_ = 0;
    bool resume_quoted_ = false;
};

}  // namespace

// Fields the text does not set keep what the caller put there, so defaults must be filled in
// first. When a key comes twice, the later valid value wins.
void gubrewireconfig_parse(const char *text, size_t length, _gubrewireconfig *config)
{
    if (!text || !config) return;
    if (length > kReadLimit) length = kReadLimit;
    Tokens tokens(text, length);
    char token[kTokenMax + 1];
    char value[kTokenMax + 1];
    while (tokens.next(token)) {
        bool is_name = std::strcmp(token, "name") == 0;
        bool is_channels = std::strcmp(token, "channels") == 0;
        if (!is_name && !is_channels) continue;
        if (!tokens.next(token)) break;
        if (std::strcmp(token, "=") != 0) continue;
        if (!tokens.next(value)) break;
        if (is_name) {
            std::snprintf(config->name, sizeof config->name, "%s", value);
        } else {
            long count = 0;
            for (const char *p = value; *p >= '0' && *p <= '9' && count <= 255; ++p)
                count = count * 10 + (*p - '0');
            // A value without a leading digit leaves count at 0, and the channels already set
            // stay.
            if (count >= 1 && count <= kLinkChannels) config->channels = int32_t(count);
        }
    }
}

int32_t gubrewireconfig_read(const char *path, _gubrewireconfig *config)
{
    if (!path || !config) return -1;
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char text[kReadLimit];
    size_t length = 0;
    while (length < sizeof text) {
        ssize_t n = read(fd, text + length, sizeof text - length);
        if (n <= 0) break;
        length += size_t(n);
    }
    close(fd);
    gubrewireconfig_parse(text, length, config);
    return 0;
}

int32_t gubrewireconfig_write(const char *path, const _gubrewireconfig *config, int32_t overwrite)
{
    if (!path || !config) return -1;
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (overwrite ? O_TRUNC : O_EXCL);
    int fd = open(path, flags, 0644);
    // -2 tells the caller that something already has this name and was left as it is.
    if (fd < 0) return !overwrite && errno == EEXIST ? -2 : -1;
    char text[kLinkNameSize + 64];
    // At most 255 bytes of the name are read, even if it has no terminating zero. The longest text
    // is 284 bytes, below the buffer's 320, so n is the full length to write.
    int n = std::snprintf(text, sizeof text, "name=\"%.*s\"\nchannels=%d\n", int(kLinkNameSize - 1),
                          config->name, int(config->channels));
    bool ok = n > 0 && write(fd, text, size_t(n)) == n;
    // close stands first so that it runs even after a failed write; its own error counts as a
    // failure too.
    ok = close(fd) == 0 && ok;
    return ok ? 0 : -1;
}
