#pragma once
#include <optional>
#include <string>
#include <vector>

namespace hero {

// `hero tool dump FILE`: prints a table cache file (known by its file name, e.g. "EquipDB.dat")
// or a local save ("LocalData_<memberUID>.dat") as JSON on stdout. A file it cannot read or
// recognise is a message on stderr and status 1. `args` are the words after "tool" ("dump"
// first is optional).
int RunDumpTool(const std::vector<std::string>& args);

// The JSON text the tool prints for a file, or nullopt with the reason.
std::optional<std::string> DumpFileToJson(const std::string& path, std::string* error);

} // namespace hero
