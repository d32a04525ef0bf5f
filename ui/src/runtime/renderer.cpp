/*
 * Turns the tree returned by a view function into DOM changes, by diffing it against the last
 * rendered tree and encoding only the differences as PatchOp bytes. requestUpdate schedules one
 * animation frame. The frame calls the view, then either mounts fresh or patches, then writes
 * queued effects (focus, scroll, measure), then flush hands the batch to Dom::applyPatch and runs
 * afterCommit callbacks. Each DOM node gets a numeric id, taken from nextId_ or recycled from
 * freeIds_. nodesById_ maps ids to nodes of the current tree so DOM events find their handlers,
 * and refs_ maps ref names to ids for effects. A rejected batch sets rebuild_, and the next frame
 * then clears the mount element and writes everything again.
 */
#include "renderer.hpp"

#include "async.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace ui {

namespace {

// Only nodes of the same type are patched in place; any other pair is replaced. Text nodes always
// match each other whatever their text, and elements must agree in both tag and namespace.
bool sameType(const Node& a, const Node& b)
{
    if (a.kind != b.kind)
        return false;
    return a.kind == NodeKind::Text || (a.tag == b.tag && a.ns == b.ns);
}

// A linear scan that returns the first match or nullptr. The patch helpers call it once per item,
// so each attribute, style or property diff is quadratic in the list length.
template <typename Item>
const Item* findByName(const std::vector<Item>& items, const std::string& name)
{
    for (auto& item : items) {
        if (item.name == name)
            return &item;
    }
    return nullptr;
}

// Only handler types are compared, never callbacks. handleDomEvent reads the callback from the
// current tree at event time, so a new callback of the same type needs no DOM operation.
bool hasHandler(const Node& node, const std::string& type)
{
    return std::any_of(node.handlers.begin(), node.handlers.end(), [&](auto& handler) { return handler.type == type; });
}

// A property cannot be removed from an element the way an attribute can, so a vanished property is
// reset to false, 0 or "". The reset value has the same alternative as its old value.
PropertyValue defaultLike(const PropertyValue& value)
{
    if (std::holds_alternative<bool>(value))
        return false;
    if (std::holds_alternative<double>(value))
        return 0.0;
    return std::string();
}

// Positions (in `sources`) of a longest increasing run of old indices; the
// nodes there keep their place and every other node moves.
std::vector<bool> longestIncreasing(const std::vector<int>& sources)
{
    // Example: sources [2,0,1,-1,3] leaves tails at positions [1,2,4], and the previous links
    // 4→2→1 mark positions 1, 2 and 4 as kept. So only position 0 (old index 2) moves, and
    // position 3 is created.
    std::vector<int> tails; // positions of the smallest tail of each length
    std::vector<int> previous(sources.size(), -1);
    for (int i = 0; i < static_cast<int>(sources.size()); ++i) {
        // -1 marks a new node. It has no old place, so it is neither kept nor part of any run.
        if (sources[i] < 0)
            continue;
        // The binary search is valid because the values at the positions held in tails are
        // strictly increasing.
        auto at = std::lower_bound(tails.begin(), tails.end(), sources[i],
            [&](int position, int value) { return sources[position] < value; });
        if (at != tails.begin())
            previous[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> keep(sources.size(), false);
    // Walks the previous links back from the tail of the longest run.
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = previous[i])
        keep[i] = true;
    return keep;
}

// A field that is absent or not a number leaves the ElementMetrics member at its default value.
// overflowY becomes "" when absent.
ElementMetrics metricsFromJson(const Json& json)
{
    ElementMetrics metrics;
    auto read = [&](const char* name, double& target) {
        if (auto value = getNumber(json, name))
            target = *value;
    };
    read("top", metrics.top);
    read("left", metrics.left);
    read("width", metrics.width);
    read("height", metrics.height);
    read("scrollTop", metrics.scrollTop);
    read("scrollLeft", metrics.scrollLeft);
    read("scrollHeight", metrics.scrollHeight);
    read("scrollWidth", metrics.scrollWidth);
    read("clientHeight", metrics.clientHeight);
    read("clientWidth", metrics.clientWidth);
    metrics.overflowY = getString(json, "overflowY").value_or("");
    return metrics;
}

} // namespace

Node textNode(std::string text)
{
    Node node;
    node.kind = NodeKind::Text;
    node.text = std::move(text);
    return node;
}

// Ids handed out start after mountId, so a created node never takes the mount element's id.
// Registering as the Dom's client routes events and measurements back here.
Renderer::Renderer(Clock& clock, Dom& dom, Console& console, uint32_t mountId)
    : clock_(clock)
    , dom_(dom)
    , console_(console)
    , mountId_(mountId)
    , nextId_(mountId + 1)
{
    dom_.setClient(this);
}

// The pending frame is cancelled and the client is unset, so neither the clock nor the Dom calls
// into a destroyed renderer. The frame lambda also holds only a weak_ptr to alive_.
Renderer::~Renderer()
{
    *alive_ = false;
    if (frameRequested_)
        clock_.cancelAnimationFrame(frame_);
    dom_.setClient(nullptr);
}

// Rendering waits for the next animation frame, so several setView or requestUpdate calls in one
// frame render once.
void Renderer::setView(View view)
{
    view_ = std::move(view);
    requestUpdate();
}

// At most one frame is pending at a time. The flag is cleared before render(), so an update
// requested during the render schedules a new frame.
void Renderer::requestUpdate()
{
    if (frameRequested_)
        return;
    frameRequested_ = true;
    std::weak_ptr<bool> alive = alive_;
    frame_ = clock_.requestAnimationFrame([this, alive] {
        if (alive.expired())
            return;
        frameRequested_ = false;
        render();
    });
}

// Renders at once. A pending frame is cancelled because this render already covers it. Without a
// view nothing happens.
void Renderer::render()
{
    if (frameRequested_) {
        clock_.cancelAnimationFrame(frame_);
        frameRequested_ = false;
    }
    if (!view_)
        return;
    renderFrame();
}

void Renderer::renderFrame()
{
    // The root is held through a pointer, so moving it into current_ keeps the node addresses that
    // registerNode stored in nodesById_.
    auto next = std::make_unique<Node>();
    try {
        *next = view_();
    } catch (...) {
        // The previous screen stays; the next requested render tries again.
        logError(console_, { "[render] view error:", describeException(std::current_exception()) });
        return;
    }
    // The first render, or any render after a rejected batch, writes the tree from scratch;
    // otherwise the tree is diffed against current_.
    if (!current_ || rebuild_)
        mountFresh(*next);
    else
        patch(*current_, *next);
    current_ = std::move(next);
    // Effects are written after the patch, so refs_ already holds the ids of nodes created in this
    // frame.
    writeEffects();
    flush();
}

// The root element already exists in the document: it keeps its id and only
// its attributes, handlers and content are written.
void Renderer::mountFresh(Node& next)
{
    // The interpreter's name table and the DOM content are no longer known, so the interning is
    // reset along with the renderer's id, node and ref maps.
    if (rebuild_) {
        // After a failed batch the DOM is in an unknown state: start over.
        encoder_.resetNames();
        encoder_.op(PatchOp::ClearChildren);
        encoder_.integer(mountId_);
        nodesById_.clear();
        freeIds_.clear();
        refs_.clear();
        nextId_ = mountId_ + 1;
        rebuild_ = false;
    }
    Node previous;
    previous.tag = next.tag;
    previous.ns = next.ns;
    if (current_) {
        previous.attributes = current_->attributes;
        previous.styles = current_->styles;
        previous.handlers = current_->handlers;
        previous.properties = current_->properties;
        current_.reset();
    }
    previous.domId = mountId_;
    patch(previous, next);
}

// Released ids are reused last-in first-out, so one id can name different elements in different
// frames.
uint32_t Renderer::allocateId()
{
    if (!freeIds_.empty()) {
        uint32_t id = freeIds_.back();
        freeIds_.pop_back();
        return id;
    }
    return nextId_++;
}

void Renderer::forgetRef(const Node& node)
{
    // The entry is erased only while it still holds this node's id. Another node may already have
    // claimed the same ref name in this frame.
    auto found = refs_.find(node.ref);
    if (found != refs_.end() && found->second == node.domId)
        refs_.erase(found);
}

// Builds a memoised node's subtree in its place, keeping its key.
void Renderer::expand(Node& node)
{
    // build is moved out before the assignment that replaces node, so the callable is not
    // destroyed while it is still in use. key and memoKey are saved and put back because build()'s
    // result would overwrite them.
    auto build = std::move(node.build);
    auto listKey = std::move(node.key);
    auto memoKey = std::move(node.memoKey);
    node = build();
    node.key = std::move(listKey);
    node.memoKey = std::move(memoKey);
}

// No DOM operation is emitted here; the callers send Remove, Replace or ClearChildren. The mount
// id is never freed because the mount element stays in the document.
void Renderer::release(Node& node)
{
    if (!node.ref.empty())
        forgetRef(node);
    if (node.domId < nodesById_.size())
        nodesById_[node.domId] = nullptr;
    if (node.domId != mountId_)
        freeIds_.push_back(node.domId);
    for (auto& child : node.children)
        release(child);
}

void Renderer::registerNode(Node& node)
{
    // nodesById_ grows to cover the id. When two nodes share a ref name, the one registered last
    // wins.
    if (node.domId >= nodesById_.size())
        nodesById_.resize(node.domId + 1, nullptr);
    nodesById_[node.domId] = &node;
    if (!node.ref.empty())
        refs_[node.ref] = node.domId;
}

// The whole element is built before any caller appends or inserts it, so its contents are written
// while it is detached.
void Renderer::create(Node& node)
{
    if (node.build)
        expand(node);
    node.domId = allocateId();
    registerNode(node);
    if (node.kind == NodeKind::Text) {
        encoder_.op(PatchOp::CreateText);
        encoder_.integer(node.domId);
        encoder_.text(node.text);
        return;
    }
    encoder_.op(node.ns == Namespace::Svg ? PatchOp::CreateSvgElement : PatchOp::CreateElement);
    encoder_.integer(node.domId);
    encoder_.name(node.tag);
    for (auto& attribute : node.attributes) {
        encoder_.op(PatchOp::SetAttribute);
        encoder_.integer(node.domId);
        encoder_.name(attribute.name);
        encoder_.text(attribute.value);
    }
    for (auto& declaration : node.styles) {
        encoder_.op(PatchOp::SetStyle);
        encoder_.integer(node.domId);
        encoder_.name(declaration.name);
        encoder_.text(declaration.value);
    }
    for (auto& handler : node.handlers) {
        encoder_.op(PatchOp::AddHandler);
        encoder_.integer(node.domId);
        encoder_.name(handler.type);
    }
    createChildren(node);
    // Properties last: a select's value needs its options.
    for (auto& property : node.properties)
        writeProperty(node.domId, property);
}

void Renderer::createChildren(Node& node)
{
    // innerHtml takes precedence over children. The children are dropped so that later diffs and
    // release never see nodes that were never created.
    if (node.innerHtml) {
        encoder_.op(PatchOp::SetInnerHtml);
        encoder_.integer(node.domId);
        encoder_.text(*node.innerHtml);
        node.children.clear();
        return;
    }
    for (auto& child : node.children) {
        create(child);
        encoder_.op(PatchOp::AppendChild);
        encoder_.integer(node.domId);
        encoder_.integer(child.domId);
    }
}

void Renderer::writeProperty(uint32_t id, const Property& property)
{
    if (auto* text = std::get_if<std::string>(&property.value)) {
        encoder_.op(PatchOp::SetPropertyString);
        encoder_.integer(id);
        encoder_.name(property.name);
        encoder_.text(*text);
    } else if (auto* flag = std::get_if<bool>(&property.value)) {
        encoder_.op(PatchOp::SetPropertyBool);
        encoder_.integer(id);
        encoder_.name(property.name);
        encoder_.byte(*flag ? 1 : 0);
    } else {
        encoder_.op(PatchOp::SetPropertyNumber);
        encoder_.integer(id);
        encoder_.name(property.name);
        encoder_.number(std::get<double>(property.value));
    }
}

void Renderer::patch(Node& old, Node& next)
{
    if (next.build) {
        // An empty memoKey never matches, so such a node is always rebuilt.
        if (!next.memoKey.empty() && old.memoKey == next.memoKey) {
            // Unchanged inputs: the old subtree, its DOM and its refs stay.
            next = std::move(old);
            registerNode(next);
            return;
        }
        expand(next);
    }
    if (!sameType(old, next)) {
        // The new subtree is created before the old one is released, so create cannot be handed
        // old's id while Replace still names it.
        create(next);
        encoder_.op(PatchOp::Replace);
        encoder_.integer(old.domId);
        encoder_.integer(next.domId);
        release(old);
        return;
    }
    // A node of the same type keeps its DOM element. A changed ref name is forgotten here, and
    // registerNode records the new one.
    next.domId = old.domId;
    if (!old.ref.empty() && old.ref != next.ref)
        forgetRef(old);
    registerNode(next);
    if (next.kind == NodeKind::Text) {
        if (old.text != next.text) {
            encoder_.op(PatchOp::SetText);
            encoder_.integer(next.domId);
            encoder_.text(next.text);
        }
        return;
    }
    // The content is patched before the properties, in the same order create uses.
    patchAttributes(old, next);
    patchStyles(old, next);
    patchHandlers(old, next);
    patchContent(old, next);
    patchProperties(old, next);
}

void Renderer::patchAttributes(const Node& old, const Node& next)
{
    for (auto& attribute : next.attributes) {
        auto* previous = findByName(old.attributes, attribute.name);
        if (previous && previous->value == attribute.value)
            continue;
        encoder_.op(PatchOp::SetAttribute);
        encoder_.integer(next.domId);
        encoder_.name(attribute.name);
        encoder_.text(attribute.value);
    }
    for (auto& attribute : old.attributes) {
        if (findByName(next.attributes, attribute.name))
            continue;
        encoder_.op(PatchOp::RemoveAttribute);
        encoder_.integer(next.domId);
        encoder_.name(attribute.name);
    }
}

// A property is written only when the new tree's value differs from the
// last rendered one, so a field the user is typing in is left alone.
void Renderer::patchProperties(const Node& old, const Node& next)
{
    for (auto& property : next.properties) {
        auto* previous = findByName(old.properties, property.name);
        if (previous && previous->value == property.value)
            continue;
        writeProperty(next.domId, property);
    }
    for (auto& property : old.properties) {
        if (findByName(next.properties, property.name))
            continue;
        // Example: a checkbox whose old tree set checked and whose new tree omits it is written
        // with false.
        writeProperty(next.domId, { property.name, defaultLike(property.value) });
    }
}

void Renderer::patchStyles(const Node& old, const Node& next)
{
    for (auto& declaration : next.styles) {
        auto* previous = findByName(old.styles, declaration.name);
        if (previous && previous->value == declaration.value)
            continue;
        encoder_.op(PatchOp::SetStyle);
        encoder_.integer(next.domId);
        encoder_.name(declaration.name);
        encoder_.text(declaration.value);
    }
    for (auto& declaration : old.styles) {
        if (findByName(next.styles, declaration.name))
            continue;
        encoder_.op(PatchOp::RemoveStyle);
        encoder_.integer(next.domId);
        encoder_.name(declaration.name);
    }
}

// Handlers are added or removed only when a type appears or disappears.
void Renderer::patchHandlers(const Node& old, const Node& next)
{
    for (auto& handler : next.handlers) {
        if (hasHandler(old, handler.type))
            continue;
        encoder_.op(PatchOp::AddHandler);
        encoder_.integer(next.domId);
        encoder_.name(handler.type);
    }
    for (auto& handler : old.handlers) {
        if (hasHandler(next, handler.type))
            continue;
        encoder_.op(PatchOp::RemoveHandler);
        encoder_.integer(next.domId);
        encoder_.name(handler.type);
    }
}

void Renderer::patchContent(Node& old, Node& next)
{
    // Three cases. The new node has innerHtml, and it is sent only when it differs from the old
    // text. The old node had innerHtml, and the new children replace it. Otherwise both sides have
    // child lists, which are diffed.
    if (next.innerHtml) {
        next.children.clear();
        if (old.innerHtml == next.innerHtml)
            return;
        for (auto& child : old.children)
            release(child);
        encoder_.op(PatchOp::SetInnerHtml);
        encoder_.integer(next.domId);
        encoder_.text(*next.innerHtml);
        return;
    }
    if (old.innerHtml) {
        encoder_.op(PatchOp::ClearChildren);
        encoder_.integer(next.domId);
        createChildren(next);
        return;
    }
    patchChildren(next.domId, old.children, next.children);
}

void Renderer::insert(uint32_t parent, Node& child, uint32_t before)
{
    // before == 0 means append. 0 is never an allocated id, because ids start at mountId + 1.
    encoder_.op(before ? PatchOp::InsertBefore : PatchOp::AppendChild);
    encoder_.integer(parent);
    encoder_.integer(child.domId);
    if (before)
        encoder_.integer(before);
}

void Renderer::removeChild(Node& child)
{
    encoder_.op(PatchOp::Remove);
    encoder_.integer(child.domId);
    release(child);
}

void Renderer::patchChildren(uint32_t parent, std::vector<Node>& old, std::vector<Node>& next)
{
    // An empty old list means every child is created; an empty new list means one ClearChildren
    // and no per-child removals.
    if (old.empty()) {
        for (auto& child : next) {
            create(child);
            insert(parent, child, 0);
        }
        return;
    }
    if (next.empty()) {
        encoder_.op(PatchOp::ClearChildren);
        encoder_.integer(parent);
        for (auto& child : old)
            release(child);
        return;
    }
    auto keyed = [](const Node& node) { return !node.key.empty(); };
    // A key on any child on either side switches to key matching.
    if (std::any_of(old.begin(), old.end(), keyed) || std::any_of(next.begin(), next.end(), keyed))
        patchKeyed(parent, old, next);
    else
        patchUnkeyed(parent, old, next);
}

// Children are paired by position. Example: 3 old and 2 new children give 2 patches and 1 removal.
void Renderer::patchUnkeyed(uint32_t parent, std::vector<Node>& old, std::vector<Node>& next)
{
    size_t common = std::min(old.size(), next.size());
    for (size_t i = 0; i < common; ++i)
        patch(old[i], next[i]);
    for (size_t i = common; i < old.size(); ++i)
        removeChild(old[i]);
    for (size_t i = common; i < next.size(); ++i) {
        create(next[i]);
        insert(parent, next[i], 0);
    }
}

namespace {

// The keys children are matched by. Children without a key take one from
// their position, so that mixed lists still pair up deterministically; those
// keys live in `made`, the views point into it or into the nodes.
std::vector<std::string_view> effectiveKeys(const std::vector<Node>& nodes, bool mixed, std::vector<std::string>& made)
{
    std::vector<std::string_view> keys;
    keys.reserve(nodes.size());
    if (!mixed) {
        for (auto& node : nodes)
            keys.push_back(node.key);
        return keys;
    }
    made.reserve(nodes.size());
    size_t unkeyed = 0;
    for (auto& node : nodes)
        made.push_back(node.key.empty() ? "\x01" + std::to_string(unkeyed++) : "\x02" + node.key);
    for (auto& key : made)
        keys.push_back(key);
    return keys;
}

} // namespace

// Matches the common prefix and suffix first. Then it maps the remaining keys, removes unmatched
// old children and patches the matched ones. Finally it walks the new order backwards, creating
// new children and moving only those outside the longest increasing run.
void Renderer::patchKeyed(uint32_t parent, std::vector<Node>& old, std::vector<Node>& next)
{
    auto unkeyed = [](const Node& node) { return node.key.empty(); };
    bool mixed = std::any_of(old.begin(), old.end(), unkeyed) || std::any_of(next.begin(), next.end(), unkeyed);
    std::vector<std::string> madeOld, madeNext;
    auto oldKeys = effectiveKeys(old, mixed, madeOld);
    auto nextKeys = effectiveKeys(next, mixed, madeNext);
    size_t start = 0;
    size_t oldEnd = old.size(), nextEnd = next.size(); // exclusive
    while (start < oldEnd && start < nextEnd && oldKeys[start] == nextKeys[start]) {
        patch(old[start], next[start]);
        ++start;
    }
    while (oldEnd > start && nextEnd > start && oldKeys[oldEnd - 1] == nextKeys[nextEnd - 1]) {
        patch(old[oldEnd - 1], next[nextEnd - 1]);
        --oldEnd, --nextEnd;
    }
    // The id of the child that follows in the new order, or 0 to append. The walk goes backwards,
    // so that child is already in its final place when it is used as the anchor.
    auto anchorAfter = [&](size_t position) { return position < next.size() ? next[position].domId : 0u; };
    // Example: old [a,b,c] and new [a,x,b,c]. The prefix covers a and the suffix covers b and c,
    // which leaves start == oldEnd == 1. x is created and inserted before b.
    if (start == oldEnd) {
        uint32_t before = anchorAfter(nextEnd);
        for (size_t i = start; i < nextEnd; ++i) {
            create(next[i]);
            insert(parent, next[i], before);
        }
        return;
    }
    if (start == nextEnd) {
        for (size_t i = start; i < oldEnd; ++i)
            removeChild(old[i]);
        return;
    }

    std::unordered_map<std::string_view, size_t> oldIndexByKey;
    for (size_t i = start; i < oldEnd; ++i)
        oldIndexByKey.emplace(oldKeys[i], i);
    std::vector<int> sources(nextEnd - start, -1);
    std::vector<bool> used(old.size(), false);
    bool anyReused = false;
    for (size_t i = start; i < nextEnd; ++i) {
        auto found = oldIndexByKey.find(nextKeys[i]);
        if (found == oldIndexByKey.end() || used[found->second])
            continue;
        used[found->second] = true;
        sources[i - start] = static_cast<int>(found->second);
        anyReused = true;
    }

    // The cheap full replacement applies only when no prefix, suffix or middle child matched.
    if (!anyReused && start == 0 && oldEnd == old.size() && nextEnd == next.size()) {
        // Everything is new: one clear is far cheaper than many removals.
        encoder_.op(PatchOp::ClearChildren);
        encoder_.integer(parent);
        for (auto& child : old)
            release(child);
        for (auto& child : next) {
            create(child);
            insert(parent, child, 0);
        }
        return;
    }

    for (size_t i = start; i < oldEnd; ++i) {
        if (!used[i])
            removeChild(old[i]);
    }
    for (size_t i = start; i < nextEnd; ++i) {
        if (sources[i - start] >= 0)
            patch(old[sources[i - start]], next[i]);
    }
    // Example: old [a,b,c,d] and new [d,a,b,c] give sources [3,0,1,2]. a, b and c are kept, and
    // only d is moved, to before a.
    auto keep = longestIncreasing(sources);
    for (size_t i = nextEnd; i-- > start;) {
        uint32_t before = anchorAfter(i + 1);
        if (sources[i - start] < 0) {
            create(next[i]);
            insert(parent, next[i], before);
        } else if (!keep[i - start]) {
            insert(parent, next[i], before);
        }
    }
}

void Renderer::focus(const std::string& ref)
{
    // Effects wait for the next render so that a ref to a node created in that frame resolves.
    effects_.push_back({ PatchOp::Focus, ref, 0, false, {}, 0 });
    requestUpdate();
}

void Renderer::scrollToTop(const std::string& ref, double top, ScrollBehavior behavior)
{
    effects_.push_back({ PatchOp::ScrollTo, ref, top, behavior == ScrollBehavior::Smooth, {}, 0 });
    requestUpdate();
}

void Renderer::scrollToBottom(const std::string& ref, ScrollBehavior behavior)
{
    // A NaN top tells the interpreter to scroll to the bottom.
    scrollToTop(ref, std::numeric_limits<double>::quiet_NaN(), behavior);
}

void Renderer::scrollIntoView(const std::string& ref, ScrollBehavior behavior, const std::string& block)
{
    effects_.push_back({ PatchOp::ScrollIntoView, ref, 0, behavior == ScrollBehavior::Smooth, block, 0 });
    requestUpdate();
}

void Renderer::measure(const std::string& ref, std::function<void(const ElementMetrics&)> done)
{
    // The callback waits in measurements_ until handleMeasured answers this request id. It is
    // dropped unanswered when the ref resolves to no element at write time.
    uint32_t request = nextMeasurement_++;
    measurements_.emplace(request, std::move(done));
    effects_.push_back({ PatchOp::Measure, ref, 0, false, {}, request });
    requestUpdate();
}

void Renderer::afterCommit(std::function<void()> callback)
{
    // Runs after the next frame's batch has been applied, even if that batch is empty.
    commitCallbacks_.push_back(std::move(callback));
    requestUpdate();
}

void Renderer::writeEffects()
{
    for (auto& effect : effects_) {
        uint32_t id = idOfRef(effect.ref);
        // An effect whose ref names no element is skipped, and the measure callback it may carry
        // is discarded.
        if (!id) {
            measurements_.erase(effect.request);
            continue;
        }
        encoder_.op(effect.op);
        encoder_.integer(id);
        switch (effect.op) {
        case PatchOp::ScrollTo:
            encoder_.number(effect.top);
            encoder_.byte(effect.smooth);
            break;
        case PatchOp::ScrollIntoView:
            encoder_.byte(effect.smooth);
            encoder_.name(effect.block);
            break;
        case PatchOp::Measure:
            encoder_.integer(effect.request);
            break;
        default:
            break;
        }
    }
    effects_.clear();
}

void Renderer::flush()
{
    // Taken out before running, so afterCommit calls made by these callbacks wait for the next
    // commit. The clear leaves the moved-from vector empty.
    auto callbacks = std::move(commitCallbacks_);
    commitCallbacks_.clear();
    if (!encoder_.empty()) {
        // Taken out first: a callback run by the batch may render again.
        auto batch = encoder_.take();
        bool applied = dom_.applyPatch(batch);
        if (!applied) {
            // The DOM may be partly patched, so the next frame rebuilds it from scratch.
            rebuild_ = true;
            requestUpdate();
        }
    }
    for (auto& callback : callbacks)
        callback();
}

void Renderer::dispatchCustomEvent(uint32_t id, const std::string& type, const Json& detail)
{
    encoder_.op(PatchOp::DispatchCustomEvent);
    encoder_.integer(id);
    encoder_.name(type);
    encoder_.text(toJsonText(detail));
    // Sent at once: the event belongs to the interaction happening now.
    auto batch = encoder_.take();
    bool applied = dom_.applyPatch(batch);
    if (!applied) {
        rebuild_ = true;
        requestUpdate();
    }
}

// The user changed the control: its rendered value is now what the DOM
// holds, so a view that echoes it back sends nothing.
void Renderer::rememberControlState(Node& node, const DomEvent& event)
{
    // Example: the view renders value "ab" and the user types "abc". The input event stores "abc"
    // here, so when the view renders "abc", patchProperties writes nothing and the field is left
    // untouched. value is updated only when it holds a string; checked is updated in any case.
    if (event.type != "input" && event.type != "change")
        return;
    for (auto& property : node.properties) {
        if (property.name == "value" && std::holds_alternative<std::string>(property.value))
            property.value = event.value;
        else if (property.name == "checked")
            property.value = event.checked;
    }
}

void Renderer::handleDomEvent(uint32_t id, DomEvent& event)
{
    // Released nodes leave null entries, so events for removed elements are ignored.
    if (id >= nodesById_.size() || !nodesById_[id])
        return;
    // Copy the callback: the handler may replace the tree it lives in.
    EventHandler callback;
    // Without a break, the last handler of a matching type is the one called.
    for (auto& handler : nodesById_[id]->handlers) {
        if (handler.type == event.type)
            callback = handler.callback;
    }
    if (!callback)
        return;
    event.currentTarget = id;
    // The remembered state is updated before the callback runs, so a render the callback triggers
    // already sees it.
    rememberControlState(*nodesById_[id], event);
    try {
        callback(event);
    } catch (...) {
        logError(console_, { "[runtime] event handler error:", describeException(std::current_exception()) });
    }
}

void Renderer::handleMeasured(uint32_t request, const Json& metrics)
{
    auto found = measurements_.find(request);
    if (found == measurements_.end())
        return;
    // The entry is removed before the callback runs, so a repeated or late answer for the same
    // request is ignored.
    auto done = std::move(found->second);
    measurements_.erase(found);
    try {
        done(metricsFromJson(metrics));
    } catch (...) {
        logError(console_, { "[runtime] measure callback error:", describeException(std::current_exception()) });
    }
}

// 0 means the ref names no current element.
uint32_t Renderer::idOfRef(const std::string& ref) const
{
    auto found = refs_.find(ref);
    return found == refs_.end() ? 0 : found->second;
}

void logError(Console& console, std::vector<Json> args) { console.log(LogLevel::Error, args); }
void logWarn(Console& console, std::vector<Json> args) { console.log(LogLevel::Warn, args); }
// logInfo prints at LogLevel::Log, not LogLevel::Info.
void logInfo(Console& console, std::vector<Json> args) { console.log(LogLevel::Log, args); }

} // namespace ui
