#pragma once

#include <filesystem>
#include <string>

namespace tolvane {

// Older versions kept a group's whole container under $XDG_DATA_HOME/tolvane/<app group>/Library/:
// the suite and the records in Preferences/ and Application Support/, saved translations in
// Caches/. This moves the settings and records into the group's settings folder and drops the
// saved translations, which are made again on demand.
//
// Safe when several processes start at once and after a crash half-way: the work runs under an
// flock in the settings folder; a file already at the new place is never written over (it is the
// newer one): an old copy with the same bytes is dropped, one whose JSON object has members the
// new one lacks has them merged in, and any other is kept aside beside it as
// `<name>.old-layout` (`.old-layout-2` … when taken). A file moves by rename on one file system
// and is copied to a staging file beside its new place and renamed in on another; a link whose
// relative target would point elsewhere from the new place is made again so that it reaches the
// same file. The old tree is removed only once everything in it has moved, and then only the
// cache's own entry files and empty folders, never anything reached through a link. Lock files
// and unfinished temporary files are not moved.
namespace ContainerRelocation {

struct Outcome {
    bool found = false;     // an old tree was there; false: nothing was done
    bool locked = false;    // the move's lock could not be taken, so nothing was done
    int moved = 0;          // files now at the new place
    int superseded = 0;     // old files dropped because the new place had one already
    int merged = 0;         // old files whose missing members were merged into the new one
    int keptAside = 0;      // old files kept aside beside the new one
    int left = 0;           // entries that could not be moved and stay at the old place
    bool finished = false;  // the old tree is gone
};

// $XDG_DATA_HOME/tolvane/<app group>/: where older versions kept the group's container.
std::filesystem::path oldContainer(const std::string& appGroup);

// Moves what the old container holds, as described above.
Outcome moveOldContainer(const std::string& appGroup, const std::filesystem::path& settingsFolder);

// `moveOldContainer` once per process for each pair of places, before any store of the group is
// opened; other threads asking meanwhile wait until it is done. False while the move could not
// run (its lock could not be taken): the settings are still at the old place for this process.
bool settle(const std::string& appGroup, const std::filesystem::path& settingsFolder);

}  // namespace ContainerRelocation
}  // namespace tolvane
