/*
 * Parses JSON text with simdjson's DOM parser and serves read-only lookups on the result. Parse
 * copies the text into a pooled Doc, and the returned JsonValue holds a share of that Doc plus a
 * bytewise copy of simdjson's element handle; lookups hand out values that share the same Doc.
 * When the last share goes, the Doc may return to the pool, where a later parse overwrites it.
 * Scalar reads are implemented in JsonRef, which carries the handle without a share, and JsonValue
 * forwards to it through Ref.
 */
#include "platform/json/Json.h"

#include <simdjson.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

#include "platform/json/JsonRepair.h"

namespace hero {

namespace dom = simdjson::dom;

// Json.h keeps the handle as 16 raw bytes and does not include simdjson; these checks stop the
// build if the library's type no longer fits that storage.
static_assert(sizeof(dom::element) <= 16, "element handle must fit the inline storage");
static_assert(alignof(dom::element) <= 8, "element handle alignment");
static_assert(std::is_trivially_copyable_v<dom::element>, "element handle is copied bytewise");
static_assert(std::is_trivially_destructible_v<dom::element>, "element handle needs no destructor");

// The parser owns the tape and the unescaped strings that root and every handle point into, so a
// Doc must not be parsed into again while a JsonValue still shares it.
struct JsonValue::Doc {
    dom::parser parser;
    dom::element root;
    // The input copied with the padding the parser reads past the end; kept for reuse.
    std::unique_ptr<char[]> padded;
    size_t paddedCapacity = 0;
};

namespace {

// Parsers keep their buffers between answers: a table-sized answer would otherwise pay for
// fresh pages (and their faults) on every parse.
constexpr size_t POOL_LIMIT = 4;
// Never destroyed: values held by other statics are released during static teardown, after a
// pool with a destructor would already be gone.
std::mutex& PoolMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}
std::vector<JsonValue::Doc*>& Pool() {
    static auto* pool = new std::vector<JsonValue::Doc*>();
    return *pool;
}

// Deleter of the pointers made by TakeDoc: it keeps up to four idle documents with their buffers
// and frees the rest. The delete runs after the lock is released, so freeing a large document does
// not hold up threads waiting for the pool.
void ReturnDoc(JsonValue::Doc* doc) {
    {
        std::lock_guard lock(PoolMutex());
        if (Pool().size() < POOL_LIMIT) {
            Pool().push_back(doc);
            return;
        }
    }
    delete doc;
}

std::shared_ptr<JsonValue::Doc> TakeDoc() {
    JsonValue::Doc* doc = nullptr;
    {
        std::lock_guard lock(PoolMutex());
        if (!Pool().empty()) {
            doc = Pool().back();
            Pool().pop_back();
        }
    }
    if (!doc)
        doc = new JsonValue::Doc();
    return std::shared_ptr<JsonValue::Doc>(doc, ReturnDoc);
}

// Callers check present first, since an absent value may hold only zero bytes, which are no usable
// handle.
dom::element Elem(const unsigned char* storage) {
    dom::element e;
    std::memcpy(static_cast<void*>(&e), storage, sizeof(dom::element));
    return e;
}

void Store(unsigned char* storage, const dom::element& e) {
    std::memcpy(storage, static_cast<const void*>(&e), sizeof(dom::element));
}

} // namespace

JsonValue::JsonValue() { std::memset(element, 0, sizeof element); }
JsonValue::~JsonValue() = default;
// Declaring the copy operations leaves the class without move operations, so std::move on a
// JsonValue also copies and takes another share.
JsonValue::JsonValue(const JsonValue& other) : doc(other.doc), present(other.present) {
    std::memcpy(element, other.element, sizeof element);
}
JsonValue& JsonValue::operator=(const JsonValue& other) {
    if (this != &other) {
        doc = other.doc;
        present = other.present;
        std::memcpy(element, other.element, sizeof element);
    }
    return *this;
}

