#pragma once

#include "pdf/raster/raster_pdf.hpp"

namespace tavro::pdf {

// The raster module's entry points. The module exports one C function, kRasterModuleEntry, that
// answers this table.
struct RasterModule {
  decltype(&render_raster_pdf) render_pdf;
};

inline constexpr const char* kRasterModuleFile = "libtavro_raster.so";
inline constexpr const char* kRasterModuleEntry = "tavro_raster_module";

}  // namespace tavro::pdf
