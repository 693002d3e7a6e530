/*
 * Looks up the first word of a tool command in a fixed table and hands the remaining words to the
 * matching function, whose return value is passed back as the status. An empty command or a verb
 * absent from the table prints the table to stderr and gives 2.
 */
#include "app/Tools.h"

#include <cstdio>

#include "battle/BattleProbeTool.h"
#include "protocol/CryptoTool.h"
#include "state/DumpTool.h"

namespace hero {
namespace {

using ToolFn = int (*)(const std::vector<std::string>& args);

struct ToolEntry {
    const char* verb;
    ToolFn run;
    const char* help;
};

// Each layer supplies `int RunXxxTool(const std::vector<std::string>& args)`; add it here.
const ToolEntry TOOLS[] = {
    {"encrypt", &RunEncryptTool, "stdin plain JSON -> stdout protocol body (key from settings)"},
    {"decrypt", &RunDecryptTool, "stdin protocol body -> stdout plain JSON (key from settings)"},
    {"dump", &RunDumpTool, "FILE: print a table cache file or local save as JSON"},
    {"battle-probe", &RunBattleProbeTool, "--addr HOST:PORT --uid N --seconds S: print battle packets as JSON"},
};

void PrintKnown() {
    std::fprintf(stderr, "known tools:");
    bool any = false;
    for (const ToolEntry& t : TOOLS)
        if (t.verb) {
            std::fprintf(stderr, "\n  %-20s %s", t.verb, t.help);
            any = true;
        }
    std::fprintf(stderr, "%s\n", any ? "" : " none");
}

} // namespace

int RunTool(const std::vector<std::string>& args) {
    if (args.empty()) {
        std::fprintf(stderr, "hero: tool needs a verb\n");
        PrintKnown();
        return 2;
    }
    // The scan stops at the first equal verb, so verbs in the table must be unique. The tool gets
    // the words after its verb: {"dump", "x"} reaches RunDumpTool as {"x"}.
    for (const ToolEntry& t : TOOLS)
        if (t.verb && args[0] == t.verb)
            return t.run(std::vector<std::string>(args.begin() + 1, args.end()));
    std::fprintf(stderr, "hero: unknown tool '%s'\n", args[0].c_str());
    PrintKnown();
    return 2;
}

} // namespace hero
