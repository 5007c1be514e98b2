// SQL Server value semantics: type texts, conversions between types, the Latin1_General_CI_AS
// collation, LIKE, and the date/time texts datetime values are stored as.
#include "sqltypes.h"

#include "sqlerror.h"

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vantiro::engine {

namespace {

// ============================================================================ text helpers

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view trimTrailingSpaces(std::string_view s)
{
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    for (char &c : out)
        c = asciiLower(c);
    return out;
}

char32_t decodeUtf8(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
    else return 0xFFFD;
    if (end - p < extra)
        return 0xFFFD;
    for (int i = 0; i < extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    p += extra;
    return cp;
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

size_t charCount(std::string_view s)
{
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

// The first n characters of s.
std::string_view firstChars(std::string_view s, size_t n)
{
    size_t seen = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (seen == n)
                return s.substr(0, i);
            ++seen;
        }
    }
    return s;
}

bool isAscii(std::string_view s)
{
    for (unsigned char c : s)
        if (c & 0x80)
            return false;
    return true;
}

// ============================================================================ collation
//
// Each character maps to up to three collation elements (ß and æ expand to two letters). An element
// has a primary weight (the base letter, case folded) and a secondary weight (its accents).
// Strings compare by primary weights first; if those are equal, the first secondary difference
// decides. Case never distinguishes. Combining marks add to the secondary weight of the element
// before them, so "e\u0301" equals "é".

struct CollElem {
    uint32_t primary = 0;
    uint32_t secondary = 0;
    bool operator==(const CollElem &) const = default;
};

struct CharKey {
    uint8_t count = 0; // 0: a combining mark (rank in elems[0].secondary; rank 0 = ignorable)
    std::array<CollElem, 3> elems{};
    bool operator==(const CharKey &) const = default;
};

constexpr uint32_t kSymbolBase = 0x180; // Latin-1 symbols: after ASCII punctuation, before digits
constexpr uint32_t kDigitBase = 0x300;
constexpr uint32_t kLetterBase = 0x400;
constexpr uint32_t kOtherBase = 0x10000; // everything else by its case-folded code point

// Accent ranks, ordered as Windows collations order accented letters: a á à ă â ǎ å ä ã ...
enum : uint32_t {
    RankStroke = 48, RankDotless, RankLongS, RankEth, RankEng, RankKra, RankMiddleDot, RankCompat,
};

uint32_t markRank(char32_t m)
{
    switch (m) {
    case 0x0301: return 1;  // acute
    case 0x0300: return 2;  // grave
    case 0x0306: return 3;  // breve
    case 0x0302: return 4;  // circumflex
    case 0x030C: return 5;  // caron
    case 0x030A: return 6;  // ring
    case 0x0308: return 7;  // diaeresis
    case 0x030B: return 8;  // double acute
    case 0x0303: return 9;  // tilde
    case 0x0307: return 10; // dot above
    case 0x0327: return 11; // cedilla
    case 0x0328: return 12; // ogonek
    case 0x0304: return 13; // macron
    case 0x0309: return 14; // hook above
    case 0x031B: return 15; // horn
    case 0x0323: return 16; // dot below
    default: return 17 + static_cast<uint32_t>(m % 29);
    }
}

uint32_t addRank(uint32_t secondary, uint32_t rank)
{
    if (rank == 0 || secondary >= (1u << 26))
        return secondary;
    return (secondary << 6) | rank;
}

const std::array<uint32_t, 128> &asciiWeights()
{
    static const std::array<uint32_t, 128> table = [] {
        std::array<uint32_t, 128> w{};
        for (unsigned c = 0; c < 128; ++c)
            w[c] = 0x10 + c; // control characters sort first
        const char *punct = " '-!\"#$%&()*,./:;?@[\\]^_`{|}~+<=>";
        for (unsigned i = 0; punct[i]; ++i)
            w[static_cast<unsigned char>(punct[i])] = 0x100 + i;
        for (unsigned d = 0; d < 10; ++d)
            w['0' + d] = kDigitBase + d;
        for (unsigned l = 0; l < 26; ++l) {
            w['a' + l] = kLetterBase + l * 8;
            w['A' + l] = kLetterBase + l * 8;
        }
        return w;
    }();
    return table;
}

uint32_t letter(char c) { return asciiWeights()[static_cast<unsigned char>(c)]; }

CharKey single(uint32_t primary, uint32_t secondary = 0)
{
    CharKey k;
    k.count = 1;
    k.elems[0] = {primary, secondary};
    return k;
}

CharKey pair(char a, char b)
{
    CharKey k;
    k.count = 2;
    k.elems[0] = {letter(a), 0};
    k.elems[1] = {letter(b), 0};
    return k;
}

// Letters without a Unicode decomposition that still sort as a variant of a base letter.
std::optional<CharKey> specialLetter(char32_t c)
{
    switch (c) {
    case 0xDF: return pair('s', 's');                      // ß
    case 0xC6: case 0xE6: return pair('a', 'e');           // Æ æ
    case 0x152: case 0x153: return pair('o', 'e');         // Œ œ
    case 0xDE: case 0xFE: return pair('t', 'h');           // Þ þ
    case 0x132: case 0x133: return pair('i', 'j');         // Ĳ ĳ
    case 0x149: return pair('\'', 'n');                    // ŉ
    case 0xD8: case 0xF8: return single(letter('o'), RankStroke);   // Ø ø
    case 0x110: case 0x111: return single(letter('d'), RankStroke); // Đ đ
    case 0xD0: case 0xF0: return single(letter('d'), RankEth);      // Ð ð
    case 0x141: case 0x142: return single(letter('l'), RankStroke); // Ł ł
    case 0x126: case 0x127: return single(letter('h'), RankStroke); // Ħ ħ
    case 0x166: case 0x167: return single(letter('t'), RankStroke); // Ŧ ŧ
    case 0x131: return single(letter('i'), RankDotless);            // ı
    case 0x138: return single(letter('k'), RankKra);                // ĸ
    case 0x13F: case 0x140: return single(letter('l'), RankMiddleDot); // Ŀ ŀ
    case 0x14A: case 0x14B: return single(letter('n'), RankEng);    // Ŋ ŋ
    case 0x17F: return single(letter('s'), RankLongS);              // ſ
    default: return std::nullopt;
    }
}

bool isSymbol(QChar::Category cat)
{
    switch (cat) {
    case QChar::Separator_Space: case QChar::Separator_Line: case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Punctuation_Connector: case QChar::Punctuation_Dash: case QChar::Punctuation_Open:
    case QChar::Punctuation_Close: case QChar::Punctuation_InitialQuote: case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math: case QChar::Symbol_Currency: case QChar::Symbol_Modifier: case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

CharKey computeKey(char32_t c, int depth = 0)
{
    if (c < 0x80)
        return single(asciiWeights()[c]);
    if (auto special = specialLetter(c))
        return *special;
    const QChar::Category cat = QChar::category(c);
    if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_Enclosing || cat == QChar::Mark_SpacingCombining) {
        CharKey k;
        k.elems[0].secondary = markRank(c);
        return k;
    }
    if (cat == QChar::Other_Format) // soft hyphen, joiners: ignored
        return CharKey{};
    const QChar::Decomposition tag = QChar::decompositionTag(c);
    if (tag != QChar::NoDecomposition && depth < 4) {
        const QList<uint> parts = QChar::decomposition(c).toUcs4();
        if (!parts.isEmpty()) {
            CharKey k = computeKey(parts[0], depth + 1);
            if (k.count == 0)
                k = single(1, k.elems[0].secondary);
            for (qsizetype i = 1; i < parts.size(); ++i) {
                const CharKey part = computeKey(parts[i], depth + 1);
                if (part.count == 0) {
                    auto &last = k.elems[k.count - 1];
                    last.secondary = addRank(last.secondary, part.elems[0].secondary);
                } else {
                    for (uint8_t j = 0; j < part.count && k.count < 3; ++j)
                        k.elems[k.count++] = part.elems[j];
                }
            }
            if (tag != QChar::Canonical && tag != QChar::Wide && tag != QChar::Narrow)
                k.elems[0].secondary = addRank(k.elems[0].secondary, RankCompat);
            return k;
        }
    }
    if (c < 0x200 && isSymbol(cat))
        return single(kSymbolBase + (c - 0x80));
    const char32_t folded = QChar::toCaseFolded(c);
    if (folded != c && depth < 4)
        return computeKey(folded, depth + 1);
    return single(kOtherBase + folded);
}

constexpr char32_t kKeyTableEnd = 0x3000; // Latin, Greek, Cyrillic and the other alphabets: cached

const CharKey &tableKey(char32_t c)
{
    static const std::vector<CharKey> table = [] {
        std::vector<CharKey> t(kKeyTableEnd);
        for (char32_t i = 0; i < kKeyTableEnd; ++i)
            t[i] = computeKey(i);
        return t;
    }();
    return table[c];
}

CharKey keyOf(char32_t c)
{
    if (c < kKeyTableEnd)
        return tableKey(c);
    return computeKey(c);
}

// Collation elements of a UTF-8 string, one at a time.
class KeyStream {
public:
    explicit KeyStream(std::string_view s)
        : p_(reinterpret_cast<const unsigned char *>(s.data())), end_(p_ + s.size()), ascii_(asciiWeights()) {}

    bool next(CollElem &out)
    {
        if (pos_ == count_ && !load())
            return false;
        out = buf_[pos_++];
        return true;
    }

private:
    bool load()
    {
        while (p_ < end_) {
            if (*p_ < 0x80) {
                buf_[0] = {ascii_[*p_++], 0};
                count_ = 1;
            } else {
                const char32_t c = decodeUtf8(p_, end_);
                const CharKey &k = c < kKeyTableEnd ? tableKey(c) : (scratch_ = computeKey(c));
                if (k.count == 0) {
                    if (k.elems[0].secondary == 0)
                        continue; // ignorable
                    buf_[0] = {1, k.elems[0].secondary}; // a mark with nothing before it
                    count_ = 1;
                } else {
                    buf_ = k.elems;
                    count_ = k.count;
                }
            }
            pos_ = 0;
            // Combining marks that follow belong to this character. Marks start at U+0300,
            // whose UTF-8 lead byte is 0xCC: anything lower cannot be one.
            while (p_ < end_ && *p_ >= 0xCC) {
                const unsigned char *q = p_;
                const char32_t m = decodeUtf8(q, end_);
                if (m < 0x300)
                    break;
                const CharKey mk = keyOf(m);
                if (mk.count != 0)
                    break;
                buf_[count_ - 1].secondary = addRank(buf_[count_ - 1].secondary, mk.elems[0].secondary);
                p_ = q;
            }
            return true;
        }
        return false;
    }

    const unsigned char *p_;
    const unsigned char *end_;
    const std::array<uint32_t, 128> &ascii_;
    std::array<CollElem, 3> buf_{};
    CharKey scratch_;
    uint8_t count_ = 0;
    uint8_t pos_ = 0;
};

int compareSlow(std::string_view a, std::string_view b)
{
    KeyStream sa(a), sb(b);
    int secondary = 0;
    for (;;) {
        CollElem ea, eb;
        const bool ha = sa.next(ea);
        const bool hb = sb.next(eb);
        if (!ha || !hb) {
            if (ha != hb)
                return ha ? 1 : -1;
            return secondary;
        }
        if (ea.primary != eb.primary)
            return ea.primary < eb.primary ? -1 : 1;
        if (secondary == 0 && ea.secondary != eb.secondary)
            secondary = ea.secondary < eb.secondary ? -1 : 1;
    }
}

int compareCharsCollated(char32_t a, char32_t b)
{
    std::string sa, sb;
    appendUtf8(sa, a);
    appendUtf8(sb, b);
    return compareSlow(sa, sb);
}

// ============================================================================ decimal text
//
// Exact decimal numbers as digit strings: used for money/decimal rounding and range checks,
// where binary doubles would round 2.675 the wrong way.

struct Decimal {
    bool negative = false;
    std::string ip; // integer digits, no leading zeros ("" for zero)
    std::string fp; // fraction digits

    bool isZero() const
    {
        return ip.empty() && fp.find_first_not_of('0') == std::string::npos;
    }
};

void normalize(Decimal &d)
{
    const size_t nz = d.ip.find_first_not_of('0');
    d.ip = nz == std::string::npos ? std::string() : d.ip.substr(nz);
    if (d.isZero())
        d.negative = false;
}

Decimal decimalFromInt(int64_t v)
{
    Decimal d;
    d.negative = v < 0;
    const uint64_t mag = v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    d.ip = mag == 0 ? std::string() : std::to_string(mag);
    return d;
}

// The double's 15-significant-digit decimal form: the digits a decimal or money value was meant to have.
Decimal decimalFromDouble(double v)
{
    Decimal d;
    if (v == 0 || !std::isfinite(v))
        return d;
    d.negative = v < 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(v));
    std::string digits;
    const char *p = buf;
    for (; *p && *p != 'e'; ++p)
        if (isDigit(*p))
            digits += *p;
    const int exp = std::atoi(p + 1);
    if (exp >= 0) {
        const size_t intLen = static_cast<size_t>(exp) + 1;
        if (digits.size() < intLen)
            digits.append(intLen - digits.size(), '0');
        d.ip = digits.substr(0, intLen);
        d.fp = digits.substr(intLen);
    } else {
        d.fp = std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    }
    while (!d.fp.empty() && d.fp.back() == '0')
        d.fp.pop_back();
    normalize(d);
    return d;
}

// Rounds half away from zero (or cuts) keeping `places` fraction digits; places may be negative.
void roundAt(Decimal &d, int places, bool truncate = false)
{
    std::string digits = d.ip + d.fp;
    const int point = static_cast<int>(d.ip.size());
    const int keep = point + places; // digits kept, counted from the left
    if (keep >= static_cast<int>(digits.size())) {
        if (places > 0 && static_cast<int>(d.fp.size()) < places)
            d.fp.append(static_cast<size_t>(places) - d.fp.size(), '0');
        return;
    }
    if (keep < 0) {
        d = Decimal{};
        if (places > 0)
            d.fp.assign(static_cast<size_t>(places), '0');
        return;
    }
    const bool up = !truncate && digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(static_cast<size_t>(keep));
    int carryInto = point;
    if (up) {
        int i = keep - 1;
        for (; i >= 0; --i) {
            if (digits[static_cast<size_t>(i)] == '9') {
                digits[static_cast<size_t>(i)] = '0';
            } else {
                ++digits[static_cast<size_t>(i)];
                break;
            }
        }
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            ++carryInto;
        }
    }
    // Put back zeros for the rounded-away integer digits.
    if (static_cast<int>(digits.size()) < carryInto)
        digits.append(static_cast<size_t>(carryInto - static_cast<int>(digits.size())), '0');
    d.ip = digits.substr(0, static_cast<size_t>(carryInto));
    d.fp = digits.substr(static_cast<size_t>(carryInto));
    if (places > 0 && static_cast<int>(d.fp.size()) < places)
        d.fp.append(static_cast<size_t>(places) - d.fp.size(), '0');
    normalize(d);
}

std::string decimalText(const Decimal &d, int scale, bool thousands = false)
{
    std::string ip = d.ip.empty() ? "0" : d.ip;
    if (thousands) {
        for (int i = static_cast<int>(ip.size()) - 3; i > 0; i -= 3)
            ip.insert(static_cast<size_t>(i), ",");
    }
    std::string out = d.negative && !d.isZero() ? "-" + ip : ip;
    if (scale > 0) {
        std::string fp = d.fp.substr(0, static_cast<size_t>(scale));
        fp.append(static_cast<size_t>(scale) - fp.size(), '0');
        out += '.';
        out += fp;
    }
    return out;
}

double decimalToDouble(const Decimal &d)
{
    const std::string text = decimalText(d, static_cast<int>(d.fp.size()));
    return std::strtod(text.c_str(), nullptr);
}

// Integer part as int64 (fraction dropped); nullopt when it does not fit.
std::optional<int64_t> decimalToInt(const Decimal &d)
{
    if (d.ip.size() > 19)
        return std::nullopt;
    unsigned __int128 mag = 0;
    for (char c : d.ip)
        mag = mag * 10 + static_cast<unsigned>(c - '0');
    const unsigned __int128 limit = d.negative ? (static_cast<unsigned __int128>(1) << 63)
                                               : (static_cast<unsigned __int128>(1) << 63) - 1;
    if (mag > limit)
        return std::nullopt;
    return d.negative ? static_cast<int64_t>(-static_cast<__int128>(mag)) : static_cast<int64_t>(mag);
}

// Strict decimal literal: [sign] digits [. digits], at least one digit.
std::optional<Decimal> parseDecimalText(std::string_view s)
{
    s = trimBlanks(s);
    Decimal d;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        d.negative = s[i++] == '-';
    bool any = false;
    for (; i < s.size() && isDigit(s[i]); ++i, any = true)
        d.ip += s[i];
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && isDigit(s[i]); ++i, any = true)
            d.fp += s[i];
    }
    if (!any || i != s.size())
        return std::nullopt;
    normalize(d);
    return d;
}