std::optional<JsonValue> JsonValue::Parse(std::string_view text, std::string* error) {
    auto d = TakeDoc();
    size_t need = text.size() + simdjson::SIMDJSON_PADDING;
    if (d->paddedCapacity < need) {
        d->padded.reset(new char[need]);
        d->paddedCapacity = need;
    }
    if (!text.empty())
        std::memcpy(d->padded.get(), text.data(), text.size());
    // The parser may read this far past the text, and a reused buffer could still hold bytes of an
    // earlier answer there.
    std::memset(d->padded.get() + text.size(), 0, simdjson::SIMDJSON_PADDING);
    // The false tells simdjson not to make a padded copy of its own, as this buffer already has
    // the padding.
    auto result = d->parser.parse(d->padded.get(), text.size(), false);
    if (result.error()) {
        if (error)
            *error = std::string("the body is not JSON: ") + simdjson::error_message(result.error());
        return std::nullopt;
    }
    d->root = result.value_unsafe();
    JsonValue v;
    Store(v.element, d->root);
    v.present = true;
    v.doc = std::move(d);
    return v;
}

std::optional<JsonValue> JsonValue::ParseRepaired(std::string_view text, std::string* error, Repairs* repairs) {
    Repairs done;
    std::string_view body = JsonRepair::StripBom(text);
    done.bom = body.size() != text.size();
    std::string mended;
    if (!simdjson::validate_utf8(body.data(), body.size())) {
        mended.assign(body);
        done.badBytes = JsonRepair::RepairUtf8(mended);
        // From here body views mended, so the surrogate step below continues from the text with
        // its bytes already mended.
        body = mended;
    }
    std::string why;
    std::optional<JsonValue> value = Parse(body, &why);
    if (!value && body.find("\\u") != std::string_view::npos) {
        if (mended.empty())
            mended.assign(body);
        done.loneSurrogates = JsonRepair::RepairLoneSurrogates(mended);
        if (done.loneSurrogates > 0)
            value = Parse(mended, &why);
    }
    if (repairs)
        *repairs = done;
    if (!value && error)
        *error = why;
    return value;
}

JsonValue::Type JsonValue::GetType() const { return Ref().GetType(); }

JsonValue JsonValue::operator[](std::string_view key) const {
    JsonValue out;
    if (!present)
        return out;
    dom::object obj;
    // get returns an error code, so a true condition means the value is not an object.
    if (Elem(element).get_object().get(obj))
        return out;
    dom::element child;
    // The lookup walks the members from the first, so its cost grows with the object and the first
    // of duplicate keys wins.
    if (obj.at_key(key).get(child))
        return out;
    out.doc = doc;
    Store(out.element, child);
    out.present = true;
    return out;
}

JsonValue JsonValue::operator[](size_t index) const {
    JsonValue out;
    if (!present)
        return out;
    dom::array arr;
    if (Elem(element).get_array().get(arr))
        return out;
    dom::element child;
    // at steps over the earlier elements, so an index loop over a long array takes quadratic time;
    // ForEach walks it once.
    if (arr.at(index).get(child))
        return out;
    out.doc = doc;
    Store(out.element, child);
    out.present = true;
    return out;
}

size_t JsonValue::Size() const {
    if (!present)
        return 0;
    dom::element e = Elem(element);
    dom::array arr;
    if (!e.get_array().get(arr))
        return arr.size();
    dom::object obj;
    if (!e.get_object().get(obj))
        return obj.size();
    return 0;
}

JsonRef JsonValue::Ref() const {
    JsonRef r;
    std::memcpy(r.element, element, sizeof element);
    r.present = present;
    return r;
}

int64_t JsonValue::AsLong() const { return Ref().AsLong(); }
int32_t JsonValue::AsInt() const { return Ref().AsInt(); }
double JsonValue::AsDouble() const { return Ref().AsDouble(); }
bool JsonValue::AsBool() const { return Ref().AsBool(); }
std::optional<std::string> JsonValue::AsString() const { return Ref().AsString(); }
std::string_view JsonValue::AsStringView() const { return Ref().AsStringView(); }
std::string JsonValue::ToString() const { return Ref().ToString(); }

JsonValue::Type JsonRef::GetType() const {
    if (!present)
        return JsonValue::Type::Absent;
    switch (Elem(element).type()) {
    case dom::element_type::ARRAY: return JsonValue::Type::Array;
    case dom::element_type::OBJECT: return JsonValue::Type::Object;
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
    case dom::element_type::DOUBLE: return JsonValue::Type::Number;
    case dom::element_type::STRING: return JsonValue::Type::String;
    case dom::element_type::BOOL: return JsonValue::Type::Bool;
    case dom::element_type::NULL_VALUE: return JsonValue::Type::Null;
    }
    return JsonValue::Type::Absent;
}

