#pragma once
// The Node tree that views return. Elements carry attributes, properties,
// inline styles, event handlers, an optional key and ref, and children;
// text nodes carry escaped text. Trusted HTML is an element's inner HTML.
#include "dom-event.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ui {

using EventHandler = std::function<void(DomEvent&)>;
using PropertyValue = std::variant<std::string, bool, double>;

enum class NodeKind : uint8_t { Element, Text };
enum class Namespace : uint8_t { Html, Svg };

struct Attribute {
    std::string name;
    std::string value;
};
struct Property {
    std::string name;
    PropertyValue value;
};
struct StyleDeclaration {
    std::string name;
    std::string value;
};
struct Handler {
    std::string type;
    EventHandler callback;
};

struct Node {
    NodeKind kind = NodeKind::Element;
    Namespace ns = Namespace::Html;
    std::string tag; // elements
    std::string text; // text nodes
    std::string key;
    std::string ref;
    std::optional<std::string> innerHtml; // trusted HTML; replaces children
    std::vector<Attribute> attributes;
    std::vector<Property> properties;
    std::vector<StyleDeclaration> styles;
    std::vector<Handler> handlers;
    std::vector<Node> children;

    // A memoised subtree: `build` makes it, and while `memoKey` stays equal
    // the renderer keeps the previous subtree without calling `build`.
    std::string memoKey;
    std::function<Node()> build;

    // Assigned by the renderer: the id of the DOM node this one became.
    uint32_t domId = 0;

    bool isElement() const { return kind == NodeKind::Element; }
};

Node textNode(std::string text);

} // namespace ui
