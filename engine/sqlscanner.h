// The T-SQL scanning rules, once: which run of characters is a blank, a comment, a name, a quoted
// name, a string, a number, a variable or an operator, and where each one ends.
//
// The scanner walks text of any character width (char for UTF-8, char16_t for UTF-16) and gives
// every piece of it in order, blanks and comments included, with its offset and length in the
// text's own units, the line it starts on, and whether a quote, bracket or comment it opens is
// closed before the text ends. A scan can start inside a string, a quoted name or a block comment
// of any depth (where the previous piece of text left off), which is how an editor reads a script
// one line at a time. What a piece means (the value of a string, the name inside brackets, an
// error for text that ends inside a quote) is for the caller: the engine's lexer builds tokens
// from the pieces, the data layer's tokenizer hands them to the console.
//
// Characters outside ASCII count as letters: they belong to names and never end one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vantiro::engine {

enum class PieceKind : std::uint8_t {
    Blank,        // a run of spaces, tabs and line breaks
    LineComment,  // -- to the end of the line (the line break is not part of it)
    BlockComment, // /* ... */, nested ones included
    Name,         // a bare name or keyword, #temp and ##temp included
    BracketName,  // [name], ]] inside
    QuotedName,   // "name", "" inside
    String,       // 'text', '' inside
    NString,      // N'text'
    Integer,      // 123
    Decimal,      // 12.50, .5, 12.
    Float,        // 1e5, 1.5E-3
    Money,        // $12.50
    Binary,       // 0x0AFF (0x alone too)
    Variable,     // @name, @@name, a lone @
    Operator,     // one of ( ) , ; . = < > + - * / % & | ^ ~ ! or a pair like <> >= :: +=
    Stray,        // one character that starts no token (? ` $ without digits, a lone :)
};

// Where a scan stands between two pieces of text.
struct ScanState {
    enum Mode : std::uint8_t { Normal, InString, InBracketName, InQuotedName, InComment };
    Mode mode = Normal;
    int depth = 0; // InComment: how many /* are open
    bool operator==(const ScanState &) const = default;
};

struct Piece {
    PieceKind kind = PieceKind::Blank;
    bool closed = true; // false for a string, quoted name or block comment the text ends inside
    int line = 1;       // 1-based line of the piece's first character
    std::size_t offset = 0;
    std::size_t length = 0;
    std::size_t end() const { return offset + length; }
};

namespace scanrules {

enum : std::uint8_t { Blank = 1, NameStart = 2, NameChar = 4, Digit = 8, Hex = 16 };

struct Classes {
    std::uint8_t of[128] = {};
    constexpr Classes()
    {
        for (const char *c = " \t\n\v\f\r"; *c; ++c) of[int(*c)] = Blank;
        for (int c = 'a'; c <= 'z'; ++c) of[c] = NameStart | NameChar;
        for (int c = 'A'; c <= 'Z'; ++c) of[c] = NameStart | NameChar;
        for (int c = '0'; c <= '9'; ++c) of[c] = NameChar | Digit | Hex;
        for (int c = 'a'; c <= 'f'; ++c) of[c] |= Hex;
        for (int c = 'A'; c <= 'F'; ++c) of[c] |= Hex;
        of[int('_')] = NameStart | NameChar;
        of[int('#')] = NameStart | NameChar;
        of[int('@')] = NameChar;
        of[int('$')] = NameChar;
    }
};
inline constexpr Classes classes;

template <typename Char>
constexpr std::uint8_t classOf(Char c)
{
    const auto u = static_cast<std::make_unsigned_t<Char>>(c);
    return u < 0x80 ? classes.of[u] : std::uint8_t(NameStart | NameChar);
}

template <typename Char> constexpr bool isBlank(Char c) { return classOf(c) & Blank; }
template <typename Char> constexpr bool isDigit(Char c) { return classOf(c) & Digit; }
template <typename Char> constexpr bool isHexDigit(Char c) { return classOf(c) & Hex; }
template <typename Char> constexpr bool isNameStart(Char c) { return classOf(c) & NameStart; }
template <typename Char> constexpr bool isNameChar(Char c) { return classOf(c) & NameChar; }
template <typename Char> constexpr bool isLineBreak(Char c) { return c == Char('\n') || c == Char('\r'); }

// Operators of two characters; any other operator is one of `singleOperators`.
inline constexpr char pairOperators[][3] = {"<>", "!=", "<=", ">=", "!<", "!>", "::", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^="};
inline constexpr char singleOperators[] = "(),;.=<>+-*/%&|^~!";

} // namespace scanrules

template <typename Char>
class SqlScanner {
public:
    SqlScanner(const Char *text, std::size_t size, ScanState start = {})
        : s_(text), n_(size), state_(start), resuming_(start.mode != ScanState::Normal)
    {
        if (state_.mode == ScanState::InComment && state_.depth < 1) state_.depth = 1;
    }

