// The Latin1_General_CI_AS collation: comparing texts, case mapping, UTF-8 code points.
#include "sqltypes.h"

#include "sqltypes_internal.h"

#include <QChar>
#include <QList>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace vantiro::engine {

using namespace typesimpl;

namespace {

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

} // namespace

int typesimpl::compareCharsCollated(char32_t a, char32_t b)
{
    std::string sa, sb;
    appendUtf8(sa, a);
    appendUtf8(sb, b);
    return compareSlow(sa, sb);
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

} // namespace vantiro::engine
