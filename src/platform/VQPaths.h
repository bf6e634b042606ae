#pragma once
// The client's folders. <home> is the application's own data folder
// (XDG_DATA_HOME/vqchat/vqchat); <Documents> is <home>/Documents and the temporary folder is
// <home>/tmp. Nothing is ever written to the user's real home or Documents folder, nor to /tmp.

#include <QString>

namespace VQPaths {
QString home();       // no trailing slash
QString documents();  // <home>/Documents
QString tmp();        // <home>/tmp
QString caches();     // <home>/Library/Caches

// True when text may name one folder or file inside one of ours: not empty, no "/", "\\" or NUL,
// not "." or "..". Ids from the network pass through this before they become part of a path.
bool isSafeComponent(const QString& text);

// Where a file dialog of the user's own pictures starts: the desktop's pictures folder when it
// exists, else the home folder (never the process's working folder).
QString picturesOrHome();

// True when path lies inside (or is) folder once both are made absolute and cleaned.
bool isInside(const QString& path, const QString& folder);
}  // namespace VQPaths
