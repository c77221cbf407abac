#pragma once
// The bound on each of gdb's answers that LUMIVEX_ANSWER_BOUND sets, read alike by both
// programs that debug.

#include <charconv>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Programs {

// The environment's bound, nothing when it sets none; std::invalid_argument with the
// message to show when it is not a number of milliseconds from 1 to 3600000.
inline std::optional<std::chrono::milliseconds> AnswerBoundFromEnvironment(const char* Bound) {
    if (Bound == nullptr)
        return std::nullopt;
    std::string_view S = Bound;
    long long Ms = 0;
    auto [End, Ec] = std::from_chars(S.data(), S.data() + S.size(), Ms);
    if (S.empty() || Ec != std::errc() || End != S.data() + S.size() || Ms < 1 || Ms > 3'600'000)
        throw std::invalid_argument(
            "LUMIVEX_ANSWER_BOUND must be a number of milliseconds from 1 to 3600000, got '" +
            std::string(S) + "'");
    return std::chrono::milliseconds(Ms);
}

} // namespace Programs
