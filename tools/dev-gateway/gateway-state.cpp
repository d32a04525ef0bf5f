/*
 * Builds, loads and saves GatewayState as JSON. The seed is parsed from a built-in fixture, and
 * anchorRelativeTimes turns its relative times into absolute milliseconds. Loading starts from
 * that seed, overlays the file's data members on it and takes devices from the file alone. Saving
 * writes version, data and devices to a temporary file with POSIX calls, then fsyncs it and
 * renames it over the target.
 */
#include "gateway-state.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

using nlohmann::json;

extern char const* const devGatewaySeedFixture;

namespace {

// A file carrying any other version is refused by loadGatewayState.
constexpr int stateFileVersion = 1;

// Walks the whole tree depth-first and rewrites keys at every level. With nowMs 1,000,000,
// {"lastSeen@agoMs": 60000} becomes {"lastSeen": 940000}, and "due@inMs": 5000 becomes "due":
// 1005000. The first '@' splits the key, and a key with another suffix or a non-numeric value is
// kept unchanged.
void anchorRelativeTimes(json& value, std::int64_t nowMs)
{
    if (value.is_array()) {
        for (auto& item : value)
            anchorRelativeTimes(item, nowMs);
        return;
    }
    if (!value.is_object())
        return;
    // A new object is built because keys are renamed, which cannot be done while iterating over
    // the original.
    json anchored = json::object();
    for (auto& [key, member] : value.items()) {
        anchorRelativeTimes(member, nowMs);
        auto marker = key.find('@');
        if (marker != std::string::npos && member.is_number()) {
            auto offset = member.get<std::int64_t>();
            auto suffix = key.substr(marker + 1);
            if (suffix == "agoMs" || suffix == "inMs") {
                anchored[key.substr(0, marker)] = suffix == "agoMs" ? nowMs - offset : nowMs + offset;
                continue;
            }
        }
        anchored[key] = std::move(member);
    }
    value = std::move(anchored);
}

// Retries partial writes and EINTR. A write of zero bytes counts as a failure, so the loop cannot
// spin.
Outcome writeAll(int fd, std::string const& text)
{
    size_t written = 0;
    while (written < text.size()) {
        auto count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return makeError("IO_ERROR", std::strerror(errno));
        written += static_cast<size_t>(count);
    }
    return Success {};
}

} // namespace

bool readWholeFile(std::filesystem::path const& file, std::string& contents)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return false;
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    contents = std::move(buffer).str();
    return !stream.bad();
}

GatewayState seedGatewayState(std::int64_t nowMs)
{
    GatewayState state;
    // This parse throws on malformed text, unlike the non-throwing parse used for the state file.
    state.data = json::parse(devGatewaySeedFixture);
    anchorRelativeTimes(state.data, nowMs);
    return state;
}

Result<GatewayState> loadGatewayState(std::filesystem::path const& file, std::int64_t nowMs)
{
    std::error_code error;
    // The error_code overload returns false when existence cannot be determined, so that case also
    // falls back to the seed.
    if (!std::filesystem::exists(file, error))
        return seedGatewayState(nowMs);
    std::string text;
    if (!readWholeFile(file, text))
        return makeError("IO_ERROR", "cannot read state file " + file.string());
    auto parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object() || parsed.value("version", 0) != stateFileVersion)
        return makeError("INVALID_STATE", "state file is not a version 1 state: " + file.string());
    GatewayState state = seedGatewayState(nowMs);
    if (parsed.contains("data") && parsed["data"].is_object())
        state.data.update(parsed["data"]);
    // Missing devices give an empty object, and so an empty registry.
    state.devices = DeviceRegistry::fromJson(parsed.value("devices", json::object()));
    return state;
}

Outcome saveGatewayState(GatewayState const& state, std::filesystem::path const& file)
{
    json document = { { "version", stateFileVersion }, { "data", state.data }, { "devices", state.devices.toJson() } };
    auto text = document.dump(2) + "\n";
    auto temporary = file;
    // The process id in the suffix keeps two processes saving to the same file from sharing one
    // temporary file.
    temporary += ".tmp-" + std::to_string(::getpid());

    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return makeError("IO_ERROR", "cannot write " + temporary.string() + ": " + std::strerror(errno));
    auto written = writeAll(fd, text);
    // fsync comes before the rename, so the file that takes the target's name already has its
    // contents on disk.
    bool synced = written.isError() ? false : ::fsync(fd) == 0;
    ::close(fd);
    if (written.isError() || !synced || ::rename(temporary.c_str(), file.c_str()) != 0) {
        auto reason = std::string(std::strerror(errno));
        ::unlink(temporary.c_str());
        return makeError("IO_ERROR", "cannot save state to " + file.string() + ": " + reason);
    }
    return Success {};
}
