// T-SQL LIKE patterns, case-insensitive and accent-sensitive like the collation.
#include "sqltypes.h"

#include "sqltypes_internal.h"

#include <string>

namespace vantiro::engine {

using namespace typesimpl;

// Turns a LIKE pattern into tokens once, then tests values with a greedy scan that can back up to
// the latest '%'. Pattern and value are compared by code point, so '_' or a bracket set takes one
// character; ASCII values skip decoding. A value that fails is tried again without its trailing
// blanks. likeMatch builds a pattern for a single test, so code testing many values can keep one
// LikePattern.
LikePattern::LikePattern(std::string_view pattern, std::optional<char32_t> escape)
{
    const std::u32string p = toCodePoints(pattern);
    for (size_t i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        Token t;
        // An escape at the very end has nothing to protect and is handled by the branches below
        // like other characters.
        if (escape && c == *escape && i + 1 < p.size()) {
            t.ch = p[++i];
        } else if (c == '%') {
            // A run of '%' means the same as one, so extra tokens would only add work.
            if (!tokens_.empty() && tokens_.back().kind == Token::Many)
                continue;
            t.kind = Token::Many;
        } else if (c == '_') {
            t.kind = Token::One;
        } else if (c == '[') {
            // find the closing bracket; without one the '[' is an ordinary character
            size_t j = i + 1;
            if (j < p.size() && p[j] == '^')
                ++j;
            if (j < p.size() && p[j] == ']')
                ++j; // "[]...]": a leading ']' is a member
            while (j < p.size() && p[j] != ']') {
                // Steps over an escaped character, so an escaped ']' does not close the set.
                if (escape && p[j] == *escape && j + 1 < p.size())
                    ++j;
                ++j;
            }
            // i stays on the '[', so the following characters are read as normal pattern: in "[a%"
            // the '%' is still a wildcard.
            if (j >= p.size()) {
                t.ch = c;
            } else {
                t.kind = Token::Set;
                size_t k = i + 1;
                if (p[k] == '^') {
                    t.negated = true;
                    ++k;
                }
                while (k < j) {
                    char32_t lo = p[k];
                    if (escape && lo == *escape && k + 1 < j)
                        lo = p[++k];
                    // A range needs a member after the '-' and before the closing bracket. "[a-c]"
                    // is one range, while "[a-]" holds 'a' and '-' themselves.
                    if (k + 2 < j && p[k + 1] == '-') {
                        char32_t hi = p[k + 2];
                        size_t next = k + 3;
                        if (escape && hi == *escape && k + 3 < j) {
                            hi = p[k + 3];
                            next = k + 4;
                        }
                        t.ranges.emplace_back(lo, hi);
                        k = next;
                    } else {
                        t.ranges.emplace_back(lo, lo);
                        ++k;
                    }
                }
                i = j;
            }
        } else {
            t.ch = c;
        }
        tokens_.push_back(std::move(t));
    }
}

bool LikePattern::tokenMatches(const Token &t, char32_t c) const
{
    switch (t.kind) {
    case Token::Char: return sameChar(t.ch, c);
    case Token::One: return true;
    case Token::Many: return true;
    case Token::Set: {
        bool in = false;
        for (const auto &[lo, hi] : t.ranges) {
            // Single members compare by sameChar, but range ends compare in collation order, not
            // by code point value.
            if (lo == hi ? sameChar(lo, c)
                         : (compareCharsCollated(lo, c) <= 0 && compareCharsCollated(c, hi) <= 0)) {
                in = true;
                break;
            }
        }
        return in != t.negated;
    }
    }
    return false;
}

template <typename Char>
bool LikePattern::matchChars(std::basic_string_view<Char> v) const
{
    // Greedy match with backtracking to the last '%'.
    const size_t n = v.size(), m = tokens_.size();
    size_t i = 0, t = 0;
    size_t starT = std::string::npos, starI = 0;
    while (i < n) {
        // Must come before tokenMatches, which also returns true for Many and would make '%'
        // consume exactly one character.
        if (t < m && tokens_[t].kind == Token::Many) {
            starT = t++;
            starI = i;
        } else if (t < m && tokenMatches(tokens_[t], static_cast<char32_t>(v[i]))) {
            ++t;
            ++i;
        } else if (starT != std::string::npos) {
            // Lets the last '%' absorb one more character and retries. For "%ab" on "aab", the
            // first try fails at index 1, then the scan restarts there and matches.
            t = starT + 1;
            i = ++starI;
        } else {
            return false;
        }
    }
    // Leftover '%' tokens match the empty rest.
    while (t < m && tokens_[t].kind == Token::Many)
        ++t;
    return t == m;
}

// Trailing blanks of the value are not significant unless the pattern asks for them.
template <typename Char>
static bool matchIgnoringTrailingBlanks(std::basic_string_view<Char> v, const auto &match)
{
    // The full value goes first so that a pattern ending in blanks can match them; after that "abc
    // " still matches "abc".
    if (match(v))
        return true;
    size_t end = v.size();
    while (end > 0 && v[end - 1] == Char(' '))
        --end;
    return end != v.size() && match(v.substr(0, end));
}

bool LikePattern::matches(std::string_view value) const
{
    if (isAscii(value)) // one byte per character: no decoding needed
        return matchIgnoringTrailingBlanks(value, [this](std::string_view v) { return matchChars(v); });
    // Must outlive the view passed on below.
    const std::u32string cps = toCodePoints(value);
    return matchIgnoringTrailingBlanks(std::u32string_view(cps),
                                       [this](std::u32string_view v) { return matchChars(v); });
}

bool likeMatch(std::string_view value, std::string_view pattern, std::optional<char32_t> escape)
{
    return LikePattern(pattern, escape).matches(value);
}

} // namespace vantiro::engine
