#pragma once

#include <string>
#include <string_view>

#include "core/settings/settings.h"

namespace cw {

class UserStore;

// Where the options live in the per-user store.
inline constexpr char kSettingsKeyPath[] = "Software\\Cartwhittler3";
inline constexpr char kSettingsValueName[] = "Settings";

// The options as stored: one small document, every line ending in CR LF.
std::string SettingsText(const CartwhittlerSettings& settings);

// The options read from a stored document. Whatever is missing takes its default; a Boolean
// holding anything but "1" is false; a FolderMode other than 1 or 2 becomes 1.
CartwhittlerSettings SettingsFromText(std::string_view text);

struct LoadedSettings {
  CartwhittlerSettings settings;  // the stored options, or the defaults
  // Set when the store failed: a text to show the user (the defaults then apply).
  std::string error;
};

// Reads the options from the store. Never throws: a store failure comes back as `error` with the
// defaults, so a broken stored value cannot keep the program from starting.
LoadedSettings LoadSettings(UserStore& store) noexcept;

// Writes the options to the store, replacing the earlier text. The nine Booleans are the working
// values (the menu's check marks). Throws what the store throws.
void SaveSettings(UserStore& store, const CartwhittlerSettings& settings);

}  // namespace cw
