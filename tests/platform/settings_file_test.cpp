/*
 * Writes a settings file by hand and reads it through the settings store, then writes through the
 * store and reads the file, each test in the fixture's own folder.
 */
#include <gtest/gtest.h>

#include "platform/settings_store.h"
#include "platform/temporary_settings.h"

namespace rizid {
namespace {

using SettingsFile = TemporarySettings;
constexpr char kKey[] = "Maker\\Product";

TEST_F(SettingsFile, AValueOfTheWrongTypeOrTooLongIsAbsent) {
  write("Maker/Product",
        "A Number = 12\r\nText=\"a = b\"\nDigits = \"1\"\nLong = \"123456\"\n"
        "Huge = 4294967296\nMixed = 1x\nOpen = \"\n");
  EXPECT_EQ(settings_read_number(kKey, "A Number"), 12u);
  for (const char* name : {"Digits", "Huge", "Mixed", "Number"}) {
    EXPECT_FALSE(settings_read_number(kKey, name)) << name;
  }
  // Room for five characters and the terminator: "a = b" just fits, while the six of Long do not.
  char text[6];
  ASSERT_TRUE(settings_read_string(kKey, "Text", text));
  EXPECT_STREQ(text, "a = b");
  for (const char* name : {"A Number", "Long", "Open", "Missing"}) {
    EXPECT_FALSE(settings_read_string(kKey, name, text)) << name;
  }
}

TEST_F(SettingsFile, WritingCreatesTheKeyAndKeepsOtherValues) {
  settings_write_number(kKey, "First", 1);
  settings_write_number(kKey, "Second", 2);
  settings_write_number(kKey, "First", 3);
  // Rewriting First moves it behind Second, and one line per name remains.
  EXPECT_EQ(read("Maker/Product"), "Second = 2\nFirst = 3\n");
}

}  // namespace
}  // namespace rizid