std::string JsonRef::ToString() const {
    if (!present)
        return {};
    return simdjson::to_string(Elem(element));
}

// Keys and values stored here borrow from the document without a share, so out must not be read
// after the last JsonValue of that document is gone. Clearing keeps the vector's capacity for
// repeated calls.
void JsonValue::Members(std::vector<JsonMember>& out) const {
    out.clear();
    if (!present)
        return;
    dom::object obj;
    if (Elem(element).get_object().get(obj))
        return;
    for (dom::key_value_pair kv : obj) {
        JsonMember& m = out.emplace_back();
        m.key = kv.key;
        Store(m.value.element, kv.value);
        m.value.present = true;
    }
}

int64_t JsonRef::AsLong() const {
    if (!present)
        return 0;
    dom::element e = Elem(element);
    switch (e.type()) {
    case dom::element_type::INT64: return e.get_int64().value_unsafe();
    // simdjson uses this type for integers above the int64 range, so 9223372036854775808 reads as
    // 9223372036854775807.
    case dom::element_type::UINT64: {
        uint64_t u = e.get_uint64().value_unsafe();
        return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                                : static_cast<int64_t>(u);
    }
    case dom::element_type::DOUBLE: {
        double d = e.get_double().value_unsafe();
        if (std::isnan(d))
            return 0;
        // The bound is 2^63, the first double beyond int64, and casting it would be undefined
        // behaviour. So 1e19 reads as the int64 maximum, while -2.7 passes both checks and becomes
        // -2.
        if (d >= 9.2233720368547758e18)
            return std::numeric_limits<int64_t>::max();
        if (d <= -9.2233720368547758e18)
            return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(d);
    }
    default: return 0;
    }
}

// Clamps instead of wrapping: 3000000000 reads as 2147483647.
int32_t JsonRef::AsInt() const {
    int64_t v = AsLong();
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

double JsonRef::AsDouble() const {
    if (!present)
        return 0.0;
    dom::element e = Elem(element);
    switch (e.type()) {
    // Integers beyond 2^53 may be rounded here: 9007199254740993 reads as 9007199254740992.
    case dom::element_type::INT64: return static_cast<double>(e.get_int64().value_unsafe());
    case dom::element_type::UINT64: return static_cast<double>(e.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE: return e.get_double().value_unsafe();
    default: return 0.0;
    }
}

bool JsonRef::AsBool() const {
    if (!present)
        return false;
    bool b = false;
    if (Elem(element).get_bool().get(b))
        return false;
    return b;
}

std::optional<std::string> JsonRef::AsString() const {
    if (!present)
        return std::nullopt;
    std::string_view s;
    if (Elem(element).get_string().get(s))
        return std::nullopt;
    return std::string(s);
}

// The view points into the document's string storage and is valid only while the document is held.
// An empty result can mean an empty string, another type or an absent value; AsString tells the
// first from the others.
std::string_view JsonRef::AsStringView() const {
    if (!present)
        return {};
    std::string_view s;
    if (Elem(element).get_string().get(s))
        return {};
    return s;
}

void JsonValue::ForEach(const std::function<void(const JsonValue&)>& fn) const {
    if (!present)
        return;
    dom::array arr;
    if (Elem(element).get_array().get(arr))
        return;
    // One item is reused for all elements, so fn must copy it to keep it past the call. Its share
    // keeps the document alive through the walk even if fn drops the value being walked.
    JsonValue item;
    item.doc = doc;
    item.present = true;
    for (dom::element child : arr) {
        Store(item.element, child);
        fn(item);
    }
}

void JsonValue::ForEachMember(const std::function<void(std::string_view, const JsonValue&)>& fn) const {
    if (!present)
        return;
    dom::object obj;
    if (Elem(element).get_object().get(obj))
        return;
    JsonValue item;
    item.doc = doc;
    item.present = true;
    for (dom::key_value_pair kv : obj) {
        // The key is a view into the document, so fn must copy it if it is to outlast the
        // document.
        Store(item.element, kv.value);
        fn(kv.key, item);
    }
}


} // namespace hero
