#pragma once

#include <QString>

#include <sys/types.h>

// Whether a folder is one no other user can put a name in, nor swap for
// another: what a name computed there (a socket, a lock) needs, since
// anyone who can compute it could otherwise make it first.
namespace FolderOwnership {

struct Resolved {
    QString folder; // where the path leads, without links; empty when refused
    QString problem; // why it was refused, for a person
};

// Follows an absolute path step by step, links too, to the folder it
// leads to. Every folder passed through and every link followed must
// belong to this user or to root; a folder on the way that others can
// write into must be sticky (as /tmp is: then only the owner of a name in
// it can remove or rename it); the folder reached must be one that nobody
// but its owner can write into (not /tmp, not a group's). So no other
// user can make a name in it first or change where the path leads.
Resolved resolveOwnFolder(const QString& path);

// "name (uid N)", or "uid N" for a user the system has no name for.
QString userName(uid_t uid);

// Permission bits as four octal digits ("1777").
QString modeText(mode_t mode);

} // namespace FolderOwnership
