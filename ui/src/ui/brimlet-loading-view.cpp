/*
 * Builds the static loading screen, a centred wordmark over a spinning ring, with its stylesheet
 * inlined in the returned tree so the screen needs no outside CSS.
 */
#include "brimlet-loading-view.hpp"

#include "runtime/markup.hpp"

namespace brimlet {

using namespace ui::markup;

namespace {

constexpr const char* loadingStyles = R"css(
.loading-screen {
  display: flex; flex-direction: column; align-items: center; justify-content: center; gap: 20px;
  min-height: 100vh;
  background: radial-gradient(circle at center, #ffffff 0%, #e5e5e5 60%, #d0d0d0 100%);
}
.loading-word { font-family: Georgia, "Times New Roman", serif; font-size: 28px; color: #1a1a1a; }
.loading-spinner {
  width: 24px; height: 24px; border-radius: 50%;
  border: 2px solid rgba(26, 26, 26, 0.15); border-top-color: #1a1a1a;
  animation: loading-turn 0.8s linear infinite;
}
@keyframes loading-turn { to { transform: rotate(360deg); } }
)css";

} // namespace

ui::Node renderLoadingView()
{
    // The status role and label let assistive technology announce the wait, while aria-hidden
    // keeps the purely decorative spinner out of it.
    return div(cls("loading-screen"), attr("role", "status"), attr("aria-label", "Loading"),
        el("style", loadingStyles),
        div(cls("loading-word"), "brimlet"),
        div(cls("loading-spinner"), attr("aria-hidden", "true")));
}

} // namespace brimlet
