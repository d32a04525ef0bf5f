#pragma once
// The markup DSL: element functions take their parts in any order, so a view
// reads like the HTML it makes:
//
//   div(cls("row"), key(row.id), on("click", select),
//       span(cls("label"), row.label), button(disabled(busy), "Remove"))
//
// Strings become escaped text; std::optional parts are skipped when empty;
// a std::vector<Node> adds all of its nodes.
#include "node.hpp"

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace ui::markup {

struct Key {
    std::string value;
};
struct Ref {
    std::string name;
};
struct TrustedHtml {
    std::string html;
};

inline Attribute attr(std::string name, std::string value) { return { std::move(name), std::move(value) }; }
inline Attribute cls(std::string value) { return { "class", std::move(value) }; }
inline Attribute data(std::string_view name, std::string value) { return { "data-" + std::string(name), std::move(value) }; }
// A present-or-absent attribute such as "hidden" or "aria-busy".
inline std::optional<Attribute> attrIf(bool present, std::string name, std::string value = "")
{
    if (!present)
        return std::nullopt;
    return Attribute { std::move(name), std::move(value) };
}

inline Property prop(std::string name, PropertyValue value) { return { std::move(name), std::move(value) }; }
inline Property value(std::string text) { return { "value", std::move(text) }; }
inline Property checked(bool on) { return { "checked", on }; }
inline Property selected(bool on) { return { "selected", on }; }
inline Property disabled(bool on) { return { "disabled", on }; }

// Inline style; names starting with "--" are custom properties.
inline StyleDeclaration style(std::string name, std::string value) { return { std::move(name), std::move(value) }; }

// An event handler; the callable takes DomEvent& or nothing.
template <typename Callable>
Handler on(std::string type, Callable&& callable)
{
    if constexpr (std::is_invocable_v<Callable, DomEvent&>) {
        return { std::move(type), EventHandler(std::forward<Callable>(callable)) };
    } else {
        return { std::move(type), [callable = std::forward<Callable>(callable)](DomEvent&) mutable { callable(); } };
    }
}

inline Key key(std::string value) { return { std::move(value) }; }
// Names an element so that after-render effects can reach it.
inline Ref ref(std::string name) { return { std::move(name) }; }
// Only for HTML this program made safe (sanitised Markdown, our own icons).
inline TrustedHtml trustedHtml(std::string html) { return { std::move(html) }; }

namespace detail {

inline void addPart(Node& node, Attribute part) { node.attributes.push_back(std::move(part)); }
inline void addPart(Node& node, Property part) { node.properties.push_back(std::move(part)); }
inline void addPart(Node& node, StyleDeclaration part) { node.styles.push_back(std::move(part)); }
inline void addPart(Node& node, Handler part) { node.handlers.push_back(std::move(part)); }
inline void addPart(Node& node, Key part) { node.key = std::move(part.value); }
inline void addPart(Node& node, Ref part) { node.ref = std::move(part.name); }
inline void addPart(Node& node, TrustedHtml part) { node.innerHtml = std::move(part.html); }
inline void addPart(Node& node, Node child) { node.children.push_back(std::move(child)); }
inline void addPart(Node& node, std::vector<Node> children)
{
    for (auto& child : children)
        node.children.push_back(std::move(child));
}
inline void addPart(Node& node, std::string text) { node.children.push_back(textNode(std::move(text))); }
inline void addPart(Node& node, std::string_view text) { node.children.push_back(textNode(std::string(text))); }
inline void addPart(Node& node, const char* text) { node.children.push_back(textNode(text)); }
template <typename Part>
void addPart(Node& node, std::optional<Part> part)
{
    if (part)
        addPart(node, std::move(*part));
}

} // namespace detail

template <typename... Parts>
Node el(std::string_view tag, Parts&&... parts)
{
    Node node;
    node.tag = tag;
    (detail::addPart(node, std::forward<Parts>(parts)), ...);
    return node;
}

// Elements of the SVG namespace (the icon set, charts).
template <typename... Parts>
Node svgEl(std::string_view tag, Parts&&... parts)
{
    Node node = el(tag, std::forward<Parts>(parts)...);
    node.ns = Namespace::Svg;
    return node;
}

inline Node text(std::string value) { return textNode(std::move(value)); }

// A subtree rebuilt only when `memoKey` changes: the key must capture every
// input of `build`. Long lists use it so that one changed row costs one row.
template <typename Build>
Node memo(Key listKey, std::string memoKey, Build&& build)
{
    Node node;
    node.key = std::move(listKey.value);
    node.memoKey = std::move(memoKey);
    node.build = std::forward<Build>(build);
    return node;
}

template <typename Build>
Node memo(std::string memoKey, Build&& build)
{
    return memo(Key {}, std::move(memoKey), std::forward<Build>(build));
}

#define UI_MARKUP_TAG(name, tag)                                                       \
    template <typename... Parts>                                                       \
    Node name(Parts&&... parts) { return el(tag, std::forward<Parts>(parts)...); }
#define UI_MARKUP_SVG_TAG(name, tag)                                                   \
    template <typename... Parts>                                                       \
    Node name(Parts&&... parts) { return svgEl(tag, std::forward<Parts>(parts)...); }

UI_MARKUP_TAG(div, "div")
UI_MARKUP_TAG(span, "span")
UI_MARKUP_TAG(p, "p")
UI_MARKUP_TAG(a, "a")
UI_MARKUP_TAG(button, "button")
UI_MARKUP_TAG(input, "input")
UI_MARKUP_TAG(textarea, "textarea")
UI_MARKUP_TAG(select, "select")
UI_MARKUP_TAG(option, "option")
UI_MARKUP_TAG(label, "label")
UI_MARKUP_TAG(form, "form")
UI_MARKUP_TAG(h1, "h1")
UI_MARKUP_TAG(h2, "h2")
UI_MARKUP_TAG(h3, "h3")
UI_MARKUP_TAG(h4, "h4")
UI_MARKUP_TAG(ul, "ul")
UI_MARKUP_TAG(ol, "ol")
UI_MARKUP_TAG(li, "li")
UI_MARKUP_TAG(img, "img")
UI_MARKUP_TAG(section, "section")
UI_MARKUP_TAG(header, "header")
UI_MARKUP_TAG(footer, "footer")
UI_MARKUP_TAG(nav, "nav")
UI_MARKUP_TAG(aside, "aside")
UI_MARKUP_TAG(article, "article")
UI_MARKUP_TAG(table, "table")
UI_MARKUP_TAG(thead, "thead")
UI_MARKUP_TAG(tbody, "tbody")
UI_MARKUP_TAG(tr, "tr")
UI_MARKUP_TAG(td, "td")
UI_MARKUP_TAG(th, "th")
UI_MARKUP_TAG(pre, "pre")
UI_MARKUP_TAG(code, "code")
UI_MARKUP_TAG(strong, "strong")
UI_MARKUP_TAG(em, "em")
UI_MARKUP_TAG(small, "small")
UI_MARKUP_TAG(details, "details")
UI_MARKUP_TAG(summary, "summary")
UI_MARKUP_TAG(dialog, "dialog")
UI_MARKUP_TAG(br, "br")
UI_MARKUP_SVG_TAG(svg, "svg")
UI_MARKUP_SVG_TAG(path, "path")
UI_MARKUP_SVG_TAG(circle, "circle")
UI_MARKUP_SVG_TAG(rect, "rect")
UI_MARKUP_SVG_TAG(line, "line")
UI_MARKUP_SVG_TAG(polyline, "polyline")
UI_MARKUP_SVG_TAG(polygon, "polygon")
UI_MARKUP_SVG_TAG(g, "g")

#undef UI_MARKUP_TAG
#undef UI_MARKUP_SVG_TAG

} // namespace ui::markup
