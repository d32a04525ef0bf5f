/*
 * Records what the page's patch batches would do to a browser document, as a tree of FakeNode
 * objects that tests can inspect, search, serialize and send events through. applyPatch decodes
 * each batch op by op with a PatchReader. Structural ops change the tree, while focus, scroll and
 * measure ops only append to effects_, and measure requests are answered with metricsFor once the
 * batch succeeds. Nodes are owned by nodes_ through shared pointers, keyed by the ids the patches
 * carry, and keep their entry after being detached. Events bubble from a node up its parents to
 * client_'s handleDomEvent.
 */
#include "fake-dom.hpp"

#include "../js-number.hpp"
#include "../patch-ops.hpp"
#include "../text.hpp"

#include <algorithm>
#include <cmath>

namespace ui {

std::string FakeNode::attribute(const std::string& name) const
{
    // The first attribute with this name wins. An absent attribute reads as "", which is why
    // findByAttribute also checks hasAttribute.
    for (auto& [key, value] : attributes) {
        if (key == name)
            return value;
    }
    return {};
}

bool FakeNode::hasAttribute(const std::string& name) const
{
    return std::any_of(attributes.begin(), attributes.end(), [&](auto& pair) { return pair.first == name; });
}

std::string FakeNode::textContent() const
{
    if (isText)
        return text;
    // Raw innerHtml stands in for the element's text, markup included, and the children are not
    // read while it is set. AppendChild and the clearing ops empty it again.
    if (!innerHtml.empty())
        return innerHtml;
    std::string result;
    for (auto& child : children)
        result += child->textContent();
    return result;
}

std::string FakeNode::stringProperty(const std::string& name) const
{
    auto found = properties.find(name);
    // Missing, bool and number properties all read as "".
    if (found == properties.end())
        return {};
    if (auto* text = std::get_if<std::string>(&found->second))
        return *text;
    return {};
}

FakeDom::FakeDom() = default;

uint32_t FakeDom::mountPoint(const std::string& tagName)
{
    auto mount = std::make_shared<FakeNode>();
    // The mount point always takes id 1 and replaces whatever node had that id.
    mount->id = 1;
    mount->tag = tagName;
    nodes_[1] = mount;
    return 1;
}

FakeNode* FakeDom::node(uint32_t id) const
{
    auto found = nodes_.find(id);
    return found == nodes_.end() ? nullptr : found->second.get();
}

// Unlike node(), this returns an owning pointer, so the node stays alive while it is detached and
// inserted again.
std::shared_ptr<FakeNode> FakeDom::take(uint32_t id)
{
    auto found = nodes_.find(id);
    return found == nodes_.end() ? nullptr : found->second;
}

void FakeDom::detach(FakeNode& node)
{
    // Only unlinks the node from its parent. The node stays in nodes_ and can be inserted again by
    // id.
    if (!node.parent)
        return;
    auto& siblings = node.parent->children;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [&](auto& child) { return child.get() == &node; }), siblings.end());
    node.parent = nullptr;
}

std::string FakeDom::readName(PatchReader& reader)
{
    uint32_t index = reader.integer();
    if (reader.failed())
        return {};
    // Names are interned. An index equal to the table size is followed by the new name's text,
    // which is appended; a smaller index reuses an entry. With three names, index 3 adds a fourth,
    // index 1 reads the second and index 5 fails.
    if (index == names_.size()) {
        names_.push_back(reader.text());
        return names_.back();
    }
    if (index > names_.size()) {
        // Force the failure path: an index past the table is malformed.
        while (!reader.atEnd())
            reader.byte();
        // This read beyond the end is what leaves the reader failed, so applyPatch returns false.
        reader.byte();
        return {};
    }
    return names_[index];
}

bool FakeDom::applyPatch(const Bytes& batch)
{
    // Both counters move even for batches that are made to fail.
    ++batches_;
    lastBatchSize_ = batch.size();
    // failBatches makes that many following batches fail without being read.
    if (failBatches > 0) {
        --failBatches;
        return false;
    }
    PatchReader reader(batch);
    std::vector<std::pair<uint32_t, Json>> measured;
    // Ops apply as they are read. A failing op stops the batch but leaves the earlier ops applied,
    // and the queued measurements are then not delivered.
    while (!reader.atEnd()) {
        uint8_t op = reader.byte();
        if (!applyOne(reader, op, measured) || reader.failed())
            return false;
    }
    // Measurements reach the client only after the whole batch has applied, in the order they were
    // requested.
    if (client_) {
        for (auto& [request, metrics] : measured)
            client_->handleMeasured(request, metrics);
    }
    return true;
}

