/*
 * Turns the JSON object of a call into typed values, guided by the command's specs.
 * read_command_args looks up the key of each spec and hands the value to read_value, which checks
 * the JSON type and fills a variant; the first mismatch ends the read with an error text. The
 * resulting CommandArgs is a short list searched by key, and its texts can be overwritten after
 * use.
 */
#include "app/dispatch/command_args.hpp"

#include "core/support/secret_wipe.hpp"

#include <stdexcept>

namespace tavro::app {
namespace {

// A hostile argument can be huge: the error shows only its start.
constexpr std::size_t kMaxShownValueBytes = 60;

// The limit counts bytes of the serialized form, quotes included: a 100-byte value is shown as its
// first 60 bytes plus "...", 63 in all, while one of exactly 60 is shown whole.
std::string shown(const Json& value) {
  std::string text = dump_json(value);
  if (text.size() > kMaxShownValueBytes) {
    text.resize(kMaxShownValueBytes);
    text += "...";
  }
  return text;
}

std::string expected(std::string_view what, const Json& value) {
  return "esperado " + std::string(what) + ", recebido " + shown(value);
}

// A non-negative integer may be held as signed, so both forms pass. Refusing -1 here keeps
// get<std::uint64_t>() from wrapping it to a huge number.
bool is_size(const Json& value) { return value.is_number_unsigned() || (is_json_integer(value) && value >= 0); }

// Each reader fills out and gives the error detail on failure.
using Error = std::optional<std::string>;

Error read_texts(const Json& value, CommandArgs::Value& out) {
  if (!value.is_array()) return expected("uma lista de textos", value);
  // The list is built apart and moved into out at the end, so a bad item halfway leaves out
  // untouched.
  std::vector<std::string> texts;
  texts.reserve(value.size());
  for (const Json& item : value) {
    if (!item.is_string()) return expected("uma lista de textos", item);
    texts.push_back(item.get<std::string>());
  }
  out = std::move(texts);
  return std::nullopt;
}

Error read_sizes(const Json& value, CommandArgs::Value& out) {
  if (!value.is_array()) return expected("uma lista de inteiros não negativos", value);
  std::vector<std::uint64_t> sizes;
  sizes.reserve(value.size());
  for (const Json& item : value) {
    if (!is_size(item)) return expected("uma lista de inteiros não negativos", item);
    sizes.push_back(item.get<std::uint64_t>());
  }
  out = std::move(sizes);
  return std::nullopt;
}

Error read_points(const Json& value, CommandArgs::Value& out) {
  constexpr std::string_view kWhat = "uma lista de pares [x, y] de números";
  if (!value.is_array()) return expected(kWhat, value);
  PointPairs points;
  points.reserve(value.size());
  for (const Json& item : value) {
    // The array and size tests come first, so item[0] and item[1] are read only when they exist;
    // [1] and [1, 2, 3] are both refused.
    if (!item.is_array() || item.size() != 2 || !item[0].is_number() || !item[1].is_number()) {
      return expected("an array of length 2", item);
    }
    points.push_back({item[0].get<double>(), item[1].get<double>()});
  }
  out = std::move(points);
  return std::nullopt;
}

Error read_annotations(const Json& value, CommandArgs::Value& out) {
  auto infos = annotation_infos_from_json(value);
  if (!infos) return std::move(infos).error();
  out = std::move(infos).value();
  return std::nullopt;
}

// Each case stores the type that get<T>() must later ask for. A Size is held as std::uint64_t, so
// fetching it as double throws std::bad_variant_access.
Error read_value(ArgKind kind, const Json& value, CommandArgs::Value& out) {
  switch (kind) {
    case ArgKind::Text:
      if (!value.is_string()) return expected("um texto", value);
      out = value.get<std::string>();
      return std::nullopt;
    case ArgKind::Size:
      if (!is_size(value)) return expected("um inteiro não negativo", value);
      out = value.get<std::uint64_t>();
      return std::nullopt;
    case ArgKind::Float:
      // Integers pass as well, so 3 is read as 3.0.
      if (!value.is_number()) return expected("um número", value);
      out = value.get<double>();
      return std::nullopt;
    case ArgKind::Bool:
      if (!value.is_boolean()) return expected("true ou false", value);
      out = value.get<bool>();
      return std::nullopt;
    case ArgKind::TextList: return read_texts(value, out);
    case ArgKind::SizeList: return read_sizes(value, out);
    case ArgKind::PointList: return read_points(value, out);
    case ArgKind::AnnotationList: return read_annotations(value, out);
  }
  return "tipo de argumento desconhecido";
}

std::string argument_error(std::string_view command, std::string_view key, std::string_view detail) {
  return "Argumento inválido `" + std::string(key) + "` no comando `" + std::string(command) +
         "`: " + std::string(detail);
}

}  // namespace

// The key is kept as a view, so its text must outlive this object. Nothing checks for an earlier
// entry with the same key, and find() would go on returning that first one.
void CommandArgs::set(std::string_view key, Value&& value) {
  auto& slot = values_.emplace_back();
  slot.first = key;
  slot.second = std::move(value);
}

// The value stays std::monostate, which optional() reports as absent. Without this entry, find()
// would throw for an argument the caller merely left out.
void CommandArgs::set_absent(std::string_view key) { values_.emplace_back().first = key; }

const CommandArgs::Value& CommandArgs::find(std::string_view key) const {
  for (const auto& [name, value] : values_) {
    if (name == key) return value;
  }
  // read_command_args enters every declared key, present or absent, so getting here means the
  // command asked for a key its specs do not list.
  throw std::out_of_range("argumento não declarado: " + std::string(key));
}

Result<CommandArgs, std::string> read_command_args(std::string_view command, std::span<const ArgSpec> specs,
                                                   const Json& arguments) {
  if (!arguments.is_object()) {
    return fail("Argumentos inválidos no comando `" + std::string(command) + "`: " +
                expected("um objeto JSON", arguments));
  }
  CommandArgs args;
  args.reserve(specs.size());
  // The loop follows the specs, not the object, so extra keys in arguments are ignored.
  for (const ArgSpec& spec : specs) {
    const auto it = arguments.find(std::string(spec.key));
    if (it == arguments.end() || it->is_null()) {
      if (!spec.optional) {
        // A required key fails in both cases but with different details: "chave em falta" when it
        // is not there, "esperado um valor, recebido null" when it is null.
        return fail(argument_error(command, spec.key,
                                   it == arguments.end() ? "chave em falta" : expected("um valor", *it)));
      }
      args.set_absent(spec.key);
      continue;
    }
    CommandArgs::Value value;
    if (Error error = read_value(spec.kind, *it, value)) return fail(argument_error(command, spec.key, *error));
    args.set(spec.key, std::move(value));
  }
  return args;
}

void CommandArgs::wipe_texts() {
  for (auto& [key, value] : values_) {
    // get_if gives null for any other type, so only single texts and text lists are overwritten;
    // numbers and annotations stay as they are.
    if (auto* text = std::get_if<std::string>(&value)) wipe(*text);
    if (auto* texts = std::get_if<std::vector<std::string>>(&value))
      for (auto& item : *texts) wipe(item);
  }
}

}  // namespace tavro::app