    // The next piece, blanks and comments included; false at the end of the text.
    bool next(Piece &piece) { return scan<true>(piece); }
    // The next piece that is not a blank or a comment; false at the end of the text.
    bool nextSignificant(Piece &piece) { return scan<false>(piece); }

    // After the last piece: inside a string, a quoted name or a block comment, or none of them.
    ScanState state() const { return state_; }
    // Just past the last piece read (and past the blanks and comments nextSignificant skipped).
    std::size_t position() const { return pos_; }
    int line() const { return line_; }

    // Whether the piece from `start` to `end` stands alone on its line, bar blanks and a
    // trailing -- comment (how GO separates batches).
    static bool aloneOnLine(const Char *s, std::size_t n, std::size_t start, std::size_t end)
    {
        for (std::size_t k = start; k > 0 && !scanrules::isLineBreak(s[k - 1]); --k)
            if (!scanrules::isBlank(s[k - 1])) return false;
        for (std::size_t k = end; k < n && !scanrules::isLineBreak(s[k]); ++k) {
            if (s[k] == Char('-') && k + 1 < n && s[k + 1] == Char('-')) return true;
            if (!scanrules::isBlank(s[k])) return false;
        }
        return true;
    }

    // Appends what a quoted run holds to `out` (anything with push_back(Char)): from `from`, just
    // past the opening quote, to the closing quote or `end`, a doubled `close` read as one.
    template <typename Out>
    static void appendUnquoted(const Char *s, std::size_t from, std::size_t end, Char close, Out &out)
    {
        for (std::size_t i = from; i < end; ++i) {
            if (s[i] == close) {
                if (i + 1 < end && s[i + 1] == close) {
                    out.push_back(close);
                    ++i;
                    continue;
                }
                return;
            }
            out.push_back(s[i]);
        }
    }

private:
    Char at(std::size_t i) const { return i < n_ ? s_[i] : Char(0); }

    template <bool All>
    bool scan(Piece &p)
    {
        if (resuming_) {
            resuming_ = false;
            if (pos_ < n_) {
                const ScanState from = state_;
                begin(p);
                resume(p, from);
                if (All || p.kind != PieceKind::BlockComment || !p.closed) return true;
            }
        }
        for (;;) {
            if (pos_ >= n_) return false;
            begin(p);
            const Char c = s_[pos_];
            if (scanrules::isBlank(c)) {
                skipBlanks();
                if (!All) continue;
                p.kind = PieceKind::Blank;
            } else if (c == Char('-') && at(pos_ + 1) == Char('-')) {
                pos_ += 2;
                while (pos_ < n_ && !scanrules::isLineBreak(s_[pos_])) ++pos_;
                if (!All) continue;
                p.kind = PieceKind::LineComment;
            } else if (c == Char('/') && at(pos_ + 1) == Char('*')) {
                p.kind = PieceKind::BlockComment;
                skipBlockComment(p, 0);
                if (!All && p.closed) continue;
            } else {
                significant(p, c);
            }
            p.length = pos_ - p.offset;
            return true;
        }
    }

    void begin(Piece &p)
    {
        p.offset = pos_;
        p.line = line_;
        p.closed = true;
        state_ = {};
    }

    void resume(Piece &p, ScanState from)
    {
        switch (from.mode) {
        case ScanState::InComment:
            p.kind = PieceKind::BlockComment;
            skipBlockComment(p, from.depth);
            break;
        case ScanState::InBracketName: p.kind = PieceKind::BracketName; skipQuoted(p, Char(']')); break;
        case ScanState::InQuotedName: p.kind = PieceKind::QuotedName; skipQuoted(p, Char('"')); break;
        default: p.kind = PieceKind::String; skipQuoted(p, Char('\'')); break;
        }
        p.length = pos_ - p.offset;
    }

    void skipBlanks()
    {
        while (pos_ < n_ && scanrules::isBlank(s_[pos_])) {
            if (s_[pos_] == Char('\n')) ++line_;
            ++pos_;
        }
    }

