// Prints the names that the file-format pages must document, from the
// tables the programs read by, for file-format-page-test.sh:
//   deck V                    every value of the deck's table, in deck order
//   settings aquifer z-domain every key the settings reader accepts, by table
#include <cstdio>
#include <string>

#include "driver/deck-values.h"
#include "driver/job-settings.h"

int main() {
  for (const kolvex::DeckValue &value : kolvex::kDeckValues)
    std::printf("deck %s\n", std::string{value.name}.c_str());
  for (const kolvex::SettingsTableKeys &table : kolvex::settingsFileTables()) {
    for (const std::string_view key : table.keys)
      std::printf("settings %s %s\n", std::string{table.table}.c_str(), std::string{key}.c_str());
  }
  return 0;
}
