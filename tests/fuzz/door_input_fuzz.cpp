// What a board and its caller can send a door: any drop file, and any bytes on a telnet socket in
// any reads. The drop file is read or refused with a line from 1 to 11; the telnet filter never
// grows the input, gives the same bytes however the input is cut, and undoes the output's escape.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pc/door/door32_file.h"
#include "pc/terminal/line/telnet.h"

namespace {

void check(bool condition)
{
    if (!condition) std::abort();
}

std::vector<std::uint8_t> filtered(const std::uint8_t* data, std::size_t size, std::size_t cut)
{
    TelnetFilter filter;
    telnet_reset(filter);
    std::vector<std::uint8_t> out(size);
    const std::size_t first = telnet_filter_input(filter, data, cut, out.data());
    check(first <= cut);
    const std::size_t second = telnet_filter_input(filter, data + cut, size - cut, out.data() + first);
    check(second <= size - cut);
    out.resize(first + second);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Door32Info info{};
    Door32Problem problem{};
    if (parse_door32(reinterpret_cast<const char*>(data), size, info, problem)) {
        check(info.comm_type <= 2 && info.handle >= -1 && info.minutes_left <= 999999);
    } else {
        check(problem.line >= 1 && problem.line <= door32_line_count && problem.what != nullptr);
    }

    const std::vector<std::uint8_t> whole = filtered(data, size, size);
    check(filtered(data, size, size / 2) == whole);
    check(filtered(data, size, size > 0 ? 1 : 0) == whole);

    // The door's own bytes (no CR, which telnet pairs with what follows), escaped and filtered
    // again, are themselves: every 0xFF comes back as one.
    std::vector<char> plain;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != '\r') plain.push_back(static_cast<char>(data[i]));
    }
    std::vector<char> escaped(plain.size() * 2 + 1);
    std::copy(plain.begin(), plain.end(), escaped.begin());
    const std::size_t length = telnet_escape_in_place(escaped.data(), plain.size());
    check(length == telnet_escaped_length(plain.data(), plain.size()));
    const std::vector<std::uint8_t> back =
        filtered(reinterpret_cast<const std::uint8_t*>(escaped.data()), length, length / 3);
    check(std::vector<std::uint8_t>(plain.begin(), plain.end()) == back);
    return 0;
}
