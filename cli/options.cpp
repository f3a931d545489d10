#include "options.h"

#include <getopt.h>
#include <langinfo.h>
#include <locale.h>
#include <stdio.h>
#include <string.h>

#include "printable.h"

namespace {

const char HELP[] =
    "usage: icvconv [-f FROM] [-t TO] [OPTION]... [FILE]...\n"
    "       icvconv --in-place [-f FROM] [-t TO] [OPTION]... FILE...\n"
    "       icvconv --detect [FILE]...\n"
    "       icvconv -l\n"
    "Converts each FILE (standard input when none, or for '-') from FROM to TO.\n"
    "Without -f or -t, the locale's encoding.  Names are matched without regard\n"
    "to case, through the aliases -l lists; TO may end in //IGNORE (as -c) or\n"
    "//TRANSLIT (as --nonid=translit), FROM in //COMPOSE (as --compose).\n"
    "\n"
    "  -f, --from-code=NAME    encoding of the input; auto detects it, and stops\n"
    "                          when the answer is not sure\n"
    "  -t, --to-code=NAME      encoding of the output\n"
    "  -o, --output=FILE       write to FILE as '> FILE' would, but a failed run\n"
    "                          leaves FILE as it was\n"
    "      --in-place          replace each FILE by its conversion, as -o FILE\n"
    "                          would; a FILE that fails stays as it was and the\n"
    "                          run goes on with the next\n"
    "  -c                      drop illegal input and characters TO lacks\n"
    "      --illegal=POLICY    what to do with illegal input: fail (the default),\n"
    "                          drop, subst (write \"?\"), replace (U+FFFD where TO\n"
    "                          has it, else \"?\"), hex (write IL--XX per byte)\n"
    "      --nonid=POLICY      what to do with characters TO cannot represent:\n"
    "                          subst (write \"?\", the default), drop, hex (write\n"
    "                          NI--XX per byte), translit (transliterate)\n"
    "      --compose           read the eight-byte form of a Hangul syllable (the\n"
    "                          filler and three jamo) as the syllable, as\n"
    "                          FROM//COMPOSE does (EUC-KR, CP949, ISO-2022-KR)\n"
    "      --unhex             turn IL--XX escapes in the input back into raw bytes\n"
    "      --unhex-nonid       turn NI--XX escapes in the input back into raw bytes\n"
    "      --check             convert nothing; list every illegal or incomplete\n"
    "                          sequence and every character TO lacks, with its\n"
    "                          position\n"
    "      --detect            convert nothing; tell which encoding each FILE is in\n"
    "                          (standard input when none), with \"(guess; ...)\"\n"
    "                          after the name when not sure\n"
    "  -s, --silent            no summary of illegal input or characters TO lacks\n"
    "      --verbose           name each file as it starts\n"
    "      --progress          show a progress bar on standard error\n"
    "      --no-progress       never show one\n"
    "  -l, --list              list the conversions with the names of each encoding\n"
    "      --module-dir=DIR    find modules in DIR\n"
    "  -h, -?, --help          this text\n"
    "  -V, --version           the version\n"
    "\n"
    "Modules are found in --module-dir, else in $ICV_MODULE_PATH (or the older\n"
    "$ICVCONV_MODULE_PATH), else in lib/iconv beside the library.  Exit status:\n"
    "0 when all input was clean, 1 when illegal or incomplete input or a\n"
    "character TO lacks was met (whatever the policy), 2 for usage errors, an\n"
    "unknown conversion and I/O errors.\n";

template <class Policy, size_t N>
bool set_policy(const char *option, const char *value, const char *const (&names)[N],
                Policy &slot) {
    for (size_t i = 0; i < N; ++i) {
        if (strcmp(value, names[i]) == 0) {
            slot = static_cast<Policy>(i);
            return true;
        }
    }
    std::string all;
    for (size_t i = 0; i < N; ++i)
        all += std::string(i == 0 ? "" : i + 1 == N ? " or " : ", ") + names[i];
    fprintf(stderr, "icvconv: --%s takes %s, not '%s'\n", option, all.c_str(),
            printable(value).c_str());
    return false;
}

// In the order of the enumerations.
const char *const ILLEGAL_NAMES[] = {"fail", "drop", "subst", "hex", "replace"};
const char *const NONID_NAMES[] = {"subst", "drop", "hex", "translit"};

enum long_only {
    OPT_ILLEGAL = 256,
    OPT_NONID,
    OPT_UNHEX,
    OPT_UNHEX_NONID,
    OPT_CHECK,
    OPT_DETECT,
    OPT_VERBOSE,
    OPT_PROGRESS,
    OPT_NO_PROGRESS,
    OPT_MODULE_DIR,
    OPT_IN_PLACE,
    OPT_COMPOSE,
};

const struct option LONG_OPTIONS[] = {
    {"from-code", required_argument, nullptr, 'f'},
    {"to-code", required_argument, nullptr, 't'},
    {"output", required_argument, nullptr, 'o'},
    {"in-place", no_argument, nullptr, OPT_IN_PLACE},
    {"illegal", required_argument, nullptr, OPT_ILLEGAL},
    {"nonid", required_argument, nullptr, OPT_NONID},
    {"compose", no_argument, nullptr, OPT_COMPOSE},
    {"unhex", no_argument, nullptr, OPT_UNHEX},
    {"unhex-nonid", no_argument, nullptr, OPT_UNHEX_NONID},
    {"check", no_argument, nullptr, OPT_CHECK},
    {"detect", no_argument, nullptr, OPT_DETECT},
    {"silent", no_argument, nullptr, 's'},
    {"verbose", no_argument, nullptr, OPT_VERBOSE},
    {"progress", no_argument, nullptr, OPT_PROGRESS},
    {"no-progress", no_argument, nullptr, OPT_NO_PROGRESS},
    {"list", no_argument, nullptr, 'l'},
    {"module-dir", required_argument, nullptr, OPT_MODULE_DIR},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

std::string locale_encoding() {
    // A C program starts in the "C" locale, so without this call nl_langinfo would not report the
    // user's encoding. Only LC_CTYPE is set; number formatting stays as it was.
    setlocale(LC_CTYPE, "");
    const char *codeset = nl_langinfo(CODESET);
    return codeset && *codeset ? codeset : "ASCII";
}

// The long option an argument names, for messages: "--name" without a value.
std::string long_name(const char *arg) {
    const char *eq = strchr(arg, '=');
    return std::string(arg, eq ? (size_t)(eq - arg) : strlen(arg));
}

// How many long options begin with what the argument names.
int prefix_matches(const std::string &name) {
    // The name must start with "--", which is skipped before comparing. For "--un" the count is 2:
    // unhex and unhex-nonid.
    int n = 0;
    for (const struct option *o = LONG_OPTIONS; o->name; ++o)
        n += strncmp(o->name, name.c_str() + 2, name.size() - 2) == 0;
    return n;
}

} // namespace

parse_result parse_options(int argc, char **argv, options &opt) {
    opterr = 0; // the messages below say it our way
    optind = 1;
    bool c_given = false;
    for (;;) {
        int c = getopt_long(argc, argv, ":f:t:o:cslhV", LONG_OPTIONS, nullptr);
        if (c == -1)
            break;
        switch (c) {
        case 'f':
            opt.from = optarg;
            break;
        case 't':
            opt.to = optarg;
            break;
        case 'o':
            opt.output = optarg;
            break;
        case 'c':
            opt.illegal = illegal_policy::drop;
            opt.illegal_chosen = true;
            c_given = true;
            break;
        case OPT_ILLEGAL:
            if (!set_policy("illegal", optarg, ILLEGAL_NAMES, opt.illegal))
                return parse_result::usage_error;
            opt.illegal_chosen = true;
            break;
        case OPT_NONID:
            if (!set_policy("nonid", optarg, NONID_NAMES, opt.nonid))
                return parse_result::usage_error;
            opt.nonid_chosen = true;
            break;
        case OPT_COMPOSE:
            opt.compose = true;
            break;
        case OPT_UNHEX:
            opt.unhex = true;
            break;
        case OPT_UNHEX_NONID:
            opt.unhex_nonid = true;
            break;
        case OPT_CHECK:
            opt.check = true;
            break;
        case OPT_DETECT:
            opt.detect = true;
            break;
        case OPT_IN_PLACE:
            opt.in_place = true;
            break;
        case 's':
            opt.silent = true;
            break;
        case OPT_VERBOSE:
            opt.verbose = true;
            break;
        case OPT_PROGRESS:
            opt.progress = options::progress_on;
            break;
        case OPT_NO_PROGRESS:
            opt.progress = options::progress_off;
            break;
        case 'l':
            opt.list = true;
            break;
        case OPT_MODULE_DIR:
            opt.module_dir = optarg;
            break;
        case 'h':
            fputs(HELP, stdout);
            return parse_result::exit_ok;
        case 'V':
            printf("icvconv %s\n", ICVCONV_VERSION);
            return parse_result::exit_ok;
        case ':': {
            const char *arg = argv[optind - 1];
            std::string name = strncmp(arg, "--", 2) == 0 ? long_name(arg)
                                                           : std::string("-") + (char)optopt;
            fprintf(stderr, "icvconv: option %s needs a value\n", printable(name).c_str());
            return parse_result::usage_error;
        }
        default: {
            // -? is the help, as in the C library's iconv: getopt_long takes
            // it for an unknown option, whose character it keeps.
            if (optopt == '?') {
                fputs(HELP, stdout);
                return parse_result::exit_ok;
            }
            const char *arg = argv[optind - 1];
            if (optopt != 0 && strncmp(arg, "--", 2) == 0) {
                fprintf(stderr, "icvconv: option %s takes no value\n",
                        printable(long_name(arg)).c_str());
            } else if (optopt != 0) {
                fprintf(stderr, "icvconv: unknown option -%s\n",
                        printable(std::string(1, (char)optopt)).c_str());
            } else {
                std::string name = long_name(arg);
                fprintf(stderr, "icvconv: %s option %s\n",
                        prefix_matches(name) > 1 ? "ambiguous" : "unknown",
                        printable(name).c_str());
            }
            return parse_result::usage_error;
        }
        }
    }
    // Options may stand after the files, as with the C library's iconv.
    for (int i = optind; i < argc; ++i)
        opt.inputs.push_back(argv[i]);
    // -c drops both kinds, as the C library's iconv does.
    if (c_given && !opt.nonid_chosen) {
        opt.nonid = nonid_policy::drop;
        opt.nonid_chosen = true;
    }
    if (opt.list)
        return parse_result::run;
    if (opt.in_place) {
        const char *clash = opt.detect ? "--detect" : opt.check ? "--check"
                            : !opt.output.empty() ? "-o" : nullptr;
        if (clash) {
            fprintf(stderr, "icvconv: --in-place writes each FILE itself, so %s makes no sense "
                            "with it\n", clash);
            return parse_result::usage_error;
        }
        bool from_stdin = opt.inputs.empty();
        for (const std::string &name : opt.inputs)
            from_stdin = from_stdin || name == "-";
        if (from_stdin) {
            fputs("icvconv: --in-place needs files, not standard input\n", stderr);
            return parse_result::usage_error;
        }
    }
    if (opt.detect) {
        if (opt.inputs.empty())
            opt.inputs.push_back("-");
        return parse_result::run;
    }
    if (opt.from.empty())
        opt.from = locale_encoding();
    // Every conversion of the input, those that find positions included,
    // then reads it so.
    if (opt.compose)
        opt.from += opt.from.find('/') == std::string::npos ? "//COMPOSE" : ",COMPOSE";
    if (opt.to.empty())
        opt.to = locale_encoding();
    if (opt.check && !opt.output.empty()) {
        fputs("icvconv: --check converts nothing, so -o makes no sense with it\n", stderr);
        return parse_result::usage_error;
    }
    if (opt.inputs.empty())
        opt.inputs.push_back("-");
    return parse_result::run;
}
