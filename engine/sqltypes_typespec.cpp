// Type specs: the texts of SQL Server types, their storage in SQLite, precedence in mixed expressions.
#include "sqltypes.h"

#include "sqltypes_internal.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace vantiro::engine {

using namespace typesimpl;

namespace {

// Turns type texts such as "varchar(50)" into TypeSpecs and derives from a spec its text,
// category, SQLite declaration and byte size. parse cleans the name, looks it up in kTypeNames and
// then checks the arguments by the rules of the type found. dominantType picks the type of a mixed
// expression by precedence and widens its length or precision where both sides allow it.
// Throughout, a negative length means max, and a decimal without a precision counts as precision
// 18.
struct TypeName {
    const char *name;
    BaseType base;
};

// Entries must be lower case with single blanks, because parse compares them after cleaning its
// input that way. Synonyms share a base, so the original spelling is lost: "dec" comes back from
// name() as "decimal".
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

// text, ntext and image are left out, so parse refuses arguments for them and text() prints no
// parentheses.
bool hasLength(BaseType b)
{
    return b == BaseType::Char || b == BaseType::VarChar || b == BaseType::NChar || b == BaseType::NVarChar
        || b == BaseType::Binary || b == BaseType::VarBinary;
}

// Fixed-length types are excluded, which makes parse reject "char(max)".
bool allowsMax(BaseType b) { return b == BaseType::VarChar || b == BaseType::NVarChar || b == BaseType::VarBinary; }

// Precedence in mixed expressions: the higher wins.
int precedence(BaseType b)
{
    // The numbers matter only relative to each other. An int with a varchar gives int, since 14
    // beats 4. decimal and numeric tie, and dominantType then keeps its first argument.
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
    // Integer precisions are the digits needed for the largest value, such as 3 for tinyint's 255.
    // The money types keep four fraction digits.
    switch (t.base) {
    case BaseType::Bit: return {1, 0};
    case BaseType::TinyInt: return {3, 0};
    case BaseType::SmallInt: return {5, 0};
    case BaseType::Int: return {10, 0};
    case BaseType::BigInt: return {19, 0};
    case BaseType::Money: return {19, 4};
    case BaseType::SmallMoney: return {10, 4};
    // Decimal and numeric land here with their own precision and scale, as does every type not
    // listed above.
    default: return {t.precision > 0 ? t.precision : 18, t.scale};
    }
}

} // namespace

