// The test server's log service for the log viewer's benchmarks: one per log
// size, made on first use and kept for the program's life, as making a log
// of millions of records costs more than the steps measured on it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "tests/server/src/logservice.h"

// The service of a log of count records; prepare (when given) sets it up
// before its first use. Null, with error saying why, when the log cannot be
// made.
inline nxtest::LogService *LogServiceOfSize(int64_t count, std::string &error,
                                            const std::function<void(nxtest::LogService &)> &prepare = nullptr)
{
    static std::map<int64_t, std::unique_ptr<nxtest::LogService>> services;
    auto &service = services[count];
    if (!service) {
        auto made = std::make_unique<nxtest::LogService>();
        if (!made->AddLog("nx.log=" + std::to_string(count), error))
            return nullptr;
        if (prepare)
            prepare(*made);
        service = std::move(made);
    }
    return service.get();
}
