#pragma once
// A small store of text values by key, kept in one file of the user's config folder
// ($XDG_CONFIG_HOME/Quillmark/keyvalues.txt): what the desktop registry holds on other systems.
// Every call reads the file afresh and every change rewrites it whole (atomically), so values
// survive a restart and two running programs never see half a file.

#include <optional>
#include <string>

namespace NX2::os {

// The store's file; empty when there is no config folder.
std::string keyValueStorePath();

std::optional<std::string> readStoredValue(const std::string& key);
// False when the folder or the file cannot be written.
bool writeStoredValue(const std::string& key, const std::string& value);

} // namespace NX2::os
