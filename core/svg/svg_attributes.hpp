#pragma once

#include <string>
#include <string_view>

#include "core/model/geometry_types.hpp"

namespace tavro::svg {

// ` name="value"` with the value written as a plain number.
void number_attribute(std::string& out, std::string_view name, double value);
// ` name="value"` with the value copied as it is (callers escape).
void text_attribute(std::string& out, std::string_view name, std::string_view value);
// ` name="value"` with the value passed through xml_escape.
void escaped_attribute(std::string& out, std::string_view name, std::string_view value);
// ` transform="matrix(a,b,c,d,e,f)"`.
void transform_attribute(std::string& out, const Matrix& m);
// x "," y
void point_text(std::string& out, double x, double y);

}  // namespace tavro::svg
