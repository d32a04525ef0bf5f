#pragma once
// Builds the product over the fake platform and a fake account service.
#include "ui/brimlet-app.hpp"
#include "fake-account-service.hpp"
#include "runtime/fake/fake-platform.hpp"

#include <functional>
#include <memory>

namespace brimlet {

struct Product {
    ui::FakePlatform fake;
    FakeAccountService accounts { fake.clock };
    std::unique_ptr<BrimletApp> app;

    View view() const { return app->view(); }
    // Lets every answer that is due arrive, then one frame render.
    void settle() { fake.clock.advance(20); }
    ui::FakeNode* find(const std::string& tag, const std::string& text) const { return fake.dom.findByText(tag, text); }
    ui::FakeNode* element(const std::string& tag) const
    {
        return fake.dom.find([&](const ui::FakeNode& node) { return node.tag == tag; });
    }
};

// `setup` runs before the app attaches (stored session, bridge, URL).
inline std::unique_ptr<Product> startProduct(const std::function<void(Product&)>& setup = {})
{
    auto product = std::make_unique<Product>();
    product->fake.location.currentHref = "http://127.0.0.1:5173/brimlet.html";
    product->fake.location.history = { product->fake.location.currentHref };
    if (setup)
        setup(*product);
    product->app = std::make_unique<BrimletApp>(product->fake.platform(), product->accounts);
    product->app->attach();
    return product;
}

inline AccountUser testUser(std::string id = "user-1")
{
    return { std::move(id), "creator@example.test", { { "full_name", "Jamie Lee" } } };
}

} // namespace brimlet
