// Generic handle calls (stand in until the layer's own handle services land):
// only the process and thread handles of CreateProcessW are known here.
#include "files_api.h"
#include "process_api.h"

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  return wince_process::wait(object, milliseconds);
}

BOOL CloseHandle(HANDLE object) { return wince_process::close(object); }
