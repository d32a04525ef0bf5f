#pragma once
// What a DOM event tells a C++ handler: the fields views need, copied out of
// the browser's event by the platform layer.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ui {

struct DroppedFile {
    std::string name;
    std::string type;
    double size = 0;
    uint32_t handle = 0; // lets the platform read the contents later
};

struct DomEvent {
    std::string type;
    uint32_t currentTarget = 0; // node id of the element whose handler runs

    // Form controls.
    std::string value;
    bool checked = false;
    std::vector<DroppedFile> files;

    // Keyboard.
    std::string key;
    std::string code;
    bool isComposing = false;
    bool repeat = false;

    // Modifiers and pointer.
    bool altKey = false;
    bool ctrlKey = false;
    bool metaKey = false;
    bool shiftKey = false;
    int button = 0;
    double clientX = 0;
    double clientY = 0;

    // The handler element's data-* attributes, names without "data-".
    std::vector<std::pair<std::string, std::string>> dataset;

    // Scroll metrics of the handler element.
    double scrollTop = 0;
    double scrollLeft = 0;
    double scrollHeight = 0;
    double scrollWidth = 0;
    double clientHeight = 0;
    double clientWidth = 0;

    // Custom events: the detail, as JSON text ("null" when none).
    std::string detail = "null";

    // Set by handlers; the platform applies them to the browser's event.
    bool defaultPrevented = false;
    bool propagationStopped = false;

    void preventDefault() { defaultPrevented = true; }
    void stopPropagation() { propagationStopped = true; }

    // A data-* value of the handler element, or "" when absent.
    std::string data(const std::string& name) const
    {
        for (auto& [key, value] : dataset) {
            if (key == name)
                return value;
        }
        return {};
    }
};

} // namespace ui