// Money literal: blanks, a sign before or after a currency symbol, thousands commas, one point.
std::optional<Decimal> parseMoneyText(std::string_view s)
{
    s = trimBlanks(s);
    Decimal d;
    size_t i = 0;
    bool sign = false, currency = false;
    auto takeSign = [&] {
        if (!sign && i < s.size() && (s[i] == '+' || s[i] == '-')) {
            d.negative = s[i++] == '-';
            sign = true;
        }
    };
    auto takeCurrency = [&] {
        if (currency || i >= s.size())
            return;
        static const char *symbols[] = {"$", "\xC2\xA3", "\xE2\x82\xAC", "\xC2\xA5", "\xC2\xA2"}; // $ £ € ¥ ¢
        for (const char *sym : symbols) {
            const size_t n = std::strlen(sym);
            if (s.substr(i, n) == sym) {
                i += n;
                currency = true;
                return;
            }
        }
    };
    takeSign();
    takeCurrency();
    takeSign();
    while (i < s.size() && isBlank(s[i]))
        ++i;
    for (; i < s.size() && (isDigit(s[i]) || s[i] == ','); ++i)
        if (s[i] != ',')
            d.ip += s[i];
    if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && isDigit(s[i]); ++i)
            d.fp += s[i];
    }
    if (i != s.size())
        return std::nullopt;
    normalize(d);
    return d;
}

// Float literal: [sign] (digits [. digits] | . digits) [e [sign] digits].
std::optional<double> parseFloatText(std::string_view s)
{
    s = trimBlanks(s);
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    bool mantissa = false;
    for (; i < s.size() && isDigit(s[i]); ++i)
        mantissa = true;
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && isDigit(s[i]); ++i)
            mantissa = true;
    if (!mantissa)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        bool exp = false;
        for (; i < s.size() && isDigit(s[i]); ++i)
            exp = true;
        if (!exp)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    const std::string text(s);
    const double v = std::strtod(text.c_str(), nullptr);
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

// Strict integer literal: [sign] digits. nullopt if malformed; sets overflow when it is too big.
std::optional<int64_t> parseIntText(std::string_view s, bool &overflow)
{
    overflow = false;
    s = trimBlanks(s);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    if (i == s.size())
        return std::nullopt;
    unsigned __int128 mag = 0;
    for (; i < s.size(); ++i) {
        if (!isDigit(s[i]))
            return std::nullopt;
        mag = mag * 10 + static_cast<unsigned>(s[i] - '0');
        if (mag > (static_cast<unsigned __int128>(1) << 64))
            mag = static_cast<unsigned __int128>(1) << 64; // saturate; still reported as overflow
    }
    const unsigned __int128 limit = (static_cast<unsigned __int128>(1) << 63) - (negative ? 0 : 1);
    if (mag > limit) {
        overflow = true;
        return 0;
    }
    return negative ? static_cast<int64_t>(-static_cast<__int128>(mag)) : static_cast<int64_t>(mag);
}

