#pragma once
#include "runtime/node.hpp"

namespace brimlet {

// The screen shown while the stored sign-in is being checked.
ui::Node renderLoadingView();

} // namespace brimlet
