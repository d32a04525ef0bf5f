#pragma once
// The console's line icons: 24-unit square, drawn with the current text
// colour, hidden from screen readers (the control around them is labelled).
#include "runtime/node.hpp"

#include <string_view>

namespace quorvane {

// An unknown name draws the `folder` icon.
ui::Node icon(std::string_view name);

} // namespace quorvane
