/*
 * Reads typed values out of a qpdf handle, catching what qpdf throws on the way; asking for the
 * wrong kind answers an empty optional, an empty list, zero or a null object. The value accessors
 * go by kind(), which reports an indirect handle as Reference until it is marked resolved, so
 * callers look a reference up first. Array elements and dictionary values come out wrapped anew
 * and may be references themselves.
 */
#include "pdf-reader/pdf_object.hpp"

#include <exception>

#include "core/support/utf.hpp"

namespace tavro::pdf_reader {
namespace {

// An object rendered into a message is cut here: a whole content dictionary helps nobody reading it.
constexpr std::size_t kMaxNotationChars = 200;

}  // namespace

std::string ObjectRef::text() const {
  return "(" + std::to_string(number) + ", " + std::to_string(generation) + ")";
}

// A looked-up object's handle still says it is indirect, so resolved_ tells the object itself from
// a reference to it.
bool PdfObject::is_unresolved_reference() const { return !resolved_ && handle_.isIndirect(); }

ObjectKind PdfObject::kind() const {
  // Asked before the type code, because qpdf follows an indirect handle and would report the
  // target's type.
  if (is_unresolved_reference()) return ObjectKind::Reference;
  try {
    switch (handle_.getTypeCode()) {
      case ::ot_uninitialized:
      case ::ot_null: return ObjectKind::Null;
      case ::ot_boolean: return ObjectKind::Boolean;
      case ::ot_integer: return ObjectKind::Integer;
      case ::ot_real: return ObjectKind::Real;
      case ::ot_name: return ObjectKind::Name;
      case ::ot_string: return ObjectKind::String;
      case ::ot_array: return ObjectKind::Array;
      case ::ot_dictionary: return ObjectKind::Dictionary;
      case ::ot_stream: return ObjectKind::Stream;
      default: return ObjectKind::Other;
    }
  } catch (const std::exception&) {
    return ObjectKind::Null;
  }
}

bool PdfObject::is_number() const {
  const ObjectKind k = kind();
  return k == ObjectKind::Integer || k == ObjectKind::Real;
}

bool PdfObject::is_dictionary_like() const {
  const ObjectKind k = kind();
  return k == ObjectKind::Dictionary || k == ObjectKind::Stream;
}

std::optional<double> PdfObject::number() const {
  auto& h = handle_;
  try {
    switch (kind()) {
      // Whole numbers beyond 2^53 lose precision here: 9007199254740993 comes out as
      // 9007199254740992. integer() keeps them exact.
      case ObjectKind::Integer: return static_cast<double>(h.getIntValue());
      case ObjectKind::Real: return h.getNumericValue();
      default: return std::nullopt;
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<long long> PdfObject::integer() const {
  // A real is refused even when it is whole: 90.0 answers nothing here, while number() reads it.
  if (kind() != ObjectKind::Integer) return std::nullopt;
  try {
    return handle_.getIntValue();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<bool> PdfObject::boolean() const {
  if (kind() != ObjectKind::Boolean) return std::nullopt;
  try {
    return handle_.getBoolValue();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> PdfObject::name() const {
  if (kind() != ObjectKind::Name) return std::nullopt;
  try {
    // The name keeps its leading slash, so callers compare with "/Pages", not "Pages".
    return handle_.getName();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> PdfObject::string_bytes() const {
  if (kind() != ObjectKind::String) return std::nullopt;
  try {
    return handle_.getStringValue();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<ObjectRef> PdfObject::reference() const {
  if (!is_unresolved_reference()) return std::nullopt;
  const QPDFObjGen og = handle_.getObjGen();
  // Checked before the narrowing casts: generation 65536 would otherwise wrap to 0 and name a
  // different object.
  if (og.getObj() < 0 || og.getGen() < 0 || og.getGen() > 0xFFFF) return std::nullopt;
  return ObjectRef{static_cast<std::uint32_t>(og.getObj()), static_cast<std::uint16_t>(og.getGen())};
}

std::size_t PdfObject::array_size() const {
  if (kind() != ObjectKind::Array) return 0;
  try {
    const int n = handle_.getArrayNItems();
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

PdfObject PdfObject::element(std::size_t index) const {
  // This covers other kinds too, since their array_size() is 0, and keeps the cast to int below in
  // range.
  if (index >= array_size()) return {};
  try {
    return wrap(handle_.getArrayItem(static_cast<int>(index)));
  } catch (const std::exception&) {
    return {};
  }
}

std::vector<PdfObject> PdfObject::elements() const {
  std::vector<PdfObject> out;
  if (kind() != ObjectKind::Array) return out;
  try {
    // If an item throws, the ones gathered before it are still answered.
    for (auto& item : handle_.aitems()) out.push_back(wrap(item));
  } catch (const std::exception&) {
  }
  return out;
}

std::optional<PdfObject> PdfObject::get(std::string_view key) const {
  const ObjectKind k = kind();
  if (k != ObjectKind::Dictionary && k != ObjectKind::Stream) return std::nullopt;
  try {
    auto& h = handle_;
    // A stream's entries live in its dictionary, so both kinds are read alike.
    QPDFObjectHandle dict = k == ObjectKind::Stream ? h.getDict() : h;
    QPDFObjectHandle value = dict.getKey(std::string(key));
    // A dangling reference is kept (its lookup fails later); a direct null is an absent key.
    if (!value.isIndirect() && value.isNull()) return std::nullopt;
    return wrap(std::move(value));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<std::string> PdfObject::keys() const {
  std::vector<std::string> out;
  const ObjectKind k = kind();
  if (k != ObjectKind::Dictionary && k != ObjectKind::Stream) return out;
  try {
    auto& h = handle_;
    QPDFObjectHandle dict = k == ObjectKind::Stream ? h.getDict() : h;
    // Keys lose their slash here, "/Type" becoming "Type", so one must be given it back before it
    // goes to get().
    for (const std::string& key : dict.getKeys()) out.push_back(key.empty() ? key : key.substr(1));
  } catch (const std::exception&) {
  }
  return out;
}

std::string PdfObject::notation() const {
  std::string text;
  try {
    auto& h = handle_;
    // unparse() would write a looked-up dictionary as a mere reference such as 12 0 R;
    // unparseResolved() writes its contents.
    text = is_unresolved_reference() ? h.unparse() : h.unparseResolved();
  } catch (const std::exception&) {
    text = "?";
  }
  if (text.size() > kMaxNotationChars) text = text.substr(0, kMaxNotationChars) + "…";
  // Runs after the cut, which counts bytes and may split a multi-byte character.
  return sanitize_utf8(text);
}

std::string PdfObject::kind_name() const {
  if (is_unresolved_reference()) return "reference";
  try {
    return handle_.getTypeName();
  } catch (const std::exception&) {
    return "null";
  }
}

}  // namespace tavro::pdf_reader
