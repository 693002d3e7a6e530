// The account hero-server keeps for a device, read straight from its store folder (the server
// idle or stopped), as the end-to-end tests check what a run left behind.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "server/store/AccountStore.h"

namespace hero::test {

// The stored account of the guest that logged in from `device`; empty when there is none. A store
// that does not open fails the test.
inline std::optional<heroserver::Account> StoredAccount(const std::string& storeDir, const std::string& device) {
    heroserver::AccountStore store;
    std::string error;
    EXPECT_TRUE(store.Open(storeDir, &error)) << error;
    std::optional<heroserver::Account> out;
    if (auto uid = store.FindByAccount(0, device))
        out = store.Load(*uid);
    store.Close();
    return out;
}

} // namespace hero::test
