// The global options parser: flags, values, verbosity and help letters, the type filter, the device selector and
// the option words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/options.h"

namespace {

// Feeds argument lists to the global options parser and checks the option block, the outcome and
// the error text it leaves. parse_all hands over one argument at a time, all writing to the same
// block, and stops at the first outcome other than Applied; the block then still holds what the
// earlier arguments set. The number of stored option words is a global outside the block, so it is
// reset before each run. Pointers in a result may lead into the arguments of the latest run and
// must be read before the next call.
struct ParseRun {
    cli_option_block block;
    OptionOutcome last;
    std::string err;
};

// Applies the options in order, as the walk does, stopping at the first that ends the run.
ParseRun parse_all(const std::vector<std::string>& args, bool selector_set = false) {
    static std::vector<std::string> keep;  // the block may point into the arguments
    // Assigning here replaces the strings of the previous run, so pointers held in an older block
    // may no longer be valid.
    keep = args;
    // Without this reset a run would go on counting from the words of the one before and could
    // find the slots already full.
    g_option_word_count = 0;
    ParseRun run;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    for (const std::string& a : keep) {
        // last ends up as the outcome of the final argument handed over, so after a failure it
        // describes the one that failed.
        run.last = qrelnvm_parse_option(a.c_str(), run.block, selector_set);
        if (run.last.result != OptionResult::Applied) break;
    }
    // The text is dropped, but the call is needed to end the capture before another run starts
    // one.
    testing::internal::GetCapturedStdout();
    run.err = testing::internal::GetCapturedStderr();
    return run;
}

}  // namespace

TEST(GlobalOptions, AssumeYesInAnyCaseButNotLonger) {
    for (const char* arg : {"--YES", "-Y", "-yes", "-y"}) {
        ParseRun r = parse_all({arg});
        EXPECT_EQ(r.last.result, OptionResult::Applied) << arg;
        EXPECT_EQ(r.block.assume_yes, 1) << arg;
    }
    ParseRun r = parse_all({"-yess"});
    EXPECT_EQ(r.last.result, OptionResult::EndRun);
    EXPECT_EQ(r.last.exit_code, 16);
    // The message leaves out the dashes and shows the word from the letter that was not
    // understood, here the first.
    EXPECT_EQ(r.err, "Option not supported: 'yess', use -h for help.\n");
}

TEST(GlobalOptions, FlagsAndValues) {
    ParseRun r = parse_all({"-total", "-livex", "-tab", "---num", "-debug", "-force", "-continue", "-noverify",
                            "-noidcheck", "-online", "-recovery", "-ext=0x10", "-ord=010", "-attr=65537",
                            "-sort=Lt"});
    // Nothing after a refused option would be applied, so the checks below make sense only if the
    // whole list went through.
    ASSERT_EQ(r.last.result, OptionResult::Applied);
    const cli_option_block& b = r.block;
    EXPECT_EQ(b.totals, 1);
    // A word starting with live is stored without its dash instead of setting a field, and counts
    // as one option word.
    EXPECT_STREQ(b.option_words[0], "livex");
    EXPECT_EQ(g_option_word_count, 1u);
    EXPECT_EQ(b.tab, 1);
    EXPECT_EQ(b.num, 1);
    EXPECT_EQ(b.debug, 1);
    EXPECT_EQ(b.force, 1);
    EXPECT_EQ(b.continue_on_error, 1);
    EXPECT_EQ(b.verify_items, 0);
    EXPECT_EQ(b.no_id_check, 1);
    EXPECT_EQ(b.online, 1);
    EXPECT_EQ(b.recovery, 1);
    EXPECT_EQ(b.ext, 0x10);
    EXPECT_EQ(b.ord, 8);   // leading zero: octal
    // 65537 is 65536 + 1, so the low 16 bits hold 1.
    EXPECT_EQ(b.attr, 1);  // cut to 16 bits
    EXPECT_STREQ(b.sort_keys, "Lt");
    // Without a value the sort keys fall back to toe. This second run comes last because it
    // replaces the arguments that b may point to.
    EXPECT_STREQ(parse_all({"-sort"}).block.sort_keys, "toe");
}

TEST(GlobalOptions, DecimalIsClearedByALaterUnnamedWord) {
    // Order matters: the -v that follows clears the flag, while in the reverse order the flag
    // stays set.
    EXPECT_EQ(parse_all({"-dec", "-v"}).block.decimal, 0);
    EXPECT_EQ(parse_all({"-v", "-dec"}).block.decimal, 1);
}

TEST(GlobalOptions, VerbosityLetters) {
    EXPECT_EQ(parse_all({"-vvv"}).block.verbosity, 3);
    // V takes one away and v adds one, which gives 0.
    EXPECT_EQ(parse_all({"-Vv"}).block.verbosity, 0);
    // The count does not run on from word to word: a running sum would give 0 here, but the
    // expected value is -1.
    EXPECT_EQ(parse_all({"-v", "-V"}).block.verbosity, -1);
    EXPECT_EQ(parse_all({"-vmargin"}).last.result, OptionResult::Applied);
    EXPECT_EQ(parse_all({"---"}).last.result, OptionResult::Applied);
}