// SQL Server prints floats like C's %g but with three exponent digits: 1e+006.
std::string floatText(double v, int style, bool single)
{
    char buf[64];
    switch (style) {
    case 1: std::snprintf(buf, sizeof buf, "%.7e", v); break;
    case 2: std::snprintf(buf, sizeof buf, "%.15e", v); break;
    case 3: std::snprintf(buf, sizeof buf, single ? "%.8e" : "%.16e", v); break;
    default: std::snprintf(buf, sizeof buf, "%.6g", single ? static_cast<double>(static_cast<float>(v)) : v);
    }
    std::string s = buf;
    const size_t e = s.find('e');
    if (e != std::string::npos && e + 2 < s.size()) {
        std::string digits = s.substr(e + 2);
        while (digits.size() < 3)
            digits.insert(digits.begin(), '0');
        s = s.substr(0, e + 2) + digits;
    }
    return s;
}

// ============================================================================ errors

[[noreturn]] void fail(int number, const std::string &message) { throw SqlError(message, number); }

[[noreturn]] void overflow(const std::string &from, const std::string &to)
{
    fail(err::ArithOverflow, "Arithmetic overflow error converting " + from + " to data type " + to + ".");
}

[[noreturn]] void notAllowed(const TypeSpec &from, const TypeSpec &to)
{
    fail(529, "Explicit conversion from data type " + from.name() + " to " + to.name() + " is not allowed.");
}

// How overflow messages name the converted type.
std::string overflowSourceName(const TypeSpec &src)
{
    switch (src.category()) {
    case TypeCategory::String: return src.isUnicode() ? "nvarchar" : "varchar";
    case TypeCategory::Exact:
        return src.base == BaseType::Money || src.base == BaseType::SmallMoney ? src.name() : std::string("numeric");
    case TypeCategory::Integer: return src.base == BaseType::BigInt ? "bigint" : "int";
    case TypeCategory::Approx: return src.name();
    default: return "expression";
    }
}

// ============================================================================ date and time

int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

constexpr int64_t kMsPerDay = 86400000;
const char *const kMonthNames[] = {"January", "February", "March", "April", "May", "June", "July",
                                   "August", "September", "October", "November", "December"};

int64_t totalMs(const DateTimeParts &p)
{
    return dayNumber(p.year, p.month, p.day) * kMsPerDay
        + ((p.hour * 60 + p.minute) * 60 + p.second) * int64_t(1000) + p.millisecond;
}

DateTimeParts fromTotalMs(int64_t ms)
{
    const int64_t days = floorDiv(ms, kMsPerDay);
    int64_t rest = ms % kMsPerDay; // not ms - days * kMsPerDay, which overflows near the ends of int64
    if (rest < 0) rest += kMsPerDay;
    DateTimeParts p = fromDayNumber(days);
    p.millisecond = static_cast<int>(rest % 1000);
    rest /= 1000;
    p.second = static_cast<int>(rest % 60);
    rest /= 60;
    p.minute = static_cast<int>(rest % 60);
    p.hour = static_cast<int>(rest / 60);
    return p;
}

enum class DateParse { Ok, Syntax, Range };

int twoDigitYear(int y) { return y < 50 ? 2000 + y : 1900 + y; }

// A cursor over a date/time string.
struct Scanner {
    std::string_view s;
    size_t i = 0;

    bool end() const { return i >= s.size(); }
    char peek(size_t ahead = 0) const { return i + ahead < s.size() ? s[i + ahead] : '\0'; }
    void skipBlanks() { while (!end() && isBlank(s[i])) ++i; }
    bool eat(char c) { if (peek() == c) { ++i; return true; } return false; }
    // Reads up to maxDigits digits; count receives how many were read.
    int number(int &count, int maxDigits = 9)
    {
        int v = 0;
        count = 0;
        while (!end() && isDigit(s[i]) && count < maxDigits) {
            v = v * 10 + (s[i++] - '0');
            ++count;
        }
        return v;
    }
    std::string_view word()
    {
        const size_t start = i;
        while (!end() && isAsciiAlpha(s[i]))
            ++i;
        return s.substr(start, i - start);
    }
    size_t digitsAhead() const
    {
        size_t n = 0;
        while (i + n < s.size() && isDigit(s[i + n]))
            ++n;
        return n;
    }
};

int monthFromName(std::string_view w)
{
    for (int m = 0; m < 12; ++m) {
        const std::string_view full = kMonthNames[m];
        if (iequals(w, full) || (w.size() == 3 && iequals(w, full.substr(0, 3))))
            return m + 1;
    }
    if (iequals(w, "sept"))
        return 9;
    return 0;
}

// hh[:mi[:ss[.fff | :mmm]]] [AM|PM]   (an hour alone needs AM/PM)
DateParse parseTime(Scanner &sc, DateTimeParts &p)
{
    int n = 0;
    int hour = sc.number(n, 2);
    if (n == 0)
        return DateParse::Syntax;
    int minute = 0, second = 0, ms = 0;
    bool colon = false;
    if (sc.eat(':')) {
        colon = true;
        minute = sc.number(n, 2);
        if (n == 0)
            return DateParse::Syntax;
        if (sc.eat(':')) {
            second = sc.number(n, 2);
            if (n == 0)
                return DateParse::Syntax;
            if (sc.eat('.')) {
                int digits = 0;
                while (!sc.end() && isDigit(sc.peek())) {
                    if (digits < 3)
                        ms = ms * 10 + (sc.peek() - '0');
                    ++digits;
                    ++sc.i;
                }
                for (int d = std::min(digits, 3); d < 3; ++d)
                    ms *= 10;
            } else if (sc.eat(':')) {
                ms = sc.number(n, 3);
                if (n == 0)
                    return DateParse::Syntax;
            }
        }
    }
    sc.skipBlanks();
    const size_t mark = sc.i;
    const std::string_view w = sc.word();
    if (iequals(w, "AM") || iequals(w, "PM")) {
        if (hour > 12)
            return DateParse::Syntax;
        if (hour == 12)
            hour = 0;
        if (iequals(w, "PM"))
            hour += 12;
    } else {
        sc.i = mark;
        if (!colon)
            return DateParse::Syntax;
    }
    if (hour > 23 || minute > 59 || second > 59)
        return DateParse::Syntax;
    p.hour = hour;
    p.minute = minute;
    p.second = second;
    p.millisecond = ms;
    return DateParse::Ok;
}

bool looksLikeTime(const Scanner &sc)
{
    const size_t n = sc.digitsAhead();
    if (n == 0 || n > 2)
        return false;
    if (sc.peek(n) == ':')
        return true;
    Scanner probe = sc;
    probe.i += n;
    probe.skipBlanks();
    const std::string_view w = probe.word();
    return iequals(w, "AM") || iequals(w, "PM");
}

DateParse setDate(DateTimeParts &p, int y, int m, int d)
{
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m))
        return DateParse::Range;
    p.year = y;
    p.month = m;
    p.day = d;
    return DateParse::Ok;
}

// Numeric date with separators: the order of the parts follows the DATEFORMAT unless the
// first part has four digits (then it is year-month-day).
DateParse parseNumericDate(Scanner &sc, DateFormat fmt, DateTimeParts &p)
{
    int c1 = 0, c2 = 0, c3 = 0;
    const int n1 = sc.number(c1, 4);
    const char sep = sc.peek();
    if (sep != '/' && sep != '-' && sep != '.')
        return DateParse::Syntax;
    ++sc.i;
    const int n2 = sc.number(c2, 4);
    if (c2 == 0 || c2 > 2 || !sc.eat(sep))
        return DateParse::Syntax;
    const int n3 = sc.number(c3, 4);
    if (c3 == 0 || c3 == 3 || (c1 == 4 && c3 > 2))
        return DateParse::Syntax;
    if (c1 == 4)
        return setDate(p, n1, n2, n3);
    if (c1 == 3)
        return DateParse::Syntax;
    const int vals[3] = {n1, n2, n3};
    const int counts[3] = {c1, c2, c3};
    static const char *orders[] = {"mdy", "dmy", "ymd", "ydm", "myd", "dym"};
    const char *order = orders[static_cast<int>(fmt)];
    int y = 0, m = 0, d = 0;
    for (int k = 0; k < 3; ++k) {
        switch (order[k]) {
        case 'y':
            if (counts[k] == 4) y = vals[k];
            else if (counts[k] <= 2) y = twoDigitYear(vals[k]);
            else return DateParse::Syntax;
            break;
        case 'm': if (counts[k] > 2) return DateParse::Syntax; m = vals[k]; break;
        case 'd': if (counts[k] > 2) return DateParse::Syntax; d = vals[k]; break;
        }
    }
    return setDate(p, y, m, d);
}

// Dates with a month name: "Dec 14 2026", "14 Dec 2026", "December 14, 2026", "14-Dec-2026", "Dec 2026".
DateParse parseAlphaDate(Scanner &sc, DateTimeParts &p)
{
    int month = 0;
    int nums[2] = {0, 0};
    int counts[2] = {0, 0};
    int found = 0;
    for (;;) {
        while (!sc.end() && (isBlank(sc.peek()) || sc.peek() == ',' || sc.peek() == '-' || sc.peek() == '/'
                             || sc.peek() == '.'))
            ++sc.i;
        if (sc.end())
            break;
        if (isDigit(sc.peek())) {
            if (looksLikeTime(sc) && month != 0 && found > 0)
                break;
            if (found == 2)
                return DateParse::Syntax;
            nums[found] = sc.number(counts[found], 4);
            ++found;
            if (isDigit(sc.peek()))
                return DateParse::Syntax;
        } else if (isAsciiAlpha(sc.peek())) {
            const size_t mark = sc.i;
            const int m = monthFromName(sc.word());
            if (m == 0 || month != 0) {
                sc.i = mark;
                break;
            }
            month = m;
        } else {
            break;
        }
    }
    if (month == 0 || found == 0)
        return DateParse::Syntax;
    int year = 0, day = 1;
    if (found == 1) {
        if (counts[0] != 4)
            return DateParse::Syntax;
        year = nums[0];
    } else if (counts[0] == 4 || counts[1] == 4) {
        const int yi = counts[0] == 4 ? 0 : 1;
        year = nums[yi];
        day = nums[1 - yi];
        if (counts[1 - yi] > 2)
            return DateParse::Syntax;
    } else {
        if (counts[0] > 2 || counts[1] > 2)
            return DateParse::Syntax;
        day = nums[0];
        year = twoDigitYear(nums[1]);
    }
    return setDate(p, year, month, day);
}

