// The session the engine's fuzz targets run generated statements on: one per process, on an
// instance in a new temporary folder, with the target's setup statements run once.
#pragma once

#include "engine/session.h"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>

namespace vantiro::fuzz {

inline engine::Session &fuzzSession(std::initializer_list<const char *> setup)
{
    static std::shared_ptr<engine::Instance> instance;
    static std::unique_ptr<engine::Session> s;
    if (!s) {
        char folder[] = "/tmp/vantiro-fuzz-XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        instance = engine::Instance::open(std::filesystem::path(folder) / "instance");
        s = std::make_unique<engine::Session>(instance);
        for (const char *sql : setup) s->exec(sql);
    }
    return *s;
}

} // namespace vantiro::fuzz
