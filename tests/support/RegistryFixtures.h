#pragma once

// What the registry's tests and the profile calls' tests share: hive texts,
// deep key paths, and fixtures on a temporary machine. The program that
// includes it links the registry.
#include "platform/base/MachineDirectory.h"
#include "platform/registry/Registry.h"
#include "tests/support/TempMachine.h"

#include <cstddef>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

// A key path of `depth` levels, each named `name`.
inline std::string DeepPath(std::size_t depth, const std::string& name = "k") {
    std::string path;
    for (std::size_t i = 0; i < depth; ++i)
        path += (i ? "\\" : "") + name;
    return path;
}

// A hive that holds one key, with one value.
inline std::string HiveWithKey(const std::string& path) {
    return "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\" + path + "]\r\n\"v\"=\"1\"\r\n";
}

// A fresh machine, its hive written and read through the registry calls.
class RegistryFixture : public ::testing::Test {
protected:
    TempMachine machine;

    static win::HKEY Create(const std::string& path) {
        win::HKEY key;
        EXPECT_EQ(win::RegCreateKey(win::HKEY_CURRENT_USER, path, key), win::ERROR_SUCCESS) << path;
        return key;
    }
    static bool Exists(const std::string& path) {
        win::HKEY key;
        return win::RegOpenKey(win::HKEY_CURRENT_USER, path, key) == win::ERROR_SUCCESS;
    }
    static void WriteHive(const std::string& text) {
        std::ofstream out(platform::HiveFile(), std::ios::binary | std::ios::trunc);
        out << text;
    }
    static std::string Value(const std::string& path, const std::string& name) {
        win::HKEY key;
        std::string value;
        if (win::RegOpenKey(win::HKEY_CURRENT_USER, path, key) != win::ERROR_SUCCESS ||
            win::RegQueryString(key, name, value) != win::ERROR_SUCCESS)
            return "<missing>";
        return value;
    }
    static win::LONG Set(const std::string& path, const std::string& name,
                         const std::string& value) {
        win::HKEY key;
        win::LONG result = win::RegCreateKey(win::HKEY_CURRENT_USER, path, key);
        return result ? result : win::RegSetString(key, name, value);
    }
};
