#pragma once
// Keeps the last rendered Node tree of one mount point, diffs each new tree
// against it and sends the DOM operations as one batch per frame. Event
// handlers stay in C++: the DOM only learns which event types an element
// listens to, and delegated events come back through handleDomEvent.
#include "node.hpp"
#include "patch-ops.hpp"
#include "platform.hpp"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace ui {

struct ElementMetrics {
    double top = 0, left = 0, width = 0, height = 0; // getBoundingClientRect
    double scrollTop = 0, scrollLeft = 0, scrollHeight = 0, scrollWidth = 0;
    double clientHeight = 0, clientWidth = 0;
    std::string overflowY; // computed style
};

enum class ScrollBehavior { Instant, Smooth };

class Renderer final : public DomClient {
public:
    using View = std::function<Node()>;

    // Renders into the element `mountId`; the view returns that element
    // (its tag must be the mount point's) with its content.
    Renderer(Clock& clock, Dom& dom, Console& console, uint32_t mountId);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void setView(View view);
    // Coalesces: many calls before the next animation frame render once.
    void requestUpdate();
    // Renders now (start-up, tests).
    void render();

    // After-render effects, run by the platform right after the next patch.
    // A ref that names no element by then is skipped.
    void focus(const std::string& ref);
    void scrollToTop(const std::string& ref, double top, ScrollBehavior behavior = ScrollBehavior::Instant);
    void scrollToBottom(const std::string& ref, ScrollBehavior behavior = ScrollBehavior::Instant);
    void scrollIntoView(const std::string& ref, ScrollBehavior behavior, const std::string& block = "center");
    void measure(const std::string& ref, std::function<void(const ElementMetrics&)> done);
    // Runs after the next batch has been applied.
    void afterCommit(std::function<void()> callback);

    // Raises a bubbling DOM CustomEvent from the element `id` (for example
    // DomEvent::currentTarget inside a handler).
    void dispatchCustomEvent(uint32_t id, const std::string& type, const Json& detail);

    void handleDomEvent(uint32_t id, DomEvent& event) override;
    void handleMeasured(uint32_t request, const Json& metrics) override;

    // The id of the element currently named `ref`, or 0.
    uint32_t idOfRef(const std::string& ref) const;

private:
    struct PendingEffect {
        PatchOp op;
        std::string ref;
        double top = 0;
        bool smooth = false;
        std::string block;
        uint32_t request = 0;
    };

    void renderFrame();
    void mountFresh(Node& next);
    uint32_t allocateId();
    void release(Node& node);
    void registerNode(Node& node);
    void create(Node& node);
    void expand(Node& node);
    void forgetRef(const Node& node);
    void createChildren(Node& node);
    void patch(Node& old, Node& next);
    void patchAttributes(const Node& old, const Node& next);
    void patchProperties(const Node& old, const Node& next);
    void patchStyles(const Node& old, const Node& next);
    void patchHandlers(const Node& old, const Node& next);
    void patchContent(Node& old, Node& next);
    void patchChildren(uint32_t parent, std::vector<Node>& old, std::vector<Node>& next);
    void patchUnkeyed(uint32_t parent, std::vector<Node>& old, std::vector<Node>& next);
    void patchKeyed(uint32_t parent, std::vector<Node>& old, std::vector<Node>& next);
    void insert(uint32_t parent, Node& child, uint32_t before);
    void removeChild(Node& child);
    void writeProperty(uint32_t id, const Property& property);
    void writeEffects();
    void rememberControlState(Node& node, const DomEvent& event);
    void flush();

    Clock& clock_;
    Dom& dom_;
    Console& console_;
    uint32_t mountId_;
    View view_;
    std::unique_ptr<Node> current_;
    std::vector<Node*> nodesById_;
    std::vector<uint32_t> freeIds_;
    uint32_t nextId_;
    std::unordered_map<std::string, uint32_t> refs_;
    PatchEncoder encoder_;
    std::vector<PendingEffect> effects_;
    std::vector<std::function<void()>> commitCallbacks_;
    std::unordered_map<uint32_t, std::function<void(const ElementMetrics&)>> measurements_;
    uint32_t nextMeasurement_ = 1;
    CallbackId frame_ = 0;
    bool frameRequested_ = false;
    bool rebuild_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace ui