bool FakeDom::applyOne(PatchReader& reader, uint8_t op, std::vector<std::pair<uint32_t, Json>>& measured)
{
    // Ops that target elements reject text nodes through this lookup.
    auto element = [&](uint32_t id) -> FakeNode* {
        auto* found = node(id);
        return found && !found->isText ? found : nullptr;
    };
    switch (static_cast<PatchOp>(op)) {
    case PatchOp::ResetNames:
        names_.clear();
        return true;
    case PatchOp::CreateElement:
    case PatchOp::CreateSvgElement: {
        auto created = std::make_shared<FakeNode>();
        // Operands are read in separate statements because their order in the batch is fixed,
        // while the evaluation order of a single call's arguments is not.
        created->id = reader.integer();
        created->tag = readName(reader);
        created->svg = static_cast<PatchOp>(op) == PatchOp::CreateSvgElement;
        // A reused id replaces only the map entry. An old node with that id stays wherever it is
        // attached.
        nodes_[created->id] = created;
        return true;
    }
    case PatchOp::CreateText: {
        auto created = std::make_shared<FakeNode>();
        created->id = reader.integer();
        created->isText = true;
        created->text = reader.text();
        nodes_[created->id] = created;
        return true;
    }
    case PatchOp::SetText: {
        auto* target = node(reader.integer());
        auto text = reader.text();
        if (!target || !target->isText)
            return false;
        target->text = text;
        return true;
    }
    case PatchOp::SetAttribute:
    case PatchOp::RemoveAttribute: {
        auto* target = element(reader.integer());
        auto name = readName(reader);
        if (!target)
            return false;
        auto& attributes = target->attributes;
        // Any earlier value is removed first, so the attribute appears once, at the end of the
        // list.
        attributes.erase(std::remove_if(attributes.begin(), attributes.end(), [&](auto& pair) { return pair.first == name; }), attributes.end());
        if (static_cast<PatchOp>(op) == PatchOp::SetAttribute)
            attributes.emplace_back(name, reader.text());
        return true;
    }
    case PatchOp::SetPropertyString:
    case PatchOp::SetPropertyBool:
    case PatchOp::SetPropertyNumber: {
        auto* target = element(reader.integer());
        auto name = readName(reader);
        PropertyValue value;
        if (static_cast<PatchOp>(op) == PatchOp::SetPropertyString)
            value = reader.text();
        else if (static_cast<PatchOp>(op) == PatchOp::SetPropertyBool)
            value = reader.byte() != 0;
        else
            value = reader.number();
        if (!target)
            return false;
        // A property set back to its default is what an untouched element
        // has, so the recorded tree forgets it.
        bool isDefault = std::visit([](auto& v) { return v == std::decay_t<decltype(v)> {}; }, value);
        // So "", false and 0 (also -0) erase the property rather than store it.
        if (isDefault)
            target->properties.erase(name);
        else
            target->properties[name] = value;
        return true;
    }
    case PatchOp::SetStyle:
    case PatchOp::RemoveStyle: {
        auto* target = element(reader.integer());
        auto name = readName(reader);
        if (!target)
            return false;
        if (static_cast<PatchOp>(op) == PatchOp::SetStyle)
            target->styles[name] = reader.text();
        else
            target->styles.erase(name);
        return true;
    }
    case PatchOp::SetInnerHtml: {
        auto* target = element(reader.integer());
        auto html = reader.text();
        if (!target)
            return false;
        // The old children are unlinked from the element but stay in nodes_.
        for (auto& child : target->children)
            child->parent = nullptr;
        target->children.clear();
        target->innerHtml = html;
        return true;
    }
    case PatchOp::AddHandler:
    case PatchOp::RemoveHandler: {
        auto* target = element(reader.integer());
        auto name = readName(reader);
        if (!target)
            return false;
        if (static_cast<PatchOp>(op) == PatchOp::AddHandler)
            target->handlers.insert(name);
        else
            target->handlers.erase(name);
        return true;
    }
    case PatchOp::AppendChild:
    case PatchOp::InsertBefore: {
        auto* parent = element(reader.integer());
        auto child = take(reader.integer());
        FakeNode* before = static_cast<PatchOp>(op) == PatchOp::InsertBefore ? node(reader.integer()) : nullptr;
        // InsertBefore needs a reference node that is currently a child of the same parent.
        if (!parent || !child || (static_cast<PatchOp>(op) == PatchOp::InsertBefore && (!before || before->parent != parent)))
            return false;
        // Detaching first lets a node that is already a child of this parent move: appending it
        // again puts it last.
        detach(*child);
        auto& siblings = parent->children;
        auto at = before ? std::find_if(siblings.begin(), siblings.end(), [&](auto& sibling) { return sibling.get() == before; }) : siblings.end();
        siblings.insert(at, child);
        child->parent = parent;
        // Once children are added, innerHtml no longer applies. Without this, textContent would
        // still return the old markup and serialize would print it ahead of the children.
        parent->innerHtml.clear();
        return true;
    }
    case PatchOp::Remove: {
        auto* target = node(reader.integer());
        if (!target)
            return false;
        detach(*target);
        return true;
    }
    case PatchOp::Replace: {
        auto* old = node(reader.integer());
        auto replacement = take(reader.integer());
        // The old node must be attached. The replacement is taken from wherever it was and put
        // into the old node's slot.
        if (!old || !replacement || !old->parent)
            return false;
        auto* parent = old->parent;
        detach(*replacement);
        auto at = std::find_if(parent->children.begin(), parent->children.end(), [&](auto& sibling) { return sibling.get() == old; });
        *at = replacement;
        replacement->parent = parent;
        // The old node is unlinked but keeps its id entry, so later ops can still reach it.
        old->parent = nullptr;
        return true;
    }
    case PatchOp::ClearChildren: {
        auto* target = element(reader.integer());
        if (!target)
            return false;
        for (auto& child : target->children)
            child->parent = nullptr;
        target->children.clear();
        // Clearing also drops innerHtml, which leaves the element empty.
        target->innerHtml.clear();
        return true;
    }
    case PatchOp::Focus:
        // Focus and scroll ops change nothing in the tree; they are recorded in effects_ for
        // checking.
        effects_.push_back({ "focus", reader.integer() });
        return true;
    case PatchOp::ScrollTo: {
        RecordedEffect effect { "scrollTo", reader.integer() };
        effect.top = reader.number();
        effect.smooth = reader.byte() != 0;
        effects_.push_back(effect);
        return true;
    }
    case PatchOp::ScrollIntoView: {
        RecordedEffect effect { "scrollIntoView", reader.integer() };
        effect.smooth = reader.byte() != 0;
        // The name is read only to keep the reader and the names_ table in step, and its value is
        // not recorded.
        readName(reader);
        effects_.push_back(effect);
        return true;
    }
    case PatchOp::Measure: {
        uint32_t id = reader.integer();
        uint32_t request = reader.integer();
        effects_.push_back({ "measure", id });
        // Every measure request is answered with the same metricsFor value, after the batch has
        // applied.
        measured.emplace_back(request, metricsFor);
        return true;
    }
    case PatchOp::DispatchCustomEvent: {
        auto* target = element(reader.integer());
        auto type = readName(reader);
        auto detail = reader.text();
        if (!target)
            return false;
        // The event is recorded and then dispatched at once, while the batch is still being
        // applied.
        customEvents.emplace_back(type, detail);
        DomEvent event;
        event.type = type;
        event.detail = detail;
        dispatch(target, event);
        return true;
    }
    }
    // An op byte that matches no case fails the batch.
    return false;
}

