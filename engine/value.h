// A single SQL value as the engine stores and returns it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantiro::engine {

class Value {
public:
    enum class Kind { Null, Int, Real, Text, Blob };

    Value() = default;
    static Value null() { return {}; }
    static Value integer(int64_t v) { Value x; x.kind_ = Kind::Int; x.i_ = v; return x; }
    static Value real(double v) { Value x; x.kind_ = Kind::Real; x.d_ = v; return x; }
    static Value text(std::string v) { Value x; x.kind_ = Kind::Text; x.s_ = std::move(v); return x; }
    static Value blob(std::vector<unsigned char> v)
    {
        Value x; x.kind_ = Kind::Blob; x.b_ = std::move(v); return x;
    }

    // In place, keeping the text buffer's capacity, so that a row read into the same values again
    // and again allocates nothing once its texts have been seen at their longest.
    void setNull() { kind_ = Kind::Null; s_.clear(); b_.clear(); }
    void setInt(int64_t v) { setNull(); kind_ = Kind::Int; i_ = v; }
    void setReal(double v) { setNull(); kind_ = Kind::Real; d_ = v; }
    void setText(std::string_view v) { b_.clear(); kind_ = Kind::Text; s_.assign(v.data(), v.size()); }

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    int64_t asInt() const { return kind_ == Kind::Int ? i_ : kind_ == Kind::Real ? static_cast<int64_t>(d_) : 0; }
    double asReal() const { return kind_ == Kind::Real ? d_ : kind_ == Kind::Int ? static_cast<double>(i_) : 0.0; }
    const std::string &asText() const { return s_; }
    const std::vector<unsigned char> &asBlob() const { return b_; }

    bool operator==(const Value &o) const
    {
        if (kind_ != o.kind_) return false;
        switch (kind_) {
        case Kind::Null: return true;
        case Kind::Int: return i_ == o.i_;
        case Kind::Real: return d_ == o.d_;
        case Kind::Text: return s_ == o.s_;
        case Kind::Blob: return b_ == o.b_;
        }
        return false;
    }

private:
    Kind kind_ = Kind::Null;
    int64_t i_ = 0;
    double d_ = 0;
    std::string s_;
    std::vector<unsigned char> b_;
};

} // namespace vantiro::engine
