/*
 * Tests a renderer that builds a DOM from a view function and patches it on later renders, run
 * against a fake platform whose clock, DOM and console the tests drive and inspect. Most cases
 * mount one tree, switch to another with show, and compare the serialized DOM with a fresh first
 * render of the target tree, so any patch must end exactly where a first render would. Other tests
 * check several behaviours: keyed element identity, batch counts, frame coalescing through a 16 ms
 * clock advance, event bubbling, recovery after a handler throws or a batch fails, effects after
 * the patch, and memoised subtrees.
 */
#include "runtime/fake/fake-platform.hpp"
#include "runtime/markup.hpp"
#include "runtime/renderer.hpp"

#include <gtest/gtest.h>

using namespace ui;
using namespace ui::markup;

namespace {

// Fixture that owns the platform, the renderer and the tree the view returns. The fake is declared
// before the renderer, so it is destroyed after the renderer that holds references to its clock,
// DOM and console. The view lambda captures this, so a Mounted must stay where it was built.
struct Mounted {
    FakePlatform fake;
    std::unique_ptr<Renderer> renderer;
    Node tree;

    explicit Mounted(Node initial)
        : tree(std::move(initial))
    {
        uint32_t mount = fake.dom.mountPoint("test-app");
        renderer = std::make_unique<Renderer>(fake.clock, fake.dom, fake.console, mount);
        // The view reads tree on each render, so show only has to replace tree and render again.
        renderer->setView([this] { return tree; });
        renderer->render();
    }

    void show(Node next)
    {
        tree = std::move(next);
        renderer->render();
    }
};

// Wraps the children in the mount point's own tag, so the root element matches what the fixture
// mounts on.
Node app(std::vector<Node> children) { return el("test-app", std::move(children)); }

// A new Mounted renders the tree once with no earlier state, which gives the expected output for
// patch comparisons.
std::string freshRender(const Node& tree)
{
    Mounted fresh(tree);
    return fresh.fake.dom.serialize();
}

// Each item is keyed by its own text, so key and content move together; for example, {"a","c"}
// gives two li elements keyed and labelled a and c.
Node keyedList(std::vector<std::string> keys)
{
    std::vector<Node> items;
    for (auto& k : keys)
        items.push_back(li(key(k), k));
    return ul(std::move(items));
}

// Returns 0 when no li holds the text, so a lost element shows up as an id mismatch.
uint32_t idOfText(FakeDom& dom, const std::string& text)
{
    auto* found = dom.findByText("li", text);
    return found ? found->id : 0;
}

} // namespace

TEST(Renderer, PatchedTreeEqualsFreshRender)
{
    // The handler does nothing; only whether a listener is attached affects the result.
    auto handler = [](DomEvent&) { };
    static const struct {
        const char* name;
        Node before;
        Node after;
    } cases[] = {
        { "keyed insert", app({ keyedList({ "a", "c" }) }), app({ keyedList({ "a", "b", "c" }) }) },
        { "keyed remove", app({ keyedList({ "a", "b", "c" }) }), app({ keyedList({ "a", "c" }) }) },
        { "keyed move", app({ keyedList({ "a", "b", "c", "d" }) }), app({ keyedList({ "d", "b", "a", "c" }) }) },
        { "keyed replace all", app({ keyedList({ "a", "b" }) }), app({ keyedList({ "x", "y", "z" }) }) },
        { "keyed to empty", app({ keyedList({ "a", "b" }) }), app({ keyedList({}) }) },
        { "attribute change", app({ div(cls("a"), attr("title", "t")) }), app({ div(cls("b")) }) },
        { "property change", app({ input(value("one"), disabled(true)) }), app({ input(value("two")) }) },
        { "style and custom property", app({ div(style("color", "red")) }), app({ div(style("--theme-x", "50%")) }) },
        { "handler added and removed", app({ button(on("click", handler)) }), app({ button(on("input", handler)) }) },
        { "text to element", app({ div("plain") }), app({ div(strong("bold")) }) },
        { "element to text", app({ div(strong("bold")) }), app({ div("plain") }) },
        { "tag change", app({ p("x") }), app({ h1("x") }) },
        { "trusted html to children", app({ div(trustedHtml("<b>x</b>")) }), app({ div(span("y")) }) },
        { "children to trusted html", app({ div(span("y")) }), app({ div(trustedHtml("<i>z</i>")) }) },
        { "svg element", app({ div() }), app({ div(svg(attr("viewBox", "0 0 24 24"), path(attr("d", "M0 0")))) }) },
        { "unkeyed grow and shrink", app({ div("a"), div("b") }), app({ div("a"), div("b"), div("c") }) },
        { "mixed keyed and unkeyed", app({ div(key("k1"), "1"), div("plain"), div(key("k2"), "2") }),
            app({ div(key("k2"), "2"), div("plain"), div(key("k1"), "1") }) },
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mounted mounted(c.before);
        mounted.show(c.after);
        // Serializations must match exactly, including attribute, property, style, listener and
        // child order.
        EXPECT_EQ(mounted.fake.dom.serialize(), freshRender(c.after));
    }
}