    // From inside a comment `depth` deep (0: at its opening /*) to just past the */ that closes it.
    void skipBlockComment(Piece &p, int depth)
    {
        do {
            if (pos_ + 1 >= n_) {
                if (pos_ < n_ && s_[pos_] == Char('\n')) ++line_;
                pos_ = n_;
                p.closed = false;
                state_ = {ScanState::InComment, depth};
                return;
            }
            const Char c = s_[pos_];
            if (c == Char('/') && s_[pos_ + 1] == Char('*')) {
                ++depth;
                pos_ += 2;
            } else if (c == Char('*') && s_[pos_ + 1] == Char('/')) {
                --depth;
                pos_ += 2;
            } else {
                if (c == Char('\n')) ++line_;
                ++pos_;
            }
        } while (depth > 0);
    }

    // From just past an opening quote to just past the `close` that ends the run.
    void skipQuoted(Piece &p, Char close)
    {
        while (pos_ < n_) {
            const Char c = s_[pos_];
            if (c == close) {
                if (pos_ + 1 < n_ && s_[pos_ + 1] == close) {
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return;
            }
            if (c == Char('\n')) ++line_;
            ++pos_;
        }
        p.closed = false;
        state_.mode = close == Char(']') ? ScanState::InBracketName
            : close == Char('"')         ? ScanState::InQuotedName
                                         : ScanState::InString;
    }

    // Digits with at most one point, then an exponent if digits follow the E (and its sign).
    PieceKind skipNumber()
    {
        bool dot = false, exp = false;
        while (pos_ < n_) {
            const Char c = s_[pos_];
            if (scanrules::isDigit(c)) {
                ++pos_;
            } else if (c == Char('.') && !dot && !exp) {
                dot = true;
                ++pos_;
            } else if ((c == Char('e') || c == Char('E')) && !exp) {
                const Char n1 = at(pos_ + 1);
                const bool sign = n1 == Char('+') || n1 == Char('-');
                if (!scanrules::isDigit(sign ? at(pos_ + 2) : n1)) break;
                exp = true;
                pos_ += sign ? 2 : 1;
            } else {
                break;
            }
        }
        return exp ? PieceKind::Float : dot ? PieceKind::Decimal : PieceKind::Integer;
    }

    void skipName()
    {
        while (pos_ < n_ && scanrules::isNameChar(s_[pos_])) ++pos_;
    }

    void significant(Piece &p, Char c)
    {
        const Char c1 = at(pos_ + 1);
        if ((c == Char('N') || c == Char('n')) && c1 == Char('\'')) {
            p.kind = PieceKind::NString;
            pos_ += 2;
            skipQuoted(p, Char('\''));
        } else if (c == Char('\'')) {
            p.kind = PieceKind::String;
            ++pos_;
            skipQuoted(p, Char('\''));
        } else if (c == Char('[')) {
            p.kind = PieceKind::BracketName;
            ++pos_;
            skipQuoted(p, Char(']'));
        } else if (c == Char('"')) {
            p.kind = PieceKind::QuotedName;
            ++pos_;
            skipQuoted(p, Char('"'));
        } else if (c == Char('0') && (c1 == Char('x') || c1 == Char('X'))) {
            p.kind = PieceKind::Binary;
            pos_ += 2;
            while (pos_ < n_ && scanrules::isHexDigit(s_[pos_])) ++pos_;
        } else if (scanrules::isDigit(c) || (c == Char('.') && scanrules::isDigit(c1))) {
            p.kind = skipNumber();
        } else if (c == Char('$') && (scanrules::isDigit(c1) || c1 == Char('.'))) {
            ++pos_;
            skipNumber();
            p.kind = PieceKind::Money;
        } else if (c == Char('@')) {
            p.kind = PieceKind::Variable;
            pos_ += c1 == Char('@') ? 2 : 1;
            skipName();
        } else if (scanrules::isNameStart(c)) {
            p.kind = PieceKind::Name;
            ++pos_;
            skipName();
        } else {
            p.kind = operatorAt(c, c1);
        }
    }

    PieceKind operatorAt(Char c, Char c1)
    {
        for (const auto &op : scanrules::pairOperators) {
            if (c == Char(op[0]) && c1 == Char(op[1])) {
                pos_ += 2;
                return PieceKind::Operator;
            }
        }
        ++pos_;
        for (const char *op = scanrules::singleOperators; *op; ++op)
            if (c == Char(*op)) return PieceKind::Operator;
        return PieceKind::Stray;
    }

    const Char *s_;
    std::size_t n_;
    std::size_t pos_ = 0;
    int line_ = 1;
    ScanState state_;
    bool resuming_;
};

} // namespace vantiro::engine
