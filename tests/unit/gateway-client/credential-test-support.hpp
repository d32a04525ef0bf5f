#pragma once
// Free helpers for the places credentials may be kept on the fake platform:
// the browser's key store (fake.crypto), a desktop shell whose secret store
// answers the bridge's `credentials.*` commands, and local storage.
#include "runtime/fake/fake-platform.hpp"
#include "runtime/task.hpp"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

namespace credential_test {

// The shell's secret store as the bridge serves it; the map is what the OS
// store would hold.
inline std::shared_ptr<std::map<std::string, std::string>> installShellSecretStore(ui::FakePlatform& fake)
{
    auto secrets = std::make_shared<std::map<std::string, std::string>>();
    fake.bridge.isPresent = true;
    fake.bridge.commands = [secrets](const std::string& command, const ui::Json& args) -> ui::Result<ui::Json> {
        auto key = args.value("key", "");
        if (command == "credentials.get")
            return secrets->contains(key) ? ui::Json(secrets->at(key)) : ui::Json(nullptr);
        if (command == "credentials.set")
            (*secrets)[key] = args.value("value", "");
        else if (command == "credentials.delete")
            secrets->erase(key);
        else
            return ui::Error { "bridge", "unknown command: " + command };
        return ui::Json(nullptr);
    };
    return secrets;
}

// A shell running where no secret store answers (no keyring daemon).
inline void installShellWithoutSecretStore(ui::FakePlatform& fake)
{
    fake.bridge.isPresent = true;
    fake.bridge.commands = [](const std::string&, const ui::Json&) -> ui::Result<ui::Json> {
        return ui::Error { "bridge", "secret store unavailable" };
    };
}

template <typename T>
T finish(ui::FakePlatform& fake, ui::Task<T> task)
{
    fake.clock.runDue();
    EXPECT_TRUE(task.done());
    if constexpr (!std::is_void_v<T>)
        return *task.result();
}

} // namespace credential_test
