#pragma once
// A recorded DOM for native tests: applies the renderer's batches to an
// in-memory tree, serialises it, finds elements and dispatches events the
// way the browser's delegation would.
#include "../platform.hpp"
#include "../node.hpp"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace ui {

struct FakeNode {
    uint32_t id = 0;
    bool isText = false;
    bool svg = false;
    std::string tag;
    std::string text;
    std::vector<std::pair<std::string, std::string>> attributes; // in set order
    std::map<std::string, PropertyValue> properties;
    std::map<std::string, std::string> styles;
    std::set<std::string> handlers;
    std::string innerHtml;
    FakeNode* parent = nullptr;
    std::vector<std::shared_ptr<FakeNode>> children;

    std::string attribute(const std::string& name) const;
    bool hasAttribute(const std::string& name) const;
    // The text of this node and its descendants, as textContent.
    std::string textContent() const;
    std::string stringProperty(const std::string& name) const;
};

struct RecordedEffect {
    std::string kind; // "focus", "scrollTo", "scrollIntoView", "measure"
    uint32_t id = 0;
    double top = 0;
    bool smooth = false;
};

class FakeDom final : public Dom {
public:
    FakeDom();

    uint32_t mountPoint(const std::string& tagName) override;
    void setClient(DomClient* client) override { client_ = client; }
    bool applyPatch(const Bytes& batch) override;

    FakeNode* node(uint32_t id) const;
    FakeNode* root() const { return node(1); }
    // A canonical serialisation: attributes and styles sorted, properties
    // and handlers listed, so that equal trees print equally.
    std::string serialize(uint32_t id = 1) const;

    // Depth-first search below the root.
    FakeNode* find(const std::function<bool(const FakeNode&)>& predicate) const;
    std::vector<FakeNode*> findAll(const std::function<bool(const FakeNode&)>& predicate) const;
    // The first element whose tag is `tag` and whose text contains `text`.
    FakeNode* findByText(const std::string& tag, const std::string& text) const;
    FakeNode* findByAttribute(const std::string& name, const std::string& value) const;

    // Delegation as in the browser: handlers of `event.type` on the target
    // and then its ancestors, until one stops propagation.
    void dispatch(FakeNode* target, DomEvent event);
    void click(FakeNode* target);
    // Sets the value property, then dispatches "input".
    void type(FakeNode* target, const std::string& value);

    // Metrics reported for Measure effects.
    Json metricsFor = Json::object();

    const std::vector<RecordedEffect>& effects() const { return effects_; }
    int batchCount() const { return batches_; }
    size_t lastBatchSize() const { return lastBatchSize_; }
    std::vector<std::pair<std::string, std::string>> customEvents; // type, detail
    // Refuses this many coming batches, as the browser layer does with a
    // malformed one.
    int failBatches = 0;

private:
    bool applyOne(class PatchReader& reader, uint8_t op, std::vector<std::pair<uint32_t, Json>>& measured);
    std::string readName(PatchReader& reader);
    std::shared_ptr<FakeNode> take(uint32_t id);
    void detach(FakeNode& node);

    std::map<uint32_t, std::shared_ptr<FakeNode>> nodes_;
    std::vector<std::string> names_;
    DomClient* client_ = nullptr;
    std::vector<RecordedEffect> effects_;
    int batches_ = 0;
    size_t lastBatchSize_ = 0;
};

} // namespace ui
