// The port library's file, path, error and process exports, reached as a
// program of the platform reaches them: looked up by name in the loaded
// library.
#pragma once
#include "errno_crt.h"
#include "files_crt.h"
#include "path_crt.h"
#include "portlib.h"
#include "system_crt.h"

namespace crt {
const auto _makepath = PORT_EXPORT(::_makepath);
const auto _wmakepath = PORT_EXPORT(::_wmakepath);
const auto _splitpath = PORT_EXPORT(::_splitpath);
const auto _wsplitpath = PORT_EXPORT(::_wsplitpath);
const auto _mktemp = PORT_EXPORT(::_mktemp);
const auto _wmktemp = PORT_EXPORT(::_wmktemp);
const auto rename = wce::PortExport<decltype(&crt_rename)>("rename");
const auto _wrename = PORT_EXPORT(::_wrename);
const auto remove = wce::PortExport<decltype(&crt_remove)>("remove");
const auto _wremove = PORT_EXPORT(::_wremove);
const auto _unlink = PORT_EXPORT(::_unlink);
const auto _wunlink = PORT_EXPORT(::_wunlink);
const auto getenv = wce::PortExport<decltype(&crt_getenv)>("getenv");
const auto system = wce::PortExport<decltype(&crt_system)>("system");
const auto _wsystem = PORT_EXPORT(::_wsystem);
const auto _errno = PORT_EXPORT(::_errno);
const auto perror = wce::PortExport<decltype(&crt_perror)>("perror");
const auto _wperror = PORT_EXPORT(::_wperror);
}  // namespace crt
