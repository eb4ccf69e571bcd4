#include "pc/terminal/probe/cterm.h"

bool cterm_status_row_shown(std::uint16_t rows)
{
    return rows == 24 || rows == 49;
}

bool answer_names_cterm(const TerminalAnswer& answer)
{
    static constexpr std::uint32_t cterm[] = {'C', 'T', 'e', 'r', 'm'};
    if (answer.kind != TerminalAnswerKind::device_attributes || answer.prefix != '=') return false;
    if (answer.parameter_count < sizeof cterm / sizeof cterm[0]) return false;
    for (std::size_t i = 0; i < sizeof cterm / sizeof cterm[0]; ++i) {
        if (answer.parameters[i] != cterm[i]) return false;
    }
    return true;
}
