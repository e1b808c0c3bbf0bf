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
// Each constant is set during static initialisation to a pointer whose type decltype takes from a
// declaration in the port's headers, so calls are checked against that declaration although a
// string picks the function. The compiler cannot compare the string with the declaration, so the
// two must be changed together.
const auto _makepath = wce::PortExport<decltype(&::_makepath)>("_makepath");
const auto _wmakepath = wce::PortExport<decltype(&::_wmakepath)>("_wmakepath");
const auto _splitpath = wce::PortExport<decltype(&::_splitpath)>("_splitpath");
const auto _wsplitpath = wce::PortExport<decltype(&::_wsplitpath)>("_wsplitpath");
const auto _mktemp = wce::PortExport<decltype(&::_mktemp)>("_mktemp");
const auto _wmktemp = wce::PortExport<decltype(&::_wmktemp)>("_wmktemp");
// The type comes from crt_rename but the export is called rename; remove, getenv, system and
// perror are paired the same way. Tests write the crt:: prefix to avoid reaching the host's
// function.
const auto rename = wce::PortExport<decltype(&crt_rename)>("rename");
const auto _wrename = wce::PortExport<decltype(&::_wrename)>("_wrename");
const auto remove = wce::PortExport<decltype(&crt_remove)>("remove");
const auto _wremove = wce::PortExport<decltype(&::_wremove)>("_wremove");
const auto _unlink = wce::PortExport<decltype(&::_unlink)>("_unlink");
const auto _wunlink = wce::PortExport<decltype(&::_wunlink)>("_wunlink");
const auto getenv = wce::PortExport<decltype(&crt_getenv)>("getenv");
const auto system = wce::PortExport<decltype(&crt_system)>("system");
const auto _wsystem = wce::PortExport<decltype(&::_wsystem)>("_wsystem");
const auto _errno = wce::PortExport<decltype(&::_errno)>("_errno");
const auto perror = wce::PortExport<decltype(&crt_perror)>("perror");
const auto _wperror = wce::PortExport<decltype(&::_wperror)>("_wperror");
}  // namespace crt
