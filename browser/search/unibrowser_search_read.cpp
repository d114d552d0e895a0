// Reading the search language into search-term tokens: words, double-quoted phrases,
// field:value terms, the operator words AND, OR and NOT, and parentheses. Words and
// field names of any length are kept whole.
#include <cstring>
#include <string>

#include "browser/search/searchterm_token.h"
#include "browser/search/unibrowser_search_text.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/unibrowser_search.h"

namespace {

using searchtext::is_space;

// Walks the search text from left to right and builds a tree of tokens, in which terms and groups
// hang in the top list or among the children of the group around them. run tries a field, then an
// operator, then a parenthesis and last a word; the order matters, because read_word would swallow
// the first two. Fields and operators make no token of their own: they wait in field_ and the
// three marks until read_word puts them on a term and clears them. Groups still open when the text
// ends are closed as if their ")" were there.
class Reader {
public:
    Reader(const char *text, linklist *top) : text_(text), top_(top) {}

    void run()
    {
        while (text_[pos_]) {
            while (is_space(text_[pos_])) ++pos_;
            if (!text_[pos_]) break;
            // While a field is pending no second one is read, so "a:b:c" gives the field "a" and
            // the word "b:c".
            if (field_.empty() && read_field()) continue;
            if (read_operator()) continue;
            const char c = text_[pos_];
            if (c == '(') {
                open_group();
            } else if (c == ')') {
                // A ")" with no open group is stepped over and has no other effect.
                ++pos_;
                if (depth_ > 0) close_group();
            } else {
                read_word();
            }
        }
        while (depth_ > 0) close_group();
    }

private:
    // A run of characters other than "(", ")", ":" and blank, a colon, then a word
    // (blanks before the word allowed): the run names the field of what follows.
    bool read_field()
    {
        size_t run = pos_;
        while (text_[run] && !std::strchr("(): ", text_[run])) ++run;
        // The run must not be empty, so ":x" has no field and is read as the word ":x".
        if (run == pos_ || text_[run] != ':') return false;
        size_t word = run + 1;
        while (is_space(text_[word])) ++word;
        // With nothing after the colon there is no field: a closing "name:" is kept as the word
        // "name:".
        if (!text_[word]) return false;
        field_.assign(text_ + pos_, run - pos_);
        pos_ = run + 1;
        return true;
    }

    bool read_operator()
    {
        static const struct {
            const char *word;
            bool Reader::*mark;
        } words[] = {{"AND", &Reader::and_}, {"OR", &Reader::or_}, {"NOT", &Reader::not_}};
        for (const auto &w : words) {
            const size_t n = std::strlen(w.word);
            if (std::strncmp(text_ + pos_, w.word, n) != 0) continue;
            // The character after the word decides: "ORANGE" starts with OR, but "A" follows, so
            // it stays a word. The match is by case, so "or" is a word too.
            const char after = text_[pos_ + n];
            if (after && after != ' ' && after != '(') continue;
            this->*w.mark = true;
            pos_ += n;
            return true;
        }
        return false;
    }

    t_searchterm_flags pending_flags() const
    {
        // Marks add up until a word takes them, and the strongest wins: "AND NOT x" sets two marks
        // and gives x SEARCHTERM_NOT.
        return not_ ? SEARCHTERM_NOT : and_ ? SEARCHTERM_AND : or_ ? SEARCHTERM_OR : 0;
    }

    linklist *level() const { return current_ ? current_->children : top_; }

    const char *pending_field() const { return field_.empty() ? nullptr : field_.c_str(); }

    // The field and the operator stay pending: the group's first term takes them too.
    void open_group()
    {
        ++pos_;
        ++depth_;
        t_searchterm_token *g =
            searchterm_token_make(SEARCHTERM_GROUP, current_, pending_field(), nullptr, pending_flags());
        if (!g) return;
        linklist_append(level(), g);
        current_ = g;
    }

    // A group of one child gives way to the child.
    void close_group()
    {
        --depth_;
        t_searchterm_token *g = current_;
        if (!g) return;
        // Must come before level() below, which then gives the list that holds g and not g's own
        // children.
        current_ = g->parent;
        // An empty group or one of several children stays as it is. "((a))" loses both groups, the
        // inner one first, and leaves a in the top list.
        if (linklist_getsize(g->children) != 1) return;
        auto *child = static_cast<t_searchterm_token *>(linklist_getindex(g->children, 0));
        linklist_chuckindex(g->children, 0);
        child->parent = g->parent;
        linklist *outer = level();
        const long at = linklist_objptr2index(outer, g);
        linklist_chuckindex(outer, at);
        // The child takes the index g had, so the order of the terms around it is kept.
        linklist_insertindex(outer, child, at);
        object_free(g);
    }

    void read_word()
    {
        std::string word;
        if (text_[pos_] == '"') {
            const char *close = std::strchr(text_ + pos_ + 1, '"');
            // An unclosed quote runs to the end of the text. For "foo bar" in quotes at 0 the
            // closing quote is at 8, so 7 characters are taken from 1 and pos_ becomes 9.
            const size_t end = close ? static_cast<size_t>(close - text_) : std::strlen(text_);
            word.assign(text_ + pos_ + 1, end - pos_ - 1);
            pos_ = close ? end + 1 : end;
        } else {
            const size_t start = pos_;
            while (text_[pos_] && !is_space(text_[pos_]) && text_[pos_] != '(' && text_[pos_] != ')') ++pos_;
            word.assign(text_ + start, pos_ - start);
        }
        if (!word.empty()) {
            if (t_searchterm_token *t = searchterm_token_make(SEARCHTERM_TERM, current_, pending_field(),
                                                              word.c_str(), pending_flags()))
                linklist_append(level(), t);
        }
        // Cleared even when the word was empty, as in a pair of quotes with nothing between, so a
        // field or operator never slips on to a later word.
        field_.clear();
        not_ = and_ = or_ = false;
    }

    const char *text_;
    linklist *top_;
    size_t pos_ = 0;
    // The innermost open group, or null at the top level.
    t_searchterm_token *current_ = nullptr;
    long depth_ = 0;
    std::string field_;
    bool not_ = false, and_ = false, or_ = false;
};

}  // namespace

linklist *unibrowser_search_searchstring_to_tokenlist(const char *text)
{
    // Null text gives an empty list; null comes back only when the list itself could not be made.
    linklist *top = linklist_new();
    if (top && text) Reader(text, top).run();
    return top;
}
