#pragma once
#include <string>
#include <vector>

namespace hero {

// `hero tool <verb> args...`: developer tools of the other layers, dispatched by verb.
// Returns the process exit status; an unknown verb prints the known ones and returns 2.
int RunTool(const std::vector<std::string>& args);

} // namespace hero