// Items a and c survive a reorder and the insertion of x, so their DOM elements must keep the same
// ids instead of being recreated.
TEST(Renderer, KeyedChildrenKeepTheirElements)
{
    Mounted mounted(app({ keyedList({ "a", "b", "c" }) }));
    uint32_t a = idOfText(mounted.fake.dom, "a"), c = idOfText(mounted.fake.dom, "c");
    mounted.show(app({ keyedList({ "c", "x", "a" }) }));
    EXPECT_EQ(idOfText(mounted.fake.dom, "a"), a);
    EXPECT_EQ(idOfText(mounted.fake.dom, "c"), c);
}

TEST(Renderer, UnchangedTreeSendsNothing)
{
    Mounted mounted(app({ div(cls("x"), input(value("v")), "text") }));
    // batchCount grows only when the renderer sends operations, so an unchanged count means the
    // diff of identical trees produced nothing.
    int before = mounted.fake.dom.batchCount();
    mounted.show(app({ div(cls("x"), input(value("v")), "text") }));
    EXPECT_EQ(mounted.fake.dom.batchCount(), before);
}

TEST(Renderer, TypedValueIsNotWrittenBack)
{
    std::string draft;
    FakePlatform fake;
    Renderer renderer(fake.clock, fake.dom, fake.console, fake.dom.mountPoint("test-app"));
    // The input handler stores the typed text and requests an update. The next frame then renders
    // value(draft) equal to what the field already holds.
    renderer.setView([&] { return el("test-app", input(value(draft), on("input", [&](DomEvent& e) { draft = e.value; renderer.requestUpdate(); }))); });
    renderer.render();
    auto* field = fake.dom.find([](const FakeNode& n) { return n.tag == "input"; });
    int before = fake.dom.batchCount();
    fake.dom.type(field, "hello");
    fake.clock.advance(16);
    EXPECT_EQ(draft, "hello");
    // The view now says what the field already holds: no operation at all.
    EXPECT_EQ(fake.dom.batchCount(), before);
}

TEST(Renderer, UpdatesCoalesceIntoOneFrame)
{
    int renders = 0;
    FakePlatform fake;
    Renderer renderer(fake.clock, fake.dom, fake.console, fake.dom.mountPoint("test-app"));
    renderer.setView([&] { ++renders; return el("test-app", std::to_string(renders)); });
    renderer.requestUpdate();
    renderer.requestUpdate();
    renderer.requestUpdate();
    // Requests only schedule work; the view has not run until the clock passes a frame.
    EXPECT_EQ(renders, 0);
    fake.clock.advance(16);
    // Three requests before one frame give a single render.
    EXPECT_EQ(renders, 1);
}

TEST(Renderer, ClickReachesHandlerAndBubbles)
{
    std::vector<std::string> calls;
    FakePlatform fake;
    Renderer renderer(fake.clock, fake.dom, fake.console, fake.dom.mountPoint("test-app"));
    bool stop = false;
    renderer.setView([&] {
        // The root handler takes no event while the row handler takes one, so on accepts both
        // forms.
        return el("test-app", on("click", [&] { calls.push_back("root"); }),
            div(data("row", "7"), on("click", [&](DomEvent& e) { calls.push_back("row " + e.data("row")); if (stop) e.stopPropagation(); }),
                span("label")));
    });
    renderer.render();
    fake.dom.click(fake.dom.findByText("span", "label"));
    stop = true;
    fake.dom.click(fake.dom.findByText("span", "label"));
    // The first click reaches the row and then the root. After stop is set, stopPropagation keeps
    // the second click at the row.
    EXPECT_EQ(calls, (std::vector<std::string> { "row 7", "root", "row 7" }));
}

TEST(Renderer, HandlerExceptionIsLoggedAndNextRenderWorks)
{
    int count = 0;
    FakePlatform fake;
    Renderer renderer(fake.clock, fake.dom, fake.console, fake.dom.mountPoint("test-app"));
    renderer.setView([&] {
        // The handler queues an update before throwing, so the throw must not cancel the pending
        // frame.
        return el("test-app", button(on("click", [&] { ++count; renderer.requestUpdate(); throw std::runtime_error("boom"); }), std::to_string(count)));
    });
    renderer.render();
    fake.dom.click(fake.dom.findByText("button", "0"));
    EXPECT_TRUE(fake.console.contains("boom"));
    fake.clock.advance(16);
    // After the frame, count is 1 and the button text shows it.
    EXPECT_NE(fake.dom.findByText("button", "1"), nullptr);
}