// Returns nullopt for an unknown name, malformed parentheses or arguments the type does not allow.
// Lowering the whole text first makes both names and "max" case-insensitive.
std::optional<TypeSpec> TypeSpec::parse(std::string_view text)
{
    std::string s = lowerAscii(trimBlanks(text));
    // name [ ( args ) ]
    std::string name, args;
    const size_t open = s.find('(');
    bool hasArgs = false;
    if (open != std::string::npos) {
        // Taking the last ')' and requiring only blanks after it rejects trailing text, as in
        // "int(4) x".
        const size_t close = s.rfind(')');
        if (close == std::string::npos || close < open || trimBlanks(std::string_view(s).substr(close + 1)).size())
            return std::nullopt;
        name = s.substr(0, open);
        args = s.substr(open + 1, close - open - 1);
        // Kept apart from args being empty, so that "int()" is still seen as having an argument
        // list and refused.
        hasArgs = true;
    } else {
        name = s;
    }
    // collapse blanks, drop [brackets]
    std::string clean;
    // "[varchar]" becomes "varchar" and "double   precision" gets a single blank, which is the
    // form the table uses.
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
    // Removes the blank left by text such as "varchar (10)".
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
        // The last part has no comma after it. Pushing it even when empty guarantees that parts[0]
        // exists whenever hasArgs is true; number then rejects the empty string.
        parts.push_back(std::string(trimBlanks(cur)));
    }
    auto number = [](const std::string &p) -> std::optional<int> {
        // At most nine digits keeps atoi within int range, and since a sign is not a digit the
        // result is never negative.
        if (p.empty() || p.size() > 9 || !std::all_of(p.begin(), p.end(), isDigit))
            return std::nullopt;
        return std::atoi(p.c_str());
    };

    // Has to precede the hasLength branch: sysname shares the nvarchar base and would otherwise
    // get length 1 and accept arguments.
    if (clean == "sysname") {
        if (hasArgs)
            return std::nullopt;
        t.length = 128;
        return t;
    }
    if (hasLength(t.base)) {
        // A type written without a length gets 1, so "varchar" equals "varchar(1)".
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
                // Unicode types count two bytes per character, so 4000 characters and 8000 bytes
                // are the same size limit.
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
        // Used when no arguments are given; a single argument replaces the precision and leaves
        // the scale at 0.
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
                // The scale may equal the precision, as in decimal(4,4), which leaves no integer
                // digits. number already excludes negatives.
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
        // The fixed scale agrees with the four fraction digits asDecimal reports for both money
        // types.
        t.scale = 4;
        return t;
    case BaseType::Float:
        if (hasArgs) {
            // "double precision" shares the Float base but takes no argument, so the spelling has
            // to be checked as well.
            if (clean != "float" || parts.size() != 1)
                return std::nullopt;
            const auto n = number(parts[0]);
            if (!n || *n < 1 || *n > 53)
                return std::nullopt;
            // float(24) turns into real, while float(25) remains float.
            if (*n <= 24)
                t.base = BaseType::Real;
        }
        return t;
    case BaseType::DateTime2:
    case BaseType::Time:
        if (hasArgs) { // fractional second digits: accepted, stored as milliseconds
            // Zero to seven is accepted, but the number is not kept in the spec, so text() gives
            // plain "datetime2" for datetime2(3).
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

// Gives one spelling for each base, and each of these is also in kTypeNames, so parse maps it back
// to the same base.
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

// Unset fields are printed as their defaults: length 0 gives "(1)" and decimal precision 0 gives
// "(18,...)", while a negative length gives "(max)".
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
    // uniqueidentifier falls in here with the character types, which is why dominantType has to
    // exclude it by name when merging lengths.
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
    // SQLite has no decimal storage class, so decimal and money columns hold doubles just like
    // float.
    case TypeCategory::Exact:
    case TypeCategory::Approx: return "REAL";
    // VT_CI is not built into SQLite, so it must be registered on a connection before these
    // columns are compared or sorted there.
    case TypeCategory::String: return "TEXT COLLATE VT_CI";
    // Without a COLLATE clause SQLite compares this text byte by byte.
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
        // Storage grows in steps with precision: the default 18 takes 9 bytes, and 38 takes 17.
        return p <= 9 ? 5 : p <= 19 ? 9 : p <= 28 ? 13 : 17;
    }
    case BaseType::Money: return 8;
    case BaseType::SmallMoney: return 4;
    case BaseType::Float: return 8;
    case BaseType::Real: return 4;
    case BaseType::Char: case BaseType::VarChar: case BaseType::Binary: case BaseType::VarBinary:
        // Passes a max length through as -1, so callers must treat a negative result as unbounded
        // and not as a size.
        return length;
    // Two bytes per character, with max kept at -1 because doubling it would give -2.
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
// Finds the common type of two operands. With equal precedence the first argument wins, so numeric
// with decimal keeps whichever name came first.
TypeSpec dominantType(const TypeSpec &a, const TypeSpec &b)
{
    const TypeSpec &hi = precedence(a.base) >= precedence(b.base) ? a : b;
    // Compares addresses, not contents, to pick the operand that was not chosen.
    const TypeSpec &lo = &hi == &a ? b : a;
    if (hi.base == BaseType::Decimal || hi.base == BaseType::Numeric) {
        if (lo.category() == TypeCategory::Exact || lo.category() == TypeCategory::Integer) {
            const auto [p1, s1] = asDecimal(hi);
            const auto [p2, s2] = asDecimal(lo);
            const int scale = std::max(s1, s2);
            // Keeps the larger scale and the larger count of integer digits: decimal(10,2) with
            // int needs 2 + max(8, 10), giving decimal(12,2). At the cap of 38 the integer digits
            // give way: decimal(38,0) with decimal(38,10) becomes decimal(38,10), leaving 28.
            const int precision = std::min(38, scale + std::max(p1 - s1, p2 - s2));
            return makeType(hi.base, 0, precision, std::min(scale, precision));
        }
        // The other side is no exact number, for example a string, so the decimal keeps its own
        // precision and scale.
        return hi;
    }
    // uniqueidentifier counts as a string by category but has no length to merge, so it goes to
    // the final return.
    if (hi.category() == TypeCategory::String && lo.category() == TypeCategory::String
        && hi.base != BaseType::UniqueIdentifier && lo.base != BaseType::UniqueIdentifier) {
        TypeSpec t = hi;
        // nvarchar(10) with varchar(50) gives nvarchar(50). Max needs its own test, since
        // std::max(-1, 50) would shrink it to 50. When either side is text or ntext, the winner
        // stays as it is.
        if (hasLength(t.base) && hasLength(lo.base))
            t.length = (hi.length < 0 || lo.length < 0) ? -1 : std::max(hi.length, lo.length);
        return t;
    }
    // Same length rule for binary and varbinary. image has no length, so a pair that includes it
    // returns the winner unchanged.
    if (hi.category() == TypeCategory::Binary && lo.category() == TypeCategory::Binary && hasLength(hi.base)
        && hasLength(lo.base)) {
        TypeSpec t = hi;
        t.length = (hi.length < 0 || lo.length < 0) ? -1 : std::max(hi.length, lo.length);
        return t;
    }
    return hi;
}
// Makes asDecimal usable from other files, as it sits in an unnamed namespace. A type without a
// precision that is not listed there yields 18 with its own scale.
std::pair<int, int> decimalShape(const TypeSpec &t)
{
    return asDecimal(t);
}

} // namespace vantiro::engine