TEST(GlobalOptions, HelpLettersEndTheRunWithZeroUnlessAnUnknownLetterComesFirst) {
    // In -vh the v is accepted first and the h then ends the run, still with exit code 0.
    for (const char* arg : {"-help", "-h", "-?", "-vh"}) {
        ParseRun r = parse_all({arg});
        EXPECT_EQ(r.last.result, OptionResult::EndRun) << arg;
        EXPECT_EQ(r.last.exit_code, 0) << arg;
    }
    // Letters are taken from left to right, so the x is refused before the h can ask for help.
    ParseRun r = parse_all({"-xh"});
    EXPECT_EQ(r.last.exit_code, 16);
    EXPECT_EQ(r.err, "Option not supported: 'xh', use -h for help.\n");
}

TEST(GlobalOptions, DirectoryTypeFilter) {
    struct Case {
        std::vector<std::string> args;
        OptionResult result;
        int exit_code;
        int dir_type;
        int ord;
        std::string err;
    };
    // A filter is a number from 1 to 65534, in decimal or hex, or a type name in any case; -all is
    // stored as -1. 0 is what the block holds when no filter was accepted. A second filter ends
    // the run with 30 and the first stays in place, as in -type=5 followed by -all, which leaves
    // 5. A number after a colon goes to ord.
    const std::vector<Case> cases = {
        {{"-type=5"}, OptionResult::Applied, 0, 5, 0, ""},
        {{"-type=0x14"}, OptionResult::Applied, 0, 20, 0, ""},
        {{"-type=65534"}, OptionResult::Applied, 0, 65534, 0, ""},
        {{"-type=mba"}, OptionResult::Applied, 0, 6, 0, ""},
        {{"-type=ALL"}, OptionResult::Applied, 0, -1, 0, ""},
        {{"-all"}, OptionResult::Applied, 0, -1, 0, ""},
        {{"-vpd:2"}, OptionResult::Applied, 0, 5, 2, ""},
        {{"-PKGLOG"}, OptionResult::Applied, 0, 1, 0, ""},
        {{"-type=0"}, OptionResult::EndRun, 13, 0, 0, "!unrecognized directory type: '0'\n"},
        {{"-type=65535"}, OptionResult::EndRun, 13, 0, 0, "!unrecognized directory type: '65535'\n"},
        {{"-type=nosuch"}, OptionResult::EndRun, 13, 0, 0, "!unrecognized directory type: 'nosuch'\n"},
        {{"-type=5", "-all"}, OptionResult::EndRun, 30, 5, 0, "!Only one -type or -all option may be used at a time."},
        {{"-all", "-type=5"}, OptionResult::EndRun, 30, -1, 0, "!Only one -type or -all option may be used at a time."},
        {{"-mba", "-vpd"}, OptionResult::EndRun, 30, 6, 0, "!Only one -type or -all option may be used at a time."},
    };
    for (const Case& c : cases) {
        ParseRun r = parse_all(c.args);
        const std::string label = c.args.back();
        EXPECT_EQ(r.last.result, c.result) << label;
        EXPECT_EQ(r.last.exit_code, c.exit_code) << label;
        EXPECT_EQ(r.block.dir_type, c.dir_type) << label;
        EXPECT_EQ(r.block.ord, c.ord) << label;
        EXPECT_EQ(r.err, c.err) << label;
    }
}

TEST(GlobalOptions, DeviceSelectorIsHandedToTheDispatcher) {
    ParseRun r = parse_all({"--dev=eth1"});
    EXPECT_EQ(r.last.result, OptionResult::DeviceSelector);
    // The value is the part after the equals sign; the parser hands it back through the outcome
    // instead of reporting the option as applied.
    EXPECT_STREQ(r.last.value, "eth1");
}

TEST(GlobalOptions, SaveMacNeedsASelector) {
    ParseRun without = parse_all({"-savemac"});
    EXPECT_EQ(without.last.exit_code, 30);
    EXPECT_EQ(without.err, "device information missing \n");
    // The same word is accepted once the caller says a selector was given, and is then kept as an
    // option word.
    ParseRun with = parse_all({"-savemac"}, true);
    EXPECT_EQ(with.last.result, OptionResult::Applied);
    EXPECT_STREQ(with.block.option_words[0], "savemac");
}

TEST(GlobalOptions, OptionWordsKeepTheFirstFourAndCutLongWords) {
    const std::string long_word = "-live" + std::string(100, 'z');
    // Six words are given and four are kept: the long one, live1, live2 and live3. The other two
    // are dropped without an error, so the outcome is still Applied.
    ParseRun r = parse_all({long_word, "-live1", "-live2", "-live3", "-live4", "-live5"});
    EXPECT_EQ(r.last.result, OptionResult::Applied);
    EXPECT_EQ(g_option_word_count, 4u);
    // The word without its dash has 104 characters and is cut to 29: live and 25 of the z letters.
    EXPECT_EQ(std::string(r.block.option_words[0]), ("live" + std::string(100, 'z')).substr(0, 29));
    EXPECT_STREQ(r.block.option_words[3], "live3");
}

TEST(GlobalOptions, UnknownLetterInAVeryLongWord) {
    const std::string arg = "-" + std::string(10000, 'v') + "x";
    ParseRun r = parse_all({arg});
    EXPECT_EQ(r.last.exit_code, 16);
    // The letters before the refused one have already taken effect, so the count stands although
    // the run ends with an error.
    EXPECT_EQ(r.block.verbosity, 10000);
    // The message begins at the refused letter and so leaves out the 10000 letters before it.
    EXPECT_EQ(r.err, "Option not supported: 'x', use -h for help.\n");
}
