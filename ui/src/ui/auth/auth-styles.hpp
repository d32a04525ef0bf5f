#pragma once

namespace brimlet {

// The look shared by the sign-in and onboarding screens.
extern const char* const authScreenStyles;

} // namespace brimlet
