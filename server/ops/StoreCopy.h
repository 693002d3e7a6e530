#pragma once
#include <string>

namespace heroserver {

// Operator copies of the account store. A backup is taken through SQLite's online backup from
// a connection of its own, so it is one consistent state even while a server writes; a restore
// checks the copy first and is refused while a server holds the data folder.
bool BackupStore(const std::string& dataDir, const std::string& file, std::string* error);
bool RestoreStore(const std::string& file, const std::string& dataDir, std::string* error);

// Held by a serving hero-server for as long as it runs on `dataDir`; a restore (or a second
// server) cannot take it meanwhile. Returns the descriptor, or -1 when another process holds it.
int LockDataFolder(const std::string& dataDir, std::string* error);
void UnlockDataFolder(int fd);

} // namespace heroserver
