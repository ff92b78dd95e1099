/*
 * Reads a PDF with qpdf and writes it out again in full, with new objects and longer Annots
 * arrays. Additions never enter qpdf: they are kept as finished text in State, and write() puts
 * them after the loaded objects. Each object's offset is noted as its bytes go out, and the
 * cross-reference section is built from those notes. The order is load, pages, add or add_stream,
 * append_annots with the references received, then write. Exceptions raised by qpdf are caught
 * here and become error results, empty lists or false.
 */
#include "pdf/annot/loaded_pdf.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <map>
#include <set>
#include <string_view>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "core/support/utf.hpp"

namespace tavro::pdf {
namespace {

// Entries of the loaded trailer that describe the old cross-reference sections, made anew here.
const std::set<std::string> kCrossReferenceKeys = {"/Prev",   "/XRefStm", "/Size",        "/Type",
                                                   "/W",      "/Index",   "/Filter",      "/DecodeParms",
                                                   "/Length", "/F",       "/FFilter",     "/FDecodeParms"};
// The widest offset a four-byte cross-reference stream field holds.
constexpr std::uint64_t kMaxStreamOffset = 0xFFFFFFFFu;

std::string error_text(const std::exception& error) { return sanitize_utf8(error.what()); }

// Whether the section that the file's last startxref points at is a cross-reference stream.
bool ends_with_xref_stream(const std::vector<std::uint8_t>& bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Searches from the end, since a file updated in place holds one startxref for each update.
  const std::size_t keyword = text.rfind("startxref");
  if (keyword == std::string_view::npos) return false;
  std::size_t i = keyword + std::string_view("startxref").size();
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  std::uint64_t offset = 0;
  std::size_t digits = 0;
  // At most 19 digits are read, as any 19-digit number fits in 64 bits.
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 19; ++i, ++digits) {
    offset = offset * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  if (digits == 0 || offset >= text.size()) return false;
  std::size_t at = static_cast<std::size_t>(offset);
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  // A stream's section begins with its object number; a table with the keyword.
  return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]));
}

// Old cross-reference streams and object streams are dropped because a new section is built and
// the objects packed inside are written one by one. The linearization dictionary describes the
// byte layout of the old file, which no longer holds.
bool is_left_out(QPDFObjectHandle& object) {
  if (object.isStream()) {
    QPDFObjectHandle type = object.getDict().getKey("/Type");
    return type.isNameAndEquals("/XRef") || type.isNameAndEquals("/ObjStm");
  }
  return object.isDictionary() && object.hasKey("/Linearized");
}

// Keys arrive in decoded form; unparse escapes again the characters that a PDF name can't hold
// directly, such as a space as "#20".
void append_key(std::string& out, const std::string& key) { out += QPDFObjectHandle::newName(key).unparse(); }

// The dictionary's entries other than those skipped, as "/Key value" pairs.
void append_entries(std::string& out, QPDFObjectHandle& dict, const std::set<std::string>& skipped) {
  for (const std::string& key : dict.getKeys()) {
    if (skipped.contains(key)) continue;
    QPDFObjectHandle value = dict.getKey(key);
    // In PDF a null value means the same as a missing entry.
    if (value.isNull()) continue;
    append_key(out, key);
    out += ' ';
    // An indirect value comes out as its reference, such as "5 0 R", so shared objects are not
    // copied into the dictionary.
    out += value.unparse();
  }
}

struct WrittenObject {
  std::uint32_t number;
  std::uint16_t generation;
  std::uint64_t offset;
};

