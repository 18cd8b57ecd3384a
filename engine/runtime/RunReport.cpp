#include "engine/runtime/RunReport.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/Log.h"

namespace engine {
namespace {
std::vector<std::pair<std::string, RunReport::Contributor>>& Contributors() {
    static std::vector<std::pair<std::string, RunReport::Contributor>> list;
    return list;
}
}  // namespace

void RunReport::AddContributor(std::string name, Contributor contributor) {
    for (auto& [n, c] : Contributors())
        if (n == name) {
            c = std::move(contributor);
            return;
        }
    Contributors().emplace_back(std::move(name), std::move(contributor));
}

nlohmann::json RunReport::Build(Scene* scene, int frames, double gameSeconds) {
    nlohmann::json r;
    r["frames"] = frames;
    r["gameSeconds"] = gameSeconds;
    for (auto& [name, c] : Contributors()) c(r, scene);
    r["warnings"] = Log::Warnings();
    r["errors"] = Log::Errors();
    return r;
}

}  // namespace engine
