/*
 * A test fixture that creates a fresh folder, directs XDG_CONFIG_HOME to it and deletes it
 * afterwards; tests write and read files there by relative path.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace rizid {

// Points the text-file settings store at a folder of its own.
class TemporarySettings : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "rizid-settings-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real folder name from here on.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
    setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  void write(const std::string& file, const std::string& text) const {
    std::filesystem::create_directories((folder / file).parent_path());
    // The temporary stream closes at the end of the statement, before write returns.
    std::ofstream(folder / file) << text;
  }

  std::string read(const std::string& file) const {
    std::ostringstream text;
    text << std::ifstream(folder / file).rdbuf();
    return text.str();
  }

  std::filesystem::path folder;
};

}  // namespace rizid