void append_bytes(std::vector<std::uint8_t>& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

std::string object_header(std::uint32_t number, std::uint16_t generation) {
  return std::to_string(number) + ' ' + std::to_string(generation) + " obj\n";
}

struct XrefEntry {
  std::uint8_t type = 0;  // 0 free, 1 in use
  std::uint64_t field = 0;  // the offset, or the next free number
  std::uint16_t generation = 0;
};

// One entry per number below size: the written objects in use, the others free and linked in a list.
std::vector<XrefEntry> xref_entries(const std::vector<WrittenObject>& written, std::uint32_t size) {
  std::vector<XrefEntry> entries(size);
  // Each written number must be below size; callers derive size from the highest number written.
  for (const WrittenObject& object : written) entries[object.number] = {1, object.offset, object.generation};
  std::uint32_t next_free = 0;
  // Running downward lets each free entry point at the next higher free number, and the last one
  // at 0. With size 5 and objects 1 and 3 written, 4 points to 0, 2 to 4 and 0 to 2. Number 0
  // heads the list with generation 65535, as the format demands.
  for (std::uint32_t number = size; number-- > 0;) {
    if (entries[number].type == 1) continue;
    entries[number] = {0, next_free, number == 0 ? std::uint16_t{65535} : std::uint16_t{0}};
    next_free = number;
  }
  return entries;
}

void append_footer(std::vector<std::uint8_t>& out, std::uint64_t xref_offset) {
  append_bytes(out, "\nstartxref\n" + std::to_string(xref_offset) + "\n%%EOF");
}

std::vector<std::uint8_t> write_xref_table(std::vector<std::uint8_t> out, const std::vector<WrittenObject>& written,
                                           std::uint32_t size, const std::string& trailer_entries) {
  // Taken before anything is appended: startxref must name the byte where "xref" begins.
  const std::uint64_t offset = out.size();
  std::string text = "xref\n0 " + std::to_string(size) + "\n";
  char line[24];
  for (const XrefEntry& entry : xref_entries(written, size)) {
    // Readers find an entry by multiplying its number, so each must be exactly 20 bytes: ten
    // digits, a space, five digits, a space, the letter, a space and the newline.
    std::snprintf(line, sizeof line, "%010llu %05u %c \n", static_cast<unsigned long long>(entry.field),
                  static_cast<unsigned>(entry.generation), entry.type == 1 ? 'n' : 'f');
    text += line;
  }
  text += "trailer\n<<" + trailer_entries + "/Size " + std::to_string(size) + ">>";
  append_bytes(out, text);
  append_footer(out, offset);
  return out;
}

// The cross-reference stream is itself a numbered object and lists its own offset. Its number must
// be above those already written, since size is taken from it.
Result<std::vector<std::uint8_t>, std::string> write_xref_stream(std::vector<std::uint8_t> out,
                                                                 std::vector<WrittenObject> written,
                                                                 std::uint32_t number,
                                                                 const std::string& trailer_entries) {
  const std::uint64_t offset = out.size();
  if (offset > kMaxStreamOffset) return fail(std::string("file too large for a cross-reference stream"));
  written.push_back({number, 0, offset});
  const std::uint32_t size = number + 1;
  std::string data;
  // Seven bytes per entry: one of type, four of offset and two of generation, matching "/W[1 4 2]"
  // below. A change to one needs the same change to the other.
  data.reserve(std::size_t{size} * 7);
  for (const XrefEntry& entry : xref_entries(written, size)) {
    data += static_cast<char>(entry.type);
    // Highest byte first: the offset 0x1234 is written as 00 00 12 34.
    for (int shift = 24; shift >= 0; shift -= 8) data += static_cast<char>((entry.field >> shift) & 0xFF);
    data += static_cast<char>(entry.generation >> 8);
    data += static_cast<char>(entry.generation & 0xFF);
  }
  const std::string size_text = std::to_string(size);
  append_bytes(out, object_header(number, 0) + "<<" + trailer_entries + "/Type/XRef/Size " + size_text +
                        "/W[1 4 2]/Index[0 " + size_text + "]/Length " + std::to_string(data.size()) +
                        ">>\nstream\n");
  append_bytes(out, data);
  append_bytes(out, "\nendstream\nendobj");
  append_footer(out, offset);
  return out;
}

// The highest object number the reader knows.
std::uint32_t highest_number(QPDF& qpdf) {
  std::uint32_t highest = 0;
  for (QPDFObjectHandle& object : qpdf.getAllObjects()) {
    highest = std::max(highest, static_cast<std::uint32_t>(object.getObjectID()));
  }
  return highest;
}

}  // namespace

// Held through a pointer, so qpdf and the bytes it reads stay at one address when a LoadedPdf is
// moved. bytes is declared before qpdf and so is destroyed after it.
struct LoadedPdf::State {
  std::vector<std::uint8_t> bytes;  // qpdf reads them in place
  QPDF qpdf;
  std::uint32_t highest_loaded = 0;  // added objects are numbered on from it
  std::vector<std::string> added;    // each a whole serialized object
  std::map<QPDFObjGen, std::string> annots;  // page → its new Annots array
};

