#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hero {

class JsonRef;
struct JsonMember;

// A read-only view of parsed JSON (answers, rules tables). Cheap to copy: it shares the parsed
// document. Reads never fail: an absent key, a wrong type or an index out of range yields an
// absent value; an absent or non-numeric number reads as 0 and an absent text as nullopt.
class JsonValue {
public:
    enum class Type { Absent, Null, Bool, Number, String, Array, Object };

    JsonValue();
    ~JsonValue();
    JsonValue(const JsonValue& other);
    JsonValue& operator=(const JsonValue& other);

    // Parses text; on failure returns nullopt and sets error (when given) to a readable reason.
    static std::optional<JsonValue> Parse(std::string_view text, std::string* error = nullptr);
    // What ParseRepaired had to mend before the text parsed.
    struct Repairs {
        bool bom = false;           // a leading byte-order mark was dropped
        size_t badBytes = 0;        // ill-formed UTF-8 sequences replaced with U+FFFD
        size_t loneSurrogates = 0;  // escapes of unpaired surrogates replaced with U+FFFD
        bool Any() const { return bom || badBytes > 0 || loneSurrogates > 0; }
    };
    // Parse for text from outside (server answers): drops a leading byte-order mark and reads
    // bad UTF-8 and lone surrogate escapes as U+FFFD instead of refusing the whole text. Clean
    // text costs one validation pass more than Parse.
    static std::optional<JsonValue> ParseRepaired(std::string_view text, std::string* error = nullptr,
                                                  Repairs* repairs = nullptr);

    Type GetType() const;
    bool Exists() const { return GetType() != Type::Absent; }
    bool IsNull() const { return GetType() == Type::Null; }
    bool IsBool() const { return GetType() == Type::Bool; }
    bool IsNumber() const { return GetType() == Type::Number; }
    bool IsString() const { return GetType() == Type::String; }
    bool IsArray() const { return GetType() == Type::Array; }
    bool IsObject() const { return GetType() == Type::Object; }

    JsonValue operator[](std::string_view key) const;  // object member (absent otherwise)
    JsonValue operator[](size_t index) const;          // array element (absent otherwise)
    bool Has(std::string_view key) const { return (*this)[key].Exists(); }
    // Elements of an array, or members of an object.
    size_t Size() const;

    // Numbers: integers read exactly; doubles are truncated toward zero and clamped to the range.
    int64_t AsLong() const;
    int32_t AsInt() const;
    double AsDouble() const;
    float AsFloat() const { return static_cast<float>(AsDouble()); }
    bool AsBool() const;  // true only for JSON true
    std::optional<std::string> AsString() const;
    std::string_view AsStringView() const;  // empty when not a string

    int32_t GetInt(std::string_view key) const { return (*this)[key].AsInt(); }
    int64_t GetLong(std::string_view key) const { return (*this)[key].AsLong(); }
    float GetFloat(std::string_view key) const { return (*this)[key].AsFloat(); }
    double GetDouble(std::string_view key) const { return (*this)[key].AsDouble(); }
    bool GetBool(std::string_view key) const { return (*this)[key].AsBool(); }
    std::optional<std::string> GetString(std::string_view key) const { return (*this)[key].AsString(); }
    // The text, or an empty string when absent.
    std::string GetText(std::string_view key) const { return (*this)[key].AsString().value_or(std::string()); }

    // Calls fn for every array element in order (nothing for other types).
    void ForEach(const std::function<void(const JsonValue&)>& fn) const;
    // Calls fn for every object member in document order (nothing for other types).
    void ForEachMember(const std::function<void(std::string_view, const JsonValue&)>& fn) const;

    // Minified JSON text; empty for an absent value.
    std::string ToString() const;

    // A borrowed view of this value (see JsonRef).
    JsonRef Ref() const;
    // Replaces `out` with the members of an object in document order (empty for other types):
    // one walk of the object, for readers that want many of its fields.
    void Members(std::vector<JsonMember>& out) const;

    struct Doc;  // the parsed document (pooled)

private:
    std::shared_ptr<const Doc> doc;
    // Holds the library's element handle (a document pointer and a tape index).
    alignas(8) unsigned char element[16];
    bool present = false;
};

// A view of a value inside a parsed document that takes no share of the document: copying it
// costs no reference count, and it must not outlive the JsonValue it came from. Reads behave as
// JsonValue's.
class JsonRef {
public:
    JsonRef() { std::memset(element, 0, sizeof element); }

    JsonValue::Type GetType() const;
    bool Exists() const { return present; }
    bool IsString() const { return GetType() == JsonValue::Type::String; }
    int64_t AsLong() const;
    int32_t AsInt() const;
    double AsDouble() const;
    float AsFloat() const { return static_cast<float>(AsDouble()); }
    bool AsBool() const;
    std::optional<std::string> AsString() const;
    std::string_view AsStringView() const;
    std::string ToString() const;

private:
    friend class JsonValue;
    alignas(8) unsigned char element[16];
    bool present = false;
};

struct JsonMember {
    std::string_view key;
    JsonRef value;
};

} // namespace hero