DateParse parseDateTimeText(std::string_view text, DateFormat fmt, DateTimeParts &out)
{
    DateTimeParts p; // 1900-01-01 00:00:00.000
    Scanner sc{trimBlanks(text)};
    if (sc.end()) {
        out = p;
        return DateParse::Ok;
    }
    if (looksLikeTime(sc)) {
        Scanner probe = sc;
        if (parseTime(probe, p) == DateParse::Ok) {
            probe.skipBlanks();
            if (probe.end()) {
                out = p;
                return DateParse::Ok;
            }
        }
    }
    DateParse r;
    bool iso = false;
    const size_t lead = sc.digitsAhead();
    if (lead == 4 && (sc.peek(4) == '\0' || isBlank(sc.peek(4)))) { // a year alone: January 1st
        int n = 0;
        r = setDate(p, sc.number(n, 4), 1, 1);
    } else if (lead == 8 || lead == 6) {
        int n = 0;
        const int y = lead == 8 ? sc.number(n, 4) : twoDigitYear(sc.number(n, 2));
        const int m = sc.number(n, 2);
        const int d = sc.number(n, 2);
        r = setDate(p, y, m, d);
        iso = true;
    } else if (lead > 0 && (sc.peek(lead) == '/' || sc.peek(lead) == '-' || sc.peek(lead) == '.')) {
        iso = lead == 4;
        r = parseNumericDate(sc, fmt, p);
    } else {
        r = parseAlphaDate(sc, p);
    }
    if (r == DateParse::Syntax)
        return r;
    const DateParse dateResult = r;
    // Optional time after blanks (or 'T' after an ISO date).
    const bool t = iso && (sc.peek() == 'T' || sc.peek() == 't');
    if (t)
        ++sc.i;
    else
        sc.skipBlanks();
    if (!sc.end()) {
        if (!t && sc.i > 0 && !isBlank(sc.s[sc.i - 1]))
            return DateParse::Syntax;
        if (parseTime(sc, p) != DateParse::Ok)
            return DateParse::Syntax;
        sc.skipBlanks();
        if (!sc.end())
            return DateParse::Syntax;
    } else if (t) {
        return DateParse::Syntax;
    }
    if (dateResult != DateParse::Ok)
        return dateResult;
    out = p;
    return DateParse::Ok;
}

// datetime keeps time in 1/300 second ticks: .001 reads as .000, .002 as .003, .005 as .007.
DateTimeParts roundToDateTimeTicks(const DateTimeParts &p)
{
    const int ticks = static_cast<int>(std::lround(p.millisecond * 0.3));
    const int ms = static_cast<int>(std::lround(ticks * 10.0 / 3.0));
    if (ms == p.millisecond)
        return p;
    DateTimeParts q = p;
    q.millisecond = 0;
    return fromTotalMs(totalMs(q) + ms);
}

DateTimeParts roundToMinute(const DateTimeParts &p)
{
    const bool up = p.second * 1000 + p.millisecond >= 29999;
    DateTimeParts q = p;
    q.second = 0;
    q.millisecond = 0;
    return up ? fromTotalMs(totalMs(q) + 60000) : q;
}

