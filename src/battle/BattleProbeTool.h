#pragma once
#include <string>
#include <vector>

namespace hero {

// `hero tool battle-probe --addr HOST:PORT --uid N [--seconds S] [--log]`: connects to a battle
// server as member N, answers its login prompt and heartbeats, and prints every packet it
// receives as one JSON object per line on stdout until S seconds (default 10) have passed or
// the connection ends. Returns 0 once connected, 1 when the server could not be reached, 2 on
// bad arguments. `args` may start with the verb itself.
int RunBattleProbeTool(const std::vector<std::string>& args);

} // namespace hero