// These are defined here, not in the header, because destroying the unique_ptr needs the complete
// State.
LoadedPdf::LoadedPdf(std::unique_ptr<State> state) : state_(std::move(state)) {}
LoadedPdf::LoadedPdf(LoadedPdf&&) noexcept = default;
LoadedPdf& LoadedPdf::operator=(LoadedPdf&&) noexcept = default;
LoadedPdf::~LoadedPdf() = default;

Result<LoadedPdf, std::string> LoadedPdf::load(std::vector<std::uint8_t> bytes) {
  auto state = std::make_unique<State>();
  state->bytes = std::move(bytes);
  try {
    // A logger of its own, so that discarding output doesn't silence other users of qpdf's default
    // logger. This has to come before the parsing, which may already log warnings.
    state->qpdf.setLogger(QPDFLogger::create());
    state->qpdf.getLogger()->discard();
    state->qpdf.setSuppressWarnings(true);
    state->qpdf.processMemoryFile("PDF", reinterpret_cast<const char*>(state->bytes.data()), state->bytes.size());
    state->highest_loaded = highest_number(state->qpdf);
  } catch (const std::exception& error) {
    return fail(error_text(error));
  }
  return LoadedPdf(std::move(state));
}

// Call this before adding objects: once one exists the base number stays fixed, because references
// counted from it are already in use. If the page tree can't be read the list is empty.
std::vector<PdfRef> LoadedPdf::pages() {
  std::vector<PdfRef> refs;
  try {
    for (const QPDFObjectHandle& page : state_->qpdf.getAllPages()) {
      const QPDFObjGen og = page.getObjGen();
      refs.push_back({static_cast<std::uint32_t>(og.getObj()), static_cast<std::uint16_t>(og.getGen())});
    }
    // Mending a damaged page tree may have made objects.
    if (state_->added.empty()) state_->highest_loaded = highest_number(state_->qpdf);
  } catch (const std::exception&) {
    return {};
  }
  return refs;
}

PdfRef LoadedPdf::add(const PdfValue& value) {
  std::string text;
  append_value(text, value);
  return add_object(std::move(text), std::nullopt);
}

PdfRef LoadedPdf::add_stream(PdfDict dict, std::string_view data) {
  // Set here from the data itself, replacing any Length the caller gave, since it must match the
  // bytes between the stream keywords.
  dict.set("Length", data.size());
  std::string text;
  append_value(text, dict);
  return add_object(std::move(text), data);
}

PdfRef LoadedPdf::add_object(std::string value, std::optional<std::string_view> stream_data) {
  // Numbers follow the loaded ones without gaps: with 40 as the highest loaded and two objects
  // added, the next is 43. write() repeats this sum, so added may only grow at its end.
  const PdfRef ref{state_->highest_loaded + 1 + static_cast<std::uint32_t>(state_->added.size())};
  std::string object = object_header(ref.number, 0) + value;
  if (stream_data) {
    object += "\nstream\n";
    object += *stream_data;
    object += "\nendstream";
  }
  object += "\nendobj\n";
  state_->added.push_back(std::move(object));
  return ref;
}