std::string twoDigits(int v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

std::string fourDigits(int v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04d", v);
    return buf;
}

std::string threeDigits(int v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%03d", v);
    return buf;
}

// ============================================================================ conversions

TypeSpec makeType(BaseType base, int length = 0, int precision = 0, int scale = 0)
{
    TypeSpec t;
    t.base = base;
    t.length = length;
    t.precision = precision;
    t.scale = scale;
    return t;
}

bool isMoney(BaseType b) { return b == BaseType::Money || b == BaseType::SmallMoney; }

// The type a value is converted from: the declared source when it fits how the value is stored.
TypeSpec effectiveSource(const Value &v, const TypeSpec *source)
{
    if (!source)
        return naturalType(v);
    const TypeCategory c = source->category();
    switch (v.kind()) {
    case Value::Kind::Text:
        return c == TypeCategory::String || c == TypeCategory::DateTime ? *source : naturalType(v);
    case Value::Kind::Int:
        return c == TypeCategory::Integer || c == TypeCategory::Exact || c == TypeCategory::Approx ? *source
                                                                                                   : naturalType(v);
    case Value::Kind::Real:
        return c == TypeCategory::Exact || c == TypeCategory::Approx ? *source : naturalType(v);
    case Value::Kind::Blob:
        return c == TypeCategory::Binary ? *source : naturalType(v);
    case Value::Kind::Null: break;
    }
    return *source;
}

std::string quoted(const std::string &s) { return "'" + s + "'"; }

// Days since 1900-01-01 (with the time as a fraction) of a date/time text.
double daysOf(const std::string &text)
{
    const auto p = parseStoredDateTime(text);
    DateTimeParts d;
    if (p) {
        d = *p;
    } else if (parseDateTimeText(text, DateFormat::ymd, d) != DateParse::Ok) {
        fail(err::DateConversion, "Conversion failed when converting date and/or time from character string.");
    }
    return static_cast<double>(totalMs(d)) / kMsPerDay;
}

void checkIntRange(int64_t v, BaseType target, const TypeSpec &targetType)
{
    int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
    switch (target) {
    case BaseType::TinyInt: lo = 0; hi = 255; break;
    case BaseType::SmallInt: lo = -32768; hi = 32767; break;
    case BaseType::Int: lo = std::numeric_limits<int32_t>::min(); hi = std::numeric_limits<int32_t>::max(); break;
    default: break;
    }
    if (v < lo || v > hi)
        overflow("expression", targetType.name());
}

Value toInteger(const Value &v, const TypeSpec &src, const TypeSpec &target)
{
    int64_t result = 0;
    switch (v.kind()) {
    case Value::Kind::Int:
        result = v.asInt();
        break;
    case Value::Kind::Real: {
        const double d = v.asReal();
        if (src.category() == TypeCategory::Exact) {
            // money rounds to the nearest integer; decimal cuts the fraction
            Decimal dec = decimalFromDouble(d);
            roundAt(dec, 0, !isMoney(src.base));
            const auto i = decimalToInt(dec);
            if (!i)
                overflow("expression", target.name());
            result = *i;
        } else {
            if (!std::isfinite(d) || std::fabs(d) >= 9.2233720368547758e18)
                overflow("expression", target.name());
            result = static_cast<int64_t>(std::trunc(d));
        }
        break;
    }
    case Value::Kind::Text:
        if (src.category() == TypeCategory::DateTime) {
            const double days = daysOf(v.asText());
            result = static_cast<int64_t>(std::llround(days));
        } else {
            const std::string_view s = v.asText();
            if (trimBlanks(s).empty()) {
                result = 0;
                break;
            }
            bool over = false;
            const auto i = parseIntText(s, over);
            if (!i)
                fail(err::Conversion, "Conversion failed when converting the " + src.name() + " value "
                                          + quoted(v.asText()) + " to data type " + target.name() + ".");
            if (target.base == BaseType::Int && (over || *i < std::numeric_limits<int32_t>::min() ||
                                                 *i > std::numeric_limits<int32_t>::max()))
                fail(248, "The conversion of the " + src.name() + " value " + quoted(v.asText()) +
                              " overflowed an int column.");
            if (over)
                overflow("expression", target.name());
            result = *i;
        }
        break;
    case Value::Kind::Blob: {
        const auto &b = v.asBlob();
        const size_t width = target.maxBytes();
        uint64_t u = 0;
        const size_t from = b.size() > width ? b.size() - width : 0;
        for (size_t i = from; i < b.size(); ++i)
            u = (u << 8) | b[i];
        const size_t bits = (b.size() - from) * 8;
        if (bits > 0 && bits < 64 && (u >> (bits - 1)) & 1 && target.base != BaseType::TinyInt)
            u |= ~uint64_t(0) << bits; // sign-extend the big-endian two's complement bytes
        result = static_cast<int64_t>(u);
        break;
    }
    case Value::Kind::Null: return v;
    }
    checkIntRange(result, target.base, target);
    return Value::integer(result);
}

Value toBit(const Value &v, const TypeSpec &src, const TypeSpec &target)
{
    switch (v.kind()) {
    case Value::Kind::Int: return Value::integer(v.asInt() != 0);
    case Value::Kind::Real: return Value::integer(v.asReal() != 0);
    case Value::Kind::Blob: {
        for (unsigned char c : v.asBlob())
            if (c)
                return Value::integer(1);
        return Value::integer(0);
    }
    case Value::Kind::Text: {
        if (src.category() == TypeCategory::DateTime)
            notAllowed(src, target);
        const std::string_view s = trimBlanks(v.asText());
        if (iequals(s, "true"))
            return Value::integer(1);
        if (iequals(s, "false") || s.empty())
            return Value::integer(0);
        bool over = false;
        const auto i = parseIntText(s, over);
        if (!i)
            fail(err::Conversion, "Conversion failed when converting the " + src.name() + " value "
                                      + quoted(v.asText()) + " to data type bit.");
        return Value::integer(over || *i != 0);
    }
    case Value::Kind::Null: break;
    }
    return v;
}

Value toExact(const Value &v, const TypeSpec &src, const TypeSpec &target)
{
    const bool money = isMoney(target.base);
    const int scale = money ? 4 : target.scale;
    Decimal d;
    switch (v.kind()) {
    case Value::Kind::Int: d = decimalFromInt(v.asInt()); break;
    case Value::Kind::Real:
        if (!std::isfinite(v.asReal()))
            overflow(overflowSourceName(src), money ? target.name() : "numeric");
        d = decimalFromDouble(v.asReal());
        break;
    case Value::Kind::Text:
        if (src.category() == TypeCategory::DateTime) {
            d = decimalFromDouble(daysOf(v.asText()));
        } else if (money) {
            const auto m = parseMoneyText(v.asText());
            if (!m)
                fail(err::MoneyConversion, "Cannot convert a char value to money. The char value has incorrect syntax.");
            d = *m;
        } else {
            const auto m = parseDecimalText(v.asText());
            if (!m)
                fail(err::NumericConversion, "Error converting data type " + overflowSourceName(src) + " to numeric.");
            d = *m;
        }
        break;
    case Value::Kind::Blob: notAllowed(src, target);
    case Value::Kind::Null: return v;
    }
    roundAt(d, scale);
    if (money) {
        // money: -922,337,203,685,477.5808 .. 922,337,203,685,477.5807; smallmoney: +-214,748.3647
        const bool small = target.base == BaseType::SmallMoney;
        const std::string limit = small ? (d.negative ? "2147483648" : "2147483647")
                                        : (d.negative ? "9223372036854775808" : "9223372036854775807");
        std::string scaled = d.ip + d.fp.substr(0, 4);
        if (scaled.size() > limit.size() || (scaled.size() == limit.size() && scaled > limit))
            overflow("expression", target.name());
    } else {
        const int precision = target.precision > 0 ? target.precision : 18;
        if (static_cast<int>(d.ip.size()) > precision - scale)
            overflow(overflowSourceName(src), "numeric");
    }
    return Value::real(decimalToDouble(d));
}

Value toApprox(const Value &v, const TypeSpec &src, const TypeSpec &target)
{
    double d = 0;
    switch (v.kind()) {
    case Value::Kind::Int: d = static_cast<double>(v.asInt()); break;
    case Value::Kind::Real: d = v.asReal(); break;
    case Value::Kind::Text:
        if (src.category() == TypeCategory::DateTime) {
            d = daysOf(v.asText());
        } else if (trimBlanks(v.asText()).empty()) {
            d = 0;
        } else {
            const auto f = parseFloatText(v.asText());
            if (!f)
                fail(err::NumericConversion, "Error converting data type " + overflowSourceName(src) + " to float.");
            d = *f;
        }
        break;
    case Value::Kind::Blob: notAllowed(src, target);
    case Value::Kind::Null: return v;
    }
    if (target.base == BaseType::Real) {
        if (std::fabs(d) > std::numeric_limits<float>::max())
            overflow("expression", "real");
        d = static_cast<double>(static_cast<float>(d));
    }
    return Value::real(d);
}

std::string hexText(const std::vector<unsigned char> &bytes)
{
    static const char *digits = "0123456789ABCDEF";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Text of a number being converted to a string, per its source type and CONVERT style.
std::string numberToString(const Value &v, const TypeSpec &src, int style)
{
    if (v.kind() == Value::Kind::Int) {
        if (src.base == BaseType::Bit)
            return v.asInt() ? "1" : "0";
        if (isMoney(src.base)) {
            Decimal d = decimalFromInt(v.asInt());
            return decimalText(d, style == 2 ? 4 : 2, style == 1);
        }
        if (src.category() == TypeCategory::Exact)
            return decimalText(decimalFromInt(v.asInt()), src.scale);
        if (src.category() == TypeCategory::Approx)
            return floatText(static_cast<double>(v.asInt()), style, src.base == BaseType::Real);
        return std::to_string(v.asInt());
    }
    const double x = v.asReal();
    if (isMoney(src.base)) {
        Decimal d = decimalFromDouble(x);
        const int places = style == 2 ? 4 : 2;
        roundAt(d, places);
        return decimalText(d, places, style == 1);
    }
    if (src.category() == TypeCategory::Exact) {
        Decimal d = decimalFromDouble(x);
        roundAt(d, src.scale);
        return decimalText(d, src.scale);
    }
    return floatText(x, style, src.base == BaseType::Real);
}

std::string dateTimeToString(const std::string &stored, const TypeSpec &src, int style)
{
    if (style < 0) {
        DateTimeForm form = DateTimeForm::DateTime;
        const auto p = parseStoredDateTime(stored, &form);
        switch (src.base) {
        case BaseType::Date:
            if (p)
                return storeDateTime(*p, DateTimeForm::Date);
            break;
        case BaseType::Time:
            if (p)
                return storeDateTime(*p, DateTimeForm::Time) + "0000";
            break;
        case BaseType::DateTime2:
            if (p)
                return storeDateTime(*p) + "0000";
            break;
        default: break;
        }
        if (!p)
            return formatDateTime(stored, 0);
    }
    return formatDateTime(stored, style < 0 ? 0 : style);
}

Value toString(const Value &v, const TypeSpec &src, const TypeSpec &target, ConvMode mode, int style)
{
    std::string s;
    bool number = false;
    switch (v.kind()) {
    case Value::Kind::Int:
    case Value::Kind::Real:
        s = numberToString(v, src, style);
        number = true;
        break;
    case Value::Kind::Text:
        s = src.category() == TypeCategory::DateTime ? dateTimeToString(v.asText(), src, style) : v.asText();
        break;
    case Value::Kind::Blob: {
        const auto &b = v.asBlob();
        if (style == 1)
            s = "0x" + hexText(b);
        else if (style == 2)
            s = hexText(b);
        else
            s.assign(b.begin(), b.end());
        break;
    }
    case Value::Kind::Null: return v;
    }
    const bool fixed = target.base == BaseType::Char || target.base == BaseType::NChar;
    const int length = target.length;
    if (length > 0) {
        const size_t n = static_cast<size_t>(length);
        const size_t have = charCount(s);
        if (have > n) {
            if (number) {
                if (mode == ConvMode::Assign)
                    fail(err::Truncation, "String or binary data would be truncated.");
                if (v.kind() == Value::Kind::Int && src.category() == TypeCategory::Integer)
                    s = "*";
                else
                    overflow(overflowSourceName(src), target.name());
            } else {
                const std::string_view kept = firstChars(s, n);
                if (mode == ConvMode::Assign
                    && std::string_view(s).substr(kept.size()).find_first_not_of(' ') != std::string_view::npos)
                    fail(err::Truncation, "String or binary data would be truncated.");
                s.resize(kept.size());
            }
        }
        if (fixed) {
            const size_t now = charCount(s);
            if (now < n)
                s.append(n - now, ' ');
        }
    }
    return Value::text(std::move(s));
}

bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hexValue(char c) { return isDigit(c) ? c - '0' : (asciiLower(c) - 'a' + 10); }

Value toGuid(const Value &v, const TypeSpec &src, const TypeSpec &target)
{
    if (v.kind() == Value::Kind::Blob && v.asBlob().size() == 16) {
        const auto &b = v.asBlob();
        // the first three groups are stored little-endian
        const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
        std::vector<unsigned char> bytes(16);
        for (int i = 0; i < 16; ++i)
            bytes[static_cast<size_t>(i)] = b[static_cast<size_t>(order[i])];
        const std::string h = hexText(bytes);
        return Value::text(h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4)
                           + "-" + h.substr(20));
    }
    if (v.kind() != Value::Kind::Text || src.category() == TypeCategory::DateTime)
        notAllowed(src, target);
    std::string_view s = trimBlanks(v.asText());
    if (s.size() == 38 && s.front() == '{' && s.back() == '}')
        s = s.substr(1, 36);
    bool ok = s.size() == 36;
    for (size_t i = 0; ok && i < s.size(); ++i)
        ok = (i == 8 || i == 13 || i == 18 || i == 23) ? s[i] == '-' : isHex(s[i]);
    if (!ok)
        fail(8169, "Conversion failed when converting from a character string to uniqueidentifier.");
    std::string out(s);
    for (char &c : out)
        c = asciiUpper(c);
    return Value::text(out);
}

DateTimeParts partsFromDays(double days)
{
    return fromTotalMs(std::llround(days * kMsPerDay));
}

Value toDateTime(const Value &v, const TypeSpec &src, const TypeSpec &target, const ConvContext &ctx)
{
    const BaseType t = target.base;
    const bool legacy = t == BaseType::DateTime || t == BaseType::SmallDateTime;
    DateTimeParts p;
    switch (v.kind()) {
    case Value::Kind::Int:
    case Value::Kind::Real:
        if (!legacy)
            notAllowed(src, target);
        p = partsFromDays(v.asReal());
        if (p.year < 1 || p.year > 9999)
            overflow("expression", target.name());
        break;
    case Value::Kind::Text: {
        const auto stored = src.category() == TypeCategory::DateTime ? parseStoredDateTime(v.asText()) : std::nullopt;
        if (stored) {
            p = *stored;
        } else {
            const DateParse r = parseDateTimeText(v.asText(), ctx.dateFormat, p);
            if (r == DateParse::Range && legacy)
                fail(err::DateOutOfRange, "The conversion of a " + src.name() + " data type to a " + target.name()
                                              + " data type resulted in an out-of-range value.");
            if (r != DateParse::Ok)
                fail(err::DateConversion, "Conversion failed when converting date and/or time from character string.");
        }
        break;
    }
    case Value::Kind::Blob: notAllowed(src, target);
    case Value::Kind::Null: return v;
    }
    auto outOfRange = [&] {
        fail(err::DateOutOfRange, "The conversion of a " + src.name() + " data type to a " + target.name()
                                      + " data type resulted in an out-of-range value.");
    };
    switch (t) {
    case BaseType::DateTime:
        p = roundToDateTimeTicks(p);
        if (p.year < 1753 || p.year > 9999)
            outOfRange();
        return Value::text(storeDateTime(p));
    case BaseType::SmallDateTime:
        p = roundToMinute(p);
        if (p.year < 1900 || totalMs(p) > totalMs(DateTimeParts{2079, 6, 6, 23, 59, 0, 0}))
            outOfRange();
        return Value::text(storeDateTime(p));
    case BaseType::Date: return Value::text(storeDateTime(p, DateTimeForm::Date));
    case BaseType::Time: return Value::text(storeDateTime(p, DateTimeForm::Time));
    default: return Value::text(storeDateTime(p));
    }
}

std::optional<std::vector<unsigned char>> parseHex(std::string_view s)
{
    if (s.size() % 2)
        return std::nullopt;
    std::vector<unsigned char> out;
    for (size_t i = 0; i < s.size(); i += 2) {
        if (!isHex(s[i]) || !isHex(s[i + 1]))
            return std::nullopt;
        out.push_back(static_cast<unsigned char>(hexValue(s[i]) * 16 + hexValue(s[i + 1])));
    }
    return out;
}

Value toBinary(const Value &v, const TypeSpec &src, const TypeSpec &target, ConvMode mode, int style)
{
    std::vector<unsigned char> bytes;
    bool number = false;
    switch (v.kind()) {
    case Value::Kind::Blob: bytes = v.asBlob(); break;
    case Value::Kind::Text: {
        if (src.category() == TypeCategory::DateTime)
            notAllowed(src, target);
        const std::string &s = v.asText();
        if (style == 1 || style == 2) {
            std::string_view h = s;
            if (style == 1) {
                if (h.size() < 2 || h[0] != '0' || (h[1] != 'x' && h[1] != 'X'))
                    fail(err::NumericConversion, "Error converting data type varchar to varbinary.");
                h.remove_prefix(2);
            }
            const auto parsed = parseHex(h);
            if (!parsed)
                fail(err::NumericConversion, "Error converting data type varchar to varbinary.");
            bytes = *parsed;
        } else {
            bytes.assign(s.begin(), s.end());
        }
        break;
    }
    case Value::Kind::Int: {
        if (src.category() != TypeCategory::Integer)
            notAllowed(src, target);
        const int64_t i = v.asInt();
        int width = src.base == BaseType::BigInt ? 8
                  : src.base == BaseType::SmallInt ? 2
                  : (src.base == BaseType::TinyInt || src.base == BaseType::Bit) ? 1 : 4;
        for (int k = width - 1; k >= 0; --k)
            bytes.push_back(static_cast<unsigned char>((static_cast<uint64_t>(i) >> (8 * k)) & 0xFF));
        number = true;
        break;
    }
    case Value::Kind::Real: notAllowed(src, target);
    case Value::Kind::Null: return v;
    }
    if (target.length > 0) {
        const size_t n = static_cast<size_t>(target.length);
        if (bytes.size() > n) {
            if (mode == ConvMode::Assign)
                fail(err::Truncation, "String or binary data would be truncated.");
            if (number)
                bytes.erase(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(n));
            else
                bytes.resize(n);
        }
        if (target.base == BaseType::Binary && bytes.size() < n) {
            if (number)
                bytes.insert(bytes.begin(), n - bytes.size(), 0);
            else
                bytes.resize(n, 0);
        }
    }
    return Value::blob(std::move(bytes));
}

// ============================================================================ type names

struct TypeName {
    const char *name;
    BaseType base;
};

const TypeName kTypeNames[] = {
    {"bit", BaseType::Bit}, {"tinyint", BaseType::TinyInt}, {"smallint", BaseType::SmallInt},
    {"int", BaseType::Int}, {"integer", BaseType::Int}, {"bigint", BaseType::BigInt},
    {"decimal", BaseType::Decimal}, {"dec", BaseType::Decimal}, {"numeric", BaseType::Numeric},
    {"money", BaseType::Money}, {"smallmoney", BaseType::SmallMoney},
    {"float", BaseType::Float}, {"double precision", BaseType::Float}, {"real", BaseType::Real},
    {"char", BaseType::Char}, {"character", BaseType::Char},
    {"varchar", BaseType::VarChar}, {"char varying", BaseType::VarChar}, {"character varying", BaseType::VarChar},
    {"nchar", BaseType::NChar}, {"national char", BaseType::NChar}, {"national character", BaseType::NChar},
    {"nvarchar", BaseType::NVarChar}, {"national char varying", BaseType::NVarChar},
    {"national character varying", BaseType::NVarChar}, {"sysname", BaseType::NVarChar},
    {"text", BaseType::Text}, {"ntext", BaseType::NText}, {"national text", BaseType::NText},
    {"uniqueidentifier", BaseType::UniqueIdentifier},
    {"datetime", BaseType::DateTime}, {"smalldatetime", BaseType::SmallDateTime},
    {"datetime2", BaseType::DateTime2}, {"date", BaseType::Date}, {"time", BaseType::Time},
    {"binary", BaseType::Binary}, {"varbinary", BaseType::VarBinary}, {"binary varying", BaseType::VarBinary},
    {"image", BaseType::Image},
};

bool hasLength(BaseType b)
{
    return b == BaseType::Char || b == BaseType::VarChar || b == BaseType::NChar || b == BaseType::NVarChar
        || b == BaseType::Binary || b == BaseType::VarBinary;
}

bool allowsMax(BaseType b) { return b == BaseType::VarChar || b == BaseType::NVarChar || b == BaseType::VarBinary; }

// Precedence in mixed expressions: the higher wins.
int precedence(BaseType b)
{
    switch (b) {
    case BaseType::DateTime2: return 25;
    case BaseType::DateTime: return 24;
    case BaseType::SmallDateTime: return 23;
    case BaseType::Date: return 22;
    case BaseType::Time: return 21;
    case BaseType::Float: return 20;
    case BaseType::Real: return 19;
    case BaseType::Decimal: case BaseType::Numeric: return 18;
    case BaseType::Money: return 17;
    case BaseType::SmallMoney: return 16;
    case BaseType::BigInt: return 15;
    case BaseType::Int: return 14;
    case BaseType::SmallInt: return 13;
    case BaseType::TinyInt: return 12;
    case BaseType::Bit: return 11;
    case BaseType::NText: return 10;
    case BaseType::Text: return 9;
    case BaseType::Image: return 8;
    case BaseType::UniqueIdentifier: return 7;
    case BaseType::NVarChar: return 6;
    case BaseType::NChar: return 5;
    case BaseType::VarChar: return 4;
    case BaseType::Char: return 3;
    case BaseType::VarBinary: return 2;
    case BaseType::Binary: return 1;
    }
    return 0;
}

// Exact numeric types seen as decimal(p, s) when combined with a decimal.
std::pair<int, int> asDecimal(const TypeSpec &t)
{
    switch (t.base) {
    case BaseType::Bit: return {1, 0};
    case BaseType::TinyInt: return {3, 0};
    case BaseType::SmallInt: return {5, 0};
    case BaseType::Int: return {10, 0};
    case BaseType::BigInt: return {19, 0};
    case BaseType::Money: return {19, 4};
    case BaseType::SmallMoney: return {10, 4};
    default: return {t.precision > 0 ? t.precision : 18, t.scale};
    }
}

} // namespace

