/*
 * Calls FreeType through a table of function pointers that free_type() fills with dlopen on first
 * use. open() is the only way to get a face, and it hands one out only after both the library and
 * the font program loaded, so the other methods use the table without checking it. A failed open
 * drops the half-made object, whose destructor releases just what was set.
 */
#include "core/support/free_type_face.hpp"

#include <dlfcn.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include "core/support/library_symbol.hpp"

namespace tavro {
namespace {

// FreeType's ABI name, the same since its 2.0.
constexpr const char* kFreeTypeLibrary = "libfreetype.so.6";

struct FreeTypeCalls {
  decltype(&FT_Init_FreeType) init_free_type;
  decltype(&FT_Done_FreeType) done_free_type;
  decltype(&FT_New_Memory_Face) new_memory_face;
  decltype(&FT_Done_Face) done_face;
  decltype(&FT_Get_Char_Index) get_char_index;
  decltype(&FT_Get_Advance) get_advance;
};

// Opened once and never closed; null when the library or one of its calls is missing.
const FreeTypeCalls* free_type() {
  static const FreeTypeCalls* const calls = []() -> const FreeTypeCalls* {
    // Static because its address is used after this lambda returns.
    static FreeTypeCalls table;
    void* library = dlopen(kFreeTypeLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    // One missing symbol ends the chain and gives up the whole table, so no caller sees a partly
    // filled one.
    const bool bound = bind_symbol(library, "FT_Init_FreeType", table.init_free_type) &&
                       bind_symbol(library, "FT_Done_FreeType", table.done_free_type) &&
                       bind_symbol(library, "FT_New_Memory_Face", table.new_memory_face) &&
                       bind_symbol(library, "FT_Done_Face", table.done_face) &&
                       bind_symbol(library, "FT_Get_Char_Index", table.get_char_index) &&
                       bind_symbol(library, "FT_Get_Advance", table.get_advance);
    return bound ? &table : nullptr;
  }();
  return calls;
}

}  // namespace

Result<std::unique_ptr<FreeTypeFace>, std::string> FreeTypeFace::open(std::span<const std::uint8_t> program, long index) {
  const FreeTypeCalls* calls = free_type();
  std::unique_ptr<FreeTypeFace> face(new FreeTypeFace());
  if (calls == nullptr || calls->init_free_type(&face->library_) != 0)
    return fail(std::string("FreeType indisponível"));
  if (program.empty() || calls->new_memory_face(face->library_, program.data(), static_cast<FT_Long>(program.size()),
                                                index, &face->face_) != 0) {
    // Keeps the destructor from closing a face that never opened.
    face->face_ = nullptr;
    return fail(std::string("programa de fonte ilegível"));
  }
  return face;
}

FreeTypeFace::~FreeTypeFace() {
  // A face exists only once the calls are bound.
  if (face_) free_type()->done_face(face_);
  // The library goes last, because closing it also destroys the faces it still holds, and
  // done_face would then get a dead one.
  if (library_) free_type()->done_free_type(library_);
}

unsigned FreeTypeFace::glyph_of(char32_t code_point) const { return free_type()->get_char_index(face_, code_point); }

std::optional<long> FreeTypeFace::unscaled_advance(unsigned glyph) const {
  FT_Fixed units = 0;
  // FT_LOAD_NO_SCALE asks for font units, so no size has to be set on the face first.
  if (free_type()->get_advance(face_, glyph, FT_LOAD_NO_SCALE, &units) != 0) return std::nullopt;
  return units;
}

}  // namespace tavro
