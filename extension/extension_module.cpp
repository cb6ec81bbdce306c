// The plug-in module that the mail client loads. Its code lives in the libraries it is linked
// from; this file only gives the module a translation unit of its own. The MIME engine's C
// interface (lossless_mime.h) is exported from here with C linkage.
#include "extension/mime/lossless_mime.h"