// ============================================================================ TypeSpec

std::optional<TypeSpec> TypeSpec::parse(std::string_view text)
{
    std::string s = lowerAscii(trimBlanks(text));
    // name [ ( args ) ]
    std::string name, args;
    const size_t open = s.find('(');
    bool hasArgs = false;
    if (open != std::string::npos) {
        const size_t close = s.rfind(')');
        if (close == std::string::npos || close < open || trimBlanks(std::string_view(s).substr(close + 1)).size())
            return std::nullopt;
        name = s.substr(0, open);
        args = s.substr(open + 1, close - open - 1);
        hasArgs = true;
    } else {
        name = s;
    }
    // collapse blanks, drop [brackets]
    std::string clean;
    for (char c : name) {
        if (c == '[' || c == ']')
            continue;
        if (isBlank(c)) {
            if (!clean.empty() && clean.back() != ' ')
                clean += ' ';
        } else {
            clean += c;
        }
    }
    while (!clean.empty() && clean.back() == ' ')
        clean.pop_back();

    const TypeName *found = nullptr;
    for (const auto &tn : kTypeNames)
        if (clean == tn.name)
            found = &tn;
    if (!found)
        return std::nullopt;

    TypeSpec t;
    t.base = found->base;
    std::vector<std::string> parts;
    if (hasArgs) {
        std::string cur;
        for (char c : args) {
            if (c == ',') {
                parts.push_back(std::string(trimBlanks(cur)));
                cur.clear();
            } else {
                cur += c;
            }
        }
        parts.push_back(std::string(trimBlanks(cur)));
    }
    auto number = [](const std::string &p) -> std::optional<int> {
        if (p.empty() || p.size() > 9 || !std::all_of(p.begin(), p.end(), isDigit))
            return std::nullopt;
        return std::atoi(p.c_str());
    };

    if (clean == "sysname") {
        if (hasArgs)
            return std::nullopt;
        t.length = 128;
        return t;
    }
    if (hasLength(t.base)) {
        t.length = 1;
        if (hasArgs) {
            if (parts.size() != 1)
                return std::nullopt;
            if (parts[0] == "max") {
                if (!allowsMax(t.base))
                    return std::nullopt;
                t.length = -1;
            } else {
                const auto n = number(parts[0]);
                const bool unicode = t.base == BaseType::NChar || t.base == BaseType::NVarChar;
                if (!n || *n < 1 || *n > (unicode ? 4000 : 8000))
                    return std::nullopt;
                t.length = *n;
            }
        }
        return t;
    }
    switch (t.base) {
    case BaseType::Decimal:
    case BaseType::Numeric: {
        t.precision = 18;
        t.scale = 0;
        if (hasArgs) {
            if (parts.size() > 2)
                return std::nullopt;
            const auto p = number(parts[0]);
            if (!p || *p < 1 || *p > 38)
                return std::nullopt;
            t.precision = *p;
            if (parts.size() == 2) {
                const auto sc = number(parts[1]);
                if (!sc || *sc > *p)
                    return std::nullopt;
                t.scale = *sc;
            }
        }
        return t;
    }
    case BaseType::Money:
    case BaseType::SmallMoney:
        if (hasArgs)
            return std::nullopt;
        t.scale = 4;
        return t;
    case BaseType::Float:
        if (hasArgs) {
            if (clean != "float" || parts.size() != 1)
                return std::nullopt;
            const auto n = number(parts[0]);
            if (!n || *n < 1 || *n > 53)
                return std::nullopt;
            if (*n <= 24)
                t.base = BaseType::Real;
        }
        return t;
    case BaseType::DateTime2:
    case BaseType::Time:
        if (hasArgs) { // fractional second digits: accepted, stored as milliseconds
            const auto n = parts.size() == 1 ? number(parts[0]) : std::nullopt;
            if (!n || *n > 7)
                return std::nullopt;
        }
        return t;
    default:
        if (hasArgs)
            return std::nullopt;
        return t;
    }
}

