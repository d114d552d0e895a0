// The two forms of translation tables (pairs of quoted strings, and comma-separated
// lines) and the check that a translated text used as a format asks for the same
// arguments as the English one.
#include <cstring>

#include "kernel/system/translation_internal.h"

namespace ruv_translation {

namespace {

// Reads a legacy string from just after its opening quote; false when the text ends
// first. `i` is left on the closing quote.
bool read_legacy_string(const std::string &t, size_t &i, std::string &out)
{
    out.clear();
    for (; i < t.size(); ++i) {
        const char c = t[i];
        // A backslash makes the next character plain text: \" does not end the string, \n gives
        // the letter n, and an escaped percent sign misses the spacing done below.
        if (c == '\\') {
            if (++i >= t.size()) return false;
            out += t[i];
            continue;
        }
        if (c == '"') return true;
        if (c == '%') {
            // Percent signs stand apart from the word before them, and their
            // conversion follows them without a blank.
            const bool quote_next = i + 1 < t.size() && t[i + 1] == '"';
            // The text Gain% d is stored as "Gain %d": a blank goes in because the word ends in n,
            // and the blanks after the sign are skipped. A sign just before the closing quote, as
            // in 50%, is left as it is.
            if (!(!out.empty() && out.back() == ' ') && !quote_next) out += ' ';
            out += '%';
            while (i + 1 < t.size() && t[i + 1] == ' ') ++i;
            continue;
        }
        out += c;
    }
    return false;
}

// One conversion of a format: what it takes from the argument list.
struct Conversion {
    std::string signature;  // position, stars, length and conversion letter
    bool writes = false;    // %n
};

// Lists the conversions in order, leaving out "%%", flags and literal widths or precisions, since
// these take no argument. So "%5.2f" and "%f" both give "f", while "%1$-*2$ld" gives "1$*2$ld".
std::vector<Conversion> conversions(const std::string &f)
{
    std::vector<Conversion> out;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        if (i + 1 < f.size() && f[i + 1] == '%') {
            ++i;
            continue;
        }
        Conversion c;
        size_t j = i + 1;
        // A position "n$".
        size_t k = j;
        while (k < f.size() && f[k] >= '0' && f[k] <= '9') ++k;
        // Digits count as a position only when a $ follows. Otherwise j stays before them, so in
        // "%08d" the 0 is then passed over as a flag and the 8 as a width.
        if (k < f.size() && k > j && f[k] == '$') {
            c.signature += f.substr(j, k - j + 1);
            j = k + 1;
        }
        while (j < f.size() && std::strchr("-+ #0'", f[j])) ++j;
        // Used for the width and again for the precision. A star takes an argument of its own and
        // so enters the signature; literal digits do not.
        auto width = [&] {
            if (j < f.size() && f[j] == '*') {
                c.signature += '*';
                ++j;
                while (j < f.size() && f[j] >= '0' && f[j] <= '9') c.signature += f[j++];
                if (j < f.size() && f[j] == '$') c.signature += f[j++];
            }
            while (j < f.size() && f[j] >= '0' && f[j] <= '9') ++j;
        };
        width();
        if (j < f.size() && f[j] == '.') {
            ++j;
            width();
        }
        while (j < f.size() && std::strchr("hlLqjzt", f[j])) c.signature += f[j++];
        if (j < f.size()) {
            c.signature += f[j];
            c.writes = f[j] == 'n';
        } else {
            // The text ended before a conversion letter: "50%" gives one conversion "?", so it
            // does not pass as equal to "50", which has none.
            c.signature += '?';
        }
        out.push_back(c);
        i = j;
    }
    return out;
}

}  // namespace

// Whatever stands between the strings is skipped, so pairs are told apart by count alone: "a" "b"
// "c" gives the entry a, b, and the unpaired c is dropped with a true result.
bool parse_legacy(const std::string &text, Entries &out)
{
    size_t i = 0;
    for (;;) {
        i = text.find('"', i);
        if (i == std::string::npos) return true;
        std::string english, translated;
        ++i;
        if (!read_legacy_string(text, i, english)) return false;
        // The index is still on the closing quote of the English string; without the + 1 that
        // quote would be taken as the opening one of the translation.
        i = text.find('"', i + 1);
        if (i == std::string::npos) return true;
        ++i;
        if (!read_legacy_string(text, i, translated)) return false;
        out.emplace_back(std::move(english), std::move(translated));
        ++i;
    }
}

// Lines are parsed one by one, so a quoted field cannot run over a line break. Open,Ouvrir, gives
// Open and Ouvrir, as the empty last field does not replace the translation.
void parse_csv(const std::string &text, Entries &out)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;

        std::string english, translation, pending;
        bool quoted = false, started = false, first = true;
        // The first field is taken even when empty, so a line that begins with a comma has no
        // English text and adds no entry.
        auto finish_field = [&] {
            if (first)
                english = pending;
            else if (!pending.empty())
                translation = pending;
            first = false;
            pending.clear();
            started = false;
        };
        const size_t n = line.size();
        for (size_t i = 0; i < n; ++i) {
            const char c = line[i];
            const char next = i + 1 < n ? line[i + 1] : 0;
            if (c == ',' && !quoted) {
                finish_field();
                continue;
            }
            if (c == '"') {
                // A doubled quote stands for one quote only inside quotes or after some text. At
                // the start of a field the two open and close an empty field.
                if ((quoted || started) && next == '"') {
                    pending += '"';
                    started = true;
                    ++i;
                    continue;
                }
                // A quote with no comma beside it is text, unless it is among the first three
                // characters or the last of the line: in Size,5" wide the translation keeps its
                // inch mark.
                const bool lone = i >= 3 && i + 1 < n && line[i - 1] != ',' && next != ',';
                if (lone) {
                    pending += '"';
                    started = true;
                    continue;
                }
                quoted = !quoted;
                continue;
            }
            if (c == '\\') {
                // Before any other character the backslash is dropped and that character is read
                // as usual.
                if ((quoted || started) && (next == '"' || next == '\\')) {
                    pending += next;
                    started = true;
                    ++i;
                }
                continue;
            }
            pending += c;
            started = true;
        }
        // A field whose quote is still open at the end of the line is discarded: Open,"Ouvrir
        // gives Open with an empty translation.
        if (!quoted && !pending.empty()) finish_field();
        if (!english.empty()) out.emplace_back(std::move(english), std::move(translation));
    }
}

bool same_conversions(const std::string &english, const std::string &translated)
{
    const std::vector<Conversion> a = conversions(english), b = conversions(translated);
    // The comparison goes by place in the text: "%d of %s" and "%s of %d" differ, and so do "%d"
    // and "%1$d", because the position is part of the signature.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].writes || b[i].writes || a[i].signature != b[i].signature) return false;
    return true;
}

}  // namespace ruv_translation
