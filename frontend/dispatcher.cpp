#include "frontend/dispatcher.h"

#include <cstdio>
#include <cstring>

#include "device/device_record.h"
#include "frontend/command_check.h"
#include "frontend/command_table.h"
#include "frontend/dispatch_run.h"
#include "frontend/early_work.h"
#include "frontend/exit_codes.h"
#include "frontend/help.h"
#include "frontend/writer_lock.h"

namespace {

const char* const kNoCommand = "No command specified, use \"qrelnvm -h\" for help.\n";

// Copies the command line into the argument table. A line that does not fit the table, or an argument longer
// than its slot, is refused rather than acted on in a cut form.
bool copy_arguments(dispatch_run& run, int argc, char** argv) {
    if (argc > QRELNVM_MAX_ARGS) {
        std::fprintf(stderr, "!Too many arguments: %d (at most %d)\n", argc - 1, QRELNVM_MAX_ARGS - 1);
        return false;
    }
    for (int i = 0; i < argc; ++i) {
        const char* arg = argv[i] != nullptr ? argv[i] : "";
        if (i > 0 && std::strlen(arg) > QRELNVM_ARG_SIZE - 1) {
            std::fprintf(stderr, "!Argument too long (at most %d characters): '%.40s...'\n", QRELNVM_ARG_SIZE - 1,
                         arg);
            return false;
        }
        std::snprintf(run.args[i], QRELNVM_ARG_SIZE, "%s", arg);
    }
    run.argc = argc;
    return true;
}

// Puts "-dev=<name>" in slot 1, moving every argument from slot 1 on one slot up.
void insert_device_argument(dispatch_run& run) {
    for (int i = run.argc; i > 1; --i) std::memcpy(run.args[i], run.args[i - 1], QRELNVM_ARG_SIZE);
    std::snprintf(run.args[1], QRELNVM_ARG_SIZE, "-dev=%s", run.selector.c_str());
    ++run.argc;
}

bool slot_is_help(const dispatch_run& run, int slot) {
    return run.argc >= slot + 1 && std::strcmp(run.args[slot], "-h") == 0;
}

enum class WordOutcome { Continue, EndRun };

// The command word: refusal, lookup, command help, adapter defaulting, the argument check and the early work.
// `slot` is the word's slot; it moves when "-dev=" is inserted in front of it.
WordOutcome handle_command_word(dispatch_run& run, int& slot, int32_t& exit_code) {
    const char* text = run.args[slot];
    const char* eq = std::strchr(text, '=');
    const size_t word_length = eq != nullptr ? static_cast<size_t>(eq - text) : std::strlen(text);
    char word[QRELNVM_ARG_SIZE] = {};
    std::memcpy(word, text, word_length);
    if (is_refused_command(word)) {
        std::printf(" %s command not supported on this platform\n", word);
        exit_code = EXIT_REFUSED_ON_PLATFORM;
        return WordOutcome::EndRun;
    }
    if (std::strlen(text) > QRELNVM_COMMAND_WORD_SIZE - 1) {
        std::fprintf(stderr, "!Command argument too long (at most %d characters): '%.40s...'\n",
                     static_cast<int>(QRELNVM_COMMAND_WORD_SIZE - 1), text);
        exit_code = EXIT_FAILURE_GENERIC;
        return WordOutcome::EndRun;
    }
    std::snprintf(run.command_word, sizeof run.command_word, "%s", text);
    run.command_has_argument = eq != nullptr;
    char* argument = std::strchr(run.command_word, '=');
    if (argument != nullptr) *argument++ = '\0';
    run.command_index = command_lookup(run.command_word);
    if (run.command_index < 0) {
        std::fprintf(stderr, "Command not supported: '%s', use -h for help.\n", run.command_word);
        exit_code = EXIT_UNKNOWN_COMMAND;
        return WordOutcome::EndRun;
    }
    if (slot_is_help(run, 2) || slot_is_help(run, 3)) {
        qrelnvm_print_help(run.command_index);
        exit_code = EXIT_OK;
        return WordOutcome::EndRun;
    }
    if (command_needs_adapter(run.command_index) && !run.selector_set) {
        if (adapter_table.count > 1) {
            std::fputs("Please provide \"-dev=\" option.\n", stderr);
            exit_code = EXIT_FAILURE_GENERIC;
            return WordOutcome::EndRun;
        }
        if (run.argc >= QRELNVM_MAX_ARGS) {
            std::fprintf(stderr, "!Too many arguments to add \"-dev=\": %d (at most %d)\n", run.argc - 1,
                         QRELNVM_MAX_ARGS - 2);
            exit_code = EXIT_FAILURE_GENERIC;
            return WordOutcome::EndRun;
        }
        run.selector = g_device_count > 0 ? g_device_records[0].adapter_name : "";
        run.selector_set = true;
        insert_device_argument(run);
        ++slot;
    }
    if (qrelnvm_check_command_syntax(run.command_index, run.argc, run.args, run.block) != 0) {
        exit_code = EXIT_FAILURE_GENERIC;
        return WordOutcome::EndRun;
    }
    if (argument != nullptr) run.block.command_argument = argument;
    // A command that writes an adapter holds the writer lock from here, before its early work writes anything.
    exit_code = qrelnvm_take_writer_lock(run.command_index, argument, qrelnvm_command_words(run));
    if (exit_code != 0) return WordOutcome::EndRun;
    return qrelnvm_early_work(run, exit_code) ? WordOutcome::Continue : WordOutcome::EndRun;
}

}  // namespace

int32_t cliHelper(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    qrelnvm_register_event_source();
    static dispatch_run run;  // the argument table is large; the block points into it for the whole run
    run = dispatch_run{};
    g_option_word_count = 0;
    if (!copy_arguments(run, argc, argv)) return EXIT_FAILURE_GENERIC;
    if (run.argc <= 1) {
        std::fputs(kNoCommand, stdout);
        return EXIT_MISSING_ARGUMENT;
    }
    for (int slot = 1; slot < run.argc; ++slot) {
        const char* arg = run.args[slot];
        if (arg[0] == '-') {
            const OptionOutcome outcome = qrelnvm_parse_option(arg, run.block, run.selector_set);
            if (outcome.result == OptionResult::EndRun) return outcome.exit_code;
            if (outcome.result == OptionResult::DeviceSelector) {
                const int32_t status = qrelnvm_resolve_device_selector(run, outcome.value);
                if (status != 0 || run.block.device_list_mode) return status;
            }
            continue;
        }
        if (run.command_index < 0) {
            int32_t exit_code = 0;
            if (handle_command_word(run, slot, exit_code) == WordOutcome::EndRun) return exit_code;
            continue;
        }
        // The words after saveoptions name the script it writes, not packages to read.
        qrelnvm_add_package_file(run.files, arg, run.command_index == CMD_SAVEOPTIONS);
    }
    if (run.command_index < 0) {
        std::fputs(kNoCommand, stdout);
        return EXIT_MISSING_ARGUMENT;
    }
    return qrelnvm_dispatch_command(run);
}