std::string TypeSpec::name() const
{
    switch (base) {
    case BaseType::Bit: return "bit";
    case BaseType::TinyInt: return "tinyint";
    case BaseType::SmallInt: return "smallint";
    case BaseType::Int: return "int";
    case BaseType::BigInt: return "bigint";
    case BaseType::Decimal: return "decimal";
    case BaseType::Numeric: return "numeric";
    case BaseType::Money: return "money";
    case BaseType::SmallMoney: return "smallmoney";
    case BaseType::Float: return "float";
    case BaseType::Real: return "real";
    case BaseType::Char: return "char";
    case BaseType::VarChar: return "varchar";
    case BaseType::NChar: return "nchar";
    case BaseType::NVarChar: return "nvarchar";
    case BaseType::Text: return "text";
    case BaseType::NText: return "ntext";
    case BaseType::UniqueIdentifier: return "uniqueidentifier";
    case BaseType::DateTime: return "datetime";
    case BaseType::SmallDateTime: return "smalldatetime";
    case BaseType::DateTime2: return "datetime2";
    case BaseType::Date: return "date";
    case BaseType::Time: return "time";
    case BaseType::Binary: return "binary";
    case BaseType::VarBinary: return "varbinary";
    case BaseType::Image: return "image";
    }
    return "int";
}

std::string TypeSpec::text() const
{
    if (hasLength(base))
        return name() + "(" + (length < 0 ? std::string("max") : std::to_string(length > 0 ? length : 1)) + ")";
    if (base == BaseType::Decimal || base == BaseType::Numeric)
        return name() + "(" + std::to_string(precision > 0 ? precision : 18) + "," + std::to_string(scale) + ")";
    return name();
}

TypeCategory TypeSpec::category() const
{
    switch (base) {
    case BaseType::Bit: case BaseType::TinyInt: case BaseType::SmallInt: case BaseType::Int: case BaseType::BigInt:
        return TypeCategory::Integer;
    case BaseType::Decimal: case BaseType::Numeric: case BaseType::Money: case BaseType::SmallMoney:
        return TypeCategory::Exact;
    case BaseType::Float: case BaseType::Real:
        return TypeCategory::Approx;
    case BaseType::DateTime: case BaseType::SmallDateTime: case BaseType::DateTime2: case BaseType::Date:
    case BaseType::Time:
        return TypeCategory::DateTime;
    case BaseType::Binary: case BaseType::VarBinary: case BaseType::Image:
        return TypeCategory::Binary;
    default:
        return TypeCategory::String;
    }
}

bool TypeSpec::isUnicode() const
{
    return base == BaseType::NChar || base == BaseType::NVarChar || base == BaseType::NText;
}

std::string TypeSpec::sqliteDecl() const
{
    switch (category()) {
    case TypeCategory::Integer: return "INTEGER";
    case TypeCategory::Exact:
    case TypeCategory::Approx: return "REAL";
    case TypeCategory::String: return "TEXT COLLATE VT_CI";
    case TypeCategory::DateTime: return "TEXT";
    case TypeCategory::Binary: return "BLOB";
    }
    return "TEXT";
}

int TypeSpec::maxBytes() const
{
    switch (base) {
    case BaseType::Bit: case BaseType::TinyInt: return 1;
    case BaseType::SmallInt: return 2;
    case BaseType::Int: return 4;
    case BaseType::BigInt: return 8;
    case BaseType::Decimal: case BaseType::Numeric: {
        const int p = precision > 0 ? precision : 18;
        return p <= 9 ? 5 : p <= 19 ? 9 : p <= 28 ? 13 : 17;
    }
    case BaseType::Money: return 8;
    case BaseType::SmallMoney: return 4;
    case BaseType::Float: return 8;
    case BaseType::Real: return 4;
    case BaseType::Char: case BaseType::VarChar: case BaseType::Binary: case BaseType::VarBinary:
        return length;
    case BaseType::NChar: case BaseType::NVarChar: return length < 0 ? -1 : 2 * length;
    case BaseType::Text: case BaseType::NText: case BaseType::Image: case BaseType::UniqueIdentifier: return 16;
    case BaseType::DateTime: return 8;
    case BaseType::SmallDateTime: return 4;
    case BaseType::DateTime2: return 8;
    case BaseType::Date: return 3;
    case BaseType::Time: return 5;
    }
    return 0;
}

std::optional<DateFormat> parseDateFormat(std::string_view text)
{
    static const std::pair<const char *, DateFormat> names[] = {
        {"mdy", DateFormat::mdy}, {"dmy", DateFormat::dmy}, {"ymd", DateFormat::ymd},
        {"ydm", DateFormat::ydm}, {"myd", DateFormat::myd}, {"dym", DateFormat::dym},
    };
    const std::string_view t = trimBlanks(text);
    for (const auto &[name, fmt] : names)
        if (iequals(t, name))
            return fmt;
    return std::nullopt;
}

// ============================================================================ conversions

TypeSpec naturalType(const Value &v)
{
    switch (v.kind()) {
    case Value::Kind::Int: {
        const int64_t i = v.asInt();
        const bool fits = i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max();
        return makeType(fits ? BaseType::Int : BaseType::BigInt);
    }
    case Value::Kind::Real: return makeType(BaseType::Float);
    case Value::Kind::Text: {
        const size_t n = charCount(v.asText());
        return makeType(BaseType::VarChar, n > 8000 ? -1 : std::max<int>(1, static_cast<int>(n)));
    }
    case Value::Kind::Blob: {
        const size_t n = v.asBlob().size();
        return makeType(BaseType::VarBinary, n > 8000 ? -1 : std::max<int>(1, static_cast<int>(n)));
    }
    case Value::Kind::Null: break;
    }
    return makeType(BaseType::Int);
}

Value convertValue(const Value &v, const TypeSpec *source, const TypeSpec &target, const ConvContext &ctx,
                   ConvMode mode, int style)
{
    if (v.isNull())
        return v;
    const TypeSpec src = effectiveSource(v, source);
    switch (target.category()) {
    case TypeCategory::Integer:
        return target.base == BaseType::Bit ? toBit(v, src, target) : toInteger(v, src, target);
    case TypeCategory::Exact: return toExact(v, src, target);
    case TypeCategory::Approx: return toApprox(v, src, target);
    case TypeCategory::String:
        return target.base == BaseType::UniqueIdentifier ? toGuid(v, src, target)
                                                         : toString(v, src, target, mode, style);
    case TypeCategory::DateTime: {
        // CONVERT(datetime, text, style): the style tells the order of day, month and year
        if (style >= 0 && src.category() == TypeCategory::String) {
            ConvContext styled = ctx;
            switch (style % 100) {
            case 1: case 10: styled.dateFormat = DateFormat::mdy; break;
            case 3: case 4: case 5: styled.dateFormat = DateFormat::dmy; break;
            case 11: case 20: case 21: case 23: case 26: case 27: styled.dateFormat = DateFormat::ymd; break;
            default: break;
            }
            return toDateTime(v, src, target, styled);
        }
        return toDateTime(v, src, target, ctx);
    }
    case TypeCategory::Binary: return toBinary(v, src, target, mode, style);
    }
    return v;
}

TypeSpec dominantType(const TypeSpec &a, const TypeSpec &b)
{
    const TypeSpec &hi = precedence(a.base) >= precedence(b.base) ? a : b;
    const TypeSpec &lo = &hi == &a ? b : a;
    if (hi.base == BaseType::Decimal || hi.base == BaseType::Numeric) {
        if (lo.category() == TypeCategory::Exact || lo.category() == TypeCategory::Integer) {
            const auto [p1, s1] = asDecimal(hi);
            const auto [p2, s2] = asDecimal(lo);
            const int scale = std::max(s1, s2);
            const int precision = std::min(38, scale + std::max(p1 - s1, p2 - s2));
            return makeType(hi.base, 0, precision, std::min(scale, precision));
        }
        return hi;
    }
    if (hi.category() == TypeCategory::String && lo.category() == TypeCategory::String
        && hi.base != BaseType::UniqueIdentifier && lo.base != BaseType::UniqueIdentifier) {
        TypeSpec t = hi;
        if (hasLength(t.base) && hasLength(lo.base))
            t.length = (hi.length < 0 || lo.length < 0) ? -1 : std::max(hi.length, lo.length);
        return t;
    }
    if (hi.category() == TypeCategory::Binary && lo.category() == TypeCategory::Binary && hasLength(hi.base)
        && hasLength(lo.base)) {
        TypeSpec t = hi;
        t.length = (hi.length < 0 || lo.length < 0) ? -1 : std::max(hi.length, lo.length);
        return t;
    }
    return hi;
}

// ============================================================================ text semantics

int compareText(std::string_view a, std::string_view b)
{
    a = trimTrailingSpaces(a);
    b = trimTrailingSpaces(b);
    const auto &w = asciiWeights();
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if ((ca | cb) & 0x80)
            return compareSlow(a, b);
        if (ca != cb && w[ca] != w[cb])
            return w[ca] < w[cb] ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    // The longer one wins unless what it has left is not plain ASCII (it could be ignorable).
    if (!isAscii(a.substr(n)) || !isAscii(b.substr(n)))
        return compareSlow(a, b);
    return a.size() < b.size() ? -1 : 1;
}

bool sameChar(char32_t a, char32_t b)
{
    if (a == b)
        return true;
    if (a < 0x80 && b < 0x80)
        return asciiWeights()[a] == asciiWeights()[b];
    return keyOf(a) == keyOf(b);
}

// One character for one character (simple case mapping): UPPER('straße') keeps its ß.
std::string toUpper(std::string_view s)
{
    if (isAscii(s)) {
        std::string out(s);
        for (char &c : out)
            c = asciiUpper(c);
        return out;
    }
    std::string out;
    out.reserve(s.size());
    for (char32_t c : toCodePoints(s))
        appendUtf8(out, QChar::toUpper(c));
    return out;
}

std::string toLower(std::string_view s)
{
    if (isAscii(s))
        return lowerAscii(s);
    std::string out;
    out.reserve(s.size());
    for (char32_t c : toCodePoints(s))
        appendUtf8(out, QChar::toLower(c));
    return out;
}

std::u32string toCodePoints(std::string_view s)
{
    std::u32string out;
    out.reserve(s.size());
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const auto *end = p + s.size();
    while (p < end)
        out += decodeUtf8(p, end);
    return out;
}