namespace {

std::string propertyText(const PropertyValue& value)
{
    // Strings are quoted but not escaped; numbers are formatted by numberToString.
    if (auto* text = std::get_if<std::string>(&value))
        return "\"" + *text + "\"";
    if (auto* flag = std::get_if<bool>(&value))
        return *flag ? "true" : "false";
    return numberToString(std::get<double>(value));
}

void serializeInto(const FakeNode& node, std::string& out)
{
    if (node.isText) {
        out += escapeHtml(node.text);
        return;
    }
    // The element is written as its tag, then its attributes sorted by name and then value with
    // escaped values. After those come .property=value, style:name="value" (not escaped) and
    // @event for each handler, each group in its container's order. Raw innerHtml follows, then
    // the children. An input with type text, value "a" and an input handler gives <input
    // type="text" .value="a" @input></input>.
    out += "<" + node.tag;
    auto attributes = node.attributes;
    std::sort(attributes.begin(), attributes.end());
    for (auto& [name, value] : attributes)
        out += " " + name + "=\"" + escapeHtml(value) + "\"";
    for (auto& [name, value] : node.properties)
        out += " ." + name + "=" + propertyText(value);
    for (auto& [name, value] : node.styles)
        out += " style:" + name + "=\"" + value + "\"";
    for (auto& type : node.handlers)
        out += " @" + type;
    out += ">";
    out += node.innerHtml;
    for (auto& child : node.children)
        serializeInto(*child, out);
    out += "</" + node.tag + ">";
}

void collect(FakeNode& node, const std::function<bool(const FakeNode&)>& predicate, std::vector<FakeNode*>& found, bool firstOnly)
{
    // The walk is pre-order: a node is tested before its children, so with firstOnly the outermost
    // match in document order wins.
    if (predicate(node)) {
        found.push_back(&node);
        if (firstOnly)
            return;
    }
    for (auto& child : node.children) {
        collect(*child, predicate, found, firstOnly);
        if (firstOnly && !found.empty())
            return;
    }
}

} // namespace

