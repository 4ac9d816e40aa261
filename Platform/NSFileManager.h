#pragma once

// Stand-in for the one NSFileManager call the framework makes:
// [[NSFileManager defaultManager] URLForDirectory:inDomain:appropriateForURL:create:error:].
// Only the library folder is known. On this platform it follows the XDG conventions:
//   user domain:  $ZUN_USER_LIBRARY_DIR, else $XDG_CONFIG_HOME, else $HOME/.config
//   local domain: $ZUN_LOCAL_LIBRARY_DIR, else the first entry of $XDG_CONFIG_DIRS,
//                 else /etc/xdg
// A value that is not an absolute path is ignored, as the XDG conventions ask.

#include "CFBase.h"
#include "CFURL.h"

typedef unsigned long NSSearchPathDirectory;
typedef unsigned long NSSearchPathDomainMask;

enum : NSSearchPathDirectory { NSLibraryDirectory = 5 };
enum : NSSearchPathDomainMask { NSUserDomainMask = 1, NSLocalDomainMask = 2 };

// A new URL (the caller releases it) of the folder, or null when it is not known. The
// folder is never created here (create must be false; true gives null), and no error
// object is written.
CFURLRef NSFileManagerURLForDirectory(NSSearchPathDirectory directory,
                                      NSSearchPathDomainMask domain, CFURLRef appropriateForURL,
                                      Boolean create, void** error);