TEST(Renderer, MalformedBatchRebuildsOnNextRender)
{
    Mounted mounted(app({ div("one") }));
    // The fake DOM rejects the next batch, so the patch from show does not apply.
    mounted.fake.dom.failBatches = 1;
    mounted.show(app({ div("two"), div("three") }));
    EXPECT_NE(mounted.fake.dom.serialize(), freshRender(app({ div("two"), div("three") })));
    // The test requests nothing more, so the renderer itself must schedule the render that repairs
    // the DOM within this frame.
    mounted.fake.clock.advance(16);
    EXPECT_EQ(mounted.fake.dom.serialize(), freshRender(app({ div("two"), div("three") })));
}

TEST(Renderer, EffectsRunAfterThePatch)
{
    FakePlatform fake;
    Renderer renderer(fake.clock, fake.dom, fake.console, fake.dom.mountPoint("test-app"));
    bool shown = false;
    // The input with ref "field" exists only once shown is true, and no render happens before the
    // requests below.
    renderer.setView([&] { return el("test-app", shown ? input(ref("field")) : text("")); });
    renderer.render();
    shown = true;
    // Focus, scroll and measure are queued before the frame that first renders the field, so they
    // only work if they run after that frame's patch.
    renderer.focus("field");
    renderer.scrollToBottom("missing");
    ElementMetrics measured;
    // metricsFor sets what the fake DOM reports when an element is measured.
    fake.dom.metricsFor = Json { { "scrollHeight", 900 }, { "overflowY", "auto" } };
    renderer.measure("field", [&](const ElementMetrics& metrics) { measured = metrics; });
    fake.clock.advance(16);
    // Three effects are requested, yet the log must hold exactly two entries, with focus first on
    // the element the ref now names.
    ASSERT_EQ(fake.dom.effects().size(), 2u);
    EXPECT_EQ(fake.dom.effects()[0].kind, "focus");
    EXPECT_EQ(fake.dom.effects()[0].id, renderer.idOfRef("field"));
    EXPECT_EQ(measured.scrollHeight, 900);
    EXPECT_EQ(measured.overflowY, "auto");
}

TEST(Renderer, CustomEventBubblesToRoot)
{
    FakePlatform fake;
    Renderer renderer(fake.clock, fake.dom, fake.console, fake.dom.mountPoint("test-app"));
    std::string received;
    renderer.setView([&] {
        // The custom event starts at the button and must bubble to the root listener, which
        // receives the detail as a compact JSON string.
        return el("test-app", on("app-request", [&](DomEvent& e) { received = e.detail; }),
            button(on("click", [&](DomEvent& e) { renderer.dispatchCustomEvent(e.currentTarget, "app-request", Json { { "provider", "google" } }); }), "go"));
    });
    renderer.render();
    fake.dom.click(fake.dom.findByText("button", "go"));
    EXPECT_EQ(received, R"({"provider":"google"})");
}

TEST(Renderer, MemoisedSubtreesRebuildOnlyWhenTheirKeyChanges)
{
    FakePlatform fake;
    Renderer renderer(fake.clock, fake.dom, fake.console, fake.dom.mountPoint("test-app"));
    std::vector<std::pair<std::string, std::string>> rows { { "1", "one" }, { "2", "two" } };
    int builds = 0;
    renderer.setView([&] {
        std::vector<Node> items;
        for (auto& [id, label] : rows) {
            // The second argument is the memo key, here id plus label, for example "1one". The
            // builder reruns only when that key changes. The init-captures copy id and label, so
            // the builder does not refer to rows, which the test changes later.
            items.push_back(memo(key(id), id + label, [&builds, id = id, label = label] {
                ++builds;
                return li(ref("row-" + id), label);
            }));
        }
        return el("test-app", ul(std::move(items)));
    });
    renderer.render();
    EXPECT_EQ(builds, 2);
    uint32_t secondId = renderer.idOfRef("row-2");

    // Row 1's key becomes "1uno" and must rebuild. Row 2 keeps "2two" and must not rebuild, even
    // though the swap moves it to the front.
    rows[0].second = "uno";
    std::swap(rows[0], rows[1]);
    renderer.render();
    EXPECT_EQ(builds, 3); // only the changed row
    EXPECT_EQ(renderer.idOfRef("row-2"), secondId); // the kept row keeps its ref
    Node expected = el("test-app", ul(li(key("2"), "two"), li(key("1"), "uno")));
    EXPECT_EQ(fake.dom.serialize(), freshRender(expected));

    // After the swap, the last row is the one with id 1, so popping it removes ref row-1.
    rows.pop_back();
    renderer.render();
    EXPECT_EQ(renderer.idOfRef("row-1"), 0u); // a removed row's ref is gone
}