std::string FakeDom::serialize(uint32_t id) const
{
    std::string out;
    // An unknown id serializes as "".
    if (auto* start = node(id))
        serializeInto(*start, out);
    return out;
}

FakeNode* FakeDom::find(const std::function<bool(const FakeNode&)>& predicate) const
{
    std::vector<FakeNode*> found;
    // Searches start at root() and see only the nodes attached beneath it, not detached nodes that
    // are still in nodes_.
    if (root())
        collect(*root(), predicate, found, true);
    return found.empty() ? nullptr : found.front();
}

std::vector<FakeNode*> FakeDom::findAll(const std::function<bool(const FakeNode&)>& predicate) const
{
    std::vector<FakeNode*> found;
    if (root())
        collect(*root(), predicate, found, false);
    return found;
}

FakeNode* FakeDom::findByText(const std::string& tag, const std::string& text) const
{
    return find([&](const FakeNode& node) {
        // Because textContent includes descendants, the outermost matching element is returned.
        // For two nested divs that both contain the text, this is the outer div.
        return !node.isText && node.tag == tag && node.textContent().find(text) != std::string::npos;
    });
}

FakeNode* FakeDom::findByAttribute(const std::string& name, const std::string& value) const
{
    // The hasAttribute check keeps a search for "" from matching elements that lack the attribute.
    return find([&](const FakeNode& node) { return !node.isText && node.attribute(name) == value && node.hasAttribute(name); });
}

void FakeDom::dispatch(FakeNode* target, DomEvent event)
{
    // value and checked describe the event's target, as event.target does.
    if (target && !target->isText) {
        // value is "" unless a string value property is set, and checked is true only for a bool
        // property that is true.
        event.value = target->stringProperty("value");
        if (auto found = target->properties.find("checked"); found != target->properties.end())
            event.checked = std::get_if<bool>(&found->second) && std::get<bool>(found->second);
    }
    // Bubbling walks from the target through each parent and stops at a detached ancestor, or at
    // once when no client is attached. Elements without a handler for the event type are skipped.
    for (auto* current = target; current && client_; current = current->parent) {
        if (!current->handlers.count(event.type))
            continue;
        // The dataset is rebuilt for each handling element, with the "data-" prefix removed,
        // because it describes that element.
        event.dataset.clear();
        for (auto& [name, value] : current->attributes) {
            if (name.rfind("data-", 0) == 0)
                event.dataset.emplace_back(name.substr(5), value);
        }
        client_->handleDomEvent(current->id, event);
        // A handler that sets propagationStopped ends the walk. defaultPrevented is not acted on
        // here.
        if (event.propagationStopped)
            return;
    }
}

void FakeDom::click(FakeNode* target)
{
    // A click carries no other fields; value and checked are filled in by dispatch.
    DomEvent event;
    event.type = "click";
    dispatch(target, event);
}

void FakeDom::type(FakeNode* target, const std::string& value)
{
    // The value is written straight into the properties without a patch, even when it is "",
    // before the input event is sent. Handlers therefore read it from event.value.
    target->properties["value"] = value;
    DomEvent event;
    event.type = "input";
    dispatch(target, event);
}

} // namespace ui
