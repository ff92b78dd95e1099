/*
 * Exports render_raster_pdf through a static table, valid while the module stays loaded.
 */
#include "pdf/raster/raster_module.hpp"

extern "C" __attribute__((visibility("default"))) const tavro::pdf::RasterModule* tavro_raster_module() {
  static constexpr tavro::pdf::RasterModule table{&tavro::pdf::render_raster_pdf};
  return &table;
}
