/*
 * Turns the options into one small tagged document and back, and keeps that document as a single
 * value in the per-user store. The text functions and the store functions share the same reader
 * and writer, so both forms hold the same keys. One table drives the Booleans in both directions;
 * the remaining keys are spelled out once in the reader and once in the writer, and the two
 * spellings must match.
 */
#include "core/settings/settings_store.h"

#include <exception>

#include "core/platform/tag_text.h"
#include "core/platform/user_store.h"

namespace cw {
namespace {

constexpr char kNode[] = "AppSettings";
constexpr char kComment[] = "// Cartwhittler Settings";

// Ties a stored key to the field it fills, so one table row is enough for a Boolean to be both
// read and written. The key is separate from the field's name: renaming a field leaves stored
// options readable, while changing a key makes the stored value go unfound.
struct BoolKey {
  const char* key;
  bool CartwhittlerSettings::*field;
};

// In the order they are written.
constexpr BoolKey kBoolKeys[] = {
    {"ScanInsideZips", &CartwhittlerSettings::ScanInsideZips},
    {"ScanInsideSubfolders", &CartwhittlerSettings::ScanInsideSubfolders},
    {"ProcessOnlySelected", &CartwhittlerSettings::ProcessOnlySelected},
    {"SkipDSi", &CartwhittlerSettings::SkipDSi},
    {"Skip3DSCard12", &CartwhittlerSettings::Skip3DSCard12},
    {"RemoveSceneNumbers", &CartwhittlerSettings::RemoveSceneNumbers},
    {"CheckVersionOnStart", &CartwhittlerSettings::CheckVersionOnStart},
    {"SkipExistingRoms", &CartwhittlerSettings::SkipExistingRomss},
    {"BackupRoms", &CartwhittlerSettings::BackupRoms},
};

CartwhittlerSettings SettingsFromDocument(TagText& xml) {
  const CartwhittlerSettings defaults;
  CartwhittlerSettings s;
  // Whether the node exists is not tested: without it every lookup gives its default.
  xml.SetMainNode(kNode);
  xml.LoadNode(1);
  for (const BoolKey& b : kBoolKeys) xml.ReadBool(b.key, s.*(b.field), defaults.*(b.field));
  // Stored as 1 or 2; anything else is the default.
  s.FolderMode = xml.GetItemInt("FolderMode") == std::int32_t(FolderMode::OutputFolder)
                     ? FolderMode::OutputFolder
                     : FolderMode::InPlace;
  s.WriteFolder = xml.GetItem("WriteFolder");
  s.FolderScan = xml.GetItem("LastScanFolder");
  // Missing (a store of an older version) or out of range: one per core.
  const std::int32_t jobs = xml.GetItemInt("ParallelJobs");
  // Both ends are allowed: 0 and 256 are kept, while -1 and 257 become 0.
  s.ParallelJobs = jobs >= 0 && jobs <= kMostParallelJobs ? jobs : 0;
  xml.CloseNode();
  return s;
}

// Values go out as they stand, with no range check; limits are applied on reading. A ParallelJobs
// of 300 is written as 300 and comes back as 0.
void WriteDocument(TagText& xml, const CartwhittlerSettings& settings) {
  xml.WOpenNode(kNode, kComment);
  for (const BoolKey& b : kBoolKeys) xml.WAddChildBool(b.key, settings.*(b.field), "");
  xml.WAddChildInt("FolderMode", std::int32_t(settings.FolderMode));
  xml.WAddChild("WriteFolder", settings.WriteFolder);
  xml.WAddChild("LastScanFolder", settings.FolderScan);
  xml.WAddChildInt("ParallelJobs", settings.ParallelJobs);
  xml.WCloseNode(kNode);
}

}  // namespace

std::string SettingsText(const CartwhittlerSettings& settings) {
  TagText xml;
  WriteDocument(xml, settings);
  return xml.Data();
}

CartwhittlerSettings SettingsFromText(std::string_view text) {
  TagText xml;
  xml.LoadFromStream(std::string(text), TextEncoding::Utf8);
  return SettingsFromDocument(xml);
}

LoadedSettings LoadSettings(UserStore& store) noexcept {
  LoadedSettings result;
  try {
    TagText xml;
    result.error = xml.LoadFromRegistry(store, kSettingsKeyPath, kSettingsValueName);
    // Runs even when the load returned an error text, which stays in the result beside the
    // settings.
    result.settings = SettingsFromDocument(xml);
  } catch (const std::exception& e) {
    // Only running out of memory gets here; start with the defaults rather than not at all.
    result.settings = CartwhittlerSettings();
    result.error = e.what();
  } catch (...) {
    // The function is noexcept, so an exception of any other type must also stop here or it would
    // end the program.
    result.settings = CartwhittlerSettings();
    result.error = "Unknown error while reading the settings";
  }
  return result;
}

void SaveSettings(UserStore& store, const CartwhittlerSettings& settings) {
  TagText xml;
  WriteDocument(xml, settings);
  xml.WSaveToRegistry(store, kSettingsKeyPath, kSettingsValueName);
}

}  // namespace cw
