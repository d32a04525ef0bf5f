#pragma once
// The instances page: every presence beacon the gateway reports.
#include "runtime/json.hpp"
#include "runtime/node.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

struct InstancesProps {
    bool loading = false;
    std::vector<ui::Json> entries;
    std::optional<std::string> error;
    std::optional<std::string> status;
    double nowMs = 0;
    std::function<void()> onRefresh;
};

ui::Node renderInstances(const InstancesProps& props);

} // namespace quorvane
