/*
 * Holds the single style sheet that the sign-in and onboarding screens each place in a <style>
 * element inside their own output, so both screens look alike without a document-wide sheet.
 */
#include "auth-styles.hpp"

namespace brimlet {

// Custom elements such as brimlet-login are inline by default, hence the display: block rule.
// .auth-primary:disabled dims the button while a screen sets disabled during loading. The
// handle-field rules make the "@" prefix and the input look like one field, and :focus-within
// darkens its border because the input inside has neither border nor outline.
const char* const authScreenStyles = R"css(
brimlet-login, brimlet-onboarding { display: block; }
.auth-screen {
  min-height: 100vh; display: flex; align-items: center; justify-content: center;
  background: radial-gradient(circle at center, #ffffff 0%, #e5e5e5 60%, #d0d0d0 100%);
  font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, sans-serif;
}
.auth-column {
  width: 100%; max-width: 340px; padding: 40px 20px;
  display: flex; flex-direction: column; align-items: stretch; text-align: center;
}
.auth-heading { font-family: Georgia, "Times New Roman", serif; font-size: 24px; font-weight: 400; color: #1a1a1a; margin-bottom: 10px; }
.auth-subline { font-size: 14px; color: #666; line-height: 1.5; margin-bottom: 28px; }
.auth-primary {
  width: 100%; display: flex; align-items: center; justify-content: center; gap: 10px;
  padding: 12px 16px; border: none; border-radius: 8px; cursor: pointer;
  background: #1a1a1a; color: #ffffff; font-size: 14px; font-family: inherit;
  transition: background 0.15s ease;
}
.auth-primary:hover:not(:disabled) { background: #333; }
.auth-primary:disabled { opacity: 0.5; cursor: default; }
.auth-error { color: #dc3545; font-size: 13px; margin-top: 12px; }
.auth-footer { margin-top: 28px; font-size: 12px; color: #888; line-height: 1.6; }
.auth-footer a { color: inherit; text-decoration: underline; }
.auth-features { display: flex; flex-direction: column; gap: 12px; margin-bottom: 32px; text-align: left; }
.auth-feature {
  display: flex; align-items: center; gap: 12px; padding: 12px 14px; border-radius: 8px;
  background: rgba(255, 255, 255, 0.6); font-size: 14px; color: #1a1a1a;
}
.auth-feature-icon { font-size: 18px; width: 24px; text-align: center; }
.handle-field {
  display: flex; align-items: center; background: #ffffff; border: 1px solid #d0d0d0; border-radius: 8px;
  padding: 0 14px; margin-bottom: 4px;
}
.handle-field:focus-within { border-color: #1a1a1a; }
.handle-prefix { color: #888; font-size: 15px; }
.handle-input {
  flex: 1; border: none; outline: none; background: transparent; padding: 12px 4px; font-size: 15px;
  font-family: inherit; color: #1a1a1a;
}
.auth-helper { font-size: 12px; color: #888; margin: 12px 0 24px; line-height: 1.5; }
.done-badge {
  width: 56px; height: 56px; border-radius: 50%; background: #1a1a1a; color: #ffffff;
  display: flex; align-items: center; justify-content: center; margin: 0 auto 20px;
}
)css";

} // namespace brimlet