// Builds the complete new array as text and leaves the loaded page unchanged until write(). It
// starts from the loaded Annots on each call, so all references for a page belong in one call.
bool LoadedPdf::append_annots(PdfRef page, const std::vector<PdfRef>& refs) {
  try {
    QPDFObjectHandle object = state_->qpdf.getObject(static_cast<int>(page.number), page.generation);
    if (!object.isDictionary()) return false;
    std::string annots = "[";
    // Existing entries stay first, also from an array that stands in an object of its own.
    QPDFObjectHandle existing = object.getKey("/Annots");
    if (existing.isArray()) {
      for (QPDFObjectHandle& item : existing.getArrayAsVector()) {
        // An entry that is a reference stays one; a dictionary standing directly in the array is
        // written out in place.
        annots += item.unparse();
        annots += ' ';
      }
    }
    for (const PdfRef& ref : refs) {
      append_value(annots, ref);
      annots += ' ';
    }
    // Drops the last separator, giving "[5 0 R 41 0 R]"; with no entries the text is "[" and
    // stays.
    if (annots.back() == ' ') annots.pop_back();
    annots += ']';
    state_->annots[object.getObjGen()] = std::move(annots);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

Result<std::vector<std::uint8_t>, std::string> LoadedPdf::write() {
  std::vector<std::uint8_t> out;
  std::vector<WrittenObject> written;
  std::uint32_t last_number = 0;
  try {
    out.reserve(state_->bytes.size() + state_->bytes.size() / 4);
    // The comment line with four bytes above 127 tells transfer programs to treat the file as
    // binary.
    append_bytes(out, "%PDF-" + state_->qpdf.getPDFVersion() + "\n%\xE2\xE3\xCF\xD3\n");
    // qpdf hands strings and streams over decrypted: the file is written without its encryption.
    QPDFObjectHandle encryption = state_->qpdf.getTrailer().getKey("/Encrypt");
    // An encryption dictionary that is an object of its own has to be left out of the body too;
    // one standing directly in the trailer goes with the skipped "/Encrypt" key below.
    const QPDFObjGen encryption_object = encryption.isIndirect() ? encryption.getObjGen() : QPDFObjGen();
    for (QPDFObjectHandle& object : state_->qpdf.getAllObjects()) {
      if (is_left_out(object) || (encryption_object.isIndirect() && object.getObjGen() == encryption_object)) continue;
      const QPDFObjGen og = object.getObjGen();
      const auto number = static_cast<std::uint32_t>(og.getObj());
      const auto generation = static_cast<std::uint16_t>(og.getGen());
      // Noted before the object's bytes are appended, so out.size() is the place where its header
      // will start. Loaded objects keep their number and generation, which keeps references to
      // them valid.
      written.push_back({number, generation, out.size()});
      last_number = std::max(last_number, number);
      std::string text = object_header(number, generation);
      if (object.isStream()) {
        // Raw data is still compressed, so Filter and DecodeParms stay in the dictionary. Length
        // is written anew because decryption can change the number of bytes.
        const std::shared_ptr<Buffer> data = object.getRawStreamData();
        QPDFObjectHandle dict = object.getDict();
        text += "<<";
        append_entries(text, dict, {"/Length"});
        text += "/Length " + std::to_string(data->getSize()) + ">>\nstream\n";
        append_bytes(out, text);
        out.insert(out.end(), data->getBuffer(), data->getBuffer() + data->getSize());
        append_bytes(out, "\nendstream\nendobj\n");
        continue;
      }
      if (auto annots = state_->annots.find(og); annots != state_->annots.end()) {
        text += "<<";
        // The old entry is skipped, or the dictionary would hold the key twice.
        append_entries(text, object, {"/Annots"});
        text += "/Annots " + annots->second + ">>";
      } else {
        // Writes the object's content; plain unparse would give only a reference to itself.
        text += object.unparseResolved();
      }
      text += "\nendobj\n";
      append_bytes(out, text);
    }
  } catch (const std::exception& error) {
    return fail(error_text(error));
  }
  for (std::size_t i = 0; i < state_->added.size(); ++i) {
    // Must give the same number as add_object did, as that one already stands in the dictionaries
    // and Annots arrays.
    const auto number = state_->highest_loaded + 1 + static_cast<std::uint32_t>(i);
    written.push_back({number, 0, out.size()});
    last_number = number;
    append_bytes(out, state_->added[i]);
  }
  try {
    QPDFObjectHandle trailer = state_->qpdf.getTrailer();
    std::string entries;
    std::set<std::string> skipped = kCrossReferenceKeys;
    skipped.insert("/Encrypt");
    append_entries(entries, trailer, skipped);
    // Keeps the kind of section the loaded file ended with. The same argument is the table's size
    // but the stream's own object number: with 43 as the last number the table states Size 44,
    // while the stream becomes object 44 and states Size 45.
    if (ends_with_xref_stream(state_->bytes)) return write_xref_stream(std::move(out), written, last_number + 1, entries);
    return write_xref_table(std::move(out), written, last_number + 1, entries);
  } catch (const std::exception& error) {
    return fail(error_text(error));
  }
}

}  // namespace tavro::pdf
