// zyke_link_trial: the program's screen changes timed on a far terminal, as a remote applicant
// sees them, for trials by hand and by script (tests/remote/ssh_link_trial.sh).
//
//   zyke_link_trial [--rate BYTES_PER_SECOND] [--delay MS] [--silent] [--terminal KIND]
//                   [--reference ZYKEAPP] [--label TEXT] [--link-rate BYTES_PER_SECOND]
//                   [--link-delay MS] -- COMMAND [ARGUMENT...]
//
// COMMAND runs on a pseudo-terminal of 80x50 (TERM=xterm-256color, COLORTERM=truecolor,
// LANG=C.UTF-8): zykeapp itself, or a client that runs it, such as `ssh -tt host zykeapp`. A relay
// reads its output at once and hands it to a libvterm terminal at the rate (0: as it comes), each
// byte --delay ms later, the answers and keys as late the other way; --silent makes a terminal that never
// answers; --terminal makes it play a kind of terminal (support/terminal_kinds.h: xterm, Konsole, PuTTY,
// "CTerm 1.316", "CTerm 1.326", urxvt, tmux, silent), with its own palette and answers. With --reference, a
// local run of that zykeapp gives the screens that the far terminal must end up showing, cell by cell. It
// types a whole application, prints each change of screen as key -> settled over 64/70 s and over the link's
// limit (64/70 s, a round trip and the next screen's bytes at the rate: of this relay, or of the one in front
// of COMMAND that --link-rate and --link-delay describe), the bytes that crossed, and whether the screen came
// out exact; the exit status is 0 when every step came and every screen was exact.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/fade_trial.h"
#include "support/pty_session.h"
#include "support/terminal_kinds.h"

namespace {

struct Link {
    double rate = 0;      // bytes a second; 0: no limit
    double delay_ms = 0;  // each way
};

void print_change(const char* name, const ScreenChange& change, const ScreenChange* reference,
                  const Link& link, bool& all_exact)
{
    std::string exact = "not compared";
    if (reference != nullptr) {
        const std::string difference = first_difference(change.cells, reference->cells);
        exact = difference.empty() ? "exact" : "NOT EXACT: " + difference;
        all_exact = all_exact && difference.empty();
    }
    const double limit = fade_seconds + 2 * link.delay_ms / 1000.0 +
                         (link.rate != 0 ? static_cast<double>(change.screen_bytes) / link.rate : 0.0);
    std::printf(
        "  %-15s %6.3fx  %5.3f of the limit  (key -> settled %.3f s), %zu bytes reached the terminal "
        "(the screen %zu), %d of 63 fade levels seen; %s\n",
        name, change.seconds / fade_seconds, change.seconds / limit, change.seconds, change.bytes,
        change.screen_bytes, change.frames_seen, exact.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    LinkOptions options;
    Link link;
    bool link_given = false;
    std::string reference_program, label = "link";
    int i = 1;
    for (; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--") {
            ++i;
            break;
        }
        if (option == "--silent") {
            options.answers = false;
        } else if (option == "--terminal" && i + 1 < argc) {
            const TerminalKind* kind = terminal_kinds::named(argv[++i]);
            if (kind == nullptr) {
                std::fprintf(stderr, "zyke_link_trial: no terminal kind named %s\n", argv[i]);
                return 2;
            }
            options.terminal = *kind;
        } else if (option == "--rate" && i + 1 < argc) {
            options.rate = static_cast<std::size_t>(std::atol(argv[++i]));
        } else if (option == "--delay" && i + 1 < argc) {
            options.delay_ms = std::atoi(argv[++i]);
        } else if (option == "--link-rate" && i + 1 < argc) {
            link.rate = std::atof(argv[++i]);
            link_given = true;
        } else if (option == "--link-delay" && i + 1 < argc) {
            link.delay_ms = std::atof(argv[++i]);
            link_given = true;
        } else if (option == "--reference" && i + 1 < argc) {
            reference_program = argv[++i];
        } else if (option == "--label" && i + 1 < argc) {
            label = argv[++i];
        } else {
            i = argc;
        }
    }
    for (; i < argc; ++i) options.command.push_back(argv[i]);
    if (options.command.empty()) {
        std::fprintf(stderr,
                     "usage: zyke_link_trial [--rate BYTES_PER_SECOND] [--delay MS] [--silent] "
                     "[--terminal KIND] [--reference ZYKEAPP] [--label TEXT] [--link-rate BYTES_PER_SECOND] "
                     "[--link-delay MS] -- COMMAND [ARGUMENT...]\n");
        return 2;
    }
    TemporaryDirectory directory;
    options.working_directory = directory.path();
    options.standard_error_file = directory.path() + "/standard-error";

    FadeTrial reference;
    if (!reference_program.empty()) {
        LinkOptions local = options;
        local.command = {reference_program};
        local.rate = 0;
        local.delay_ms = 0;
        local.answers = true;
        local.terminal.reset();  // the PC's own colours, as libvterm shows 24-bit colour
        reference = run_fade_trial(local);
        if (!reference.error.empty()) {
            std::fprintf(stderr, "zyke_link_trial: the local reference run: %s\n", reference.error.c_str());
            return 1;
        }
    }
    const FadeTrial trial = run_fade_trial(options);
    std::printf(
        "%s%s%s%s%s:\n", label.c_str(),
        options.rate != 0 ? (", relay at " + std::to_string(options.rate) + " B/s").c_str() : "",
        options.delay_ms != 0 ? (", " + std::to_string(options.delay_ms) + " ms each way").c_str() : "",
        options.answers ? "" : ", terminal never answers",
        options.terminal ? (", terminal plays " + std::string(options.terminal->name)).c_str() : "");
    if (!trial.error.empty()) {
        std::printf("  FAILED: %s\n", trial.error.c_str());
        const std::string errors = [&] {
            std::string text;
            if (FILE* file = std::fopen(options.standard_error_file.c_str(), "r")) {
                char buffer[4096];
                std::size_t got;
                while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
                std::fclose(file);
            }
            return text;
        }();
        std::printf("  standard error of the command: %s\n", errors.c_str());
        return 1;
    }
    if (!link_given) {
        link.rate = static_cast<double>(options.rate);
        link.delay_ms = options.delay_ms;
    }
    bool all_exact = true;
    const bool compared = !reference_program.empty();
    print_change("intro -> form", trial.intro_to_form, compared ? &reference.intro_to_form : nullptr, link,
                 all_exact);
    print_change("form -> upload", trial.form_to_upload, compared ? &reference.form_to_upload : nullptr, link,
                 all_exact);
    std::printf("  the terminal answered %zu bytes; the run ended with %s\n", trial.answer_bytes,
                describe(trial.end).c_str());
    bool given_back = true;
    if (options.terminal) {
        given_back = trial.colours_left.empty();
        std::printf("  after the end: %s\n", given_back ? "the terminal's own colours"
                                                        : ("NOT GIVEN BACK: " + trial.colours_left).c_str());
        const BreakTrial broken = run_break_in_fade(options);
        const bool break_given_back = broken.error.empty() && broken.colours_left.empty();
        std::printf("  after a break inside the intro's fade: %s (%s)\n",
                    !broken.error.empty() ? ("FAILED: " + broken.error).c_str()
                    : break_given_back    ? "the terminal's own colours"
                                          : ("NOT GIVEN BACK: " + broken.colours_left).c_str(),
                    describe(broken.end).c_str());
        given_back = given_back && break_given_back;
    }
    return all_exact && given_back ? 0 : 1;
}
