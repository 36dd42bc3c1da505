#pragma once

#include <QString>

// Where the program folder, the settings store and the private runtime folder
// are. Both programs use these rules, so they always meet in the same places.
namespace AppPaths {

// The program folder (g_sAppPath): RINGVALE_HOME when set, else the folder of
// the running executable; never with a trailing separator.
QString programFolder();

// The settings store's folder: RINGVALE_REGISTRY, else $XDG_CONFIG_HOME/Ringvale
// (normally ~/.config/Ringvale).
QString registryFolder();

// The folder the private runtime folder is made in: the first of
// $XDG_RUNTIME_DIR, $XDG_CACHE_HOME, ~/.cache and ~/.ringvale that is an
// absolute path and leads to a folder no other user can make a name in or
// swap (FolderOwnership::resolveOwnFolder) and that is the user's own, one
// they can make a folder in (not root's /run for another user), without
// links and without a trailing separator; the cache folders and ~/.ringvale
// are made when missing. Empty when there is none.
QString runtimeBase();

// The longest name of a socket the programs bind in the runtime folder
// ("chan_" and a three-digit channel, a process id of up to seven digits
// and a token of up to twelve), and so the longest runtime folder path with
// which every such socket path stays within the 108 bytes of sun_path.
inline constexpr qsizetype MaxSocketNameBytes = 29;
inline constexpr qsizetype MaxFolderBytes = 108 - 1 - MaxSocketNameBytes - 1;

struct RuntimeFolder {
    QString path; // empty when there is none
    // Why there is none, for a person: the folder, its owner and mode, and
    // what to do about it.
    QString problem;
    // Which folders before the one taken were passed over, and why (other
    // users could make names there, or this one cannot); empty when none was.
    QString note;
};

// A folder private to this user (mode 0700) for sockets of this program folder:
// runtimeBase()/ringvale-<uid>-<hash of programFolder() without links>, so
// one program folder has one, whatever name leads to it.
// Created when missing (with the cache folder); refused when it is not a
// folder of this user's, cannot be made private or is too long for a socket.
RuntimeFolder openRuntimeFolder();
// openRuntimeFolder().path
QString runtimeFolder();

} // namespace AppPaths
