#include "support/terminal_output.h"

namespace {

bool is_control(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

}  // namespace

std::vector<TerminalPiece> split_terminal_output(std::string_view output)
{
    std::vector<TerminalPiece> pieces;
    std::size_t at = 0;
    while (at < output.size()) {
        const std::size_t start = at;
        const auto byte = static_cast<unsigned char>(output[at]);
        if (!is_control(byte)) {
            while (at < output.size() && !is_control(static_cast<unsigned char>(output[at]))) ++at;
            pieces.push_back(
                {TerminalPiece::Kind::text, std::string(output.substr(start, at - start)), "", '\0'});
            continue;
        }
        if (byte == 0x1B && at + 1 < output.size() && output[at + 1] == '[') {
            at += 2;
            while (at < output.size() && output[at] >= 0x20 && output[at] <= 0x3F) ++at;
            if (at < output.size() && output[at] >= 0x40 && output[at] <= 0x7E) {
                const char final_byte = output[at++];
                pieces.push_back({TerminalPiece::Kind::csi, std::string(output.substr(start, at - start)),
                                  std::string(output.substr(start + 2, at - start - 3)), final_byte});
                continue;
            }
            at = start + 1;
            pieces.push_back({TerminalPiece::Kind::control, "\x1b", "", '\0'});
            continue;
        }
        if (byte == 0x1B && at + 1 < output.size() && output[at + 1] >= 0x20 && output[at + 1] <= 0x7E) {
            at += 2;
            pieces.push_back(
                {TerminalPiece::Kind::escape, std::string(output.substr(start, 2)), "", output[start + 1]});
            continue;
        }
        ++at;
        pieces.push_back({TerminalPiece::Kind::control, std::string(1, static_cast<char>(byte)), "", '\0'});
    }
    return pieces;
}

std::vector<std::string> csi_sequences(std::string_view output)
{
    std::vector<std::string> sequences;
    for (const TerminalPiece& piece : split_terminal_output(output)) {
        if (piece.kind == TerminalPiece::Kind::csi) sequences.push_back(piece.parameters + piece.final);
    }
    return sequences;
}

std::string text_of(std::string_view output)
{
    std::string text;
    for (const TerminalPiece& piece : split_terminal_output(output)) {
        if (piece.kind == TerminalPiece::Kind::text) text += piece.bytes;
    }
    return text;
}
