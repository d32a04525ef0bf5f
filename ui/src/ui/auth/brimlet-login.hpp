#pragma once
// The sign-in screen: one Google button. It raises `brimlet-login-request`
// and stays busy; the application shell moves on when the sign-in lands,
// or reports back through showSignInFailure when it could not start.
#include "runtime/node.hpp"
#include "runtime/renderer.hpp"

#include <optional>
#include <string>

namespace brimlet {

struct LoginState {
    bool loading = false;
    std::optional<std::string> error;
};

class BrimletLogin {
public:
    explicit BrimletLogin(ui::Renderer& renderer) : renderer_(renderer) { }

    ui::Node render();
    // Ends the busy state and shows `message` on the error line.
    void showSignInFailure(std::string message);
    const LoginState& state() const { return state_; }

private:
    void signIn(uint32_t source);

    ui::Renderer& renderer_;
    LoginState state_;
};

} // namespace brimlet
