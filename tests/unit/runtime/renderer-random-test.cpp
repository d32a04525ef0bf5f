// Random trees, random edits: after every patch the recorded DOM must equal
// a fresh render of the same tree.
#include "runtime/fake/fake-platform.hpp"
#include "runtime/markup.hpp"
#include "runtime/renderer.hpp"

#include <gtest/gtest.h>

#include <random>

using namespace ui;
using namespace ui::markup;

namespace {

// Builds random trees and edits them with a seeded Mersenne Twister, so each seed replays the same
// trees and edits.
class TreeMaker {
public:
    explicit TreeMaker(uint32_t seed) : random_(seed) { }

    // The root tag matches the mount point the renderers are created with.
    Node tree() { return el("test-app", children(3)); }

    // Mutates a copy of the tree in place, a few random edits deep.
    void mutate(Node& node, int depth = 0)
    {
        if (!node.isElement())
            return;
        // Eight outcomes: 0 to 6 are edits and 7 leaves this node alone. Edits 3 to 5 skip the
        // root, so only its children list can change.
        int edit = pick(8);
        if (edit == 0 && !node.children.empty())
            node.children.erase(node.children.begin() + pick(node.children.size()));
        else if (edit == 1)
            node.children.insert(node.children.begin() + pick(node.children.size() + 1), element(depth + 1));
        else if (edit == 2)
            std::shuffle(node.children.begin(), node.children.end(), random_);
        else if (edit == 3 && depth > 0)
            node.attributes = attributes();
        else if (edit == 4 && depth > 0)
            node.styles = pick(2) ? std::vector<StyleDeclaration> { style("color", word()) } : std::vector<StyleDeclaration> {};
        else if (edit == 5 && depth > 0)
            node.properties = pick(2) ? std::vector<Property> { value(word()) } : std::vector<Property> {};
        else if (edit == 6 && !node.children.empty())
            node.children[pick(node.children.size())] = pick(2) ? textNode(word()) : element(depth + 1);
        // Recursion comes after the edit, so newly inserted children can be edited too. Each child
        // is visited with a one-in-three chance.
        for (auto& child : node.children) {
            if (pick(3) == 0)
                mutate(child, depth + 1);
        }
    }

private:
    // A zero bound returns 0, because a distribution over 0 to bound - 1 would be invalid then.
    size_t pick(size_t bound) { return bound ? std::uniform_int_distribution<size_t>(0, bound - 1)(random_) : 0; }
    // Only six one-letter words, so equal values recur often and the patcher meets unchanged
    // attributes and text.
    std::string word() { return std::string(1, static_cast<char>('a' + pick(6))); }

    std::vector<Attribute> attributes()
    {
        std::vector<Attribute> result;
        if (pick(2))
            result.push_back(cls(word()));
        if (pick(2))
            result.push_back(attr("title", word()));
        return result;
    }

    std::vector<Node> children(int depth)
    {
        std::vector<Node> result;
        // Half of the child lists are keyed. Keys come from a counter, so they never repeat within
        // one TreeMaker, and text nodes never get one.
        bool keyed = pick(2);
        size_t count = pick(5);
        for (size_t i = 0; i < count; ++i) {
            Node child = pick(4) == 0 ? textNode(word()) : element(depth);
            if (keyed && child.isElement())
                child.key = std::to_string(nextKey_++);
            result.push_back(std::move(child));
        }
        return result;
    }

    Node element(int depth)
    {
        static const char* tags[] = { "div", "span", "p", "li" };
        Node node = el(tags[pick(4)]);
        node.attributes = attributes();
        // Children stop being added past depth 4, which bounds the tree's size.
        if (depth < 4)
            node.children = children(depth + 1);
        return node;
    }

    std::mt19937 random_;
    int nextKey_ = 0;
};

// Renders the tree once on a fresh platform, giving the DOM that the patched one must equal.
std::string freshRender(const Node& tree)
{
    FakePlatform fake;
    Renderer renderer(fake.clock, fake.dom, fake.console, fake.dom.mountPoint("test-app"));
    renderer.setView([&] { return tree; });
    renderer.render();
    return fake.dom.serialize();
}

} // namespace

TEST(RendererRandom, PatchedDomEqualsFreshRender)
{
    // Fixed seeds 1 to 60 make any failure reproducible from the traced seed and step.
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TreeMaker maker(seed);
        Node tree = maker.tree();
        FakePlatform fake;
        Renderer renderer(fake.clock, fake.dom, fake.console, fake.dom.mountPoint("test-app"));
        // The view captures tree by reference, so each render() sees the latest mutation.
        renderer.setView([&] { return tree; });
        renderer.render();
        for (int step = 0; step < 25; ++step) {
            maker.mutate(tree);
            renderer.render();
            // ASSERT stops this seed at the first mismatch, since later steps would build on a
            // wrong DOM.
            ASSERT_EQ(fake.dom.serialize(), freshRender(tree)) << "step " << step;
        }
    }
}
