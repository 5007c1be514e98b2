#include "control.h"

#include <cstdio>

namespace vantiro::engine {

ErrorReach errorReach(int number)
{
    switch (number) {
    // names and columns resolved when the statement is compiled
    case err::InvalidColumn: case err::InvalidObject: case err::AmbiguousColumn: case err::UnboundIdentifier:
    case err::UnrecognizedName: case err::UndeclaredVariable: case err::NotInGroupBy: case err::EmptyName:
    case err::UserFunctionMissing: case err::TooFewArguments:
        return ErrorReach::Scope;
    // conversion failures and the like end the batch
    case err::DateConversion: case err::DateOutOfRange: case err::Conversion: case err::NumericConversion:
    case err::MoneyConversion: case err::NestingTooDeep: case err::Deadlock:
    case err::ImplicitConversionNotAllowed: case err::ConversionNotAllowed: case err::GuidConversion:
    case err::TransactionEndedInTrigger: case err::TriggerRaisedError:
    case err::NotSupported:
        return ErrorReach::Batch;
    default:
        return ErrorReach::Statement;
    }
}

namespace {

std::string argumentText(const Value &v)
{
    switch (v.kind()) {
    case Value::Kind::Null: return "(null)";
    case Value::Kind::Int: return std::to_string(v.asInt());
    case Value::Kind::Real: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", v.asReal());
        return buf;
    }
    case Value::Kind::Text: return v.asText();
    case Value::Kind::Blob: return "(binary)";
    }
    return {};
}

} // namespace

std::string raiserrorText(const std::string &format, const std::vector<Value> &args)
{
    std::string out;
    size_t next = 0;
    auto take = [&]() -> const Value * { return next < args.size() ? &args[next++] : nullptr; };
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        std::string spec = "%";
        while (j < format.size() && std::string_view("-+0# ").find(format[j]) != std::string_view::npos) spec += format[j++];
        auto number = [&] {
            if (j < format.size() && format[j] == '*') {
                const Value *v = take();
                spec += std::to_string(v && !v->isNull() ? v->asInt() : 0);
                ++j;
                return;
            }
            while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) spec += format[j++];
        };
        number();
        if (j < format.size() && format[j] == '.') {
            spec += format[j++];
            number();
        }
        while (j < format.size() && (format[j] == 'h' || format[j] == 'l' || format[j] == 'I')) {
            if (format.compare(j, 3, "I64") == 0) j += 3;
            else ++j;
        }
        if (j >= format.size() || std::string_view("diouxXs").find(format[j]) == std::string_view::npos) {
            // not a conversion: the text stays as written
            out += format.substr(i, j - i);
            i = j - 1;
            continue;
        }
        char type = format[j];
        const Value *v = take();
        char buf[512];
        if (type == 's' || !v || v->isNull() || v->kind() == Value::Kind::Text) {
            std::string text = v ? argumentText(*v) : "(null)";
            spec += 's';
            std::snprintf(buf, sizeof buf, spec.c_str(), text.c_str());
        } else {
            long long n = v->asInt();
            spec += "ll";
            spec += type == 'i' ? 'd' : type;
            std::snprintf(buf, sizeof buf, spec.c_str(), n);
        }
        out += buf;
        i = j;
    }
    if (out.size() > 2047) out = out.substr(0, 2044) + "...";
    return out;
}

std::optional<std::pair<Value, TypeSpec>> controlFunction(const std::string &name, const ControlState &control,
                                                          int trancount)
{
    const TypeSpec intType{BaseType::Int, 0, 0, 0};
    if (name == "XACT_STATE")
        return std::make_pair(Value::integer(trancount == 0 ? 0 : control.doomed ? -1 : 1),
                              TypeSpec{BaseType::SmallInt, 0, 0, 0});
    if (name.rfind("ERROR_", 0) != 0) return std::nullopt;
    const RaisedError *e = control.handling.empty() ? nullptr : &control.handling.back();
    auto integer = [&](int v) { return std::make_pair(e ? Value::integer(v) : Value::null(), intType); };
    if (name == "ERROR_NUMBER") return integer(e ? e->number : 0);
    if (name == "ERROR_SEVERITY") return integer(e ? e->severity : 0);
    if (name == "ERROR_STATE") return integer(e ? e->state : 0);
    if (name == "ERROR_LINE") return integer(e ? e->line : 0);
    if (name == "ERROR_MESSAGE")
        return std::make_pair(e ? Value::text(e->message) : Value::null(), TypeSpec{BaseType::NVarChar, 4000, 0, 0});
    if (name == "ERROR_PROCEDURE")
        return std::make_pair(e && !e->procedure.empty() ? Value::text(e->procedure) : Value::null(),
                              TypeSpec{BaseType::NVarChar, 128, 0, 0});
    return std::nullopt;
}

namespace msg {
std::string trancountMismatch(int before, int after)
{
    return "Transaction count after EXECUTE indicates a mismatching number of BEGIN and COMMIT statements. "
           "Previous count = " +
           std::to_string(before) + ", current count = " + std::to_string(after) + ".";
}
} // namespace msg

} // namespace vantiro::engine