std::string fromCodePoints(std::u32string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s)
        appendUtf8(out, c);
    return out;
}

// ---------------------------------------------------------------------------- LIKE

LikePattern::LikePattern(std::string_view pattern, std::optional<char32_t> escape)
{
    const std::u32string p = toCodePoints(pattern);
    for (size_t i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        Token t;
        if (escape && c == *escape && i + 1 < p.size()) {
            t.ch = p[++i];
        } else if (c == '%') {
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
                if (escape && p[j] == *escape && j + 1 < p.size())
                    ++j;
                ++j;
            }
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
        if (t < m && tokens_[t].kind == Token::Many) {
            starT = t++;
            starI = i;
        } else if (t < m && tokenMatches(tokens_[t], static_cast<char32_t>(v[i]))) {
            ++t;
            ++i;
        } else if (starT != std::string::npos) {
            t = starT + 1;
            i = ++starI;
        } else {
            return false;
        }
    }
    while (t < m && tokens_[t].kind == Token::Many)
        ++t;
    return t == m;
}

// Trailing blanks of the value are not significant unless the pattern asks for them.
template <typename Char>
static bool matchIgnoringTrailingBlanks(std::basic_string_view<Char> v, const auto &match)
{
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
    const std::u32string cps = toCodePoints(value);
    return matchIgnoringTrailingBlanks(std::u32string_view(cps),
                                       [this](std::u32string_view v) { return matchChars(v); });
}

bool likeMatch(std::string_view value, std::string_view pattern, std::optional<char32_t> escape)
{
    return LikePattern(pattern, escape).matches(value);
}

// ============================================================================ date/time texts

int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

int64_t dayNumber(int year, int month, int day)
{
    // days from the civil calendar (proleptic Gregorian), shifted so 1900-01-01 is day 0
    const int64_t y = static_cast<int64_t>(year) - (month <= 2);
    const int64_t era = floorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t mp = (month + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const int64_t sinceEpoch = era * 146097 + doe - 719468; // days since 1970-01-01
    return sinceEpoch + 25567;
}

DateTimeParts fromDayNumber(int64_t days)
{
    const int64_t z = days - 25567 + 719468;
    const int64_t era = floorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    DateTimeParts p;
    p.year = static_cast<int>(yoe + era * 400 + (m <= 2));
    p.month = static_cast<int>(m);
    p.day = static_cast<int>(d);
    p.hour = p.minute = p.second = p.millisecond = 0;
    return p;
}

std::optional<DateTimeParts> parseStoredDateTime(std::string_view s, DateTimeForm *form)
{
    auto num = [&](size_t at, size_t len, int &out) {
        out = 0;
        for (size_t i = at; i < at + len; ++i) {
            if (!isDigit(s[i]))
                return false;
            out = out * 10 + (s[i] - '0');
        }
        return true;
    };
    DateTimeParts p;
    auto date = [&](size_t at) {
        return num(at, 4, p.year) && s[at + 4] == '-' && num(at + 5, 2, p.month) && s[at + 7] == '-'
            && num(at + 8, 2, p.day) && p.month >= 1 && p.month <= 12 && p.day >= 1
            && p.day <= daysInMonth(p.year, p.month);
    };
    auto time = [&](size_t at) {
        return num(at, 2, p.hour) && s[at + 2] == ':' && num(at + 3, 2, p.minute) && s[at + 5] == ':'
            && num(at + 6, 2, p.second) && s[at + 8] == '.' && num(at + 9, 3, p.millisecond) && p.hour < 24
            && p.minute < 60 && p.second < 60;
    };
    if (s.size() == 23 && date(0) && s[10] == ' ' && time(11)) {
        if (form)
            *form = DateTimeForm::DateTime;
        return p;
    }
    if (s.size() == 10 && date(0)) {
        if (form)
            *form = DateTimeForm::Date;
        return p;
    }
    if (s.size() == 12 && time(0)) {
        if (form)
            *form = DateTimeForm::Time;
        return p;
    }
    return std::nullopt;
}

DateTimeParts readDateTime(const Value &v, const ConvContext &ctx)
{
    switch (v.kind()) {
    case Value::Kind::Text: {
        if (auto p = parseStoredDateTime(v.asText()))
            return *p;
        DateTimeParts p;
        const DateParse r = parseDateTimeText(v.asText(), ctx.dateFormat, p);
        if (r == DateParse::Range)
            fail(err::DateOutOfRange,
                 "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value.");
        if (r != DateParse::Ok)
            fail(err::DateConversion, "Conversion failed when converting date and/or time from character string.");
        return p;
    }
    case Value::Kind::Int:
    case Value::Kind::Real: {
        const DateTimeParts p = partsFromDays(v.asReal());
        if (p.year < 1 || p.year > 9999)
            overflow("expression", "datetime");
        return p;
    }
    default:
        fail(err::DateConversion, "Conversion failed when converting date and/or time from character string.");
    }
}

std::string storeDateTime(const DateTimeParts &d, DateTimeForm form)
{
    const std::string date = fourDigits(d.year) + "-" + twoDigits(d.month) + "-" + twoDigits(d.day);
    const std::string time =
        twoDigits(d.hour) + ":" + twoDigits(d.minute) + ":" + twoDigits(d.second) + "." + threeDigits(d.millisecond);
    switch (form) {
    case DateTimeForm::Date: return date;
    case DateTimeForm::Time: return time;
    default: return date + " " + time;
    }
}

std::string formatDateTime(std::string_view stored, int style)
{
    DateTimeParts p;
    if (auto s = parseStoredDateTime(stored))
        p = *s;
    else if (parseDateTimeText(stored, DateFormat::ymd, p) != DateParse::Ok)
        fail(err::DateConversion, "Conversion failed when converting date and/or time from character string.");

    const std::string yyyy = fourDigits(p.year), yy = twoDigits(p.year % 100);
    const std::string mm = twoDigits(p.month), dd = twoDigits(p.day);
    const std::string mon = std::string(kMonthNames[p.month - 1]).substr(0, 3);
    const std::string hms = twoDigits(p.hour) + ":" + twoDigits(p.minute) + ":" + twoDigits(p.second);
    const std::string mmm = threeDigits(p.millisecond);
    const int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
    const std::string ampm = p.hour < 12 ? "AM" : "PM";
    char buf[64];
    switch (style) {
    case -1: case 0: case 100:
        std::snprintf(buf, sizeof buf, "%s %2d %s %2d:%02d%s", mon.c_str(), p.day, yyyy.c_str(), h12, p.minute,
                      ampm.c_str());
        return buf;
    case 1: return mm + "/" + dd + "/" + yy;
    case 101: return mm + "/" + dd + "/" + yyyy;
    case 2: return yy + "." + mm + "." + dd;
    case 102: return yyyy + "." + mm + "." + dd;
    case 3: return dd + "/" + mm + "/" + yy;
    case 103: return dd + "/" + mm + "/" + yyyy;
    case 4: return dd + "." + mm + "." + yy;
    case 104: return dd + "." + mm + "." + yyyy;
    case 5: return dd + "-" + mm + "-" + yy;
    case 105: return dd + "-" + mm + "-" + yyyy;
    case 6: return dd + " " + mon + " " + yy;
    case 106: return dd + " " + mon + " " + yyyy;
    case 7: return mon + " " + dd + ", " + yy;
    case 107: return mon + " " + dd + ", " + yyyy;
    case 8: case 24: case 108: return hms;
    case 9: case 109:
        std::snprintf(buf, sizeof buf, "%s %2d %s %2d:%02d:%02d:%s%s", mon.c_str(), p.day, yyyy.c_str(), h12,
                      p.minute, p.second, mmm.c_str(), ampm.c_str());
        return buf;
    case 10: return mm + "-" + dd + "-" + yy;
    case 110: return mm + "-" + dd + "-" + yyyy;
    case 11: return yy + "/" + mm + "/" + dd;
    case 111: return yyyy + "/" + mm + "/" + dd;
    case 12: return yy + mm + dd;
    case 112: return yyyy + mm + dd;
    case 13: case 113: return dd + " " + mon + " " + yyyy + " " + hms + ":" + mmm;
    case 14: case 114: return hms + ":" + mmm;
    case 20: case 120: return yyyy + "-" + mm + "-" + dd + " " + hms;
    case 21: case 25: case 121: return yyyy + "-" + mm + "-" + dd + " " + hms + "." + mmm;
    case 22:
        std::snprintf(buf, sizeof buf, "%s/%s/%s %2d:%02d:%02d %s", mm.c_str(), dd.c_str(), yy.c_str(), h12,
                      p.minute, p.second, ampm.c_str());
        return buf;
    case 23: return yyyy + "-" + mm + "-" + dd;
    case 126: case 127:
        return yyyy + "-" + mm + "-" + dd + "T" + hms + (p.millisecond ? "." + mmm : std::string());
    default:
        fail(281, std::to_string(style) + " is not a valid style number when converting from datetime to a character string.");
    }
}

// ============================================================================ numbers as text

std::optional<Value> parseNumber(std::string_view s)
{
    bool over = false;
    if (const auto i = parseIntText(s, over); i && !over)
        return Value::integer(*i);
    if (const auto d = parseFloatText(s))
        return Value::real(*d);
    return std::nullopt;
}

bool isNumericText(std::string_view s)
{
    if (trimBlanks(s).empty())
        return false;
    return parseMoneyText(s).has_value() || parseFloatText(s).has_value();
}

double roundDecimal(double x, int places, bool truncate)
{
    if (!std::isfinite(x))
        return x;
    Decimal d = decimalFromDouble(x);
    roundAt(d, places, truncate);
    return decimalToDouble(d);
}

std::string valueText(const Value &v)
{
    switch (v.kind()) {
    case Value::Kind::Int: return std::to_string(v.asInt());
    case Value::Kind::Real: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.15g", v.asReal());
        return buf;
    }
    case Value::Kind::Text: return v.asText();
    case Value::Kind::Blob: return std::string(v.asBlob().begin(), v.asBlob().end());
    case Value::Kind::Null: break;
    }
    return {};
}

std::pair<int, int> decimalShape(const TypeSpec &t)
{
    return asDecimal(t);
}

} // namespace vantiro::engine
